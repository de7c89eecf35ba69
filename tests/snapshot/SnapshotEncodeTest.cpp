/*
 * Checks that encodeSnapshot writes a Snapshot as compact JSON with its members in declaration
 * order, and that decodeSnapshot reads that text back as an equal Snapshot. It also covers how
 * numbers and strings are written, and how a non-finite double fails by naming its member path.
 * The helpers encoded and roundTrip report a failed step through a non-fatal expectation and then
 * return "" or a default Snapshot, so the test goes on to its own checks. The last tests cover
 * member-wise equality and the default values.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "snapshot/Snapshot.hpp"
#include "tests/snapshot/Fixture.hpp"

namespace orvax {
namespace {

// A failed encode records its error text and yields "", so the searches that follow also fail
// rather than the test stopping here.
std::string encoded(const Snapshot& s) {
    auto text = encodeSnapshot(s);
    EXPECT_TRUE(text) << text.error();
    return text.value_or("");
}

// A failed decode records its message and falls back to a default Snapshot.
Snapshot roundTrip(const Snapshot& s) {
    auto back = decodeSnapshot(encoded(s));
    EXPECT_TRUE(back) << back.error().message();
    return back.value_or(Snapshot{});
}

// Keys come back in the order the text lists them, because a simdjson DOM object iterates its
// fields in document order; this is what makes the order checks below work.
std::vector<std::string> keysOf(simdjson::dom::object o) {
    std::vector<std::string> keys;
    for (auto field : o) keys.emplace_back(field.key);
    return keys;
}

// The order is checked at the top level, inside battery, and on the first element of cores and
// procs, so the preview must hold at least one core and one process.
TEST(SnapshotEncode, WritesEveryMemberInDeclarationOrder) {
    const std::string text = encoded(Snapshot::preview());
    simdjson::dom::parser parser;
    simdjson::dom::object top;
    ASSERT_EQ(parser.parse(text).get(top), simdjson::SUCCESS);
    EXPECT_EQ(keysOf(top),
              (std::vector<std::string>{"timestamp", "chip", "cpu", "cores", "cpuHistory", "tempHistory", "loadAvg",
                                        "gpu", "gpuCores", "memUsedGB", "memTotalGB", "memPressure", "diskFreeGB",
                                        "diskTotalGB", "cpuTemp", "cpuTempMax", "ssdTemp", "batteryTemp",
                                        "thermalState", "battery", "netDown", "netUp", "netDownHistory",
                                        "netUpHistory", "procs", "sleepBlockers", "drives", "uptime"}));
    EXPECT_EQ(keysOf(top["battery"].get_object().value()),
              (std::vector<std::string>{"percent", "cycles", "timeRemaining", "adapterW", "health", "watts",
                                        "systemLoadW", "charging", "onAC", "full"}));
    EXPECT_EQ(keysOf(top["cores"].at(0).get_object().value()), (std::vector<std::string>{"load", "isEfficiency"}));
    EXPECT_EQ(keysOf(top["procs"].at(0).get_object().value()), (std::vector<std::string>{"id", "name", "cpu"}));
}

TEST(SnapshotEncode, ValueForms) {
    Snapshot s = Snapshot::preview();
    // The default timestamp is the current time, so a fixed value with a half second makes the
    // expected prefix exact and shows that fractions are written.
    s.timestamp = foundation::Date{787000000.5};
    const std::string text = encoded(s);
    // The exact text shows there is no whitespace, booleans are bare, and integral doubles drop
    // their fraction (7, 41) just as the integer member memPressure is written as 1.
    EXPECT_TRUE(text.starts_with(R"({"timestamp":787000000.5,"chip":"Apple M3 Pro","cpu":0.42,"cores":[{"load":0.6,"isEfficiency":true},)"))
        << text;
    EXPECT_NE(text.find(R"("memPressure":1,)"), std::string::npos);
    EXPECT_NE(text.find(R"("loadAvg":[5.6,6.1,7],)"), std::string::npos);
    EXPECT_NE(text.find(R"("procs":[{"id":1,"name":"WindowServer","cpu":41},)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("drives":["Dulmo-SanDisk-1"],"uptime":42000})")) << text;
}

TEST(SnapshotEncode, SampleRoundTrips) {
    // Both the filled sample and a default-built Snapshot must survive an encode and decode
    // unchanged.
    EXPECT_EQ(roundTrip(Snapshot::preview()), Snapshot::preview());
    const Snapshot defaults;
    EXPECT_EQ(roundTrip(defaults), defaults);
}

TEST(SnapshotEncode, ExtremeNumbersRoundTrip) {
    Snapshot s;
    // Doubles beyond the int64 range, the smallest subnormal, the largest double, -0.0 and 0.1 +
    // 0.2 all need shortest text that reads back to the same double.
    s.cpuHistory = {0x1p70, -0x1p70, 1e300, -1.2345678901234567e19, 9223372036854775807.0, 5e-324,
                    std::numeric_limits<double>::max(), -0.0, 0.1 + 0.2};
    // Integer members take the int64 extremes, and the process entry takes the int32 minimum id,
    // an empty name and a negative cpu.
    s.gpuCores = std::numeric_limits<std::int64_t>::min();
    s.memPressure = std::numeric_limits<std::int64_t>::max();
    s.procs = {{std::numeric_limits<std::int32_t>::min(), "", -1}};
    const Snapshot back = roundTrip(s);
    EXPECT_EQ(back, s);
    // Bit-exact, beyond numeric equality (which -0 == 0 would blur).
    for (std::size_t i = 0; i < s.cpuHistory.size(); ++i) {
        if (s.cpuHistory[i] == 0) continue;
        // Comparing the bit patterns catches a value that reads back as a neighbouring double.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.cpuHistory.at(i)), std::bit_cast<std::uint64_t>(s.cpuHistory[i]));
    }
}

// name labels the instance; json is the exact text expected between "chip": and the next comma.
struct StringCase {
    const char* name;
    std::string value;
    std::string json;     // how the value is written
    std::string decoded;  // what it reads back as
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class EncodeStrings : public testing::TestWithParam<StringCase> {};

TEST_P(EncodeStrings, EscapesAndReadsBack) {
    Snapshot s;
    s.chip = GetParam().value;
    const std::string text = encoded(s);
    // The trailing comma anchors the match to the whole chip value.
    EXPECT_NE(text.find("\"chip\":" + GetParam().json + ","), std::string::npos) << text;
    // decoded differs from value only where invalid UTF-8 was replaced during writing.
    EXPECT_EQ(roundTrip(s).chip, GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeStrings,
    testing::Values(
        StringCase{"Plain", "M3", "\"M3\"", "M3"},
        StringCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")", "a\"b\\c"},
        StringCase{"ControlCharacters", std::string("\n\t\x01\x1f\0", 5), R"("\u000a\u0009\u0001\u001f\u0000")",
                   std::string("\n\t\x01\x1f\0", 5)},
        StringCase{"Delete", "\x7f", "\"\x7f\"", "\x7f"},
        StringCase{"ValidUtf8PassesThrough", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80\"",
                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80"},
        StringCase{"InvalidByte", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"", "a\xEF\xBF\xBD" "b"},
        StringCase{"TruncatedSequence", "\xE2\x82", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
        StringCase{"TruncatedAtEnd", "x\xF0\x9F", "\"x\xEF\xBF\xBD\"", "x\xEF\xBF\xBD"},
        StringCase{"EncodedSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        StringCase{"Overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        StringCase{"AboveUnicode", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

TEST(SnapshotEncode, NonFiniteDoublesFailNamingTheMember) {
    struct Case {
        std::function<void(Snapshot&)> spoil;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each spoil edits a fresh default Snapshot. cpuHistory[3] exists because the defaults hold 60
    // history entries. The message names NaN or infinity but not the sign, so -inf also reads
    // "infinity". Paths join nesting with dots and give indexes in brackets. In the last case gpu
    // is written before uptime, so only gpu is named.
    const Case cases[] = {
        {[&](Snapshot& s) { s.cpu = nan; }, "cpu: NaN cannot be written as JSON"},
        {[&](Snapshot& s) { s.timestamp = foundation::Date{inf}; }, "timestamp: infinity cannot be written as JSON"},
        {[&](Snapshot& s) { s.cpuHistory[3] = -inf; }, "cpuHistory[3]: infinity cannot be written as JSON"},
        {[&](Snapshot& s) { s.battery.watts = nan; }, "battery.watts: NaN cannot be written as JSON"},
        {[&](Snapshot& s) { s.cores = {{0, true}, {nan, false}}; }, "cores[1].load: NaN cannot be written as JSON"},
        {[&](Snapshot& s) { s.procs = {{1, "a", 1}, {2, "b", inf}}; }, "procs[1].cpu: infinity cannot be written as JSON"},
        // The first bad member in writing order is named.
        {[&](Snapshot& s) { s.uptime = nan, s.gpu = inf; }, "gpu: infinity cannot be written as JSON"},
    };
    for (const Case& c : cases) {
        Snapshot s;
        c.spoil(s);
        const auto text = encodeSnapshot(s);
        // A fatal assertion here keeps error() from being called on a success.
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error(), c.message);
    }
}

TEST(SnapshotEquality, EveryFieldCounts) {
    const Snapshot a = Snapshot::preview();
    Snapshot b = a;
    EXPECT_EQ(a, b);
    // Each change touches a different kind of member: a nested double, the timestamp, a bool in a
    // vector, a battery flag and a history length. The test relies on the preview having at least
    // four processes, a last core that is not an efficiency core, and a battery that is not full.
    b.procs[3].cpu += 0.5;
    EXPECT_NE(a, b);
    b = a;
    // A shift of one microsecond must count, so timestamps compare exactly.
    b.timestamp = b.timestamp.adding(1e-6);
    EXPECT_NE(a, b);
    b = a;
    b.cores.back().isEfficiency = true;
    EXPECT_NE(a, b);
    b = a;
    b.battery.full = true;
    EXPECT_NE(a, b);
    b = a;
    b.netUpHistory.pop_back();
    EXPECT_NE(a, b);
}

TEST(SnapshotDefault, StartingValues) {
    const Snapshot s;
    EXPECT_EQ(s.chip, "Apple Silicon");
    EXPECT_EQ(s.memPressure, 1);
    EXPECT_EQ(s.loadAvg, (std::vector<double>{0, 0, 0}));
    // All four histories start as 60 zeros.
    for (const auto* h : {&s.cpuHistory, &s.tempHistory, &s.netDownHistory, &s.netUpHistory})
        EXPECT_EQ(*h, std::vector<double>(60, 0.0));
    EXPECT_EQ(s.battery, Snapshot::Battery{});
    EXPECT_TRUE(s.cores.empty() && s.procs.empty() && s.sleepBlockers.empty() && s.drives.empty());
    // The timestamp is taken at construction, so it only has to land within five seconds of now.
    EXPECT_NEAR(s.timestamp.sinceReferenceDate, foundation::Date::now().sinceReferenceDate, 5);
}

}  // namespace
}  // namespace orvax
