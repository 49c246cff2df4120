#pragma once
// Measurement hook of the start-up benchmark (bench/startup.sh), shared by kivak and the minimal Qt program it
// is measured against: with KIVAK_EXIT_AFTER_FIRST_PAINT=1 in the environment a program prints
// "first paint VmHWM:<kB>kB VmRSS:<kB>kB" at its first paint and ends at once, saving nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kivak::ui {

inline bool exitAfterFirstPaintRequested() {
    static const bool requested = [] {
        const char* value = std::getenv("KIVAK_EXIT_AFTER_FIRST_PAINT");
        return value && std::string(value) == "1";
    }();
    return requested;
}

[[noreturn]] inline void reportFirstPaintAndExit() {
    std::string report = "first paint";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:") || line.starts_with("VmRSS:"))
            report += " " + line.substr(0, 6) + std::to_string(std::atol(line.c_str() + 6)) + "kB";
    std::puts(report.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace kivak::ui
