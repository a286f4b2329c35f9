// The numbers a host's state text may carry: which convert, which are type errors, the
// field readers' ranges and truncation, and that dumping never throws on bad UTF-8.
#include "state/state_numbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using nlohmann::json;

// Feeds tables of JSON values to the number readers and checks both the returned flag and the
// output argument, which starts at a marker value (77 or 55) so an untouched output can be told
// from a written one. The owner and state id rows are text, parsed inside parameterized tests that
// run once per row. The whole and float rows hold ready JSON values and are looped over inside one
// test each. The last two tests pin the exact bytes dumpStateText returns.
struct OwnerCase {
    const char* text;
    bool accepted;
    uint32_t id;  // expected id when accepted (starting from 77)
};

// GoogleTest prints a parameter through this operator, so a failing row shows its JSON text. It
// has to stay in the namespace of OwnerCase, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const OwnerCase& c)
{
    return os << c.text;
}

class OwnerIdText : public ::testing::TestWithParam<OwnerCase> { };

TEST_P(OwnerIdText, ConvertsOrRejects)
{
    // No row converts to 77, so a row that expects 77 proves the reader left the id alone.
    uint32_t id = 77;
    const bool ok = readOwnerId(json::parse(GetParam().text), id);
    EXPECT_EQ(ok, GetParam().accepted) << GetParam().text;
    // Checked after a rejection too: a failed read must not change the caller's id.
    EXPECT_EQ(id, GetParam().id) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerIdText,
    ::testing::Values(OwnerCase {R"({"ownerId": 12345})", true, 12345},
                      OwnerCase {R"({"ownerId": -1})", true, 4294967295u},  // signed form of the id
                      OwnerCase {R"({"ownerId": -2147483648})", true, 2147483648u},
                      OwnerCase {R"({"ownerId": 4294967295})", true, 4294967295u},
                      OwnerCase {R"({"ownerId": 3.9})", true, 3}, OwnerCase {R"({"ownerId": -0.5})", true, 0},
                      OwnerCase {R"({"ownerId": true})", true, 1}, OwnerCase {R"({"ownerId": false})", true, 0},
                      OwnerCase {R"(null)", true, 77}, OwnerCase {R"({})", true, 77}, OwnerCase {R"([1, 2])", true, 77},
                      OwnerCase {R"({"ownerId": 4294967296})", false, 77},
                      OwnerCase {R"({"ownerId": -2147483649})", false, 77},
                      OwnerCase {R"({"ownerId": 1e300})", false, 77}, OwnerCase {R"({"ownerId": "12"})", false, 77},
                      OwnerCase {R"({"ownerId": null})", false, 77}, OwnerCase {R"({"ownerId": {}})", false, 77}));

struct StateIdCase {
    const char* text;
    bool accepted;
    // The 0 in rejected rows is filler and is not compared.
    int64_t id;
};

std::ostream& operator<<(std::ostream& os, const StateIdCase& c)
{
    return os << c.text;
}

class StateIdText : public ::testing::TestWithParam<StateIdCase> { };

TEST_P(StateIdText, ConvertsOrRejects)
{
    // Must differ from 0: a missing stateId succeeds and sets the id to 0, unlike a missing
    // ownerId, and the {} row would prove nothing if the id started there.
    int64_t id = 55;
    const bool ok = readStateId(json::parse(GetParam().text), id);
    EXPECT_EQ(ok, GetParam().accepted) << GetParam().text;
    // What a rejected read leaves in id is not pinned here, in contrast to the owner id test.
    if (ok) {
        EXPECT_EQ(id, GetParam().id) << GetParam().text;
    }
}

