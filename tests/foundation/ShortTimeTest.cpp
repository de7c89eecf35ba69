// The header's clock follows the time conventions of the environment's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.hpp"

namespace {

// Sets the locale variables (and TZ=UTC) for one test, restoring them afterwards.
class ShortTime : public testing::Test {
protected:
    // This order matches the saved vector, which TearDown reads back by position.
    static constexpr const char* variables[] = {"LC_ALL", "LC_TIME", "LANG", "TZ"};
    void SetUp() override {
        for (const char* v : variables) {
            const char* value = std::getenv(v);
            // Absent and empty are kept apart, so TearDown unsets a variable that was never set
            // instead of setting it to an empty value.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            // With all four unset, each test starts with no locale chosen by the environment.
            unsetenv(v);
        }
        // Once tzset has reread TZ=UTC, the Unix times below print as the UTC clock times given in
        // their comments.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i]) setenv(variables[i], saved[i]->c_str(), 1);
            else unsetenv(variables[i]);
        }
        // tzset runs again so the restored TZ takes effect for later tests.
        tzset();
    }
    static void set(const char* variable, const char* value) { setenv(variable, value, 1); }
    // Tests whether a locale exists by creating a locale object for it, which leaves the process's
    // own locale alone; the object is freed at once.
    static bool installed(const char* name) {
        if (locale_t l = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr))) {
            freelocale(l);
            return true;
        }
        return false;
    }
    std::vector<std::optional<std::string>> saved;
};

const foundation::Date evening = foundation::Date::fromUnix(1'765'307'200);  // 19:06:40 UTC
const foundation::Date morning = foundation::Date::fromUnix(1'765'256'820);  // 05:07:00 UTC
// Hour 0 here and hour 12 in noon check that the twelve-hour clock shows 12 and not 0.
const foundation::Date midnight = foundation::Date::fromUnix(1'765'238'460);  // 00:01:00 UTC
const foundation::Date noon = foundation::Date::fromUnix(1'765'281'600);      // 12:00:00 UTC

TEST_F(ShortTime, TwelveHourWhereTheLocaleCountsToTwelve) {
    ASSERT_TRUE(installed("en_US.UTF-8")) << "scripts/setup.sh generates en_US.UTF-8";
    set("LANG", "en_US.UTF-8");
    EXPECT_EQ(foundation::shortTime(evening), "7:06 PM");
    EXPECT_EQ(foundation::shortTime(morning), "5:07 AM");
    EXPECT_EQ(foundation::shortTime(midnight), "12:01 AM");
    EXPECT_EQ(foundation::shortTime(noon), "12:00 PM");
}

TEST_F(ShortTime, TwentyFourHourElsewhere) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        EXPECT_TRUE(installed(name)) << name << ": scripts/setup.sh generates it";
        set("LANG", name);
        EXPECT_EQ(foundation::shortTime(evening), "19:06") << name;
        // The 24-hour clock pads the hour to two digits, while the twelve-hour clock gives 7:06 PM
        // with no padding.
        EXPECT_EQ(foundation::shortTime(midnight), "00:01") << name;
    }
}

// LC_ALL over LC_TIME over LANG, empty values skipped, as the C library chooses.
TEST_F(ShortTime, VariablesInTheirOrderOfPrecedence) {
    ASSERT_TRUE(installed("en_US.UTF-8")) << "scripts/setup.sh generates en_US.UTF-8";
    // A 5000-character name, far longer than any real locale name, must fall back to the 24-hour
    // clock and not fail.
    const std::string longName(5000, 'e');
    struct Case {
        const char *all, *time, *lang, *expected;
    };
    // Each row gives LC_ALL, LC_TIME, LANG and the expected text. nullptr leaves a variable unset,
    // and the row with empty strings shows that empty values are passed over.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "19:06"},
        {nullptr, nullptr, "en_US.UTF-8", "7:06 PM"},
        {nullptr, "C", "en_US.UTF-8", "19:06"},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "7:06 PM"},
        {"C", "en_US.UTF-8", "en_US.UTF-8", "19:06"},
        {"en_US.UTF-8", "C", "C", "7:06 PM"},
        {"", "", "en_US.UTF-8", "7:06 PM"},
        // A locale that is not installed, or not a name at all, keeps the 24-hour clock.
        {nullptr, nullptr, "xx_YY.UTF-8", "19:06"},
        {nullptr, "../../etc/passwd", nullptr, "19:06"},
        {longName.c_str(), nullptr, nullptr, "19:06"},
    };
    for (const auto& c : cases) {
        // Cleared for every case, so a variable set in one row does not carry into the next.
        for (const char* v : {"LC_ALL", "LC_TIME", "LANG"}) unsetenv(v);
        if (c.all) set("LC_ALL", c.all);
        if (c.time) set("LC_TIME", c.time);
        if (c.lang) set("LANG", c.lang);
        EXPECT_EQ(foundation::shortTime(evening), c.expected)
            << (c.all ? c.all : "-") << " / " << (c.time ? c.time : "-") << " / " << (c.lang ? c.lang : "-");
    }
    // The process's own locale is left as it was.
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
}

}  // namespace
