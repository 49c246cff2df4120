/*
 * Holds a file's bytes in anonymous pages and returns them to the system while they are being used
 * up. StoreFileBytes maps as much as the file reader asks for, then hands the start address to
 * PagesGivenBack, which drops whole pages behind the position the caller reports. Bytes before
 * that position must not be read again, since dropped anonymous pages read as zeros.
 */
#include "core/system/store_bytes.h"

#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include "core/system/files.h"
#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak {

namespace {

size_t page() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

constexpr size_t kReleaseStep = size_t{1} << 20;

} // namespace

void preferLargePages(void* begin, size_t size) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(kLargePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void giveFreedMemoryBack() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void PagesGivenBack::reset(char* data) {
    data_ = data;
    // Whole pages only: the first one may hold what lies before the bytes.
    released_ = data ? (page() - reinterpret_cast<uintptr_t>(data) % page()) % page() : 0;
}

void PagesGivenBack::release(size_t position) {
    if (!data_) return;
    const size_t end =
        (reinterpret_cast<uintptr_t>(data_) + position) / page() * page() - reinterpret_cast<uintptr_t>(data_);
    // A position short of the first page boundary would make `end` wrap around, so it is turned
    // away first. With aligned data and 4096-byte pages, position 1500000 gives end 1499136, which
    // is past one step and is released.
    if (position < released_ || end < released_ + kReleaseStep) return;
    ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

StoreFileBytes::StoreFileBytes(const std::string& path) {
    try {
        size_ = readWholeFile(path, kStoreFileLimit, [this, &path](size_t size) -> char* {
            capacity_ = size;
            if (size == 0) return nullptr;
            void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED) throw Error(ErrorCode::CannotOpen, {text::toCp932(path)});
            data_ = static_cast<char*>(pages);
            preferLargePages(data_, capacity_);
            return data_;
        });
    } catch (...) {
        // The destructor does not run when a constructor throws, so the pages are unmapped here.
        if (data_) ::munmap(data_, capacity_);
        throw;
    }
    given_.reset(data_);
}

StoreFileBytes::~StoreFileBytes() {
    if (data_) ::munmap(data_, capacity_);
}

} // namespace kivak
