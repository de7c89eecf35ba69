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

// Names and label texts are views into the page, which outlives the parse: a line costs no
// allocation unless its series is kept.
struct Parser {
    const std::function<bool(std::string_view)>& keep;
    Metrics metrics;
    std::unordered_map<std::string_view, Type> types;
    std::unordered_set<std::string_view> helped, sampled;
    // Series identities as 64-bit hashes with their line, checked for repeats once the page is
    // read: two different series colliding is as likely as a cosmic ray, and a full key per
    // sample, or a set node per sample, would cost most of the parse.
    struct Identity {
        std::size_t hash, line;
        std::string_view name;
    };
    std::vector<Identity> identities;
    std::size_t lineNumber = 0;
    std::string_view lastName, lastFamily;
    std::vector<std::pair<std::string_view, std::string_view>> labels;  // name, raw (escaped) value
    std::string key;

    // The family a sample belongs to: histograms and summaries add suffixes to its name.
    std::string_view familyOf(std::string_view name) const {
        if (types.contains(name)) return name;
        for (const std::string_view suffix : {"_bucket", "_sum", "_count"})
            if (name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
        return name;
    }

    std::optional<std::string> comment(std::string_view line) {
        line.remove_prefix(1);
        const auto keyword = takeToken(line);
        if (keyword != "HELP" && keyword != "TYPE") return std::nullopt;  // a plain comment
        skipBlanks(line);
        const std::string_view name = takeName(line, true);
        if (name.empty() || (!line.empty() && line[0] != ' ' && line[0] != '\t'))
            return "a metric name must follow " + std::string(keyword);
        if (keyword == "HELP") {
            if (!helped.insert(name).second) return "a second HELP for " + std::string(name);
            return std::nullopt;
        }
        const auto type = parseType(takeToken(line));
        skipBlanks(line);
        if (!type || !line.empty()) return "unknown type for " + std::string(name);
        if (types.contains(name)) return "a second TYPE for " + std::string(name);
        if (sampled.contains(name)) return "TYPE for " + std::string(name) + " after its samples";
        types.emplace(name, *type);
        return std::nullopt;
    }

    // Reads the label set into `labels`, checking escapes, length and encoding of each value.
    std::optional<std::string> readLabels(std::string_view& line) {
        line.remove_prefix(1);  // {
        for (;;) {
            skipBlanks(line);
            if (line.starts_with('}')) {
                line.remove_prefix(1);
                return std::nullopt;
            }
            const auto name = takeName(line, false);
            if (name.empty()) return std::string("label name expected");
            const auto about = [&](const char* what) { return "label " + std::string(name) + what; };
            skipBlanks(line);
            if (!line.starts_with('=')) return "'=' expected after label " + std::string(name);
            line.remove_prefix(1);
            skipBlanks(line);
            if (!line.starts_with('"')) return about(" has no quoted value");
            line.remove_prefix(1);
            std::size_t i = 0, length = 0;
            for (;; ++length) {
                if (i >= line.size()) return about(" value not closed");
                const char c = line[i++];
                if (c == '"') break;
                if (c == '\\') {
                    if (i >= line.size()) return about(" value not closed");
                    const char e = line[i++];
                    if (e != 'n' && e != '\\' && e != '"') return about(" has an unknown escape \\") + e;
                }
                if (length >= maxLabelValue) return about(" value longer than ") + std::to_string(maxLabelValue) + " bytes";
            }
            const std::string_view raw = line.substr(0, i - 1);
            line.remove_prefix(i);
            if (!foundation::utf8::isValid(raw)) return about(" value is not UTF-8");
            for (const auto& [k, v] : labels)
                if (k == name) return about(" given twice");
            if (labels.size() == maxLabels) return "more than " + std::to_string(maxLabels) + " labels";
            labels.emplace_back(name, raw);
            skipBlanks(line);
            if (line.starts_with(',')) line.remove_prefix(1);
            else if (!line.starts_with('}')) return std::string("',' or '}' expected after a label");
        }
    }

    static std::string unescaped(std::string_view raw) {
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                value += raw[i];
                continue;
            }
            const char e = raw[++i];
            value += e == 'n' ? '\n' : e;
        }
        return value;
    }

    // The earliest line that repeats a series, if any.
    const Identity* repeated() {
        std::sort(identities.begin(), identities.end(),
                  [](const Identity& a, const Identity& b) { return a.hash != b.hash ? a.hash < b.hash : a.line < b.line; });
        const Identity* first = nullptr;
        for (std::size_t i = 1; i < identities.size(); ++i)
            if (identities[i].hash == identities[i - 1].hash && (!first || identities[i].line < first->line)) first = &identities[i];
        return first;
    }

    std::optional<std::string> sample(std::string_view line) {
        const std::string_view name = takeName(line, true);
        if (name.empty()) return std::string("metric name expected");
        labels.clear();
        if (line.starts_with('{'))
            if (auto problem = readLabels(line)) return problem;
        if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return "a value must follow " + std::string(name);
        const auto valueText = takeToken(line);
        const auto value = parseSampleValue(valueText);
        if (!value) return std::string(valueText.substr(0, 40)).append(" is not a number");
        if (const auto stamp = takeToken(line); !stamp.empty()) {
            std::int64_t ms = 0;
            const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), ms);
            if (ec != std::errc() || end != stamp.data() + stamp.size()) return std::string("malformed timestamp");
        }
        skipBlanks(line);
        if (!line.empty()) return std::string("unexpected text after the value");

        // Samples of a family come together, so the lookups are made once per family.
        if (name != lastName) {
            lastFamily = familyOf(name);
            sampled.insert(lastFamily);
            sampled.insert(name);
            lastName = name;
        }
        const std::string_view family = lastFamily;
        if (const auto t = types.find(family); t != types.end() && t->second == Type::counter && *value < 0)
            return std::string(name) + " is a counter and cannot be negative";
        // The series' identity: its name and its labels in any order.
        if (!std::is_sorted(labels.begin(), labels.end())) std::sort(labels.begin(), labels.end());
        key.assign(name);
        for (const auto& [k, v] : labels) key.append(1, '\0').append(k).append(1, '\0').append(v);
        identities.push_back({std::hash<std::string_view>{}(key), lineNumber, name});
        if (keep && !keep(name)) return std::nullopt;
        Series& s = metrics.series.emplace_back();
        s.name = name;
        s.value = *value;
        s.labels.reserve(labels.size());
        for (const auto& [k, v] : labels) s.labels.emplace_back(k, unescaped(v));
        return std::nullopt;
    }
};

}  // namespace

std::expected<Metrics, std::string> parseExposition(std::string_view page, const std::function<bool(std::string_view)>& keep) {
    Parser p{.keep = keep};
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
        p.lineNumber = number;
        const auto problem = line[0] == '#' ? p.comment(line) : p.sample(line);
        if (problem) return fail(*problem);
    }
    if (const auto* again = p.repeated())
        return std::unexpected("line " + std::to_string(again->line) + ": " + std::string(again->name) + " repeats a series");
    return std::move(p.metrics);
}

}  // namespace orvax::companion
