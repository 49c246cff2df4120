/*
 * Turns whatever a cursor rejects into an Error carrying its own code.
 */
#include "core/formats/byte_cursor.h"

#include "core/text/error.h"

namespace kivak {

void ByteCursor::fail() const {
    throw Error(failure_);
}

} // namespace kivak
