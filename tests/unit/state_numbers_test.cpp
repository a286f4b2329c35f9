// The numbers a host's state text may carry: which convert, which are type errors, and
// that dumping never throws on bad UTF-8.
#include "state_numbers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using nlohmann::json;

// Checks how owner ids and state ids are read from JSON text, and the exact text dumpStateText
// produces. Each row of the two tables becomes its own test: the text is parsed, the reader runs
// on an id preset to a marker, then the returned flag and the id are compared with the row. The
// dump tests need no table and compare whole strings.
struct OwnerCase {
    const char* text;
    bool accepted;
    uint32_t id;  // expected id when accepted (starting from 77)
};

// Lets GoogleTest show the row's JSON text when it prints the parameter.
std::ostream& operator<<(std::ostream& os, const OwnerCase& c) { return os << c.text; }

class OwnerIdText : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerIdText, ConvertsOrRejects)
{
    // Rows expecting 77 show that the id was not written, either because the read failed or
    // because there was no ownerId to read.
    uint32_t id = 77;
    const bool ok = readOwnerId(json::parse(GetParam().text), id);
    EXPECT_EQ(ok, GetParam().accepted) << GetParam().text;
    EXPECT_EQ(id, GetParam().id) << GetParam().text;
}

// Values from -2147483648 to 4294967295 are taken, the negative ones modulo 2^32: -2147483648
// becomes 2147483648. A quoted "12" is refused, not parsed as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnerIdText,
    ::testing::Values(OwnerCase{R"({"ownerId": 12345})", true, 12345},
                      OwnerCase{R"({"ownerId": -1})", true, 4294967295u},  // signed form of the id
                      OwnerCase{R"({"ownerId": -2147483648})", true, 2147483648u},
                      OwnerCase{R"({"ownerId": 4294967295})", true, 4294967295u},
                      OwnerCase{R"({"ownerId": 3.9})", true, 3},
                      OwnerCase{R"({"ownerId": -0.5})", true, 0},
                      OwnerCase{R"({"ownerId": true})", true, 1},
                      OwnerCase{R"({"ownerId": false})", true, 0},
                      OwnerCase{R"(null)", true, 77},
                      OwnerCase{R"({})", true, 77},
                      OwnerCase{R"([1, 2])", true, 77},
                      OwnerCase{R"({"ownerId": 4294967296})", false, 77},
                      OwnerCase{R"({"ownerId": -2147483649})", false, 77},
                      OwnerCase{R"({"ownerId": 1e300})", false, 77},
                      OwnerCase{R"({"ownerId": "12"})", false, 77},
                      OwnerCase{R"({"ownerId": null})", false, 77},
                      OwnerCase{R"({"ownerId": {}})", false, 77}));

struct StateIdCase {
    const char* text;
    bool accepted;
    int64_t id;
};

std::ostream& operator<<(std::ostream& os, const StateIdCase& c) { return os << c.text; }

class StateIdText : public ::testing::TestWithParam<StateIdCase> {};

TEST_P(StateIdText, ConvertsOrRejects)
{
    // A missing stateId is expected to give 0, so the start value must be something else for that
    // row to show the write.
    int64_t id = 55;
    const bool ok = readStateId(json::parse(GetParam().text), id);
    EXPECT_EQ(ok, GetParam().accepted) << GetParam().text;
    // The id is compared only after a successful read; rejected rows carry a 0 that goes unused.
    if (ok) {
        EXPECT_EQ(id, GetParam().id) << GetParam().text;
    }
}

// The limits of int64_t themselves are accepted and the next value up, 9223372036854775808, is
// refused. 1e19 lies beyond the limit of about 9.22e18 and fails on either side of zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateIdText,
    ::testing::Values(StateIdCase{R"({})", true, 0},
                      StateIdCase{R"({"stateId": 1734567890123})", true, 1734567890123},  // past 32 bits
                      StateIdCase{R"({"stateId": -1})", true, -1},
                      StateIdCase{R"({"stateId": 9223372036854775807})", true, INT64_MAX},
                      StateIdCase{R"({"stateId": -9223372036854775808})", true, INT64_MIN},
                      StateIdCase{R"({"stateId": 1734567890123.7})", true, 1734567890123},
                      StateIdCase{R"({"stateId": true})", true, 1},
                      StateIdCase{R"({"stateId": 9223372036854775808})", false, 0},
                      StateIdCase{R"({"stateId": 1e19})", false, 0},
                      StateIdCase{R"({"stateId": -1e19})", false, 0},
                      StateIdCase{R"({"stateId": "5"})", false, 0},
                      StateIdCase{R"({"stateId": null})", false, 0},
                      StateIdCase{R"({"stateId": [1]})", false, 0}));

TEST(StateText, InvalidUtf8IsDumpedWithReplacementCharacters)
{
    // Neither 0xff nor 0xfe is valid anywhere in UTF-8, so two replacement characters are
    // expected, one per byte.
    json doc = {{"name", std::string("Room \xff\xfe A")}, {"n", 1}};
    std::string text;
    ASSERT_NO_THROW(text = dumpStateText(doc));
    EXPECT_EQ(text, "{\"n\":1,\"name\":\"Room \xEF\xBF\xBD\xEF\xBF\xBD A\"}");
    // The parser rejects invalid UTF-8, so this shows the dumped text can be read back.
    EXPECT_NO_THROW(json::parse(text));
}

TEST(StateText, NonAsciiIsWrittenAsIsAndFloatsKeepTheirShortestForm)
{
    // The float is widened to double before printing, hence 0.949999988079071 and not 0.95.
    json doc = {{"name", "Sal\xC3\xB3n"}, {"gain", 0.95f}, {"t", 22.0f}};
    EXPECT_EQ(dumpStateText(doc), "{\"gain\":0.949999988079071,\"name\":\"Sal\xC3\xB3n\",\"t\":22.0}");
}

}  // namespace
