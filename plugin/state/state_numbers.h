// Strict readers of the numbers in a host's state text ("ownerId", "stateId") and the
// dump of a state document that never throws on bad UTF-8.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// "ownerId" of a parsed "PluginState" value: numbers (floats truncated toward zero, signed
// 32-bit values wrapped) and booleans. Returns false on a type error or a value that fits
// no 32-bit id; `ownerId` is untouched then and when the value holds no id.
bool readOwnerId(const nlohmann::json& state, uint32_t& ownerId);

// "stateId" of a scene document, 0 when absent. Returns false on a type error or a value
// that is not finite or does not fit 64 bits.
bool readStateId(const nlohmann::json& document, int64_t& stateId);

// A whole number in [low, high]: the reader behind every integer of a state text (the two
// above and the scene document's fields). Numbers (floats truncated toward zero) and
// booleans; false, `whole` untouched, on any other type, a non-finite float or a value
// outside the range.
bool readWhole(const nlohmann::json& value, int64_t low, int64_t high, int64_t& whole);

// A float field: numbers (converted to f32) and booleans. False on any other type, or a
// value that is not finite or does not fit an f32.
bool readFloat(const nlohmann::json& value, float& number);

// Compact text of a document; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string dumpStateText(const nlohmann::json& document);
