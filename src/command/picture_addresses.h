#pragma once
// The icon lists' pictures as the data addresses an export writes ("data:image/png;base64,..." in quotes), made
// ahead on a thread of their own while the foods are written: compressing a thousand icons twice over is most of
// what an export does beyond a list of the foods.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/model/model.h"
#include "picture_png.h"

namespace kivak::command {

class PictureAddresses {
public:
    // The large list's pictures, then the small list's; the contents must outlive this.
    explicit PictureAddresses(const FridgeContents& contents);
    ~PictureAddresses();
    PictureAddresses(const PictureAddresses&) = delete;
    PictureAddresses& operator=(const PictureAddresses&) = delete;

    // The next picture's address, in that order; throws what making it threw.
    std::string next();

private:
    void makeAll();

    std::vector<const Image*> images_;
    size_t taken_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    size_t readyBytes_ = 0;
    bool stop_ = false;
    bool done_ = false;
    std::exception_ptr failure_;
    // None when no thread could be started: each address is then made as it is asked for, by `inline_`.
    std::thread maker_;
    std::unique_ptr<PngWriter> inline_;
};

} // namespace kivak::command
