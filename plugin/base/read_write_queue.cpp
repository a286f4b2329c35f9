// The scene lock's acquire, release and grant pass.
#include "base/read_write_queue.h"

namespace {
size_t slot(ReadWriteQueue::Kind kind)
{
    return kind == ReadWriteQueue::Kind::shared ? 0 : 1;
}
}  // namespace

bool ReadWriteQueue::compatible(Kind kind) const
{
    if (kind == Kind::shared)
        return holders[1] == 0;
    return holders[0] == 0 && holders[1] == 0;
}

void ReadWriteQueue::acquire(Kind kind)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (compatible(kind)) {
        ++holders[slot(kind)];
        return;
    }
    auto request = std::make_shared<Request>();
    request->kind = kind;
    request->wakeup = std::make_shared<std::condition_variable>();
    waiting.push_back(request);
    if (waitHook)
        waitHook(kind);
    // The grant pass counts us as a holder before it sets `granted`.
    request->wakeup->wait(lock, [&] { return request->granted; });
}

void ReadWriteQueue::release(Kind kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    int32_t& count = holders[slot(kind)];
    if (count > 0)
        --count;
    grantWaiting();
}

void ReadWriteQueue::grantWaiting()
{
    for (auto it = waiting.begin(); it != waiting.end();) {
        Request& request = **it;
        if (!compatible(request.kind)) {
            ++it;
            continue;
        }
        ++holders[slot(request.kind)];
        request.granted = true;
        request.wakeup->notify_one();
        it = waiting.erase(it);
    }
}

size_t ReadWriteQueue::waitingCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting.size();
}

void ReadWriteQueue::setWaitHook(std::function<void(Kind)> hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    waitHook = std::move(hook);
}
