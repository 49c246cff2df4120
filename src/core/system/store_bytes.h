#pragma once
// The memory a large store is read from and into, handled page by page: what the store's reader advises
// (formats/food_store.h) is carried out here, where the system is called.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivak {

// Memory touched page by page costs a fault for every 4 KB, which on some virtual machines is most of the
// time a large store takes to load; where the system offers it, large pages take a fault per 2 MB instead.
void preferLargePages(void* begin, size_t size);

// Pictures and texts are many small blocks, which the allocator keeps for itself once freed: this gives that
// memory back to the system, or the bytes of a store written from them would be held beside them after all.
void giveFreedMemoryBack();

// Gives bytes already applied back to the system, a mebibyte at a time: the reader never looks back past an entry
// it has applied.
class PagesGivenBack {
public:
    explicit PagesGivenBack(char* data = nullptr) { reset(data); }
    void reset(char* data);
    void release(size_t position);

private:
    char* data_ = nullptr;
    size_t released_ = 0;
};

// The store file's bytes in memory of their own pages, handed back as loading goes on, so that a large store is
// never held whole beside the foods and icons it has become. (A mapping of the file itself would crash the
// program should another one cut the file short meanwhile.) Throws "ファイル %s は開けません" when it cannot be
// read.
class StoreFileBytes {
public:
    explicit StoreFileBytes(const std::string& path);
    StoreFileBytes(const StoreFileBytes&) = delete;
    StoreFileBytes& operator=(const StoreFileBytes&) = delete;
    ~StoreFileBytes();

    std::string_view bytes() const { return {data_, size_}; }
    void release(size_t position) { given_.release(position); }

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
    PagesGivenBack given_;
};

} // namespace kivak
