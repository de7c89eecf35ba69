#include "companion/Exposition.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "foundation/Utf8.hpp"

namespace orvax::companion {

std::optional<std::string_view> Series::label(std::string_view key) const {
    for (const auto& [k, v] : labels)
        if (k == key) return std::string_view(v);
    return std::nullopt;
}

void Metrics::forEach(std::string_view name, const std::function<void(const Series&)>& f) const {
    for (const Series& s : series)
        if (s.name == name) f(s);
}

std::optional<double> Metrics::value(std::string_view name) const {
    for (const Series& s : series)
        if (s.name == name) return std::isfinite(s.value) ? std::optional(s.value) : std::nullopt;
    return std::nullopt;
}

namespace {

bool isNameStart(char c, bool colon) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
}
bool isNameChar(char c, bool colon) { return isNameStart(c, colon) || (c >= '0' && c <= '9'); }

// A metric name (colons allowed) or label name at the start of `text`, taken off it; empty when
// there is none.
std::string_view takeName(std::string_view& text, bool colon) {
    std::size_t n = 0;
    if (!text.empty() && isNameStart(text[0], colon))
        while (n < text.size() && isNameChar(text[n], colon)) ++n;
    const auto name = text.substr(0, n);
    text.remove_prefix(n);
    return name;
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
}

std::string_view takeToken(std::string_view& text) {
    skipBlanks(text);
    std::size_t n = 0;
    while (n < text.size() && text[n] != ' ' && text[n] != '\t') ++n;
    const auto token = text.substr(0, n);
    text.remove_prefix(n);
    return token;
}

}  // namespace

std::optional<double> parseSampleValue(std::string_view t) {
    if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (t == "+Inf" || t == "Inf") return std::numeric_limits<double>::infinity();
    if (t == "-Inf") return -std::numeric_limits<double>::infinity();
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty() || !(t[0] == '-' || t[0] == '.' || (t[0] >= '0' && t[0] <= '9'))) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

namespace {

enum class Type { counter, gauge, histogram, summary, untyped };

std::optional<Type> parseType(std::string_view t) {
    if (t == "counter") return Type::counter;
    if (t == "gauge") return Type::gauge;
    if (t == "histogram") return Type::histogram;
    if (t == "summary") return Type::summary;
    if (t == "untyped") return Type::untyped;
    return std::nullopt;
}

struct Parser {
    Metrics metrics;
    std::unordered_map<std::string, Type> types;
    std::unordered_set<std::string> helped, sampled, keys;
    std::string key;

