#include "companion/Exposition.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/Utf8.hpp"

namespace orvax::companion {

std::optional<std::string_view> Series::label(std::string_view key) const {
    for (const auto& [k, v] : labels)
        if (k == key) return std::string_view(v);
    return std::nullopt;
}

std::optional<double> Metrics::value(std::string_view name) const {
    for (const Series& s : series)
        if (s.name == name) return std::isfinite(s.value) ? std::optional(s.value) : std::nullopt;
    return std::nullopt;
}

namespace {

// Character classes of names, looked up once per byte: names are most of a page.
enum : std::uint8_t { labelStart = 1, labelChar = 2, metricStart = 4, metricChar = 8 };
constexpr std::array<std::uint8_t, 256> nameClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_', digit = c >= '0' && c <= '9';
        if (letter) t[c] |= labelStart | labelChar | metricStart | metricChar;
        if (digit) t[c] |= labelChar | metricChar;
        if (c == ':') t[c] |= metricStart | metricChar;
    }
    return t;
}();

// A metric name (colons allowed) or label name at the start of `text`, taken off it; empty when
// there is none.
std::string_view takeName(std::string_view& text, bool colon) {
    const std::uint8_t start = colon ? metricStart : labelStart, rest = colon ? metricChar : labelChar;
    std::size_t n = 0;
    if (!text.empty() && (nameClasses[static_cast<unsigned char>(text[0])] & start))
        for (n = 1; n < text.size() && (nameClasses[static_cast<unsigned char>(text[n])] & rest);) ++n;
    const auto name = text.substr(0, n);
    text.remove_prefix(n);
    return name;
}

void skipBlanks(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    text.remove_prefix(n);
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
    // Most samples are small whole numbers, exact as doubles up to 15 digits.
    if (t.size() <= 15 && t[0] != '-' && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t n = 0;
        for (const char c : t) n = n * 10 + (c - '0');
        return static_cast<double>(n);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

namespace {

enum class Type : std::uint8_t { counter, gauge, histogram, summary, untyped };

std::optional<Type> parseType(std::string_view t) {
    if (t == "counter") return Type::counter;
    if (t == "gauge") return Type::gauge;
    if (t == "histogram") return Type::histogram;
    if (t == "summary") return Type::summary;
    if (t == "untyped") return Type::untyped;
    return std::nullopt;
}

// A 64-bit hash of short texts, eight bytes at a time; `seed` chains the parts of one key.
std::uint64_t hashText(std::string_view text, std::uint64_t seed = 0x9e3779b97f4a7c15u) {
    constexpr std::uint64_t k = 0xff51afd7ed558ccdu;
    std::uint64_t h = seed ^ (text.size() * k);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * k;
        h ^= h >> 32;
    }
    if (i < text.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, text.size() - i);
        h = (h ^ w) * k;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53u;
    return h ^ (h >> 29);
}

// What the page said of one name (a metric's or a family's): open addressing over views into
// the page, one allocation per page instead of one per name and set.
class Names {
public:
    struct Entry {
        std::string_view name;  // empty: a free slot (names are never empty)
        std::uint64_t hash = 0;
        Type type = Type::untyped;
        bool typed = false, helped = false, sampled = false;
    };

    explicit Names(std::size_t expected) {
        std::size_t n = 64;
        while (n < expected * 2) n *= 2;
        slots_.resize(n);
    }

    // The entry of `name`, added when new. Valid until the next call.
    Entry& operator[](std::string_view name) {
        // A family's HELP, TYPE and samples name it one after the other.
        if (last_ && last_->name == name) return *last_;
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const std::uint64_t h = hashText(name);
        Entry& e = find(slots_, name, h);
        if (e.name.empty()) {
            e.name = name;
            e.hash = h;
            ++used_;
        }
        last_ = &e;
        return e;
    }

private:
    static Entry& find(std::vector<Entry>& slots, std::string_view name, std::uint64_t h) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Entry& e = slots[i];
            if (e.name.empty() || (e.hash == h && e.name == name)) return e;
        }
    }
    void grow() {
        std::vector<Entry> bigger(slots_.size() * 2);
        for (const Entry& e : slots_)
            if (!e.name.empty()) find(bigger, e.name, e.hash) = e;
        slots_ = std::move(bigger);
        last_ = nullptr;
    }

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
    Entry* last_ = nullptr;
};

using Labels = std::vector<std::pair<std::string_view, std::string_view>>;  // name, raw (escaped) value

