#include "ui/UMain.h"

int main(int argc, char** argv) {
    return kivak::ui::runApplication(argc, argv);
}
