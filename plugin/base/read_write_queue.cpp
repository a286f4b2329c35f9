// The scene lock's acquire, release and grant pass: writers are not overtaken, and each
// writer's release lets every waiting reader go before the next writer.
#include "base/read_write_queue.h"

namespace {

size_t slot(ReadWriteQueue::Kind kind)
{
    return kind == ReadWriteQueue::Kind::shared ? 0 : 1;
}

}  // namespace

void ReadWriteQueue::acquire(Kind kind)
{
    std::unique_lock<std::mutex> lock(mutex);
    const bool atOnce =
        kind == Kind::shared ? holders[1] == 0 && waitingCounts[1] == 0 : holders[0] == 0 && holders[1] == 0;
    if (atOnce) {
        ++holders[slot(kind)];
        return;
    }
    // Before the request is linked: a hook that throws leaves no dangling request behind.
    if (waitHook)
        waitHook(kind);
    Request request;
    request.kind = kind;
    Request** tail = &oldest;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = &request;
    ++waitingCounts[slot(kind)];
    // The grant pass unlinks the request and counts us as a holder before it sets `granted`;
    // it notifies under `mutex`, so `request` outlives the notification.
    request.wakeup.wait(lock, [&] { return request.granted; });
}

void ReadWriteQueue::release(Kind kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    int32_t& count = holders[slot(kind)];
    // A release without a holder must not let readers past a waiting writer.
    const bool writerLeft = kind == Kind::exclusive && count > 0;
    if (count > 0)
        --count;
    grantWaiting(writerLeft);
}

void ReadWriteQueue::grant(Request*& link)
{
    Request* request = link;
    link = request->next;
    --waitingCounts[slot(request->kind)];
    ++holders[slot(request->kind)];
    request->granted = true;
    request->wakeup.notify_one();
}

void ReadWriteQueue::grantWaiting(bool writerLeft)
{
    if (holders[1] != 0)
        return;
    // Readers go after a writer, or whenever no writer waits (then none should be waiting).
    if (writerLeft || waitingCounts[1] == 0) {
        for (Request** link = &oldest; *link != nullptr;) {
            if ((*link)->kind == Kind::shared)
                grant(*link);
            else
                link = &(*link)->next;
        }
    }
    if (holders[0] != 0)
        return;
    for (Request** link = &oldest; *link != nullptr; link = &(*link)->next) {
        if ((*link)->kind == Kind::exclusive) {
            grant(*link);
            return;
        }
    }
}

size_t ReadWriteQueue::waitingCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return waitingCounts[0] + waitingCounts[1];
}

void ReadWriteQueue::setWaitHook(std::function<void(Kind)> hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    waitHook = std::move(hook);
}
