// zumelto-foods: the fridge's foods for terminals and scripts. It reads and writes the program's own files
// beside the program, through the same core, and never while a fridge could undo what it writes.
#include "commands.h"

int main(int argc, char** argv) {
    return kivak::command::runCommand(argc, argv);
}
