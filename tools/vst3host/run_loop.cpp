// Polling the editor's fds and firing its timers.
#include "run_loop.h"

#include <poll.h>

#include <algorithm>

namespace {

// Keeps the registered handlers and, on each pass, sleeps in poll until something is due, serves
// the readable fds and then fires the timers. Callbacks may change the registrations while a pass
// is under way, so passes remember serial numbers rather than pointers or indexes and look each
// entry up again just before its call. Every entry owns one reference to its handler, taken on
// registration and dropped on removal.
constexpr short kReadable = POLLIN | POLLPRI | POLLERR | POLLHUP;

// Removes all of the handler's entries, giving back one reference for each. Returns false when
// there were none, which the callers report as an invalid argument.
template <class Entry, class Handler>
bool dropHandler(std::vector<Entry>& entries, Handler** handler)
{
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->handler == handler) {
            v3_cpp_obj_unref(handler);
            it = entries.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

template <class Entry>
Entry* entryWithSerial(std::vector<Entry>& entries, uint64_t serial)
{
    for (Entry& e : entries)
        if (e.serial == serial)
            return &e;
    return nullptr;
}

}  // namespace

RunLoop::~RunLoop()
{
    clear();
}

v3_result RunLoop::registerEventHandler(v3_event_handler** handler, int fd)
{
    if (handler == nullptr || fd < 0)
        return V3_INVALID_ARG;
    v3_cpp_obj_ref(handler);
    fdHandlers.push_back({nextSerial++, handler, fd});
    return V3_OK;
}

v3_result RunLoop::unregisterEventHandler(v3_event_handler** handler)
{
    if (handler == nullptr)
        return V3_INVALID_ARG;
    return dropHandler(fdHandlers, handler) ? V3_OK : V3_INVALID_ARG;
}

v3_result RunLoop::registerTimer(v3_timer_handler** handler, uint64_t milliseconds)
{
    if (handler == nullptr)
        return V3_INVALID_ARG;
    // A zero interval would spin the loop; one millisecond is as often as it can go anyway.
    const auto interval = std::chrono::milliseconds(std::max<uint64_t>(milliseconds, 1));
    v3_cpp_obj_ref(handler);
    timers.push_back({nextSerial++, handler, interval, Clock::now() + interval});
    return V3_OK;
}

v3_result RunLoop::unregisterTimer(v3_timer_handler** handler)
{
    if (handler == nullptr)
        return V3_INVALID_ARG;
    return dropHandler(timers, handler) ? V3_OK : V3_INVALID_ARG;
}

void RunLoop::clear()
{
    for (FdEntry& e : fdHandlers)
        v3_cpp_obj_unref(e.handler);
    fdHandlers.clear();
    for (TimerEntry& e : timers)
        v3_cpp_obj_unref(e.handler);
    timers.clear();
}

RunLoop::Pass RunLoop::runOnce(std::chrono::milliseconds maxWait, const std::vector<int>& extraFds)
{
    Pass pass;
    pass.extraEvents.assign(extraFds.size(), 0);

    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(maxWait);
    const Clock::time_point now = Clock::now();
    for (const TimerEntry& t : timers) {
        // Rounded up, so the wait never ends just short of the timer.
        const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(t.due - now);
        // The nearest timer shortens the wait: with maxWait at 50 ms and a timer due in 12.3 ms,
        // poll gets 13 ms. An overdue timer makes it 0.
        wait = std::min(wait, std::max(untilDue, std::chrono::milliseconds(0)));
    }

    std::vector<pollfd> fds;
    std::vector<uint64_t> polledSerials;
    for (const FdEntry& e : fdHandlers) {
        fds.push_back({e.fd, POLLIN, 0});
        polledSerials.push_back(e.serial);
    }
    for (int fd : extraFds)
        fds.push_back({fd, POLLIN, 0});

    const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(wait.count(), 0)));
    if (ready > 0) {
        // The extra fds follow the handlers' in the poll list: with two handlers, the first extra
        // one is at index 2. On a timeout or a failed poll their events stay 0.
        for (size_t i = 0; i < extraFds.size(); ++i)
            pass.extraEvents[i] = fds[polledSerials.size() + i].revents;
        for (size_t i = 0; i < polledSerials.size(); ++i) {
            // Errors and hang-ups count as readable, so a handler learns that its fd's other end
            // has gone.
            if ((fds[i].revents & kReadable) == 0)
                continue;
            // The handler may have been dropped by an earlier one in this pass.
            const FdEntry* e = entryWithSerial(fdHandlers, polledSerials[i]);
            if (e == nullptr)
                continue;
            v3_event_handler** handler = e->handler;
            v3_cpp_obj(handler)->on_fd_is_set(handler, e->fd);
            ++pass.fdHandlersCalled;
        }
    }
    // Runs whatever poll returned, since a timeout is the usual way for a timer to come due.
    fireDueTimers(pass);
    return pass;
}

void RunLoop::fireDueTimers(Pass& pass)
{
    const Clock::time_point now = Clock::now();
    // Collected before any callback runs, so a timer registered by one waits for a later pass, and
    // one unregistered meanwhile is skipped.
    std::vector<uint64_t> due;
    for (const TimerEntry& t : timers)
        if (t.due <= now)
            due.push_back(t.serial);
    for (uint64_t serial : due) {
        TimerEntry* t = entryWithSerial(timers, serial);
        if (t == nullptr)
            continue;
        // A late loop fires once and starts over rather than catching up in a burst.
        t->due += t->interval;
        // With a 30 ms interval and a due time of 100, firing at 110 keeps the rhythm and sets
        // 130. Firing at 175 finds 130 already past and sets 205.
        if (t->due <= now)
            t->due = now + t->interval;
        v3_timer_handler** handler = t->handler;  // the callback may erase the entry
        v3_cpp_obj(handler)->on_timer(handler);
        ++pass.timersFired;
    }
}
