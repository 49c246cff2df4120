#pragma once
// What failed, apart from the exception that carries it: a header of its own, so that code which only names a
// failure (a byte cursor's reads) does not pull in the exception and its strings.
#include <cstddef>
#include <cstdint>

namespace kivak {

// Every failure the core raises. The arguments each takes are named beside it; an argument is code page 932 text,
// like every text of the core (a path as the fridge shows it, converted from the file system's UTF-8). A code
// marked "wraps" carries the failure that caused it (Error::cause).
enum class ErrorCode : uint8_t {
    NotAnInteger,     // the text
    NotADate,         // the text
    StreamRead,       // bytes ran out, or a value of a stream broke its rules
    StreamWrite,      // a stream grew past what its counts hold, or a file's bytes were not all written
    BadStreamFormat,  // no component stream signature
    BadPropertyValue, // a property's value of the wrong kind or out of its range
    NoProperty,       // a property path that names nothing
    BadPropertyPath,  // a property path through something that is no object
    ImageListRead,    // an image-list stream that does not read
    ImageListWrite,   // images an image-list stream cannot hold
    InvalidIcon,      // an icon file or one of its images that does not read
    CannotOpen,       // the path; thrown as FileReadError, whose reason says why, by all but the page mapping
    CannotCreate,     // the path
    FolderChanged,    // the folder; thrown as FolderChangedError
    WhileReading,     // the property's owner and path ("FoodList.ListView1.Items.Data"); wraps what failed there
    NoFileThere,      // wraps the CannotOpen of a FIFO, a device or a folder at the file's name
    LinkToNothing,    // wraps the CannotOpen of a link of the user's that leads nowhere
    StoreTooLarge,    // thrown as StoreCheckError: the store's bytes over what the fridge reads
    StoreUnreadable,  // thrown as StoreCheckError; wraps why the fridge would not read the bytes
    StoreChanged,     // what would read back otherwise ("food 12"); thrown as StoreCheckError
};
// One past the last code, for tables that hold a text for each.
inline constexpr size_t kErrorCodeCount = static_cast<size_t>(ErrorCode::StoreChanged) + 1;

} // namespace kivak
