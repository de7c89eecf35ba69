/*
 * Checks that foundation::parseDate accepts real calendar dates and plain Unix seconds, and that
 * foundation::iso8601 prints them back in a normalised form. It also checks that out-of-range
 * fields, a missing or nonzero offset, and non-numeric text are rejected, and that a failed parse
 * leaves the output Date as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Date.hpp"

namespace {

TEST(Date, ParsesPossibleDates) {
    const struct {
        std::string text, iso;
    } cases[] = {
        {"2025-12-09T19:06:40Z", "2025-12-09T19:06:40Z"},
        {"2025-12-09T19:06:40.5+00:00", "2025-12-09T19:06:40.500Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},  // leap year
        {"2000-02-29T23:59:59Z", "2000-02-29T23:59:59Z"},  // divisible by 400
        {"2025-04-30T00:00:00Z", "2025-04-30T00:00:00Z"},
        {"2025-01-31T00:00:00Z", "2025-01-31T00:00:00Z"},
        {"2025-12-31T23:59:59Z", "2025-12-31T23:59:59Z"},
        {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},  // a leap second
        {"1765307200", "2025-12-09T19:06:40Z"},            // Unix seconds
    };
    for (const auto& c : cases) {
        foundation::Date d;
        // Each text must parse, and its printed form must match the expected text: a +00:00 offset
        // becomes Z, a fraction prints to milliseconds, and second 60 rolls over into the next
        // minute.
        ASSERT_TRUE(foundation::parseDate(c.text, d)) << c.text;
        EXPECT_EQ(foundation::iso8601(d), c.iso) << c.text;
    }
}

TEST(Date, RejectsImpossibleDatesAndTimes) {
    for (const char* text : {
             "2025-02-30T00:00:00Z", "2025-02-29T00:00:00Z", "1900-02-29T00:00:00Z",  // not leap years
             "2025-04-31T00:00:00Z", "2025-06-31T00:00:00Z", "2025-09-31T00:00:00Z", "2025-11-31T00:00:00Z",
             "2025-01-32T00:00:00Z", "2025-01-00T00:00:00Z", "2025-00-10T00:00:00Z", "2025-13-45T00:00:00Z",
             "2025-01-01T24:00:00Z", "2025-01-01T-1:00:00Z", "2025-01-01T00:60:00Z", "2025-01-01T00:-1:00Z",
             "2025-01-01T00:00:61Z", "2025-01-01T00:00:-1Z", "2025-01-01T00:00:nanZ", "2025-01-01T00:00:infZ",
             "2025-01-01T00:00:00", "2025-01-01T00:00:00+01:00", "", "tomorrow", "nan"}) {
        // The date starts at 42, so a failed parse that still wrote to d would change it and show
        // up.
        foundation::Date d{42};
        EXPECT_FALSE(foundation::parseDate(text, d)) << text;
        EXPECT_EQ(d.sinceReferenceDate, 42) << text;  // untouched
    }
}

}  // namespace
