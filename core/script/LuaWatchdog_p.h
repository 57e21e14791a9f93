#pragma once
// Inside the script runner: ends a run at its deadline wherever the script is. Instruction
// hooks fire only between instructions, every so many of them, and one instruction (a string
// comparison, a concatenation) or one library call can take long; so at the deadline a thread
// of its own sets a count hook of one instruction on the state, and the next instruction
// raises. Lua's lua_sethook is made to be called asynchronously (from a signal handler).

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmor::lua {

class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;

    Watchdog() = default;
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // From now until disarm: at `deadline`, `expired` becomes true and `hook` is set on `L`
    // with a count of one.
    void arm(lua_State *L, lua_Hook hook, Clock::time_point deadline, std::atomic<bool> *expired);
    // Once this returns, the watchdog no longer touches the state.
    void disarm();

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;
    lua_State *m_state = nullptr;
    lua_Hook m_hook = nullptr;
    Clock::time_point m_deadline;
    std::atomic<bool> *m_expired = nullptr;
};

} // namespace velmor::lua
