// The host objects an editor needs, without a window: messages and attribute lists from the
// host context, the run loop's timers and fd handlers, the frame that answers for both.
#include "editor_frame.h"
#include "host_application.h"
#include "host_message.h"
#include "utf16.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

// A timer or fd handler that counts its calls and references.
struct CountingHandler {
    // Starts at the test's own reference, so a registered handler reads 2 and a released one 1.
    // Reaching 0 frees nothing, because the tests keep these objects on the stack.
    int references = 1;
    int calls = 0;
    // Stays -1 until the first fd call, since no real descriptor is negative.
    int lastFd = -1;
    // Optional hook run inside the callback after the counting, so a test can act on the loop
    // while it is firing.
    std::function<void()> onCall;
};

// Offers no other interface at all, and clears the result so a caller never reads a stale pointer.
v3_result V3_API noInterface(void*, const v3_tuid, void** out)
{
    *out = nullptr;
    return V3_NO_INTERFACE;
}

// Handlers keep their counter object right after the table pointer.
struct TimerObject {
    // Must stay the first member: an interface pointer is the address of a table pointer, so the
    // object's own address doubles as its interface pointer.
    const v3_timer_handler_cpp* table;
    CountingHandler* counter;
};
struct FdObject {
    const v3_event_handler_cpp* table;
    CountingHandler* counter;
};

// A template because `self` has to be cast to the right object type before its counter can be
// found; each table below instantiates it for its own object.
template <class Object>
uint32_t V3_API countRef(void* self)
{
    return static_cast<uint32_t>(++static_cast<Object*>(self)->counter->references);
}

template <class Object>
uint32_t V3_API countUnref(void* self)
{
    return static_cast<uint32_t>(--static_cast<Object*>(self)->counter->references);
}

void V3_API onTimer(void* self)
{
    // The counter belongs to the test and not to the loop, so this reference stays valid even when
    // the hook unregisters the timer.
    CountingHandler& c = *static_cast<TimerObject*>(self)->counter;
    ++c.calls;
    if (c.onCall)
        c.onCall();
}

void V3_API onFd(void* self, int fd)
{
    CountingHandler& c = *static_cast<FdObject*>(self)->counter;
    ++c.calls;
    c.lastFd = fd;
    if (c.onCall)
        c.onCall();
}

// Starting from an empty table leaves any entry not set here null.
const v3_timer_handler_cpp kTimerTable = [] {
    v3_timer_handler_cpp t {};
    t.query_interface = noInterface;
    t.ref = countRef<TimerObject>;
    t.unref = countUnref<TimerObject>;
    t.timer.on_timer = onTimer;
    return t;
}();

const v3_event_handler_cpp kFdTable = [] {
    v3_event_handler_cpp t {};
    t.query_interface = noInterface;
    t.ref = countRef<FdObject>;
    t.unref = countUnref<FdObject>;
    t.handler.on_fd_is_set = onFd;
    return t;
}();

// The object's address is the address of its table pointer, which is the pointer to a pointer that
// the interface macros expect.
v3_timer_handler** asTimer(TimerObject& o)
{
    return reinterpret_cast<v3_timer_handler**>(&o);
}

v3_event_handler** asFdHandler(FdObject& o)
{
    return reinterpret_cast<v3_event_handler**>(&o);
}

// Runs passes for about `duration`.
void runFor(RunLoop& loop, std::chrono::milliseconds duration)
{
    // The end is checked between passes only, so a run may last slightly longer than asked, by
    // about one pass of up to 5 ms.
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        loop.runOnce(std::chrono::milliseconds(5));
}

}  // namespace