    // The family a sample belongs to: histograms and summaries add suffixes to its name.
    std::string_view familyOf(std::string_view name) const {
        if (types.contains(std::string(name))) return name;
        for (const std::string_view suffix : {"_bucket", "_sum", "_count"})
            if (name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
        return name;
    }

    std::optional<std::string> comment(std::string_view line) {
        line.remove_prefix(1);
        const auto keyword = takeToken(line);
        if (keyword != "HELP" && keyword != "TYPE") return std::nullopt;  // a plain comment
        skipBlanks(line);
        const std::string name(takeName(line, true));
        if (name.empty() || (!line.empty() && line[0] != ' ' && line[0] != '\t'))
            return "a metric name must follow " + std::string(keyword);
        if (keyword == "HELP") {
            if (!helped.insert(name).second) return "a second HELP for " + name;
            return std::nullopt;
        }
        const auto type = parseType(takeToken(line));
        skipBlanks(line);
        if (!type || !line.empty()) return "unknown type for " + name;
        if (types.contains(name)) return "a second TYPE for " + name;
        if (sampled.contains(name)) return "TYPE for " + name + " after its samples";
        types.emplace(name, *type);
        return std::nullopt;
    }

    std::optional<std::string> labels(std::string_view& line, Series& s) {
        line.remove_prefix(1);  // {
        for (;;) {
            skipBlanks(line);
            if (line.starts_with('}')) {
                line.remove_prefix(1);
                return std::nullopt;
            }
            const auto name = takeName(line, false);
            if (name.empty()) return std::string("label name expected");
            skipBlanks(line);
            if (!line.starts_with('=')) return "'=' expected after label " + std::string(name);
            line.remove_prefix(1);
            skipBlanks(line);
            if (!line.starts_with('"')) return "label " + std::string(name) + " has no quoted value";
            line.remove_prefix(1);
            std::string value;
            for (;;) {
                if (line.empty()) return "label " + std::string(name) + " value not closed";
                const char c = line[0];
                line.remove_prefix(1);
                if (c == '"') break;
                if (c == '\\') {
                    if (line.empty()) return "label " + std::string(name) + " value not closed";
                    const char e = line[0];
                    line.remove_prefix(1);
                    if (e == 'n') value += '\n';
                    else if (e == '\\' || e == '"') value += e;
                    else return "label " + std::string(name) + " has an unknown escape \\" + std::string(1, e);
                } else {
                    value += c;
                }
                if (value.size() > maxLabelValue)
                    return "label " + std::string(name) + " value longer than " + std::to_string(maxLabelValue) + " bytes";
            }
            if (!foundation::utf8::isValid(value)) return "label " + std::string(name) + " value is not UTF-8";
            for (const auto& [k, v] : s.labels)
                if (k == name) return "label " + std::string(name) + " given twice";
            if (s.labels.size() == maxLabels) return "more than " + std::to_string(maxLabels) + " labels";
            s.labels.emplace_back(name, std::move(value));
            skipBlanks(line);
            if (line.starts_with(',')) line.remove_prefix(1);
            else if (!line.starts_with('}')) return std::string("',' or '}' expected after a label");
        }
    }

    std::optional<std::string> sample(std::string_view line) {
        Series s;
        s.name = takeName(line, true);
        if (s.name.empty()) return std::string("metric name expected");
        if (line.starts_with('{'))
            if (auto problem = labels(line, s)) return problem;
        if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return "a value must follow " + s.name;
        const auto valueText = takeToken(line);
        const auto value = parseSampleValue(valueText);
        if (!value) return std::string(valueText.substr(0, 40)).append(" is not a number");
        s.value = *value;
        if (const auto stamp = takeToken(line); !stamp.empty()) {
            std::int64_t ms = 0;
            const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), ms);
            if (ec != std::errc() || end != stamp.data() + stamp.size()) return std::string("malformed timestamp");
        }
        skipBlanks(line);
        if (!line.empty()) return std::string("unexpected text after the value");

        const std::string family(familyOf(s.name));
        if (const auto t = types.find(family); t != types.end() && t->second == Type::counter && s.value < 0)
            return s.name + " is a counter and cannot be negative";
        // The series' identity: its name and its labels in any order.
        auto sorted = s.labels;
        std::sort(sorted.begin(), sorted.end());
        key = s.name;
        for (const auto& [k, v] : sorted) ((key += '\0') += k) += '\0' + v;
        if (!keys.insert(key).second) return s.name + " repeats a series";
        sampled.insert(family);
        sampled.insert(s.name);
        metrics.series.push_back(std::move(s));
        return std::nullopt;
    }
};

}  // namespace

std::expected<Metrics, std::string> parseExposition(std::string_view page) {
    Parser p;
    std::size_t number = 0;
    while (!page.empty()) {
        ++number;
        const auto nl = page.find('\n');
        const auto fail = [&](const std::string& why) {
            return std::unexpected("line " + std::to_string(number) + ": " + why);
        };
        if (nl == std::string_view::npos) return fail("the page ends inside this line (cut short?)");
        std::string_view line = page.substr(0, nl);
        page.remove_prefix(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        skipBlanks(line);
        if (line.empty()) continue;
        const auto problem = line[0] == '#' ? p.comment(line) : p.sample(line);
        if (problem) return fail(*problem);
    }
    return std::move(p.metrics);
}

}  // namespace orvax::companion