// Reads the label set at the start of `line` (its "{") into `labels`, checking escapes, length and
// encoding of each value.
std::optional<std::string> readLabels(std::string_view& line, Labels& labels) {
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
        bool ascii = true;
        for (;; ++length) {
            if (i >= line.size()) return about(" value not closed");
            const char c = line[i++];
            if (c == '"') break;
            if (c == '\\') {
                if (i >= line.size()) return about(" value not closed");
                const char e = line[i++];
                if (e != 'n' && e != '\\' && e != '"') return about(" has an unknown escape \\") + e;
            }
            ascii &= static_cast<unsigned char>(c) < 0x80;
            if (length >= maxLabelValue) return about(" value longer than ") + std::to_string(maxLabelValue) + " bytes";
        }
        const std::string_view raw = line.substr(0, i - 1);
        line.remove_prefix(i);
        if (!ascii && !foundation::utf8::isValid(raw)) return about(" value is not UTF-8");
        for (const auto& [k, v] : labels)
            if (k == name) return about(" given twice");
        if (labels.size() == maxLabels) return "more than " + std::to_string(maxLabels) + " labels";
        labels.emplace_back(name, raw);
        skipBlanks(line);
        if (line.starts_with(',')) line.remove_prefix(1);
        else if (!line.starts_with('}')) return std::string("',' or '}' expected after a label");
    }
}

std::string unescaped(std::string_view raw) {
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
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

// The kept series of a sample whose labels are sorted.
void keepSeries(Metrics& metrics, std::string_view name, const Labels& labels, double value) {
    Series& s = metrics.series.emplace_back();
    s.name = name;
    s.value = value;
    s.labels.reserve(labels.size());
    for (const auto& [k, v] : labels) s.labels.emplace_back(k, unescaped(v));
}

// The value of a sample and what may follow it (a timestamp), `tail` being the rest of the line
// after its name and labels; nothing when malformed.
std::optional<double> sampleValue(std::string_view tail, std::string& why) {
    const auto valueText = takeToken(tail);
    const auto value = parseSampleValue(valueText);
    if (!value) {
        why = std::string(valueText.substr(0, 40)).append(" is not a number");
        return std::nullopt;
    }
    if (const auto stamp = takeToken(tail); !stamp.empty()) {
        std::int64_t ms = 0;
        const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), ms);
        if (ec != std::errc() || end != stamp.data() + stamp.size()) {
            why = "malformed timestamp";
            return std::nullopt;
        }
    }
    skipBlanks(tail);
    if (!tail.empty()) {
        why = "unexpected text after the value";
        return std::nullopt;
    }
    return value;
}

// Names and label texts are views into the page, which outlives the parse: a line costs no
// allocation unless its series is kept.
struct Parser {
    const std::function<bool(std::string_view)>& keep;
    Names names;
    Metrics metrics;
    // Series identities as 64-bit hashes in an open-addressing set: two different series
    // colliding is as likely as a cosmic ray, and a full key per sample, or a set node per
    // sample, would cost most of the parse. The first repeat is reported once the page is read,
    // so that a malformed line anywhere comes first.
    std::vector<std::uint64_t> seen;  // 0: a free slot
    std::size_t seenCount = 0, repeatLine = 0;
    std::string_view repeatName;
    std::size_t lineNumber = 0;
    // The samples of a name come together: what is looked up for a name is kept for its run.
    std::string_view lastName;
    std::uint64_t lastHash = 0;
    bool lastIsCounter = false, lastKept = false;
    Labels labels;
    const char* valueAt = nullptr;  // where the last sample's value starts

    // A metric name at the start of `line`, taken off it. Most lines name the metric of the
    // line before (HELP, TYPE, samples): that name is compared rather than scanned again.
    std::string_view knownName;
    std::string_view takeMetricName(std::string_view& line) {
        const std::size_t n = knownName.size();
        if (n && line.starts_with(knownName) &&
            (line.size() == n || !(nameClasses[static_cast<unsigned char>(line[n])] & metricChar))) {
            const auto name = line.substr(0, n);
            line.remove_prefix(n);
            return name;
        }
        const auto name = takeName(line, true);
        if (!name.empty()) knownName = name;
        return name;
    }