TEST(HostMessages, TheContextCreatesMessagesThatCarryAttributes)
{
    HostApplication host("test host");
    v3_host_application** app = host.as<v3_host_application>();
    // Compared as a difference later, so objects alive elsewhere in the process do not upset the
    // check.
    const int32_t before = HostMessage::liveObjects();

    v3_tuid iid;
    std::memcpy(iid, v3_message_iid, sizeof iid);
    v3_message** message = nullptr;
    // The same id goes in twice, as the class to create and as the interface wanted of it. The
    // message comes back with one reference, which the test gives up at the end.
    ASSERT_EQ(v3_cpp_obj(app)->create_instance(app, iid, iid, reinterpret_cast<void**>(&message)), V3_OK);
    ASSERT_NE(message, nullptr);
    v3_cpp_obj(message)->set_message_id(message, "parameter-set");
    EXPECT_STREQ(v3_cpp_obj(message)->get_message_id(message), "parameter-set");

    // The list belongs to the message: the test never releases it, and it has to be gone once the
    // message is.
    v3_attribute_list** list = v3_cpp_obj(message)->get_attributes(message);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(v3_cpp_obj(list)->set_int(list, "rindex", 7), V3_OK);
    EXPECT_EQ(v3_cpp_obj(list)->set_float(list, "value", 0.25), V3_OK);
    int16_t text[16];
    utf8ToUtf16("key", text, 16);
    EXPECT_EQ(v3_cpp_obj(list)->set_string(list, "name", text), V3_OK);
    const uint8_t bytes[3] = {0x90, 60, 100};
    EXPECT_EQ(v3_cpp_obj(list)->set_binary(list, "data", bytes, sizeof bytes), V3_OK);

    int64_t integer = 0;
    double real = 0;
    EXPECT_EQ(v3_cpp_obj(list)->get_int(list, "rindex", &integer), V3_OK);
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(v3_cpp_obj(list)->get_float(list, "value", &real), V3_OK);
    EXPECT_EQ(real, 0.25);
    EXPECT_NE(v3_cpp_obj(list)->get_int(list, "value", &integer), V3_OK);  // a float, not an int
    EXPECT_NE(v3_cpp_obj(list)->get_int(list, "missing", &integer), V3_OK);
    int16_t back[16];
    // The size is 32, the bytes of 16 units, and not the number of units.
    EXPECT_EQ(v3_cpp_obj(list)->get_string(list, "name", back, sizeof back), V3_OK);
    EXPECT_EQ(utf16ToUtf8(back, 16), "key");
    // Here 4 bytes hold "k" and the terminator. A string cut short still counts as success.
    int16_t small[2];  // room for one unit and the terminator, in bytes as the interface counts
    EXPECT_EQ(v3_cpp_obj(list)->get_string(list, "name", small, sizeof small), V3_OK);
    EXPECT_EQ(utf16ToUtf8(small, 2), "k");
    const void* data = nullptr;
    uint32_t size = 0;
    // Gives a pointer and a size instead of filling a buffer, so the bytes are compared while the
    // message is still alive.
    EXPECT_EQ(v3_cpp_obj(list)->get_binary(list, "data", &data, &size), V3_OK);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, bytes, 3), 0);

    EXPECT_EQ(HostMessage::liveObjects(), before + 2);  // the message and its list
    // Dropping the last reference to the message has to take the list along, bringing the count
    // down by two.
    v3_cpp_obj_unref(message);
    EXPECT_EQ(HostMessage::liveObjects(), before);
}

TEST(HostMessages, TheContextCreatesAttributeListsAndNothingElse)
{
    HostApplication host("test host");
    v3_host_application** app = host.as<v3_host_application>();
    v3_tuid iid;
    std::memcpy(iid, v3_attribute_list_iid, sizeof iid);
    v3_attribute_list** list = nullptr;
    ASSERT_EQ(v3_cpp_obj(app)->create_instance(app, iid, iid, reinterpret_cast<void**>(&list)), V3_OK);
    ASSERT_NE(list, nullptr);
    v3_cpp_obj_unref(list);

    std::memcpy(iid, v3_component_iid, sizeof iid);
    // Starts out non-null so that the check below proves the failed call cleared it.
    void* other = &host;
    EXPECT_NE(v3_cpp_obj(app)->create_instance(app, iid, iid, &other), V3_OK);
    EXPECT_EQ(other, nullptr);
}

TEST(HostRunLoop, TimersFireAtTheirIntervalUntilUnregistered)
{
    RunLoop loop;
    CountingHandler fast;
    CountingHandler slow;
    // Declared after the loop and so destroyed before it; no handler should still be registered
    // when the test ends.
    TimerObject fastTimer {&kTimerTable, &fast};
    TimerObject slowTimer {&kTimerTable, &slow};
    ASSERT_EQ(loop.registerTimer(asTimer(fastTimer), 10), V3_OK);
    ASSERT_EQ(loop.registerTimer(asTimer(slowTimer), 100), V3_OK);
    EXPECT_EQ(fast.references, 2);  // the loop holds one while registered
    EXPECT_EQ(loop.timerCount(), 2u);

    runFor(loop, std::chrono::milliseconds(250));
    EXPECT_GE(fast.calls, 10);  // about 25; a busy machine gets fewer
    EXPECT_LE(fast.calls, 26);
    // 250 ms at an interval of 100 gives two calls; one more or one fewer is allowed for timing.
    EXPECT_GE(slow.calls, 1);
    EXPECT_LE(slow.calls, 3);

    EXPECT_EQ(loop.unregisterTimer(asTimer(fastTimer)), V3_OK);
    EXPECT_EQ(fast.references, 1);
    // The next 50 ms would hold about five more calls if the timer were still registered.
    const int calls = fast.calls;
    runFor(loop, std::chrono::milliseconds(50));
    EXPECT_EQ(fast.calls, calls);
    EXPECT_NE(loop.unregisterTimer(asTimer(fastTimer)), V3_OK);  // not registered any more

    // The slow timer is still registered here, so clearing has to give back its reference as well
    // as forget it.
    loop.clear();
    EXPECT_EQ(slow.references, 1);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(HostRunLoop, ATimerMayUnregisterItselfWhileFiring)
{
    RunLoop loop;
    CountingHandler counter;
    TimerObject timer {&kTimerTable, &counter};
    // Removes the entry, and the loop's reference with it, while the loop is in the middle of
    // calling it. At 1 ms over a 30 ms run, a timer that stayed registered would fire again and
    // again.
    counter.onCall = [&] { loop.unregisterTimer(asTimer(timer)); };
    loop.registerTimer(asTimer(timer), 1);
    runFor(loop, std::chrono::milliseconds(30));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.references, 1);
}

