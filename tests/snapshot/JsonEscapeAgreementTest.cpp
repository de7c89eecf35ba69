// The inspector's JSON (orvax tree) and the snapshot writer escape the same bytes the same way:
// the same string literal, and so the same text when read back.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/Layout.hpp"

namespace orvax {
namespace {

// The value of `key` read back from a JSON object's text.
std::string readBack(const std::string& json, const char* key) {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    EXPECT_EQ(parser.parse(json).get(object), simdjson::SUCCESS) << json;
    std::string_view value;
    EXPECT_EQ(object[key].get(value), simdjson::SUCCESS) << json;
    return std::string(value);
}

// The literal that follows `"key":` in the text, quotes included.
std::string literalAfter(const std::string& json, const std::string& key) {
    const std::size_t start = json.find("\"" + key + "\":");
    if (start == std::string::npos) return {};
    const std::size_t open = start + key.size() + 3;
    std::size_t close = open + 1;
    while (close < json.size() && json[close] != '"') close += json[close] == '\\' ? 2 : 1;
    return json.substr(open, close + 1 - open);
}

TEST(JsonEscapeAgreement, InspectorAndSnapshotWriterAgree) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string bytes, text;  // what is written, and what reading it back gives
    } cases[] = {
        {"Apple M3 Pro", "Apple M3 Pro"},
        {"a\"b\\c/", "a\"b\\c/"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xE2\x82", fffd},
        {"\xE2\x82" "x\xF0\x9F\x9A", fffd + "x" + fffd},
        {"\xF0\x9F\x9A" "x", fffd + "x"},
        {"\xC0\xAF", fffd + fffd},
        {"\xE0\x80\x80", fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        // Control characters: each writer has its own escape form, the text read back agrees.
        {std::string("\n\t\x01\x1f\0\x7f", 6), std::string("\n\t\x01\x1f\0\x7f", 6)},
    };
    for (const auto& c : cases) {
        const std::string inspector = ui::toJSON(ui::PlacedNode{.type = "Text", .text = c.bytes});
        Snapshot s;
        s.chip = c.bytes;
        const std::string snapshot = encodeSnapshot(s).value();

        EXPECT_EQ(readBack(inspector, "text"), c.text) << c.bytes;
        EXPECT_EQ(readBack(snapshot, "chip"), c.text) << c.bytes;
        const bool hasControls =
            std::any_of(c.bytes.begin(), c.bytes.end(), [](char b) { return (b >= 0 && b < 0x20) || b == 0x7F; });
        if (!hasControls) {
            EXPECT_EQ(literalAfter(inspector, "text"), literalAfter(snapshot, "chip")) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace orvax