    std::optional<std::string> comment(std::string_view line) {
        line.remove_prefix(1);
        const auto keyword = takeToken(line);
        if (keyword != "HELP" && keyword != "TYPE") return std::nullopt;  // a plain comment
        skipBlanks(line);
        const std::string_view name = takeMetricName(line);
        if (name.empty() || (!line.empty() && line[0] != ' ' && line[0] != '\t'))
            return "a metric name must follow " + std::string(keyword);
        if (keyword == "HELP") {
            auto& e = names[name];
            if (e.helped) return "a second HELP for " + std::string(name);
            e.helped = true;
            return std::nullopt;
        }
        const auto type = parseType(takeToken(line));
        skipBlanks(line);
        if (!type || !line.empty()) return "unknown type for " + std::string(name);
        auto& e = names[name];
        if (e.typed) return "a second TYPE for " + std::string(name);
        if (e.sampled) return "TYPE for " + std::string(name) + " after its samples";
        e.typed = true;
        e.type = *type;
        return std::nullopt;
    }

    // Notes the series `h` of the current line; the first line that repeats one is kept.
    void identify(std::uint64_t h, std::string_view name) {
        if ((seenCount + 1) * 2 > seen.size()) {
            std::vector<std::uint64_t> bigger(std::max<std::size_t>(64, seen.size() * 2));
            for (const std::uint64_t x : seen)
                if (x) place(bigger, x);
            seen = std::move(bigger);
        }
        if (h == 0) h = 1;
        if (!place(seen, h)) {
            if (repeatLine == 0) repeatLine = lineNumber, repeatName = name;
        } else {
            ++seenCount;
        }
    }
    // Puts `h` in `set`; false when it was there.
    static bool place(std::vector<std::uint64_t>& set, std::uint64_t h) {
        const std::size_t mask = set.size() - 1;
        for (std::size_t i = (h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
            if (set[i] == h) return false;
            if (set[i] == 0) {
                set[i] = h;
                return true;
            }
        }
    }

    // A run of samples of `name` starts: marks it and its family sampled, and looks up what
    // the run's samples need.
    void startRun(std::string_view name) {
        lastName = name;
        lastHash = hashText(name);
        auto& own = names[name];
        own.sampled = true;
        // The family a sample belongs to: histograms and summaries add suffixes to its name.
        std::optional<Type> familyType = own.typed ? std::optional(own.type) : std::nullopt;
        if (!own.typed)
            for (const std::string_view suffix : {"_bucket", "_sum", "_count"})
                if (name.size() > suffix.size() && name.ends_with(suffix)) {
                    auto& family = names[name.substr(0, name.size() - suffix.size())];
                    family.sampled = true;
                    if (family.typed) familyType = family.type;
                    break;
                }
        lastIsCounter = familyType == Type::counter;
        lastKept = !keep || keep(name);
    }

    std::optional<std::string> sample(std::string_view line) {
        const std::string_view name = takeMetricName(line);
        if (name.empty()) return std::string("metric name expected");
        labels.clear();
        if (line.starts_with('{'))
            if (auto problem = readLabels(line, labels)) return problem;
        if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return "a value must follow " + std::string(name);
        skipBlanks(line);
        valueAt = line.data();
        std::string why;
        const auto value = sampleValue(line, why);
        if (!value) return why;

        if (name != lastName) startRun(name);
        if (lastIsCounter && *value < 0) return std::string(name) + " is a counter and cannot be negative";
        // The series' identity: its name and its labels in any order.
        if (!std::is_sorted(labels.begin(), labels.end())) std::sort(labels.begin(), labels.end());
        std::uint64_t h = lastHash;
        for (const auto& [k, v] : labels) h = hashText(v, hashText(k, h));
        identify(h, name);
        if (lastKept) keepSeries(metrics, name, labels, *value);
        return std::nullopt;
    }
};

}  // namespace

// What a good page's lines were, so that the next page can be checked against them.
struct ExpositionReader::Shape {
    // A line's bytes up to its sample's value (the whole line for others), in `keys`.
    struct Line {
        std::uint32_t at = 0, length = 0;
        enum Kind : std::uint8_t { whole, sample, counter, keptSample, keptCounter } kind = whole;
    };
    std::string keys;
    std::vector<Line> lines;
    std::size_t kept = 0;

    void add(std::string_view key, Line::Kind kind) {
        lines.push_back({static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(key.size()), kind});
        keys.append(key);
        kept += kind == Line::keptSample || kind == Line::keptCounter;
    }
    void clear() {
        keys.clear();
        lines.clear();
        kept = 0;
    }
};

