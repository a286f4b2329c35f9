// The host's IBStream: reads, writes and seeks through the interface table as a plug-in
// calls them.
#include "memory_stream.h"

#include <gtest/gtest.h>

// Calls a MemoryStream through its function table, passing the stream pointer explicitly as the
// first argument. The first test is one sequence on a single cursor, so each expected count or
// position follows from the steps before it; the second test checks which interface queries
// succeed.
TEST(MemoryStreamTest, ReadsWritesAndSeeksLikeAFile)
{
    MemoryStream memory;
    v3_bstream** stream = memory.stream();
    v3_bstream* calls = v3_cpp_obj(stream);

    char hello[] = "hello";
    int32_t done = -1;
    ASSERT_EQ(calls->write(stream, hello, 5, &done), V3_OK);
    EXPECT_EQ(done, 5);
    int64_t position = -1;
    ASSERT_EQ(calls->seek(stream, 1, V3_SEEK_SET, &position), V3_OK);
    EXPECT_EQ(position, 1);

    char buffer[8] = {};
    ASSERT_EQ(calls->read(stream, buffer, 8, &done), V3_OK);
    EXPECT_EQ(done, 4);  // short read at the end
    EXPECT_EQ(std::string(buffer, 4), "ello");
    ASSERT_EQ(calls->read(stream, buffer, 8, &done), V3_OK);
    EXPECT_EQ(done, 0);

    // Two before the end of five bytes is position 3, so the write replaces "lo" and grows the
    // stream by one byte.
    ASSERT_EQ(calls->seek(stream, -2, V3_SEEK_END, &position), V3_OK);
    char xy[] = "XYZ";
    ASSERT_EQ(calls->write(stream, xy, 3, &done), V3_OK);
    ASSERT_EQ(calls->tell(stream, &position), V3_OK);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(std::string(memory.bytes.begin(), memory.bytes.end()), "helXYZ");
    // From 6, a move of -7 would land at -1, before the start, and must be refused.
    EXPECT_NE(calls->seek(stream, -7, V3_SEEK_CUR, &position), V3_OK);
}

TEST(MemoryStreamTest, AnswersOnlyItsOwnInterfaces)
{
    MemoryStream memory;
    v3_bstream** stream = memory.stream();
    v3_bstream** found = nullptr;
    EXPECT_EQ(v3_cpp_obj_query_interface(stream, v3_bstream_iid, &found), V3_OK);
    EXPECT_EQ(found, stream);
    v3_component** component = nullptr;
    EXPECT_EQ(v3_cpp_obj_query_interface(stream, v3_component_iid, &component), V3_NO_INTERFACE);
    EXPECT_EQ(component, nullptr);
}
