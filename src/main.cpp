#include "ui/application.h"
#include "ui/ending.h"

int main(int argc, char** argv) {
    kivak::ui::catchTerminationSignals();
    return kivak::ui::runApplication(argc, argv);
}
