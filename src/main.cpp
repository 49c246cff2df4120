/*
 * Hands the command line to runProgram and exits with its result.
 */
#include "ui/program/program.h"

int main(int argc, char** argv) {
    return kivak::ui::runProgram(argc, argv);
}