// 9223372036854775808 is one past INT64_MAX and must be refused, not wrapped to a negative id.
// 1734567890123.7 arrives as a double, which still holds whole numbers of that size exactly, so
// cutting the fraction gives 1734567890123.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateIdText,
    ::testing::Values(StateIdCase {R"({})", true, 0},
                      StateIdCase {R"({"stateId": 1734567890123})", true, 1734567890123},  // past 32 bits
                      StateIdCase {R"({"stateId": -1})", true, -1},
                      StateIdCase {R"({"stateId": 9223372036854775807})", true, INT64_MAX},
                      StateIdCase {R"({"stateId": -9223372036854775808})", true, INT64_MIN},
                      StateIdCase {R"({"stateId": 1734567890123.7})", true, 1734567890123},
                      StateIdCase {R"({"stateId": true})", true, 1},
                      StateIdCase {R"({"stateId": 9223372036854775808})", false, 0},
                      StateIdCase {R"({"stateId": 1e19})", false, 0}, StateIdCase {R"({"stateId": -1e19})", false, 0},
                      StateIdCase {R"({"stateId": "5"})", false, 0}, StateIdCase {R"({"stateId": null})", false, 0},
                      StateIdCase {R"({"stateId": [1]})", false, 0}));

struct WholeCase {
    json value;
    // Both ends are inclusive: 2147483647 passes when high is i32max.
    int64_t low;
    int64_t high;
    bool accepted;
    int64_t whole;  // expected value when accepted; 77 (untouched) otherwise
};

TEST(SceneNumbers, WholeNumbersTruncateTowardZeroAndStayInTheirRange)
{
    constexpr int64_t i32min = std::numeric_limits<int32_t>::min();
    constexpr int64_t i32max = std::numeric_limits<int32_t>::max();
    constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
    constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
    // The fraction goes before the range is applied, so -2147483648.9 becomes i32min and passes,
    // while 2147483648.0 fails. Booleans count as 0 or 1 and then face the same range. Casting
    // 1e19 or NaN to int64_t is undefined in C++, so such values have to be refused before any
    // cast. Infinity and NaN are built directly because JSON text cannot spell them.
    const WholeCase cases[] = {
        {json::parse("5"), 0, 10, true, 5},
        {json::parse("-3"), -5, 5, true, -3},
        {json::parse("3.9"), i32min, i32max, true, 3},
        {json::parse("-3.9"), i32min, i32max, true, -3},
        {json::parse("-0.5"), 0, 10, true, 0},  // truncated before the range check
        {json::parse("10.9"), 0, 10, true, 10},
        {json::parse("true"), 0, 10, true, 1},
        {json::parse("false"), 5, 10, false, 77},  // 0 is out of range
        {json::parse("false"), 0, 10, true, 0},
        {json::parse("11"), 0, 10, false, 77},
        {json::parse("-6"), -5, 5, false, 77},
        {json::parse("-3"), -10, -5, false, 77},  // above a negative high end
        {json::parse("2147483647"), i32min, i32max, true, i32max},
        {json::parse("2147483648"), i32min, i32max, false, 77},
        {json::parse("-2147483648"), i32min, i32max, true, i32min},
        {json::parse("-2147483649"), i32min, i32max, false, 77},
        {json::parse("2147483647.9"), i32min, i32max, true, i32max},
        {json::parse("-2147483648.9"), i32min, i32max, true, i32min},
        {json::parse("2147483648.0"), i32min, i32max, false, 77},
        {json::parse("4294967295"), i32min, 4294967295, true, 4294967295},
        {json::parse("-9223372036854775808"), i64min, i64max, true, i64min},
        {json::parse("9223372036854775807"), i64min, i64max, true, i64max},
        {json::parse("18446744073709551615"), i64min, i64max, false, 77},  // unsigned, past int64
        {json::parse("1e19"), i64min, i64max, false, 77},
        {json::parse("-1e19"), i64min, i64max, false, 77},
        {json::parse("1e300"), i64min, i64max, false, 77},
        {json(std::numeric_limits<double>::infinity()), i64min, i64max, false, 77},
        {json(std::nan("")), i64min, i64max, false, 77},
        {json::parse("\"5\""), i64min, i64max, false, 77},
        {json::parse("null"), i64min, i64max, false, 77},
        {json::parse("[1]"), i64min, i64max, false, 77},
        {json::parse("{}"), i64min, i64max, false, 77},
    };
    for (const WholeCase& c : cases) {
        // All rows share one test, so the trace tells which one failed. Infinity and NaN dump as
        // null, so their traces read like that of the null row.
        SCOPED_TRACE(c.value.dump() + " in [" + std::to_string(c.low) + ", " + std::to_string(c.high) + "]");
        // Set afresh for each row, so a value left by the row before cannot pass as this row's
        // result.
        int64_t whole = 77;
        EXPECT_EQ(readWhole(c.value, c.low, c.high, whole), c.accepted);
        EXPECT_EQ(whole, c.whole);
    }
}

