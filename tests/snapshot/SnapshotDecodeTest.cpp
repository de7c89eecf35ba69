/*
 * Checks decodeSnapshot against texts built from the fixture document. Each case edits one member,
 * reorders members, or adds bytes around the document. Accepted cases run through DecodeAccepts,
 * which requires success and then runs the case's own check, often a comparison with the untouched
 * fixture's record. Rejected cases run through DecodeRejects, which requires failure and compares
 * error().message() whole or by prefix. Messages name the member by a path such as battery.full or
 * cores[1].isEfficiency, followed by the fault. A case's name serves both as its gtest instance
 * name and as its PrintTo output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "snapshot/Snapshot.hpp"
#include "tests/snapshot/Fixture.hpp"

namespace orvax {
namespace {

using test::array;
using test::battery;
using test::core;
using test::document;
using test::proc;

// docWith replaces the first member of that name, or appends it when absent; docWithout drops
// every member of that name.
std::string doc() { return document().json(); }
std::string docWith(std::string_view name, std::string_view raw) { return document().with(name, raw).json(); }
std::string docWithout(std::string_view name) { return document().without(name).json(); }
// nested(3) gives [[[]]]: depth opening brackets, then as many closing ones, so depth is the array
// nesting of the value alone, one less than its depth in the whole document.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The unedited fixture must decode to exactly the raw values written in Fixture.cpp, with string
// values losing their quotes.
TEST(SnapshotDecode, FixtureDecodesToItsValues) {
    const auto s = decodeSnapshot(doc());
    ASSERT_TRUE(s) << s.error().message();
    // The timestamp number is kept unchanged, half second included, which iso8601 renders as .500.
    EXPECT_EQ(s->timestamp, foundation::Date{787000000.5});
    EXPECT_EQ(foundation::iso8601(s->timestamp), "2025-12-09T19:06:40.500Z");
    EXPECT_EQ(s->chip, "Apple Silicon");
    EXPECT_EQ(s->cpu, 0.42);
    EXPECT_EQ(s->cores, (std::vector<Snapshot::Core>{{0.6, true}, {0.7, false}}));
    // Of the fixture's two cores only the first has isEfficiency true, so the count is 1.
    EXPECT_EQ(s->eCores(), 1);
    EXPECT_EQ(s->cpuHistory, (std::vector<double>{0.3, 0.42}));
    EXPECT_EQ(s->tempHistory, (std::vector<double>{50, 55}));
    EXPECT_EQ(s->loadAvg, (std::vector<double>{5.6, 6.1, 7}));
    EXPECT_EQ(s->gpu, 0.31);
    EXPECT_EQ(s->gpuCores, 14);
    EXPECT_EQ(s->memUsedGB, 14.9);
    EXPECT_EQ(s->memTotalGB, 18);
    EXPECT_EQ(s->memPressure, 1);
    EXPECT_EQ(s->diskFreeGB, 24);
    EXPECT_EQ(s->diskTotalGB, 494);
    EXPECT_EQ(s->cpuTemp, 55);
    EXPECT_EQ(s->cpuTempMax, 58);
    EXPECT_EQ(s->ssdTemp, 45);
    EXPECT_EQ(s->batteryTemp, 37);
    EXPECT_EQ(s->thermalState, 0);
    EXPECT_EQ(s->battery, (Snapshot::Battery{74, 459, 60, 68, 0.9, 40, 26, true, true, false}));
    EXPECT_EQ(s->netDown, 700000);
    EXPECT_EQ(s->netUp, 62000);
    // Empty raw arrays decode to empty vectors, not to a failure.
    EXPECT_TRUE(s->netDownHistory.empty());
    EXPECT_TRUE(s->netUpHistory.empty());
    EXPECT_EQ(s->procs, (std::vector<Snapshot::Proc>{{2, "Safari", 22}}));
    EXPECT_TRUE(s->sleepBlockers.empty());
    EXPECT_TRUE(s->drives.empty());
    EXPECT_EQ(s->uptime, 42000);
}

// One input that must decode: name labels the instance, text is the whole document, and check
// asserts on the decoded record.
struct Accepted {
    const char* name;
    std::string text;
    std::function<void(const Snapshot&)> check;
};

// Lets gtest show the case name instead of the struct's bytes when a case fails.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class DecodeAccepts : public testing::TestWithParam<Accepted> {};

// ASSERT ends the test before check could dereference a failed result.
TEST_P(DecodeAccepts, Decodes) {
    const auto s = decodeSnapshot(GetParam().text);
    ASSERT_TRUE(s) << s.error().message();
    GetParam().check(*s);
}

// The fixture's record, for cases that must change nothing.
Snapshot base() { return *decodeSnapshot(doc()); }
// base() decodes again on each call, so every comparison is against the untouched fixture, not the
// case's own text.
auto equalsBase() {
    return [](const Snapshot& s) { EXPECT_EQ(s, base()); };
}

// Accepted groups: member order, unknown members at any level with any value, and escaped member
// names change nothing. Integer fields take integral numbers in any form (2.0, 4e0, -0.0, and
// −2^63 written as an integer or as a float). Double fields take integers beyond int64 and uint64
// as rounded doubles, and take 1e-400 as 0. For duplicate keys the first occurrence wins. A single
// leading byte order mark and surrounding whitespace are skipped. Numbers beyond double range pass
// inside an unknown member, and 1023 nested arrays under the top object still decode.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeAccepts,
    testing::Values(
        Accepted{"MembersInReverseOrder", document().reversed().json(), equalsBase()},
        Accepted{"UnknownTopLevelMember", document().plus("fanRPM", R"({"a": [null, 1, "x"]})").json(), equalsBase()},
        Accepted{"UnknownNullMember", document().plus("extra", "null").json(), equalsBase()},
        Accepted{"UnknownMemberInBattery", docWith("battery", battery().plus("voltage", "12.6").json()),
                 equalsBase()},
        Accepted{"UnknownMemberInProcAndCore",
                 document()
                     .with("procs", array({proc("2", "\"Safari\"", "22").plus("user", "\"me\"").json()}))
                     .with("cores", array({core("0.6", true).plus("freq", "3.2").json(), core("0.7", false).json()}))
                     .json(),
                 equalsBase()},
        Accepted{"MemPressureInteger", docWith("memPressure", "2"),
                 [](const Snapshot& s) { EXPECT_EQ(s.memPressure, 2); }},
        Accepted{"MemPressureIntegralFloat", docWith("memPressure", "2.0"),
                 [](const Snapshot& s) { EXPECT_EQ(s.memPressure, 2); }},
        Accepted{"IntegerWithExponent", docWith("memPressure", "4e0"),
                 [](const Snapshot& s) { EXPECT_EQ(s.memPressure, 4); }},
        Accepted{"NegativeZeroInteger", docWith("thermalState", "-0.0"),
                 [](const Snapshot& s) { EXPECT_EQ(s.thermalState, 0); }},
        Accepted{"Int64Minimum", docWith("gpuCores", "-9223372036854775808"),
                 [](const Snapshot& s) { EXPECT_EQ(s.gpuCores, std::numeric_limits<std::int64_t>::min()); }},
        Accepted{"Int64MinimumAsFloat", docWith("gpuCores", "-9.223372036854775808e18"),
                 [](const Snapshot& s) { EXPECT_EQ(s.gpuCores, std::numeric_limits<std::int64_t>::min()); }},
        Accepted{"LargestDoubleBelow2To63", docWith("gpuCores", "9223372036854774784.0"),
                 [](const Snapshot& s) { EXPECT_EQ(s.gpuCores, 9223372036854774784); }},
        Accepted{"Int32Limits",
                 docWith("procs", array({proc("2147483647", "\"a\"", "1").json(),
                                         proc("-2147483648", "\"b\"", "1").json()})),
                 [](const Snapshot& s) {
                     // Both int32 bounds are accepted for id; one past either end is rejected in
                     // DecodeRejects.
                     EXPECT_EQ(s.procs.at(0).id, 2147483647);
                     EXPECT_EQ(s.procs.at(1).id, -2147483648);
                 }},
        Accepted{"TimestampZeroIsReferenceDate", docWith("timestamp", "0"),
                 [](const Snapshot& s) {
                     // Zero seconds is the reference date itself, which iso8601 renders with no
                     // fraction.
                     EXPECT_EQ(s.timestamp.sinceReferenceDate, 0);
                     EXPECT_EQ(foundation::iso8601(s.timestamp), "2001-01-01T00:00:00Z");
                 }},
        Accepted{"AllArraysEmpty",
                 document()
                     .with("cores", "[]")
                     .with("cpuHistory", "[]")
                     .with("tempHistory", "[]")
                     .with("loadAvg", "[]")
                     .with("procs", "[]")
                     .json(),
                 [](const Snapshot& s) {
                     // With no cores left, eCores() counts nothing and returns 0.
                     EXPECT_TRUE(s.cores.empty());
                     EXPECT_EQ(s.eCores(), 0);
                     EXPECT_TRUE(s.cpuHistory.empty());
                     EXPECT_TRUE(s.loadAvg.empty());
                     EXPECT_TRUE(s.procs.empty());
                 }},
        Accepted{"ECoresCountsWherever",
                 docWith("cores", array({core("0.1", true).json(), core("0.2", false).json(), core("0.3", true).json()})),
                 [](const Snapshot& s) { EXPECT_EQ(s.eCores(), 2); }},
        Accepted{"NameLists", docWith("sleepBlockers", R"(["Claude", "caf\u00e9 \ud83d\ude80"])"),
                 [](const Snapshot& s) {
                     EXPECT_EQ(s.sleepBlockers, (std::vector<std::string>{"Claude", "caf\xC3\xA9 \xF0\x9F\x9A\x80"}));
                 }},
        Accepted{"EscapedNulInString", docWith("chip", R"("a\u0000b")"),
                 [](const Snapshot& s) { EXPECT_EQ(s.chip, std::string("a\0b", 3)); }},
        Accepted{"EscapedMemberName", document().without("chip").plus("\\u0063hip", "\"M4\"").json(),
                 [](const Snapshot& s) { EXPECT_EQ(s.chip, "M4"); }},
        Accepted{"DuplicateKeyFirstWins", document().plus("cpu", "0.9").json(),
                 [](const Snapshot& s) { EXPECT_EQ(s.cpu, 0.42); }},
        Accepted{"DuplicateKeyAheadOfOrderWins", "{\"cpu\": 0.9, \"chip\": \"M1\", " + doc().substr(1),
                 [](const Snapshot& s) {
                     // substr(1) drops the fixture's opening brace, so both new keys come before
                     // the fixture's own cpu and chip and win as first occurrences.
                     EXPECT_EQ(s.cpu, 0.9);
                     EXPECT_EQ(s.chip, "M1");
                 }},
        Accepted{"LeadingByteOrderMark", "\xEF\xBB\xBF" + doc(), equalsBase()},
        Accepted{"SurroundingWhitespace", " \n\t" + doc() + "\r\n ", equalsBase()},
        Accepted{"BigIntegerForDouble", docWith("netDown", "100000000000000000000"),
                 [](const Snapshot& s) { EXPECT_EQ(s.netDown, 1e20); }},
        Accepted{"HugeIntegerForDouble", docWith("uptime", "-123456789012345678901234567890"),
                 [](const Snapshot& s) { EXPECT_EQ(s.uptime, -123456789012345678901234567890.0); }},
        Accepted{"BigIntegerInUnknownMember",
                 document().plus("zz", R"([123456789012345678901234567890, "18446744073709551616"])").json(),
                 equalsBase()},
        Accepted{"Uint64ForDouble", docWith("netUp", "18446744073709551615"),
                 [](const Snapshot& s) { EXPECT_EQ(s.netUp, 18446744073709551615.0); }},
        Accepted{"UnderflowIsZero", docWith("cpu", "1e-400"), [](const Snapshot& s) { EXPECT_EQ(s.cpu, 0); }},
        Accepted{"LargestDouble", docWith("cpu", "1.7976931348623158e308"),
                 [](const Snapshot& s) { EXPECT_EQ(s.cpu, std::numeric_limits<double>::max()); }},
        Accepted{"IntegerBelowInt64ForDouble", docWith("cpu", "-9223372036854775809"),
                 [](const Snapshot& s) { EXPECT_EQ(s.cpu, -0x1p63); }},
        Accepted{"WideNumbersInUnknownMember",
                 document().plus("zz", "[1e309, -1e400, -9223372036854775809, " + std::string(500, '7') + "]").json(),
                 equalsBase()},
        Accepted{"OrdinaryNumbersBesideWideNumber",
                 document()
                     .plus("zz", "-1e400")
                     .with("gpuCores", "-9007199254740992")
                     .with("memPressure", "-9007199254740991")
                     .with("cpuHistory", "[-9007199254740990, 0.5]")
                     .with("uptime", "100000000000000000000")
                     .json(),
                 [](const Snapshot& s) {
                     // −9007199254740992 is −2^53, the edge of exact integers in a double. These
                     // integers must keep their exact values even though zz holds a number beyond
                     // double range, and uptime 1e20 still reads as a double.
                     EXPECT_EQ(s.gpuCores, -9007199254740992);
                     EXPECT_EQ(s.memPressure, -9007199254740991);
                     EXPECT_EQ(s.cpuHistory, (std::vector<double>{-9007199254740990.0, 0.5}));
                     EXPECT_EQ(s.uptime, 1e20);
                     // Members the edits did not touch decode as usual.
                     EXPECT_EQ(s.chip, "Apple Silicon");
                 }},
        Accepted{"NestingAtTheLimit", document().plus("zz", nested(1023)).json(), equalsBase()}),
    [](const auto& info) { return info.param.name; });

// One input that must fail, with the message it must produce.
struct Rejected {
    const char* name;
    std::string text;
    std::string message;  // the whole message(); a trailing '*' matches any rest
};

// Shows only the case name in gtest output, like Accepted's PrintTo.
void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }

class DecodeRejects : public testing::TestWithParam<Rejected> {};

// ASSERT_FALSE ends the test before s.error() is read on a successful result.
TEST_P(DecodeRejects, FailsWithMessage) {
    const auto s = decodeSnapshot(GetParam().text);
    ASSERT_FALSE(s) << "decoded unexpectedly";
    const std::string& expected = GetParam().message;
    // A trailing '*' turns the expectation into a prefix: the star is dropped and the actual
    // message must start with the rest.
    if (expected.ends_with('*'))
        EXPECT_TRUE(s.error().message().starts_with(expected.substr(0, expected.size() - 1))) << s.error().message();
    else
        EXPECT_EQ(s.error().message(), expected);
}

// All parser syntax failures share this prefix; the parser's own detail after the colon is left
// unchecked.
const std::string notJson = "not valid JSON: *";

// Rejected groups: the first failure in member declaration order is reported, so a missing chip
// beats a null drives, and a duplicate's first value decides. Integer fields reject fractions,
// values outside int32 or int64, and integers that fit only after rounding to double. Some
// messages print the parsed double (1e+20), others the literal. Numbers beyond double range name
// the member and the literal, cut to 20 characters plus a count when longer. Type mismatches name
// both the expected and the found kind. Malformed or wrongly encoded text, 1025 nested arrays and
// trailing content fail as notJson.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRejects,
    testing::Values(
        Rejected{"MissingDrives", docWithout("drives"), "drives: missing member"},
        Rejected{"MissingBatteryFull", docWith("battery", battery().without("full").json()),
                 "battery.full: missing member"},
        Rejected{"MissingIsEfficiency",
                 docWith("cores", array({core("0.6", true).json(), core("0.7", false).without("isEfficiency").json()})),
                 "cores[1].isEfficiency: missing member"},
        Rejected{"MemberNamesAreCaseSensitive", document().without("uptime").plus("Uptime", "1").json(),
                 "uptime: missing member"},
        Rejected{"FirstFailureInDeclarationOrder", document().without("chip").with("drives", "null").json(),
                 "chip: missing member"},
        Rejected{"NullValue", docWith("drives", "null"), "drives: null is not allowed"},
        Rejected{"NullInBattery", docWith("battery", battery().with("health", "null").json()),
                 "battery.health: null is not allowed"},
        Rejected{"NullArrayElement", docWith("cpuHistory", "[0.3, null]"), "cpuHistory[1]: null is not allowed"},
        Rejected{"MemPressureFraction", docWith("memPressure", "2.5"), "memPressure: 2.5 is not an integer"},
        Rejected{"TinyFraction", docWith("thermalState", "1e-300"), "thermalState: 1e-300 is not an integer"},
        Rejected{"ChargingAsNumber", docWith("battery", battery().with("charging", "1").json()),
                 "battery.charging: expected a boolean, found a number"},
        Rejected{"IsEfficiencyAsNumber",
                 docWith("cores", array({core("0.6", true).json(), core("0.7", false).with("isEfficiency", "0").json()})),
                 "cores[1].isEfficiency: expected a boolean, found a number"},
        Rejected{"IdAboveInt32", docWith("procs", array({proc("4294967296", "\"x\"", "1").json()})),
                 "procs[0].id: 4294967296 is out of range for int32"},
        Rejected{"IdBelowInt32", docWith("procs", array({proc("-2147483649", "\"x\"", "1").json()})),
                 "procs[0].id: -2147483649 is out of range for int32"},
        Rejected{"IdFraction", docWith("procs", array({proc("1.5", "\"x\"", "1").json()})),
                 "procs[0].id: 1.5 is not an integer"},
        Rejected{"Int64AboveRange", docWith("gpuCores", "9223372036854775808"),
                 "gpuCores: 9223372036854775808 is out of range for int64"},
        Rejected{"Int64FloatAt2To63", docWith("gpuCores", "9.223372036854775808e18"),
                 "gpuCores: 9.223372036854776e+18 is out of range for int64"},
        Rejected{"Int64BigInteger", docWith("thermalState", "100000000000000000000"),
                 "thermalState: 1e+20 is out of range for int64"},
        Rejected{"TimestampAsString", docWith("timestamp", "\"2025-12-09T19:06:40Z\""),
                 "timestamp: expected a number, found a string"},
        Rejected{"ChipAsNumber", docWith("chip", "3"), "chip: expected a string, found a number"},
        Rejected{"CoresAsObject", docWith("cores", core("0.6", true).json()), "cores: expected an array, found an object"},
        Rejected{"BatteryAsArray", docWith("battery", "[]"), "battery: expected an object, found an array"},
        Rejected{"ProcAsString", docWith("procs", R"(["Safari"])"), "procs[0]: expected an object, found a string"},
        Rejected{"StringInHistory", docWith("tempHistory", R"([50, "55"])"),
                 "tempHistory[1]: expected a number, found a string"},
        Rejected{"BoolInNameList", docWith("drives", "[true]"), "drives[0]: expected a string, found a boolean"},
        Rejected{"FirstDuplicateDecides", document().with("memPressure", "2.5").plus("memPressure", "2").json(),
                 "memPressure: 2.5 is not an integer"},
        Rejected{"TopLevelArray", "[" + doc() + "]", "top level must be an object, found an array"},
        Rejected{"TopLevelNull", "null", "top level must be an object, found null"},
        Rejected{"TopLevelNumber", "1", "top level must be an object, found a number"},
        Rejected{"Empty", "", notJson},
        Rejected{"Truncated", doc().substr(0, doc().size() - 1), notJson},
        Rejected{"TrailingComma", document().plus("zz", "[1,]").json(), notJson},
        Rejected{"TrailingContent", doc() + " x", notJson},
        Rejected{"TrailingNul", doc() + std::string(1, '\0'), notJson},
        Rejected{"BadNumberInUnknownMember", document().plus("zz", "[01]").json(), notJson},
        Rejected{"LoneSurrogateInUnknownMember", document().plus("zz", R"("\ud800")").json(), notJson},
        Rejected{"InvalidUtf8InUnknownMember", document().plus("zz", "\"\xFF\"").json(), notJson},
        Rejected{"OverlongUtf8", docWith("chip", "\"\xC0\xAF\""), notJson},
        Rejected{"Utf16Document", std::string("\xFF\xFE{\0}\0", 6), notJson},
        Rejected{"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF" + doc(), notJson},
        // Numbers beyond what the parser takes: the member and the number are named.
        Rejected{"NumberBeyondDoubleRange", docWith("netDown", "1e400"), "netDown: 1e400 is out of range for double"},
        Rejected{"NegativeBeyondDoubleRange", docWith("cpu", "-1e400"), "cpu: -1e400 is out of range for double"},
        Rejected{"JustBeyondLargestDouble", docWith("cpu", "1.7976931348623159e308"),
                 "cpu: 1.7976931348623159e308 is out of range for double"},
        Rejected{"IntegerBeyondDoubleRange", docWith("cpu", "1" + std::string(399, '0')),
                 "cpu: 10000000000000000000... (400 characters) is out of range for double"},
        Rejected{"MillionZeros", docWith("cpu", "1" + std::string(1000000, '0')),
                 "cpu: 10000000000000000000... (1000001 characters) is out of range for double"},
        Rejected{"TimestampBeyondDoubleRange", docWith("timestamp", "1e309"),
                 "timestamp: 1e309 is out of range for double"},
        Rejected{"HistoryElementBeyondDoubleRange", docWith("cpuHistory", "[0.3, 1E+999]"),
                 "cpuHistory[1]: 1E+999 is out of range for double"},
        // Would read as exactly -2^63 if rounded to a double first.
        Rejected{"NegativeIntegerJustBelowInt64", docWith("gpuCores", "-9223372036854775809"),
                 "gpuCores: -9223372036854775809 is out of range for int64"},
        Rejected{"Int64BeyondDoubleRange", docWith("gpuCores", "1e309"), "gpuCores: 1e309 is out of range for int64"},
        Rejected{"Int64NegativeBeyondDoubleRange", docWith("gpuCores", "-1e400"),
                 "gpuCores: -1e400 is out of range for int64"},
        Rejected{"Int64HugeInteger", docWith("thermalState", "-" + std::string(400, '9')),
                 "thermalState: -9999999999999999999... (401 characters) is out of range for int64"},
        Rejected{"Int64InexactBigInteger", docWith("memPressure", "123456789012345678901234567890"),
                 "memPressure: 123456789012345678901234567890 is out of range for int64"},
        Rejected{"Int32BeyondDoubleRange", docWith("procs", array({proc("1e309", "\"x\"", "1").json()})),
                 "procs[0].id: 1e309 is out of range for int32"},
        Rejected{"WideNumberForString", docWith("chip", "1e400"), "chip: expected a string, found a number"},
        Rejected{"WideNumberForBoolean", docWith("battery", battery().with("full", "-1e400").json()),
                 "battery.full: expected a boolean, found a number"},
        Rejected{"WideNumberForArray", docWith("drives", "18446744073709551616"),
                 "drives: expected an array, found a number"},
        // A genuine integer next to a wide number keeps its own value and messages.
        Rejected{"OrdinaryIntegerBesideWideNumber",
                 document().plus("zz", "1e999").with("procs", array({proc("-9007199254740992", "\"x\"", "1").json()})).json(),
                 "procs[0].id: -9007199254740992 is out of range for int32"},
        // Wide numbers do not excuse malformed ones, nor text glued to them.
        Rejected{"MalformedBesideWideNumber", document().plus("zz", "[1e999, 01]").json(), notJson},
        Rejected{"MalformedWideNumber", document().plus("zz", "[1.e999]").json(), notJson},
        Rejected{"WideNumberGluedToText", document().plus("zz", "[1e999x]").json(), notJson},
        Rejected{"WideNumberInBrokenDocument", "{\"zz\": 1e999", notJson},
        Rejected{"NestingBeyondTheLimit", document().plus("zz", nested(1025)).json(), notJson},
        Rejected{"DeepNestingInUnknownMember", document().plus("zz", nested(100000)).json(), notJson},
        Rejected{"UnclosedDeepNesting", "{\"zz\": " + std::string(100000, '['), notJson},
        Rejected{"TooLarge", document().plus("zz", '"' + std::string(maxDocumentBytes, 'a') + '"').json(),
                 "document too large (*"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvax
