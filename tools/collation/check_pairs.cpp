// Reads the larger table that `generate.py check DIR` writes where Wine is installed (every character of the code
// page beside its neighbour and others, random texts and kana pairs, each with CompareStringA's verdict) and says
// how many pairs the core's comparison orders as Wine does. Not a test: the table needs Wine, which CI has not.
//
// Usage: collation_check DIR/pairs.txt     (build it with: cmake --build build --target collation_check)
#include <cstdio>
#include <fstream>
#include <string>

#include "core/text/text.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: collation_check PAIRS\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    size_t pairs = 0, agreeing = 0;
    std::string a, b;
    int verdict;
    while (in >> a >> b >> verdict) {
        ++pairs;
        if (sign(kivak::text::compareText(fromHex(a), fromHex(b))) == verdict)
            ++agreeing;
        else if (pairs - agreeing <= 20)
            std::printf("%s vs %s: Wine says %d\n", a.c_str(), b.c_str(), verdict);
    }
    std::printf("%zu of %zu pairs agree with Wine\n", agreeing, pairs);
    return agreeing == pairs && pairs > 0 ? 0 : 1;
}
