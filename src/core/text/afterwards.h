#pragma once
// Runs `body`, then `after` however `body` ends: after a thrown exception too, which then goes on.
#include <utility>

namespace kivak {

template <class Body, class After> void runThenAlways(Body&& body, After&& after) {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        after();
        throw;
    }
    after();
}

} // namespace kivak
