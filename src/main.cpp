#include "ui/program/program.h"
#include "ui/platform/ending.h"

int main(int argc, char** argv) {
    kivak::ui::catchTerminationSignals();
    return kivak::ui::runApplication(argc, argv);
}
