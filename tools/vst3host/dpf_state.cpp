// Reading and writing DPF's state byte format; the reader is strict so a test sees any
// change of the format rather than a silently empty state.
#include "dpf_state.h"

#include <stdexcept>

namespace {

const char* const kProgram = "__dpf_program__";
const char* const kStateBegin = "__dpf_state_begin__";
const char* const kStateEnd = "__dpf_state_end__";
const char* const kParametersBegin = "__dpf_parameters_begin__";
const char* const kParametersEnd = "__dpf_parameters_end__";
// Looked for only where a string would begin, so 0xFE later inside a text is kept. UTF-8 text
// contains no such byte.
constexpr uint8_t kTerminator = 0xFE;

[[noreturn]] void malformed(const std::string& why)
{
    throw std::runtime_error("malformed DPF state: " + why);
}

// The zero-terminated strings before the terminator byte.
std::vector<std::string> splitStrings(const std::vector<uint8_t>& blob)
{
    // Worked example: for the bytes 61 62 00 FE 00 the first pass stores "ab" and moves i to 3,
    // where 0xFE ends the loop.
    std::vector<std::string> strings;
    size_t i = 0;
    for (;;) {
        // Reached by an empty blob, and by one whose last string is not followed by the
        // terminator.
        if (i >= blob.size())
            malformed("no terminator");
        if (blob[i] == kTerminator)
            break;
        size_t end = i;
        while (end < blob.size() && blob[end] != 0)
            ++end;
        // A string counts only once its zero is found, so text cut off at the end of the blob is
        // rejected rather than kept shortened.
        if (end == blob.size())
            malformed("unterminated string");
        strings.emplace_back(blob.begin() + static_cast<std::ptrdiff_t>(i),
                             blob.begin() + static_cast<std::ptrdiff_t>(end));
        i = end + 1;
    }
    return strings;
}

const std::string* find(const DpfState::Entries& entries, const std::string& key)
{
    // The first match wins when a key occurs twice. The returned pointer leads into the vector and
    // is good only until that vector changes.
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void appendString(std::vector<uint8_t>& out, const std::string& text)
{
    // DPF's reader would end the string at a zero and the state at a leading 0xFE.
    if (text.find('\0') != std::string::npos || (!text.empty() && uint8_t(text[0]) == kTerminator))
        throw std::invalid_argument("text DPF's state format cannot carry");
    // Nothing is appended until the check has passed, so a refused text leaves `out` as it was.
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

const std::string* DpfState::findState(const std::string& key) const
{
    return find(states, key);
}

const std::string* DpfState::findParameter(const std::string& symbol) const
{
    return find(parameters, symbol);
}

const std::string& DpfState::state(const std::string& key) const
{
    if (const std::string* value = findState(key))
        return *value;
    throw std::out_of_range("no state value \"" + key + "\"");
}

void DpfState::setState(const std::string& key, const std::string& value)
{
    // Changing the value in place keeps the saved order; with duplicates only the first pair
    // changes, the one findState returns.
    for (auto& entry : states) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    states.emplace_back(key, value);
}

DpfState decodeDpfState(const std::vector<uint8_t>& blob)
{
    // The single zero byte needs its own test: splitStrings would read it as one empty string and
    // then fail for want of a terminator.
    DpfState state;
    if (blob.size() == 1 && blob[0] == 0)
        return state;

    const std::vector<std::string> strings = splitStrings(blob);
    size_t i = 0;
    // Both lambdas advance the same i. The returned references stay good because `strings` does
    // not change after the split.
    auto next = [&](const char* what) -> const std::string& {
        if (i >= strings.size())
            malformed(std::string("missing ") + what);
        return strings[i++];
    };
    // Pairs up to `end`, the sections' closing marker.
    auto readSection = [&](const char* end, DpfState::Entries& entries) {
        for (;;) {
            const std::string& key = next(end);
            // Only the key position is compared with the marker. If a value is missing, the marker
            // is taken as that value, and the search for the next key then throws in most cases.
            if (key == end)
                return;
            entries.emplace_back(key, next("value"));
        }
    };

    // The three tests run once each in this order, so a section that is repeated or out of place
    // stays unread and fails the final check.
    if (i < strings.size() && strings[i] == kProgram) {
        ++i;
        state.hasProgram = true;
        state.program = next("program number");
    }
    if (i < strings.size() && strings[i] == kStateBegin) {
        ++i;
        readSection(kStateEnd, state.states);
    }
    if (i < strings.size() && strings[i] == kParametersBegin) {
        ++i;
        readSection(kParametersEnd, state.parameters);
    }
    if (i != strings.size())
        malformed("unexpected \"" + strings[i] + "\"");
    return state;
}

std::vector<uint8_t> encodeDpfState(const DpfState& state)
{
    std::vector<uint8_t> out;
    if (state.hasProgram) {
        appendString(out, kProgram);
        appendString(out, state.program);
    }
    // An empty section is left out with both its markers; decodeDpfState yields the same empty
    // list either way.
    if (!state.states.empty()) {
        appendString(out, kStateBegin);
        for (const auto& entry : state.states) {
            appendString(out, entry.first);
            appendString(out, entry.second);
        }
        appendString(out, kStateEnd);
    }
    if (!state.parameters.empty()) {
        appendString(out, kParametersBegin);
        for (const auto& entry : state.parameters) {
            appendString(out, entry.first);
            appendString(out, entry.second);
        }
        appendString(out, kParametersEnd);
    }
    // Pushed as a raw byte because appendString refuses a leading 0xFE. It stands where
    // splitStrings expects the next string to begin.
    out.push_back(kTerminator);
    out.push_back(0);
    return out;
}
