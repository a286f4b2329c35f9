// Number conversion rules for state texts: integers checked against the field's range,
// floats finite and truncated, booleans 0 or 1, anything else a type error.
#include "state/state_numbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// A JSON number or boolean truncated to a whole value. `isNegative` tells which of the two
// outputs holds it; false when `v` is neither a number nor a boolean or is not finite.
// Floats are bounded to [-2^63, 2^64), where both outputs are exact.
bool toWhole(const nlohmann::json& v, bool& isNegative, int64_t& negative, uint64_t& positive)
{
    isNegative = false;
    if (v.is_boolean()) {
        positive = v.get<bool>() ? 1 : 0;
        return true;
    }
    if (v.is_number_unsigned()) {
        positive = v.get<uint64_t>();
        return true;
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        isNegative = i < 0;
        if (isNegative)
            negative = i;
        else
            positive = static_cast<uint64_t>(i);
        return true;
    }
    if (v.is_number_float()) {
        const double t = std::trunc(v.get<double>());
        constexpr double two63 = 9223372036854775808.0;
        if (!std::isfinite(t) || t < -two63 || t >= 2.0 * two63)
            return false;
        isNegative = t < 0;
        if (isNegative)
            negative = static_cast<int64_t>(t);
        else
            positive = static_cast<uint64_t>(t);
        return true;
    }
    return false;
}

}  // namespace

bool readWhole(const nlohmann::json& value, int64_t low, int64_t high, int64_t& whole)
{
    bool isNegative = false;
    int64_t negative = 0;
    uint64_t positive = 0;
    if (!toWhole(value, isNegative, negative, positive))
        return false;
    if (isNegative) {
        if (negative < low || negative > high)
            return false;
        whole = negative;
        return true;
    }
    if (high < 0 || positive > static_cast<uint64_t>(high) || (low > 0 && positive < static_cast<uint64_t>(low)))
        return false;
    whole = static_cast<int64_t>(positive);
    return true;
}

bool readOwnerId(const nlohmann::json& state, uint32_t& ownerId)
{
    if (!state.is_object() || !state.contains("ownerId"))
        return true;
    // The unsigned id, or the signed 32-bit form the plug-in writes ids in.
    int64_t whole = 0;
    if (!readWhole(state["ownerId"], std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), whole))
        return false;
    ownerId = static_cast<uint32_t>(whole);  // a negative one wraps to the id it stands for
    return true;
}

bool readStateId(const nlohmann::json& document, int64_t& stateId)
{
    if (!document.is_object() || !document.contains("stateId")) {
        stateId = 0;
        return true;
    }
    return readWhole(document["stateId"], std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                     stateId);
}

bool readFloat(const nlohmann::json& value, float& number)
{
    if (value.is_boolean()) {
        number = value.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (!value.is_number())
        return false;
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    number = static_cast<float>(d);
    return true;
}

std::string dumpStateText(const nlohmann::json& document)
{
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
