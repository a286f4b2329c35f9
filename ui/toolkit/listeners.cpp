// Listener table: registration and the run that opens every dispatch.
#include "toolkit/listeners.h"

#include <utility>

void addListener(std::vector<ListenerGroup>& table, HandlerKey key, Listener callback)
{
    // An empty callback has nothing to run; kept, it would throw in the middle of some later
    // input dispatch, inside a host callback.
    if (!callback)
        return;
    for (ListenerGroup& group : table) {
        if (group.key == key) {
            group.callbacks.push_back(std::move(callback));
            return;
        }
    }
    table.push_back(ListenerGroup {key, {}});
    table.back().callbacks.push_back(std::move(callback));
}

void runListeners(const std::vector<ListenerGroup>& table, HandlerKey key, Dynamic::Event& event)
{
    for (const ListenerGroup& group : table) {
        if (group.key != key)
            continue;
        for (const Listener& callback : group.callbacks)
            callback(event);
        return;
    }
}
