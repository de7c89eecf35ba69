// Strict decoding of the snapshot document (simdjson DOM) and its writer, both driven by the
// member table of SnapshotMembers.hpp.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <tuple>

#include "foundation/Numeric.hpp"
#include "foundation/Utf8.hpp"
#include "snapshot/Snapshot.hpp"
#include "snapshot/SnapshotMembers.hpp"

namespace orvax {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// One step of the path to the value being read or written. Frames live on the stack; the dotted
// text is built only when something fails.
struct Frame {
    const Frame* parent = nullptr;
    std::string_view key;  // member name; unused for an array element
    std::size_t index = 0;
    bool isElement = false;
};

void appendPath(std::string& out, const Frame* f) {
    if (!f) return;
    appendPath(out, f->parent);
    if (f->isElement) {
        out += '[';
        out += std::to_string(f->index);
        out += ']';
    } else {
        if (!out.empty()) out += '.';
        out += f->key;
    }
}

std::string pathOf(const Frame* f) {
    std::string path;
    appendPath(path, f);
    return path;
}

// Shortest text that reads back as the same double.
void appendDouble(std::string& out, double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // A huge integral value in fixed notation would be an integer token outside the 64-bit
    // ranges, which costs the decoder a second parse; the exponent form reads back as the same
    // double.
    if (std::fabs(v) >= 0x1p63 && std::string_view(buf, r.ptr).find_first_of(".e") == std::string_view::npos)
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    out.append(buf, r.ptr);
}

std::string doubleText(double v) {
    std::string text;
    appendDouble(text, v);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Numbers simdjson does not take
//
// JSON puts no bound on a number, but simdjson refuses a whole document holding an integer token
// outside [-2^63, 2^64) or a number beyond the double range. Such a document is parsed again
// with each of those tokens ("wide" tokens) replaced by a placeholder: the integer
// placeholderBase + k for the k-th one. Genuine integer tokens in the reserved range are written
// with ".0", which keeps their value (every integer there is an exact double) but makes them
// doubles, so an int64 element in the range is always a placeholder. A reader that meets one
// looks the original token up and decides with its value: a member of any kind can then name the
// member and the number in its failure.

constexpr std::int64_t placeholderBase = -(std::int64_t{1} << 53);

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isDelimiter(char c) {
    switch (c) {
        case ' ': case '\t': case '\n': case '\r': case ',': case ':': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

// Length of the JSON number at the front of `text` (0 when there is none by the grammar), and
// whether it has neither fraction nor exponent.
std::size_t numberLength(std::string_view text, bool& integral) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (i < n && text[i] == '-') ++i;
    if (i < n && text[i] == '0') ++i;
    else if (i < n && text[i] >= '1' && text[i] <= '9') {
        while (i < n && isDigit(text[i])) ++i;
    } else
        return 0;
    integral = true;
    if (i < n && text[i] == '.') {
        integral = false;
        if (++i >= n || !isDigit(text[i])) return 0;
        while (i < n && isDigit(text[i])) ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        integral = false;
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= n || !isDigit(text[i])) return 0;
        while (i < n && isDigit(text[i])) ++i;
    }
    return i;
}

// Compares unsigned decimal digit strings without leading zeros.
bool digitsGreater(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// The number's decimal order r, its magnitude lying in [10^(r-1), 10^r) (0 for zero): positive
// exactly when the magnitude is at least 1. Callers need only the sign, so a huge exponent
// saturates.
long long decimalMagnitude(std::string_view token) {
    if (token.front() == '-') token.remove_prefix(1);
    const std::size_t e = token.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = token.substr(e + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
        if (negative) exponent = -exponent;
        token = token.substr(0, e);
    }
    const std::size_t point = std::min(token.find('.'), token.size());
    const std::size_t first = token.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;  // zero
    // Digits from the leading one up to the point, or minus the zeros after the point.
    const long long position =
        first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point - 1);
    return position + exponent;
}

// The double nearest to the token, or an infinity when it lies beyond the double range.
double nearestDouble(std::string_view token) {
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    // The only failure a number of the JSON grammar meets is a magnitude out of range.
    if (r.ec != std::errc{}) {
        const double sign = token.front() == '-' ? -1 : 1;
        return decimalMagnitude(token) > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    }
    return v;
}

// Whether simdjson refuses this token (see above).
bool isWide(std::string_view token, bool integral) {
    if (!integral) return std::isinf(nearestDouble(token));
    const bool negative = token.front() == '-';
    const std::string_view digits = negative ? token.substr(1) : token;
    return digitsGreater(digits, negative ? "9223372036854775808" : "18446744073709551615");
}

// Whether an integer token's value lies in the range reserved for placeholders.
bool isReserved(std::string_view token, std::size_t reservedCount) {
    if (token.size() != 17 || token.front() != '-') return false;  // -2^53 has 16 digits
    std::int64_t v = 0;
    std::from_chars(token.data(), token.data() + token.size(), v);
    return v >= placeholderBase && v - placeholderBase < static_cast<std::int64_t>(reservedCount);
}

struct Rewritten {
    std::string text;
    std::vector<std::string_view> wide;  // original tokens, by placeholder index
};

// Replaces the wide tokens of `text` outside strings by placeholders. Only whole tokens that the
// JSON grammar accepts are touched, so the rewritten text is valid exactly when the original is.
// Returns nothing when there is no wide token.
std::optional<Rewritten> rewriteWideNumbers(std::string_view text) {
    Rewritten out;
    out.text.reserve(text.size() + 64);
    // Every token needs at least one byte, so no more placeholders than bytes.
    const std::size_t reserved = text.size() + 1;
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool afterDelimiter = true;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, n);
            out.text.append(text.substr(i, j - i));
            i = j;
            afterDelimiter = false;
            continue;
        }
        bool integral = false;
        const std::size_t len = afterDelimiter && (c == '-' || isDigit(c)) ? numberLength(text.substr(i), integral) : 0;
        if (len == 0 || (i + len < n && !isDelimiter(text[i + len]))) {
            out.text += c;
            afterDelimiter = isDelimiter(c);
            ++i;
            continue;
        }
        const std::string_view token = text.substr(i, len);
        if (isWide(token, integral)) {
            out.text += std::to_string(placeholderBase + static_cast<std::int64_t>(out.wide.size()));
            out.wide.push_back(token);
        } else {
            out.text.append(token);
            if (integral && isReserved(token, reserved)) out.text += ".0";
        }
        i += len;
        afterDelimiter = false;
    }
    if (out.wide.empty()) return std::nullopt;
    return out;
}