namespace {

std::expected<Metrics, std::string> parsePage(std::string_view page, const std::function<bool(std::string_view)>& keep,
                                              ExpositionReader::Shape* shape) {
    // node_exporter's pages give a name to some 200 bytes and a sample to some 110: tables for
    // a little more than that, which seldom grow. Each is written afresh every scrape, so a
    // larger one costs its size in cache misses.
    Parser p{.keep = keep, .names = Names(page.size() / 256)};
    std::size_t slots = 64;
    while (slots < page.size() / 64) slots *= 2;  // room for twice the samples a page of this size holds
    p.seen.resize(slots);
    std::size_t number = 0;
    using Line = ExpositionReader::Shape::Line;
    while (!page.empty()) {
        ++number;
        const auto nl = page.find('\n');
        const auto fail = [&](const std::string& why) {
            return std::unexpected("line " + std::to_string(number) + ": " + why);
        };
        if (nl == std::string_view::npos) return fail("the page ends inside this line (cut short?)");
        const std::string_view raw = page.substr(0, nl);
        std::string_view line = raw;
        page.remove_prefix(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        skipBlanks(line);
        const bool sample = !line.empty() && line[0] != '#';
        if (!line.empty()) {
            p.lineNumber = number;
            const auto problem = sample ? p.sample(line) : p.comment(line);
            if (problem) return fail(*problem);
        }
        if (!shape) continue;
        if (!sample) shape->add(raw, Line::whole);
        else
            shape->add(raw.substr(0, static_cast<std::size_t>(p.valueAt - raw.data())),
                       p.lastKept ? (p.lastIsCounter ? Line::keptCounter : Line::keptSample)
                                  : (p.lastIsCounter ? Line::counter : Line::sample));
    }
    if (p.repeatLine)
        return std::unexpected("line " + std::to_string(p.repeatLine) + ": " + std::string(p.repeatName) + " repeats a series");
    return std::move(p.metrics);
}

}  // namespace

std::expected<Metrics, std::string> parseExposition(std::string_view page, const std::function<bool(std::string_view)>& keep) {
    return parsePage(page, keep, nullptr);
}

ExpositionReader::ExpositionReader(std::function<bool(std::string_view)> keep)
    : keep_(std::move(keep)), shape_(std::make_unique<Shape>()) {}
ExpositionReader::ExpositionReader(ExpositionReader&&) noexcept = default;
ExpositionReader::~ExpositionReader() = default;

std::optional<Metrics> ExpositionReader::sameShape(std::string_view page) const {
    // Every line up to its value is a line of the last good page, in the same place: the names,
    // labels, comments and their order were all checked then, and what the page as a whole may
    // not hold (a repeated series, a second TYPE) cannot be there. The values are checked here,
    // and the kept series built; anything else sends the page to the whole parse, which says
    // what is wrong with it.
    using Line = Shape::Line;
    const Shape& shape = *shape_;
    if (shape.lines.empty()) return std::nullopt;
    Metrics metrics;
    metrics.series.reserve(shape.kept);
    Labels labels;
    std::string why;
    for (const Line& l : shape.lines) {
        // The key is compared where the line starts, and only what follows it is looked through
        // for the line's end.
        const std::string_view key(shape.keys.data() + l.at, l.length);
        if (!page.starts_with(key)) return std::nullopt;
        page.remove_prefix(key.size());
        if (l.kind == Line::whole) {
            if (!page.starts_with('\n')) return std::nullopt;
            page.remove_prefix(1);
            continue;
        }
        const auto nl = page.find('\n');
        if (nl == std::string_view::npos) return std::nullopt;
        std::string_view tail = page.substr(0, nl);
        page.remove_prefix(nl + 1);
        if (tail.ends_with('\r')) tail.remove_suffix(1);
        const auto value = sampleValue(tail, why);
        if (!value) return std::nullopt;
        if ((l.kind == Line::counter || l.kind == Line::keptCounter) && *value < 0) return std::nullopt;
        if (l.kind == Line::sample || l.kind == Line::counter) continue;
        std::string_view rest = key;
        skipBlanks(rest);
        const auto name = takeName(rest, true);
        labels.clear();
        if (rest.starts_with('{') && readLabels(rest, labels)) return std::nullopt;
        if (!std::is_sorted(labels.begin(), labels.end())) std::sort(labels.begin(), labels.end());
        keepSeries(metrics, name, labels, *value);
    }
    if (!page.empty()) return std::nullopt;  // more lines than the last page had
    return metrics;
}

std::expected<Metrics, std::string> ExpositionReader::parse(std::string_view page) {
    if (auto metrics = sameShape(page)) return std::move(*metrics);
    shape_->clear();
    auto metrics = parsePage(page, keep_, shape_.get());
    if (!metrics) shape_->clear();
    return metrics;
}

}  // namespace orvax::companion
