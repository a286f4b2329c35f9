// RunLoop: the host's side of Linux's IRunLoop: the fd handlers and timers a plug-in's editor
// registers, driven by the host's loop (poll the fds, fire the due timers).
#pragma once

#include "vst3_abi.h"

#include <chrono>
#include <cstdint>
#include <vector>

// Single-threaded: registration and passes happen on the editor's thread. Handlers may
// register and unregister from inside their own callbacks.
class RunLoop {
public:
    using Clock = std::chrono::steady_clock;

    RunLoop() = default;
    ~RunLoop();  // clear()
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // What the interface's entries do. Each registration holds a reference to its handler
    // until it is unregistered; unregistering drops every registration of the handler.
    v3_result registerEventHandler(v3_event_handler** handler, int fd);
    v3_result unregisterEventHandler(v3_event_handler** handler);
    v3_result registerTimer(v3_timer_handler** handler, uint64_t milliseconds);
    v3_result unregisterTimer(v3_timer_handler** handler);

    struct Pass {
        int timersFired = 0;
        int fdHandlersCalled = 0;
        std::vector<short> extraEvents;  // poll's revents for each of the extra fds
    };
    // Waits until a registered fd or one of `extraFds` is readable, a timer is due or
    // `maxWait` has passed (a signal also ends the wait), then calls the handlers of the
    // readable fds and fires the due timers, each once.
    Pass runOnce(std::chrono::milliseconds maxWait, const std::vector<int>& extraFds = {});

    size_t timerCount() const { return timers.size(); }
    size_t eventHandlerCount() const { return fdHandlers.size(); }
    // Drops every registration the plug-in left behind.
    void clear();

private:
    struct FdEntry {
        uint64_t serial;
        v3_event_handler** handler;
        int fd;
    };
    struct TimerEntry {
        uint64_t serial;
        v3_timer_handler** handler;
        Clock::duration interval;
        Clock::time_point due;
    };

    void fireDueTimers(Pass& pass);

    std::vector<FdEntry> fdHandlers;
    std::vector<TimerEntry> timers;
    uint64_t nextSerial = 1;
};