// The number as a failure shows it: its value when the double holds it exactly, else as written
// (shortened when long, so a million digits do not make a million-byte message).
std::string shownNumber(std::string_view token, double value) {
    if (std::isfinite(value)) {
        char buf[400];  // the longest finite double in fixed notation has 309 digits
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        if (r.ec == std::errc{} && std::string_view(buf, r.ptr) == token) return doubleText(value);
    }
    if (token.size() <= 40) return std::string(token);
    return std::string(token.substr(0, 20)) + "... (" + std::to_string(token.size()) + " characters)";
}

// ---------------------------------------------------------------------------------------------
// Decoding

const char* kindName(element_type t) {
    switch (t) {
        case element_type::ARRAY: return "an array";
        case element_type::OBJECT: return "an object";
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return "a number";
        case element_type::STRING: return "a string";
        case element_type::BOOL: return "a boolean";
        case element_type::NULL_VALUE: return "null";
    }
    return "an unknown value";
}

std::string numberText(element e) {
    switch (e.type()) {
        case element_type::INT64: return std::to_string(e.get_int64().value_unsafe());
        case element_type::UINT64: return std::to_string(e.get_uint64().value_unsafe());
        default: return doubleText(e.get_double().value_unsafe());
    }
}

struct Decoder {
    DecodeError error;
    std::span<const std::string_view> wide;  // tokens behind the placeholders, if any

    bool fail(const Frame* at, std::string reason) {
        error = {pathOf(at), std::move(reason)};
        return false;
    }
    bool wrongKind(const Frame* at, element_type found, const char* expected) {
        if (found == element_type::NULL_VALUE) return fail(at, "null is not allowed");
        return fail(at, std::string("expected ") + expected + ", found " + kindName(found));
    }
    // The original token when `e` is a placeholder.
    std::optional<std::string_view> wideToken(element e) const {
        if (wide.empty() || e.type() != element_type::INT64) return std::nullopt;
        const std::int64_t k = e.get_int64().value_unsafe() - placeholderBase;
        if (k < 0 || k >= static_cast<std::int64_t>(wide.size())) return std::nullopt;
        return wide[static_cast<std::size_t>(k)];
    }
};

