// The interface tables of the host's message and attribute-list objects.
#include "host_message.h"

#include <algorithm>
#include <cstring>

namespace {

// Stores typed values under string ids and hands them to plug-ins through C function tables, with
// a message owning one attribute list. Calls come in with an untyped `self`, are cast back to the
// object and act on its map or id. Each object starts with one reference and deletes itself when
// the count falls to zero; a message gives up its list's reference as it dies. This counter is
// shared by both types, so a fresh message adds two.
std::atomic<int32_t> gLiveObjects {0};

HostAttributeList& attributes(void* self)
{
    return *static_cast<HostAttributeList*>(self);
}

HostMessage& message(void* self)
{
    return *static_cast<HostMessage*>(self);
}

template <class Object>
v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** out)
{
    if (Object::answers(iid)) {
        // The new pointer is the same object under another interface, so it counts as one more
        // reference the caller must release.
        ++static_cast<Object*>(self)->references;
        *out = self;
        return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
}

template <class Object>
uint32_t V3_API ref(void* self)
{
    return static_cast<uint32_t>(++static_cast<Object*>(self)->references);
}

template <class Object>
uint32_t V3_API unref(void* self)
{
    auto* object = static_cast<Object*>(self);
    // The result is kept in a local because the object may be gone by the return, and because only
    // the thread that brought the count to zero may delete.
    const int32_t left = --object->references;
    if (left == 0)
        delete object;
    return static_cast<uint32_t>(std::max(left, 0));
}

// Null when the id is null, unknown or holds another type: get_if refuses a mismatch, so getInt on
// a stored double answers V3_FALSE. The pointer leads into the map itself and holds until this
// id's value is replaced; adding other ids does not move it.
template <class T>
const T* find(void* self, const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto& values = attributes(self).values;
    const auto it = values.find(id);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

v3_result V3_API setInt(void* self, const char* id, int64_t value)
{
    if (id == nullptr)
        return V3_INVALID_ARG;
    attributes(self).values[id] = value;
    return V3_OK;
}

v3_result V3_API getInt(void* self, const char* id, int64_t* value)
{
    const int64_t* stored = find<int64_t>(self, id);
    if (stored == nullptr || value == nullptr)
        return V3_FALSE;
    *value = *stored;
    return V3_OK;
}

v3_result V3_API setFloat(void* self, const char* id, double value)
{
    if (id == nullptr)
        return V3_INVALID_ARG;
    // Replaces whatever the id held, type included: after setInt("a", 1) and setFloat("a", 0.5),
    // getInt("a") fails.
    attributes(self).values[id] = value;
    return V3_OK;
}

v3_result V3_API getFloat(void* self, const char* id, double* value)
{
    const double* stored = find<double>(self, id);
    if (stored == nullptr || value == nullptr)
        return V3_FALSE;
    *value = *stored;
    return V3_OK;
}

v3_result V3_API setString(void* self, const char* id, const int16_t* text)
{
    if (id == nullptr || text == nullptr)
        return V3_INVALID_ARG;
    std::vector<int16_t> units;
    // The text has no length argument, so it must end in a zero unit. That unit is not stored;
    // getString adds its own.
    for (const int16_t* p = text; *p != 0; ++p)
        units.push_back(*p);
    attributes(self).values[id] = std::move(units);
    return V3_OK;
}

// `bytes` is the room at `text` in bytes, the terminator included, as the interface counts it.
v3_result V3_API getString(void* self, const char* id, int16_t* text, uint32_t bytes)
{
    const auto* stored = find<std::vector<int16_t>>(self, id);
    const size_t room = bytes / sizeof(int16_t);
    if (stored == nullptr || text == nullptr || room == 0)
        return V3_FALSE;
    // Text that does not fit is cut and still answers V3_OK. With `bytes` 10 there is room for 5
    // units, so at most 4 are copied and the fifth is the terminator.
    const size_t count = std::min(stored->size(), room - 1);
    std::copy_n(stored->begin(), count, text);
    text[count] = 0;
    return V3_OK;
}

v3_result V3_API setBinary(void* self, const char* id, const void* data, uint32_t size)
{
    // Null data is accepted with size 0 and stores an empty value, which getBinary then reports
    // with size 0.
    if (id == nullptr || (data == nullptr && size != 0))
        return V3_INVALID_ARG;
    const auto* bytes = static_cast<const uint8_t*>(data);
    attributes(self).values[id] = std::vector<uint8_t>(bytes, bytes + size);
    return V3_OK;
}

// The data stays valid while the list lives, as the interface promises.
v3_result V3_API getBinary(void* self, const char* id, const void** data, uint32_t* size)
{
    const auto* stored = find<std::vector<uint8_t>>(self, id);
    if (stored == nullptr || data == nullptr || size == nullptr)
        return V3_FALSE;
    *data = stored->data();
    *size = static_cast<uint32_t>(stored->size());
    return V3_OK;
}

const v3_attribute_list_cpp kAttributeListTable = [] {
    v3_attribute_list_cpp t {};
    t.query_interface = queryInterface<HostAttributeList>;
    t.ref = ref<HostAttributeList>;
    t.unref = unref<HostAttributeList>;
    t.attrlist.set_int = setInt;
    t.attrlist.get_int = getInt;
    t.attrlist.set_float = setFloat;
    t.attrlist.get_float = getFloat;
    t.attrlist.set_string = setString;
    t.attrlist.get_string = getString;
    t.attrlist.set_binary = setBinary;
    t.attrlist.get_binary = getBinary;
    return t;
}();

const char* V3_API getMessageId(void* self)
{
    // Points into the message's own string, so it goes stale when the id is set again or the
    // message is freed.
    return message(self).id.c_str();
}

void V3_API setMessageId(void* self, const char* id)
{
    // A std::string cannot be built from a null pointer, so null clears the id.
    message(self).id = id != nullptr ? id : "";
}

// No reference added: the message keeps its list, as the interface's callers expect.
v3_attribute_list** V3_API getAttributes(void* self)
{
    return message(self).attributes->list();
}

const v3_message_cpp kMessageTable = [] {
    v3_message_cpp t {};
    t.query_interface = queryInterface<HostMessage>;
    t.ref = ref<HostMessage>;
    t.unref = unref<HostMessage>;
    t.msg.get_message_id = getMessageId;
    t.msg.set_message_id = setMessageId;
    t.msg.get_attributes = getAttributes;
    return t;
}();

}  // namespace

HostAttributeList::HostAttributeList() : table(&kAttributeListTable)
{
    ++gLiveObjects;
}

HostAttributeList::~HostAttributeList()
{
    --gLiveObjects;
}

bool HostAttributeList::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_attribute_list_iid});
}

HostMessage::HostMessage() : table(&kMessageTable), attributes(new HostAttributeList)
{
    ++gLiveObjects;
}

HostMessage::~HostMessage()
{
    // Drops only the message's own reference: a plug-in that took one itself keeps the list alive,
    // and counted, after the message is gone.
    v3_cpp_obj_unref(attributes->list());
    --gLiveObjects;
}

bool HostMessage::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_message_iid});
}

int32_t HostMessage::liveObjects()
{
    return gLiveObjects.load();
}
