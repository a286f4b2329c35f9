// HostMessage and HostAttributeList: the IMessage and IAttributeList objects the host context
// creates for plug-ins that talk between their halves (DPF's controller, processor and view).
#pragma once

#include "vst3_abi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// Unlike the host's long-lived objects these are made per message and handed over: the
// plug-in releases them, so the count frees them at zero.
struct HostAttributeList {
    HostAttributeList();
    ~HostAttributeList();
    HostAttributeList(const HostAttributeList&) = delete;
    HostAttributeList& operator=(const HostAttributeList&) = delete;

    static bool answers(const v3_tuid iid);
    v3_attribute_list** list() { return reinterpret_cast<v3_attribute_list**>(this); }

    using Value = std::variant<int64_t, double, std::vector<int16_t>, std::vector<uint8_t>>;

    const v3_attribute_list_cpp* table;  // first: the object's address is the interface pointer
    std::atomic<int32_t> references {1};
    std::map<std::string, Value> values;
};

struct HostMessage {
    HostMessage();
    ~HostMessage();  // only the last unref deletes
    HostMessage(const HostMessage&) = delete;
    HostMessage& operator=(const HostMessage&) = delete;

    static bool answers(const v3_tuid iid);
    v3_message** message() { return reinterpret_cast<v3_message**>(this); }

    // Messages and attribute lists not yet freed, process-wide: zero once the plug-in has
    // released all it was given.
    static int32_t liveObjects();

    const v3_message_cpp* table;
    std::atomic<int32_t> references {1};
    std::string id;
    HostAttributeList* attributes;  // owned: one reference, handed out without another
};