bool isNumber(element_type t) {
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// A double member takes any number within the double range (rounded to the nearest double; too
// small a magnitude reads as zero) and names a number beyond it.
bool read(Decoder& d, element e, const Frame* at, double& out) {
    if (const auto token = d.wideToken(e)) {
        const double v = nearestDouble(*token);
        if (std::isinf(v)) return d.fail(at, shownNumber(*token, v) + " is out of range for double");
        out = v;
        return true;
    }
    switch (e.type()) {
        case element_type::INT64: out = static_cast<double>(e.get_int64().value_unsafe()); return true;
        case element_type::UINT64: out = static_cast<double>(e.get_uint64().value_unsafe()); return true;
        case element_type::DOUBLE: out = e.get_double().value_unsafe(); return true;
        default: return d.wrongKind(at, e.type(), "a number");
    }
}

// An integer field takes any number with an integral value inside [lo, hi]: 2.0 is 2, 2.5 is not.
bool readInteger(Decoder& d, element e, const Frame* at, std::int64_t lo, std::int64_t hi, const char* typeName,
                 std::int64_t& out) {
    const auto outOfRange = [&](const std::string& shown) { return d.fail(at, shown + " is out of range for " + typeName); };
    // Every wide token lies outside the 64-bit ranges.
    if (const auto token = d.wideToken(e)) return outOfRange(shownNumber(*token, nearestDouble(*token)));
    const element_type t = e.type();
    if (!isNumber(t)) return d.wrongKind(at, t, "a number");
    std::optional<std::int64_t> v;
    if (t == element_type::INT64) {
        v = e.get_int64().value_unsafe();
    } else if (t == element_type::DOUBLE) {
        const double x = e.get_double().value_unsafe();
        if (std::isfinite(x) && x != std::trunc(x)) return d.fail(at, doubleText(x) + " is not an integer");
        v = foundation::truncatedInt64(x);
    }
    if (!v || *v < lo || *v > hi) return outOfRange(numberText(e));
    out = *v;
    return true;
}

bool read(Decoder& d, element e, const Frame* at, std::int64_t& out) {
    return readInteger(d, e, at, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                       "int64", out);
}

bool read(Decoder& d, element e, const Frame* at, std::int32_t& out) {
    std::int64_t v = 0;
    if (!readInteger(d, e, at, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                     "int32", v))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool read(Decoder& d, element e, const Frame* at, bool& out) {
    if (e.type() != element_type::BOOL) return d.wrongKind(at, e.type(), "a boolean");
    out = e.get_bool().value_unsafe();
    return true;
}

bool read(Decoder& d, element e, const Frame* at, std::string& out) {
    if (e.type() != element_type::STRING) return d.wrongKind(at, e.type(), "a string");
    out.assign(e.get_string().value_unsafe());
    return true;
}

bool read(Decoder& d, element e, const Frame* at, foundation::Date& out) {
    return read(d, e, at, out.sinceReferenceDate);
}

template <JsonRecord R>
bool read(Decoder& d, element e, const Frame* at, R& out);

template <class T>
bool read(Decoder& d, element e, const Frame* at, std::vector<T>& out) {
    if (e.type() != element_type::ARRAY) return d.wrongKind(at, e.type(), "an array");
    // A local copy: iterating the temporary returned by get_array() would outlive it.
    const simdjson::dom::array items = e.get_array().value_unsafe();
    out.clear();
    // Bounded so that a huge array whose first element fails costs no huge allocation.
    out.reserve(std::min<std::size_t>(items.size(), 4096));
    Frame f{.parent = at, .isElement = true};
    for (element item : items) {
        if (!read(d, item, &f, out.emplace_back())) return false;
        ++f.index;
    }
    return true;
}

// Members of one object, looked up in declaration order. Writers emit that order, so the member
// under the cursor is usually the one wanted: a hit costs one key comparison and moves the cursor
// on; a miss falls back to at_key, which scans the whole object and takes the first of duplicate
// keys. A hit is always the first occurrence too, because every member before the cursor was
// taken by an earlier field, whose name differs.
struct Members {
    simdjson::dom::object object;
    simdjson::dom::object::iterator cursor;
    simdjson::dom::object::iterator end;

    explicit Members(simdjson::dom::object o) : object(o), cursor(o.begin()), end(o.end()) {}

    bool find(std::string_view key, element& out) {
        if (cursor != end && cursor.key_equals(key)) {
            out = cursor.value();
            ++cursor;
            return true;
        }
        return object.at_key(key).get(out) == simdjson::SUCCESS;
    }
};

template <class T>
bool field(Decoder& d, Members& o, const Frame* parent, std::string_view key, T& out) {
    const Frame f{.parent = parent, .key = key};
    element e;
    if (!o.find(key, e)) return d.fail(&f, "missing member");
    return read(d, e, &f, out);
}

// Reads the record's members in table order; the first failure ends the reading.
template <JsonRecord R>
bool readMembers(Decoder& d, simdjson::dom::object object, const Frame* at, R& out) {
    Members o(object);
    return std::apply([&](const auto&... m) { return (field(d, o, at, m.name, out.*m.field) && ...); },
                      MembersOf<R>::list);
}

template <JsonRecord R>
bool read(Decoder& d, element e, const Frame* at, R& out) {
    if (e.type() != element_type::OBJECT) return d.wrongKind(at, e.type(), "an object");
    return readMembers(d, e.get_object().value_unsafe(), at, out);
}

// ---------------------------------------------------------------------------------------------
// Encoding

struct Writer {
    std::string out;
    std::optional<std::string> error;

    void key(std::string_view name, bool first) {
        if (!first) out += ',';
        out += '"';
        out += name;  // field names need no escaping
        out += "\":";
    }

    void number(double v, const Frame* at) {
        if (!std::isfinite(v)) {
            if (!error)
                error = pathOf(at) + ": " + (std::isnan(v) ? "NaN" : "infinity") + " cannot be written as JSON";
            return;
        }
        appendDouble(out, v);
    }

    void number(std::int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }

    void boolean(bool v) { out += v ? "true" : "false"; }

    // Control characters become \u00XX; valid UTF-8 passes through; each maximal ill-formed
    // subsequence becomes U+FFFD, by the same rule as every other JSON writer here, so the
    // output is always valid JSON.
    void string(std::string_view s) {
        static constexpr char hex[] = "0123456789abcdef";
        out += '"';
        while (!s.empty()) {
            const auto b = static_cast<unsigned char>(s.front());
            if (b >= 0x80) {
                const foundation::utf8::Decoded d = foundation::utf8::decode(s);
                if (d.wellFormed) out.append(s.substr(0, d.length));
                else foundation::utf8::encode(foundation::utf8::replacementCharacter, out);
                s.remove_prefix(d.length);
                continue;
            }
            if (b == '"' || b == '\\') {
                out += '\\';
                out += static_cast<char>(b);
            } else if (b < 0x20) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += static_cast<char>(b);
            }
            s.remove_prefix(1);
        }
        out += '"';
    }
};

void write(Writer& w, double v, const Frame* at) { w.number(v, at); }
void write(Writer& w, std::int64_t v, const Frame*) { w.number(v); }
void write(Writer& w, std::int32_t v, const Frame*) { w.number(std::int64_t{v}); }
void write(Writer& w, bool v, const Frame*) { w.boolean(v); }
void write(Writer& w, const std::string& v, const Frame*) { w.string(v); }
void write(Writer& w, foundation::Date v, const Frame* at) { w.number(v.sinceReferenceDate, at); }

template <JsonRecord R>
void write(Writer& w, const R& record, const Frame* at);

template <class T>
void write(Writer& w, const std::vector<T>& items, const Frame* at) {
    w.out += '[';
    Frame f{.parent = at, .isElement = true};
    for (const T& item : items) {
        if (f.index > 0) w.out += ',';
        write(w, item, &f);
        ++f.index;
    }
    w.out += ']';
}

// Writes the record's members in table order.
template <JsonRecord R>
void write(Writer& w, const R& record, const Frame* at) {
    w.out += '{';
    bool first = true;
    const auto one = [&](std::string_view name, const auto& value) {
        const Frame f{.parent = at, .key = name};
        w.key(name, first);
        write(w, value, &f);
        first = false;
    };
    std::apply([&](const auto&... m) { (one(m.name, record.*m.field), ...); }, MembersOf<R>::list);
    w.out += '}';
}

}  // namespace

