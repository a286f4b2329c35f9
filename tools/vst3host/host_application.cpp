// The host application's interface table.
#include "host_application.h"

#include "host_message.h"
#include "utf16.h"

namespace {

// Gives plug-ins the host's name and builds the messages and attribute lists they request, through
// a table of C function pointers that one constructor installs in each HostApplication. A call
// arrives with the object as an untyped `self` and is cast back here.
v3_result V3_API getName(void* self, v3_str_128 name)
{
    utf8ToUtf16(static_cast<HostApplication*>(self)->name, name, 128);
    return V3_OK;
}

// Plug-ins name the interface as the class too (DPF does, for its messages).
v3_result V3_API createInstance(void*, v3_tuid classId, v3_tuid iid, void** object)
{
    if (object == nullptr)
        return V3_INVALID_ARG;
    *object = nullptr;
    // Both ids must fit: the class picks the object, and the object must answer `iid`. It is born
    // with one reference, which passes to the plug-in, so none is added here.
    if (v3_tuid_match(classId, v3_message_iid) && HostMessage::answers(iid)) {
        *object = (new HostMessage)->message();
        return V3_OK;
    }
    if (v3_tuid_match(classId, v3_attribute_list_iid) && HostAttributeList::answers(iid)) {
        *object = (new HostAttributeList)->list();
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}

const v3_host_application_cpp kTable = [] {
    v3_host_application_cpp t {};
    t.query_interface = comQueryInterface<HostApplication>;
    t.ref = comRef<HostApplication>;
    t.unref = comUnref<HostApplication>;
    t.app.get_name = getName;
    t.app.create_instance = createInstance;
    return t;
}();

}  // namespace

HostApplication::HostApplication(std::string hostName) : ComObject(&kTable), name(std::move(hostName))
{
}

bool HostApplication::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_host_application_iid});
}
