#pragma once
// What the start-up comparison (bench/startup.sh) reads from both programs it times: at the first paint of the
// window a program prints "first paint VmHWM:<kB>kB VmRSS:<kB>kB" and ends at once, saving nothing.
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kivak::bench {

[[noreturn]] inline void reportFirstPaintAndExit() {
    std::string report = "first paint";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:") || line.starts_with("VmRSS:"))
            report += " " + line.substr(0, 6) + std::to_string(std::atol(line.c_str() + 6)) + "kB";
    std::puts(report.c_str());
    std::fflush(stdout);
    // No destructors, no quit: nothing the program would write on its way out is written.
    std::_Exit(0);
}

// Called from inside the first paint: the report waits for that paint and its children's to finish and the
// frame to be handed to the window system.
inline void reportAfterThisPaint() {
    QTimer::singleShot(0, [] { reportFirstPaintAndExit(); });
}

} // namespace kivak::bench