std::expected<Snapshot, DecodeError> decodeSnapshot(std::string_view bytes) {
    if (bytes.size() > maxDocumentBytes)
        return std::unexpected(
            DecodeError{"", "document too large (" + std::to_string(bytes.size()) + " bytes; the limit is 16 MiB)"});
    // A leading byte order mark is allowed and carries no meaning in UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);

    // A parser per call: the provider may be called from any thread. Its default capacity is
    // far above our cap, which also leaves room for the rewritten text below.
    simdjson::dom::parser parser;
    element root;
    auto err = parser.parse(bytes.data(), bytes.size()).get(root);
    std::optional<Rewritten> rewritten;
    if (err == simdjson::NUMBER_ERROR && (rewritten = rewriteWideNumbers(bytes)))
        err = parser.parse(rewritten->text.data(), rewritten->text.size()).get(root);
    if (err != simdjson::SUCCESS)
        return std::unexpected(DecodeError{"", std::string("not valid JSON: ") + simdjson::error_message(err)});

    if (root.type() != element_type::OBJECT)
        return std::unexpected(DecodeError{"", std::string("top level must be an object, found ") + kindName(root.type())});

    Snapshot s;
    Decoder d;
    if (rewritten) d.wide = rewritten->wide;
    if (!readMembers(d, root.get_object().value_unsafe(), nullptr, s)) return std::unexpected(std::move(d.error));
    return s;
}

std::expected<std::string, std::string> encodeSnapshot(const Snapshot& s) {
    Writer w;
    w.out.reserve(4096);
    write(w, s, nullptr);
    if (w.error) return std::unexpected(std::move(*w.error));
    return std::move(w.out);
}

}  // namespace orvax