struct FloatCase {
    json value;
    bool accepted;
    float number;  // expected when accepted; 77 (untouched) otherwise
};

TEST(SceneNumbers, FloatsTakeNumbersAndBooleansThatFitAnF32)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The largest float is about 3.4028e38, so 3.4e38 fits and 3.5e38 does not, though both are
    // ordinary doubles. Only the size matters, not exactness: 18446744073709551615 is accepted and
    // rounds to 2^64.
    const FloatCase cases[] = {
        {json::parse("1"), true, 1.0f},
        {json::parse("-2"), true, -2.0f},
        {json::parse("0.1"), true, 0.1f},
        {json::parse("2.7"), true, 2.7f},  // not truncated
        {json::parse("18446744073709551615"), true, 18446744073709551615.0f},
        {json::parse("-9223372036854775808"), true, -9223372036854775808.0f},
        {json::parse("3.4e38"), true, 3.4e38f},
        {json::parse("-3.4e38"), true, -3.4e38f},
        {json::parse("true"), true, 1.0f},
        {json::parse("false"), true, 0.0f},
        {json::parse("3.5e38"), false, 77.0f},
        {json::parse("-3.5e38"), false, 77.0f},
        {json::parse("1e300"), false, 77.0f},
        {json(inf), false, 77.0f},
        {json(-inf), false, 77.0f},
        {json(std::nan("")), false, 77.0f},
        {json::parse("\"1\""), false, 77.0f},
        {json::parse("null"), false, 77.0f},
        {json::parse("[1]"), false, 77.0f},
        {json::parse("{}"), false, 77.0f},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.value.dump());
        float number = 77.0f;
        EXPECT_EQ(readFloat(c.value, number), c.accepted);
        // An exact comparison without tolerance: the result must be the very float the literal in
        // the row stands for.
        EXPECT_EQ(number, c.number);
    }
}

TEST(StateText, InvalidUtf8IsDumpedWithReplacementCharacters)
{
    // The bytes 0xff and 0xfe cannot occur in UTF-8, and each becomes its own U+FFFD, written EF
    // BF BD.
    json doc = {{"name", std::string("Room \xff\xfe A")}, {"n", 1}};
    std::string text;
    // The library's default dump throws on such bytes. ASSERT stops the test here, since text
    // would hold nothing worth comparing.
    ASSERT_NO_THROW(text = dumpStateText(doc));
    // The library keeps object keys sorted, so n comes before name whatever the order in the
    // initializer.
    EXPECT_EQ(text, "{\"n\":1,\"name\":\"Room \xEF\xBF\xBD\xEF\xBF\xBD A\"}");
    EXPECT_NO_THROW(json::parse(text));
}

TEST(StateText, NonAsciiIsWrittenAsIsAndFloatsKeepTheirShortestForm)
{
    // JSON numbers are stored as doubles, so 0.95f is widened first and prints as
    // 0.949999988079071. 22.0f keeps its ".0", so it reads back as a floating-point number, not an
    // integer.
    json doc = {{"name", "Sal\xC3\xB3n"}, {"gain", 0.95f}, {"t", 22.0f}};
    EXPECT_EQ(dumpStateText(doc), "{\"gain\":0.949999988079071,\"name\":\"Sal\xC3\xB3n\",\"t\":22.0}");
}

}  // namespace
