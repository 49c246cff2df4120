// zumelto-foods: the fridge's foods for terminals and scripts. It reads and writes the program's own files
// beside the program, through the same core, and never while a fridge could undo what it writes.
#include "commands.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A run is short, and an export compresses thousands of small pictures, each through a fresh zlib state of a
    // few hundred kilobytes: handed back to the system after every picture, that memory cost two system calls a
    // picture. What the store's reader gives back, it gives back itself (malloc_trim), as does the end of the run.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    return kivak::command::runCommand(argc, argv);
}
