#include "ui/application.h"

int main(int argc, char** argv) {
    return kivak::ui::runApplication(argc, argv);
}
