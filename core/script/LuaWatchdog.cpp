/*
 * A single thread serves run after run: arm hands it a state and a deadline, disarm takes the
 * state back, and the destructor stops and joins it. The mutex guards the fields they share, and a
 * non-null state marks a run as being timed.
 */
#include "LuaWatchdog_p.h"

namespace velmor::lua {

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_state = nullptr;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Watchdog::arm(lua_State *L, lua_Hook hook, Clock::time_point deadline, std::atomic<bool> *expired)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = L;
        m_hook = hook;
        m_deadline = deadline;
        m_expired = expired;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
    }
    m_wake.notify_all();
}

void Watchdog::disarm()
{
    // The hook is set while the lock is held, so after this no call on the state is under way.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = nullptr;
}

void Watchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_state) {
            m_wake.wait(lock);
        } else if (Clock::now() < m_deadline) {
            m_wake.wait_until(lock, m_deadline);
        } else {
            m_expired->store(true, std::memory_order_relaxed);
            lua_sethook(m_state, m_hook, LUA_MASKCOUNT, 1);
            // Forgetting the state makes each arm expire once; with the deadline past, the loop
            // would otherwise spin and set the hook again.
            m_state = nullptr;
        }
    }
}

} // namespace velmor::lua
