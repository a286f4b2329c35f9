// The host's reading and writing of DPF's state bytes, against hand-made bytes and against
// what the plug-in saves.
#include "dpf_state.h"
#include "module_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Turns text built with embedded zeros into the byte vector the codec works on.
std::vector<uint8_t> bytes(const std::string& text)
{
    // The iterator pair copies by length, so zeros inside survive; a char holding \xfe becomes 254
    // even where char is signed.
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

TEST(DpfStateFormat, WritesTheWrapperLayout)
{
    DpfState state;
    state.hasProgram = true;
    state.program = "0";
    state.setState("PluginState", "{\"ownerId\":7}");
    state.parameters.emplace_back("dummy_param", "0.5");
    std::string expected;
    // A C string stops at its own terminator, so the zero that ends each marker, key and value has
    // to be appended by hand.
    for (const char* text :
         {"__dpf_program__", "0", "__dpf_state_begin__", "PluginState", "{\"ownerId\":7}", "__dpf_state_end__",
          "__dpf_parameters_begin__", "dummy_param", "0.5", "__dpf_parameters_end__"})
        expected += std::string(text) + '\0';
    // Appended apart from its zero, since a literal "\xfe\0" would lose the zero.
    expected += "\xfe";
    expected += '\0';
    EXPECT_EQ(encodeDpfState(state), bytes(expected));
}

TEST(DpfStateFormat, ReadsBackWhatItWrites)
{
    DpfState state;
    state.setState("ControllerState", "{}");
    state.setState("PluginState", "");  // empty values are values too
    state.setState("ControllerState", "{\"stateId\":3}");  // replaces, keeps the place
    state.parameters.emplace_back("dummy_param", "-1");
    const DpfState read = decodeDpfState(encodeDpfState(state));
    EXPECT_FALSE(read.hasProgram);
    // Compares order as well as content: ControllerState stays at index 0 although it was set
    // again after PluginState.
    EXPECT_EQ(read.states, state.states);
    ASSERT_EQ(read.states.size(), 2u);
    EXPECT_EQ(read.states[0].second, "{\"stateId\":3}");
    EXPECT_EQ(read.parameters, state.parameters);
    // An empty value is returned as such, while an absent key throws, so callers can tell the two
    // apart.
    EXPECT_EQ(read.state("PluginState"), "");
    EXPECT_THROW(read.state("Missing"), std::out_of_range);
}

TEST(DpfStateFormat, ReadsTheSingleZeroOfAnEmptyPlugin)
{
    // One zero byte is a valid empty state; no bytes at all are an error, as the next test checks.
    const DpfState read = decodeDpfState({0});
    EXPECT_FALSE(read.hasProgram);
    EXPECT_TRUE(read.states.empty());
    EXPECT_TRUE(read.parameters.empty());
}

TEST(DpfStateFormat, RejectsWhatTheWrapperNeverWrites)
{
    EXPECT_THROW(decodeDpfState({}), std::runtime_error);
    // The explicit length, 19 + 1 + 2 + 2 = 24, keeps the embedded zeros.
    EXPECT_THROW(decodeDpfState(bytes(std::string("__dpf_state_begin__\0k\0v\0", 24))),
                 std::runtime_error);  // no end marker, no terminator
    EXPECT_THROW(decodeDpfState(bytes(std::string("__dpf_state_begin__\0k", 21))), std::runtime_error);
    // Here the closing \xfe is present, so the text outside any section is what gets rejected.
    EXPECT_THROW(decodeDpfState(bytes(std::string("stray\0\xfe\0", 8))), std::runtime_error);
    DpfState bad;
    // Zero separates strings in this format, so "a\0b" would read back as two; the encoder must
    // refuse it.
    bad.setState("key", std::string("a\0b", 3));
    EXPECT_THROW(encodeDpfState(bad), std::invalid_argument);
}

TEST(DpfStateFormat, PluginStateRoundTripsByteForByte)
{
    auto instance = newInstance();
    processBlock(*instance);
    const std::vector<uint8_t> saved = instance->saveState();
    const DpfState state = decodeDpfState(saved);
    EXPECT_TRUE(state.hasProgram);
    EXPECT_NE(state.findState("PluginState"), nullptr);
    EXPECT_NE(state.findState("ControllerState"), nullptr);
    EXPECT_NE(state.findParameter("dummy_param"), nullptr);
    // Equal bytes show that decoding drops nothing and keeps the order the plug-in wrote.
    EXPECT_EQ(encodeDpfState(state), saved);
}
