// MemoryStream: the IBStream the host hands to get_state/set_state, over a byte vector.
#pragma once

#include "com_object.h"

#include <cstdint>
#include <vector>

struct MemoryStream : ComObject<v3_bstream_table> {
    MemoryStream();
    explicit MemoryStream(std::vector<uint8_t> contents);  // positioned at the start

    static bool answers(const v3_tuid iid);

    v3_bstream** stream() { return as<v3_bstream>(); }

    std::vector<uint8_t> bytes;
    int64_t position = 0;  // writes past the end zero-fill the gap, as files do
};