TEST(HostRunLoop, FdHandlersAreCalledWhenTheirFdIsReadable)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RunLoop loop;
    CountingHandler counter;
    FdObject handler {&kFdTable, &counter};
    // The read end is watched; the test writes to the other end.
    ASSERT_EQ(loop.registerEventHandler(asFdHandler(handler), fds[0]), V3_OK);
    EXPECT_EQ(counter.references, 2);

    loop.runOnce(std::chrono::milliseconds(20));
    EXPECT_EQ(counter.calls, 0);  // nothing written yet

    // Writes from a second thread so that the byte arrives while the loop is already waiting.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const char byte = 'x';
        EXPECT_EQ(write(fds[1], &byte, 1), 1);
    });
    // The write ends the wait well before its limit.
    const auto start = std::chrono::steady_clock::now();
    // With a limit of 2000 ms, returning in under 1500 shows that the byte ended the wait and not
    // the timeout.
    loop.runOnce(std::chrono::milliseconds(2000));
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // The handler never reads the byte, yet a single pass calls it only once.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastFd, fds[0]);

    EXPECT_EQ(loop.unregisterEventHandler(asFdHandler(handler)), V3_OK);
    EXPECT_EQ(counter.references, 1);
    loop.runOnce(std::chrono::milliseconds(10));  // still readable, but nobody is called
    EXPECT_EQ(counter.calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(HostRunLoop, ExtraFdsEndTheWaitAndReportTheirEvents)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RunLoop loop;
    const char byte = 'x';
    // Written before the pass, so the descriptor is ready as soon as the wait begins.
    ASSERT_EQ(write(fds[1], &byte, 1), 1);
    const RunLoop::Pass pass = loop.runOnce(std::chrono::milliseconds(2000), {fds[0]});
    ASSERT_EQ(pass.extraEvents.size(), 1u);
    // Tests the one bit, because poll may report others beside it.
    EXPECT_NE(pass.extraEvents[0] & POLLIN, 0);
    close(fds[0]);
    close(fds[1]);
}

TEST(EditorFrameObject, TheFrameAnswersForTheRunLoopAndBack)
{
    int resizes = 0;
    // Stands in for the window: it accepts a width of 300 and refuses others, which the frame has
    // to turn into V3_OK and V3_FALSE.
    EditorFrame frame([&](v3_plugin_view**, const v3_view_rect& rect) {
        ++resizes;
        return rect.right == 300;
    });
    v3_plugin_frame** plugFrame = frame.frame();
    v3_run_loop** loop = nullptr;
    // Each of the two interfaces has to lead to the other, and to the same pointers that the frame
    // itself hands out.
    ASSERT_EQ(v3_cpp_obj_query_interface(plugFrame, v3_run_loop_iid, &loop), V3_OK);
    ASSERT_EQ(loop, frame.runLoopInterface());
    v3_plugin_frame** back = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(loop, v3_plugin_frame_iid, &back), V3_OK);
    EXPECT_EQ(back, plugFrame);
    v3_message** unknown = nullptr;
    EXPECT_NE(v3_cpp_obj_query_interface(plugFrame, v3_message_iid, &unknown), V3_OK);
    EXPECT_EQ(unknown, nullptr);

    CountingHandler counter;
    TimerObject timer {&kTimerTable, &counter};
    // Registered through the interface but counted on the frame's own loop, which shows that both
    // are the same loop.
    EXPECT_EQ(v3_cpp_obj(loop)->register_timer(loop, asTimer(timer), 5), V3_OK);
    EXPECT_EQ(frame.loop().timerCount(), 1u);
    EXPECT_EQ(v3_cpp_obj(loop)->unregister_timer(loop, asTimer(timer)), V3_OK);
    EXPECT_EQ(frame.loop().timerCount(), 0u);

    auto* view = reinterpret_cast<v3_plugin_view**>(&counter);  // only passed through
    v3_view_rect rect {0, 0, 300, 200};
    EXPECT_EQ(v3_cpp_obj(plugFrame)->resize_view(plugFrame, view, &rect), V3_OK);
    rect.right = 200;
    EXPECT_EQ(v3_cpp_obj(plugFrame)->resize_view(plugFrame, view, &rect), V3_FALSE);
    // An empty rectangle is rejected before the callback is asked, so the count stays at 2 after
    // three calls.
    v3_view_rect empty {0, 0, 0, 0};
    EXPECT_EQ(v3_cpp_obj(plugFrame)->resize_view(plugFrame, view, &empty), V3_INVALID_ARG);
    EXPECT_EQ(resizes, 2);
}
