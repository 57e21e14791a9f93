#pragma once
// Peak resident set size of the benchmark process, shown next to time.

#include <fstream>
#include <string>

namespace bench {

// Peak resident set size in kB (VmHWM) since start or the last resetPeakRss().
inline long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Lets one benchmark report its own peak rather than the process's so far.
inline void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
