/*
 * Hands the gathered bytes to the stream in one write.
 */
#include "output.h"

namespace kivak::command {

void Output::flush() {
    if (!buffer.empty()) std::fwrite(buffer.data(), 1, buffer.size(), file_);
    buffer.clear();
}

} // namespace kivak::command
