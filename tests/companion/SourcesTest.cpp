// The parsers and rules behind each source, on literal text.
#include <gtest/gtest.h>

#include "companion/Cpu.hpp"
#include "companion/Drives.hpp"
#include "companion/History.hpp"
#include "companion/Memory.hpp"
#include "companion/Procs.hpp"
#include "companion/Root.hpp"
#include "companion/Thermal.hpp"

namespace orvax::companion {
namespace {

TEST(Numbers, OnlyWholeNumbersRead) {
    // Surrounding whitespace and a trailing newline are accepted; overflow, hexadecimal,
    // fractions, trailing text and a doubled sign are not.
    EXPECT_EQ(parseInteger(" 42\n"), 42);
    EXPECT_EQ(parseInteger("-7"), -7);
    for (const char* bad : {"", "\n", "abc", "12abc", "1.5", "99999999999999999999999", "0x10", "--1"})
        EXPECT_FALSE(parseInteger(bad)) << bad;
    EXPECT_EQ(parseDouble("12.50\n"), 12.5);
    // Non-finite results are refused, including "1e999", which overflows to infinity.
    for (const char* bad : {"", "nan", "inf", "1e999", "12.5%"}) EXPECT_FALSE(parseDouble(bad)) << bad;
}

TEST(Cpu, ChipNamesLoseTrademarksClockAndSpaces) {
    const struct {
        const char* raw;
        const char* tidy;
    } cases[] = {
        {"Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz", "Intel Core i7-8550U"},
        {"12th Gen Intel(R) Core(TM) i7-1260P", "12th Gen Intel Core i7-1260P"},
        {"AMD Ryzen 7 5800X 8-Core Processor            ", "AMD Ryzen 7 5800X"},
        {"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "Intel Xeon CPU E5-2680 v4"},
        {"  Pine64   RockPro64\tv2.1 ", "Pine64 RockPro64 v2.1"},
        {"QEMU Virtual CPU version 2.5+", "QEMU Virtual CPU version 2.5+"},
        {"(R)(TM)", ""},
    };
    // A name made only of trademark marks tidies to the empty string.
    for (const auto& c : cases) EXPECT_EQ(tidyChipName(c.raw), c.tidy) << c.raw;
}

TEST(Cpu, CpuListsExpandRangesAndSkipGarbage) {
    EXPECT_EQ(parseCpuList("0-3,8,10-11\n"), (std::vector<int>{0, 1, 2, 3, 8, 10, 11}));
    // A reversed range such as "3-1" and non-numeric items are skipped, and the other items are
    // kept.
    EXPECT_EQ(parseCpuList("4,x,3-1,7"), (std::vector<int>{4, 7}));
    // An oversized range yields an empty list rather than millions of entries.
    EXPECT_TRUE(parseCpuList("0-99999999").empty());
    EXPECT_TRUE(parseCpuList("").empty());
}

TEST(Procs, StatLinesParseWhateverTheName) {
    const auto line = [](std::string name) {
        // In this line the ticks are utime 30 plus stime 12, giving 42, and the start time is
        // 4242.
        return "77 (" + name + ") R 1 77 77 0 -1 4194304 100 0 0 0 30 12 0 0 20 0 3 0 4242 1000 100 1 2 3\n";
    };
    // The names include ") R" and unbalanced parentheses, so the parser must locate the name by
    // its last closing parenthesis, not its first.
    for (const std::string name : {"bash", "Web Content", "a) (b", ") R 1 2 3 4", "two\nlines", "", "((("}) {
        const std::string text = line(name);
        const auto st = parseProcStat(text);
        ASSERT_TRUE(st) << name;
        EXPECT_EQ(st->name, name);
        EXPECT_EQ(st->ticks, 42u) << name;
        EXPECT_EQ(st->startTime, 4242u) << name;
    }
    // The cases are an empty line, no parentheses, too few fields, and a negative utime (-5).
    for (const char* bad : {"", "77 bash R 1", "77 (bash) R 1 2 3", "77 (x) R 1 77 77 0 -1 4 1 0 0 0 -5 1 0 0 20 0 1 0 9"})
        EXPECT_FALSE(parseProcStat(bad)) << bad;
}

// Level 1 holds while some avg10 stays below 10 and full avg10 below 5. Some at 10 gives level 2,
// and some at 80 with full at 5 gives level 4. A missing "full" line still yields a level, while
// unparsable or negative values yield none.
TEST(Memory, PressureLevelsFromPsi) {
    const struct {
        const char* psi;
        std::optional<std::int64_t> level;
    } cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some avg10=9.99 avg60=0 avg300=0 total=1\nfull avg10=4.99 avg60=0 avg300=0 total=1\n", 1},
        {"some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=0.50 avg60=0 avg300=0 total=1\n", 2},
        {"some avg10=80.00 avg60=0 avg300=0 total=1\nfull avg10=5.00 avg60=0 avg300=0 total=1\n", 4},
        {"some avg10=12.00 avg60=0 avg300=0 total=1\n", 2},  // kernels without the "full" line
        {"some avg10=abc avg60=0\n", std::nullopt},
        {"some avg10=-1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pressureFromPsi(c.psi), c.level) << c.psi;
    // When PSI is absent, the fraction of memory available decides: at least 0.10 is level 1, at
    // least 0.05 is level 2, and below that is level 4.
    EXPECT_EQ(pressureFromAvailable(0.5), 1);
    EXPECT_EQ(pressureFromAvailable(0.10), 1);
    EXPECT_EQ(pressureFromAvailable(0.0999), 2);
    EXPECT_EQ(pressureFromAvailable(0.05), 2);
    EXPECT_EQ(pressureFromAvailable(0.0499), 4);
}

TEST(Thermal, StateAgainstTheSensorsOwnLimits) {
    const ThermalLimits both{.high = 80, .critical = 100}, critOnly{.critical = 100}, same{.high = 100, .critical = 100},
        none{};
    const struct {
        double t;
        ThermalLimits limits;
        std::int64_t state;
    } cases[] = {
        {69.9, both, 0}, {70, both, 1}, {79.9, both, 1}, {80, both, 2}, {99.9, both, 2}, {100, both, 3},
        {79.9, critOnly, 0}, {80, critOnly, 1}, {90, critOnly, 2}, {100, critOnly, 3},
        {85, same, 1},  // high equal to critical is ignored
        {95, same, 2},
        {120, none, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(thermalStateOf(c.t, c.limits), c.state) << c.t;
}

TEST(Drives, MountPointsUnescape) {
    // Octal escapes such as \040 (space), \011 (tab) and \134 (backslash) are decoded; a short
    // escape or one with non-octal digits is left as written.
    EXPECT_EQ(unescapeMountPoint("/media/user/My\\040Passport"), "/media/user/My Passport");
    EXPECT_EQ(unescapeMountPoint("/a\\011b\\134c"), "/a\tb\\c");
    EXPECT_EQ(unescapeMountPoint("/odd\\04"), "/odd\\04");
    EXPECT_EQ(unescapeMountPoint("/odd\\999"), "/odd\\999");
}

TEST(History, KeepsTheLastSixtyOldestFirst) {
    History h;
    // A fresh history is 60 zeros; after 70 pushes only values 11 to 70 remain.
    EXPECT_EQ(h.values(), std::vector<double>(60, 0.0));
    for (int i = 1; i <= 70; ++i) h.push(i);
    ASSERT_EQ(h.values().size(), 60u);
    EXPECT_EQ(h.values().front(), 11);
    EXPECT_EQ(h.values().back(), 70);

    // Seeding replaces the contents rather than appending: the three values sit at the end and
    // index 56 goes back to zero.
    h.seed({1, 2, 3});
    EXPECT_EQ(h.values()[56], 0);
    EXPECT_EQ((std::vector<double>(h.values().end() - 3, h.values().end())), (std::vector<double>{1, 2, 3}));
    h.push(-5);  // never a negative rate or load
    EXPECT_EQ(h.values().back(), 0);
}

}  // namespace
}  // namespace orvax::companion
