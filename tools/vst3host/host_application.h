// HostApplication: the host context handed to the factory and to every initialize call;
// it names the host and creates the messages and attribute lists plug-ins ask for.
#pragma once

#include "com_object.h"

#include <string>

struct HostApplication : ComObject<v3_host_application_cpp> {
    explicit HostApplication(std::string hostName);

    static bool answers(const v3_tuid iid);

    v3_funknown** context() { return as<v3_funknown>(); }

    const std::string name;
};
