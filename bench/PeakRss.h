#pragma once
// Peak resident set size of the benchmark process, shown next to time.

#include <fstream>
#include <string>

namespace bench {

// A kB figure of /proc/self/status, such as "VmHWM:"; 0 when the line is missing.
inline long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return 0;
}

// Peak resident set size in kB (VmHWM) since start or the last resetPeakRss().
inline long peakRssKb()
{
    return statusKb("VmHWM:");
}

// Resident set size now, in kB (VmRSS).
inline long currentRssKb()
{
    return statusKb("VmRSS:");
}

// Lets one benchmark report its own peak rather than the process's so far.
inline void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The growth of the peak over one benchmark, reported as its "peak_rss_growth_kB" counter.
class PeakRssGrowth
{
public:
    PeakRssGrowth()
    {
        resetPeakRss();
        m_before = peakRssKb();
    }

    template<class State>
    void report(State &state) const
    {
        state.counters["peak_rss_growth_kB"] = double(peakRssKb() - m_before);
    }

private:
    long m_before = 0;
};

} // namespace bench
