#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "hud/TextCase.hpp"

namespace orvax {
namespace {

TEST(Uppercased, FullUnicodeMapping) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", ""},
        {"m3 pro", "M3 PRO"},
        {"Apple M2 Max (12-core)", "APPLE M2 MAX (12-CORE)"},
        {"\u00e9l\u00e8ve \u00e0 \u00ff", "\u00c9L\u00c8VE \u00c0 \u0178"},    // Latin-1, ÿ leaves the block
        {"stra\u00dfe", "STRASSE"},                                            // one to two
        {"\u0149", "\u02bcN"},                                                 // ŉ
        {"\u0101\u0107\u017e\u0131", "\u0100\u0106\u017d\u0049"},              // Latin Extended-A, dotless i
        {"\u01c6\u01c5", "\u01c4\u01c4"},                                      // ǆ and title-case ǅ
        {"\u1e9b\u1ea1", "\u1e60\u1ea0"},                                      // Latin Extended Additional
        {"\u03b1\u03b2\u03b3 \u03c3\u03c2 \u03ac", "\u0391\u0392\u0393 \u03a3\u03a3 \u0386"},  // Greek, final sigma
        {"\u0390", "\u0399\u0308\u0301"},                                      // ΐ to three code points
        {"\u043f\u0440\u043e\u0446\u0435\u0441\u0441\u043e\u0440 \u0451", "\u041f\u0420\u041e\u0426\u0415\u0421\u0421\u041e\u0420 \u0401"},
        {"\uff41\U00010428", "\uff21\U00010400"},                              // fullwidth, Deseret
        {"\u4e2d\u6587 \U0001F600 123", "\u4e2d\u6587 \U0001F600 123"},        // uncased text unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(uppercased(c.in), c.want) << c.in;
}

TEST(Uppercased, IllFormedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in, want;
    };
    const std::string fffd = "\uFFFD";
    const Case cases[] = {
        {"a\xff" "b", "A" + fffd + "B"},
        {"\xc3", fffd},                           // truncated at the end
        {"\xc3(", fffd + "("},                    // bad continuation
        {"\xc0\xaf", fffd + fffd},                // overlong '/'
        {"\xed\xa0\x80", fffd + fffd + fffd},     // surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(uppercased(c.in), c.want);
}

// The mapping is fixed: a Turkish or any other process locale changes nothing.
TEST(Uppercased, IgnoresTheProcessLocale) {
    const std::string before = uppercased("istanbul \u00df");
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") || std::setlocale(LC_ALL, "C.UTF-8")) {
        EXPECT_EQ(uppercased("istanbul \u00df"), before);
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(before, "ISTANBUL SS");
}

TEST(Uppercased, LongInputStaysLinear) {
    std::string in;
    for (int i = 0; i < 100000; ++i) in += "\u00df\u0444";
    const std::string out = uppercased(in);
    EXPECT_EQ(out.size(), 100000u * (2 + 2));
    EXPECT_EQ(out.substr(0, 4), "SS\u0424");
}

}  // namespace
}  // namespace orvax
