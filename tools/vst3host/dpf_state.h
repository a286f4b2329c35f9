// The byte format DPF's VST3 wrapper saves a component state in, read and written by key.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A run of zero-terminated strings: optionally "__dpf_program__" and the program number;
// optionally "__dpf_state_begin__", key/value pairs, "__dpf_state_end__"; optionally
// "__dpf_parameters_begin__", symbol/value pairs, "__dpf_parameters_end__"; then one 0xFE
// byte and a final zero. A plug-in with neither states nor parameters saves one zero byte.
struct DpfState {
    using Entries = std::vector<std::pair<std::string, std::string>>;

    bool hasProgram = false;
    std::string program;
    Entries states;  // in saved order
    Entries parameters;  // parameter symbol -> value text, in saved order

    // Null when absent.
    const std::string* findState(const std::string& key) const;
    const std::string* findParameter(const std::string& symbol) const;

    // The value of `key`; throws std::out_of_range when absent.
    const std::string& state(const std::string& key) const;

    // Replaces the value of `key`, or appends the pair.
    void setState(const std::string& key, const std::string& value);
};

// Throws std::runtime_error on anything DPF would not have written.
DpfState decodeDpfState(const std::vector<uint8_t>& blob);

std::vector<uint8_t> encodeDpfState(const DpfState& state);
