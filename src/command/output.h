#pragma once
// Standard output in large pieces: a list of 100,000 foods is many small appends.
#include <cstdio>
#include <string>

namespace kivak::command {

class Output {
public:
    explicit Output(std::FILE* file = stdout) : file_(file) { buffer.reserve(kPiece * 2); }
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Appends go straight to `buffer`; call `mayFlush` between records.
    std::string buffer;
    void mayFlush() {
        if (buffer.size() >= kPiece) flush();
    }
    void flush();

private:
    static constexpr size_t kPiece = 1 << 16;
    std::FILE* file_;
};

} // namespace kivak::command
