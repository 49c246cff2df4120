#include "picture_addresses.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "base64.h"
#include "store_json_format.h"

namespace kivak::command {

namespace {

// How far the addresses may run ahead of the writer: pictures of 256 pixels a side take a third of a megabyte
// each, and a store of them is never held all over again as text.
constexpr size_t kMostAhead = size_t{8} << 20;

std::string addressOf(PngWriter& png, const Image& image) {
    // Letters, digits and base64's few signs, nothing a JSON string escapes: written as they are.
    std::string address(1, '"');
    address.append(kPngPrefix);
    base64::append(address, png.encode(image));
    address += '"';
    return address;
}

} // namespace

PictureAddresses::PictureAddresses(const FridgeContents& contents) {
    for (const ImageList* list : {&contents.icons32, &contents.icons16})
        for (const Image& image : list->images)
            images_.push_back(&image);
    if (images_.empty()) return;
    try {
        maker_ = std::thread(&PictureAddresses::makeAll, this);
    } catch (const std::system_error&) {
        // No thread to be had (a limit on processes): the writer makes each address itself.
    }
}

PictureAddresses::~PictureAddresses() {
    if (!maker_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    maker_.join();
}

void PictureAddresses::makeAll() {
    try {
        PngWriter png;
        for (const Image* image : images_) {
            std::string address = addressOf(png, *image);
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || readyBytes_ < kMostAhead; });
            if (stop_) return;
            readyBytes_ += address.size();
            ready_.push_back(std::move(address));
            lock.unlock();
            changed_.notify_all();
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

std::string PictureAddresses::next() {
    const Image& image = *images_.at(taken_++);
    if (!maker_.joinable()) {
        if (!inline_) inline_ = std::make_unique<PngWriter>();
        return addressOf(*inline_, image);
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || done_; });
    if (ready_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        throw std::logic_error("more pictures asked for than there are");
    }
    std::string address = std::move(ready_.front());
    ready_.pop_front();
    readyBytes_ -= address.size();
    lock.unlock();
    changed_.notify_all();
    return address;
}

} // namespace kivak::command
