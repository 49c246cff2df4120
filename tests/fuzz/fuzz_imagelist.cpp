// The image-list stream reader on arbitrary bytes: it may refuse them with the program's error, never
// crash, and the images it accepts must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/formats/imagelist_stream.h"
#include "core/text/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivak;
    ImageList list;
    try {
        readImageListStream({reinterpret_cast<const char*>(data), size}, list);
    } catch (const Error&) {
        return 0;
    }
    ImageList again;
    std::string written;
    appendImageListStream(written, list);
    readImageListStream(written, again);
    if (!(again == list)) std::abort();
    return 0;
}
