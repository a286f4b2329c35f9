// Listener table of an element: callbacks grouped by the handler they belong to, run in
// registration order before the handler's dispatch reaches the children.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Dynamic {
struct Event;
}

// The handlers of Element that listeners can be keyed by.
enum class HandlerKey : uint8_t {
    onMouseDown,
    onMouseUp,
    onMouseMove,
    onDrag,
    onScroll,
    onKeyDown,
    onKeyUp,
    onMouseEnter,
    onMouseLeave,
    onChange,
};

using Listener = std::function<void(Dynamic::Event&)>;

struct ListenerGroup {
    HandlerKey key;
    std::vector<Listener> callbacks;  // in registration order
};

// At most one group per key, in order of first registration; an empty callback is not
// registered. Listeners are never removed. [main]
void addListener(std::vector<ListenerGroup>& table, HandlerKey key, Listener callback);
// Runs every callback of the group keyed `key`; `propagate` is not consulted between them. A
// callback must not add listeners to the table it is run from. [main]
void runListeners(const std::vector<ListenerGroup>& table, HandlerKey key, Dynamic::Event& event);
