// The memory stream's read, write, seek and tell.
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// Lets a plug-in read and write a growing byte vector as if it were a file, through a table of C
// functions. Reads, writes and seeks share one position, so a stream just written must be sought
// back to the start before it is read.
MemoryStream& stream(void* self)
{
    return *static_cast<MemoryStream*>(self);
}

v3_result V3_API readBytes(void* self, void* buffer, int32_t count, int32_t* done)
{
    MemoryStream& s = stream(self);
    if (count < 0 || (buffer == nullptr && count > 0))
        return V3_INVALID_ARG;
    const int64_t size = static_cast<int64_t>(s.bytes.size());
    // The position may lie past the end, where the difference is negative; max makes that zero
    // bytes. With 10 bytes, position 8 and count 4, 2 bytes are read. A short or empty read still
    // answers V3_OK, so callers must look at `done`.
    const int64_t available = std::max<int64_t>(0, size - s.position);
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, available));
    if (n > 0)
        std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(n));
    s.position += n;
    if (done != nullptr)
        *done = n;
    return V3_OK;
}

v3_result V3_API writeBytes(void* self, void* buffer, int32_t count, int32_t* done)
{
    MemoryStream& s = stream(self);
    if (count < 0 || (buffer == nullptr && count > 0))
        return V3_INVALID_ARG;
    const auto end = static_cast<size_t>(s.position + count);
    // Grows only, never truncates. With 10 bytes and position 12, writing 4 makes the size 16, and
    // bytes 10 and 11 become zero.
    if (end > s.bytes.size())
        s.bytes.resize(end, 0);
    if (count > 0)
        std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(count));
    s.position += count;
    if (done != nullptr)
        *done = count;
    return V3_OK;
}

v3_result V3_API seekTo(void* self, int64_t offset, int32_t mode, int64_t* result)
{
    MemoryStream& s = stream(self);
    int64_t base = 0;
    switch (mode) {
    case V3_SEEK_SET:
        base = 0;
        break;
    case V3_SEEK_CUR:
        base = s.position;
        break;
    case V3_SEEK_END:
        base = static_cast<int64_t>(s.bytes.size());
        break;
    default:
        return V3_INVALID_ARG;
    }
    // Checked before the position is touched, so a refused seek leaves it alone. From the end of
    // 10 bytes, offset -4 gives 6; landing past the end is allowed and allocates nothing until a
    // write.
    if (base + offset < 0)
        return V3_INVALID_ARG;
    s.position = base + offset;
    if (result != nullptr)
        *result = s.position;
    return V3_OK;
}

v3_result V3_API tellPosition(void* self, int64_t* position)
{
    if (position == nullptr)
        return V3_INVALID_ARG;
    *position = stream(self).position;
    return V3_OK;
}

const v3_bstream_table kTable = [] {
    v3_bstream_table t {};
    t.query_interface = comQueryInterface<MemoryStream>;
    t.ref = comRef<MemoryStream>;
    t.unref = comUnref<MemoryStream>;
    t.stream.read = readBytes;
    t.stream.write = writeBytes;
    t.stream.seek = seekTo;
    t.stream.tell = tellPosition;
    return t;
}();

}  // namespace

MemoryStream::MemoryStream() : ComObject(&kTable)
{
}

MemoryStream::MemoryStream(std::vector<uint8_t> contents) : ComObject(&kTable), bytes(std::move(contents))
{
}

bool MemoryStream::answers(const v3_tuid iid)
{
    return iidIsOneOf(iid, {v3_funknown_iid, v3_bstream_iid});
}
