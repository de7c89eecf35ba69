// Strict decoding of the snapshot document (simdjson DOM) and its writer.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "snapshot/Snapshot.hpp"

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
    // ranges, which simdjson refuses to parse; the exponent form reads back as the same double.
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

    bool fail(const Frame* at, std::string reason) {
        error = {pathOf(at), std::move(reason)};
        return false;
    }
    bool wrongKind(const Frame* at, element_type found, const char* expected) {
        if (found == element_type::NULL_VALUE) return fail(at, "null is not allowed");
        return fail(at, std::string("expected ") + expected + ", found " + kindName(found));
    }
};

bool isNumber(element_type t) {
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

bool read(Decoder& d, element e, const Frame* at, double& out) {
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
    const element_type t = e.type();
    if (!isNumber(t)) return d.wrongKind(at, t, "a number");
    std::int64_t v = 0;
    bool inRange = false;
    if (t == element_type::INT64) {
        v = e.get_int64().value_unsafe();
        inRange = true;
    } else if (t == element_type::DOUBLE) {
        const double x = e.get_double().value_unsafe();
        if (std::isfinite(x) && x != std::trunc(x)) return d.fail(at, doubleText(x) + " is not an integer");
        // 2^63 is the first double above the int64 range; -2^63 is its lowest value.
        if (x >= -0x1p63 && x < 0x1p63) {
            v = static_cast<std::int64_t>(x);
            inRange = true;
        }
    }
    if (!inRange || v < lo || v > hi) return d.fail(at, numberText(e) + " is out of range for " + typeName);
    out = v;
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

bool read(Decoder& d, element e, const Frame* at, Snapshot::Core& out);
bool read(Decoder& d, element e, const Frame* at, Snapshot::Battery& out);
bool read(Decoder& d, element e, const Frame* at, Snapshot::Proc& out);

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

bool asObject(Decoder& d, element e, const Frame* at, simdjson::dom::object& out) {
    if (e.type() != element_type::OBJECT) return d.wrongKind(at, e.type(), "an object");
    out = e.get_object().value_unsafe();
    return true;
}

template <class T>
bool field(Decoder& d, Members& o, const Frame* parent, std::string_view key, T& out) {
    const Frame f{.parent = parent, .key = key};
    element e;
    if (!o.find(key, e)) return d.fail(&f, "missing member");
    return read(d, e, &f, out);
}

bool read(Decoder& d, element e, const Frame* at, Snapshot::Core& out) {
    simdjson::dom::object object;
    if (!asObject(d, e, at, object)) return false;
    Members o(object);
    return field(d, o, at, "load", out.load) &&
           field(d, o, at, "isEfficiency", out.isEfficiency);
}

bool read(Decoder& d, element e, const Frame* at, Snapshot::Battery& out) {
    simdjson::dom::object object;
    if (!asObject(d, e, at, object)) return false;
    Members o(object);
    return field(d, o, at, "percent", out.percent) &&
           field(d, o, at, "cycles", out.cycles) && field(d, o, at, "timeRemaining", out.timeRemaining) &&
           field(d, o, at, "adapterW", out.adapterW) && field(d, o, at, "health", out.health) &&
           field(d, o, at, "watts", out.watts) && field(d, o, at, "systemLoadW", out.systemLoadW) &&
           field(d, o, at, "charging", out.charging) && field(d, o, at, "onAC", out.onAC) &&
           field(d, o, at, "full", out.full);
}

bool read(Decoder& d, element e, const Frame* at, Snapshot::Proc& out) {
    simdjson::dom::object object;
    if (!asObject(d, e, at, object)) return false;
    Members o(object);
    return field(d, o, at, "id", out.id) && field(d, o, at, "name", out.name) &&
           field(d, o, at, "cpu", out.cpu);
}

bool readSnapshot(Decoder& d, simdjson::dom::object object, Snapshot& s) {
    Members o(object);
    const Frame* top = nullptr;
    return field(d, o, top, "timestamp", s.timestamp) && field(d, o, top, "chip", s.chip) &&
           field(d, o, top, "cpu", s.cpu) && field(d, o, top, "cores", s.cores) &&
           field(d, o, top, "cpuHistory", s.cpuHistory) && field(d, o, top, "tempHistory", s.tempHistory) &&
           field(d, o, top, "loadAvg", s.loadAvg) && field(d, o, top, "gpu", s.gpu) &&
           field(d, o, top, "gpuCores", s.gpuCores) && field(d, o, top, "memUsedGB", s.memUsedGB) &&
           field(d, o, top, "memTotalGB", s.memTotalGB) && field(d, o, top, "memPressure", s.memPressure) &&
           field(d, o, top, "diskFreeGB", s.diskFreeGB) && field(d, o, top, "diskTotalGB", s.diskTotalGB) &&
           field(d, o, top, "cpuTemp", s.cpuTemp) && field(d, o, top, "cpuTempMax", s.cpuTempMax) &&
           field(d, o, top, "ssdTemp", s.ssdTemp) && field(d, o, top, "batteryTemp", s.batteryTemp) &&
           field(d, o, top, "thermalState", s.thermalState) && field(d, o, top, "battery", s.battery) &&
           field(d, o, top, "netDown", s.netDown) && field(d, o, top, "netUp", s.netUp) &&
           field(d, o, top, "netDownHistory", s.netDownHistory) &&
           field(d, o, top, "netUpHistory", s.netUpHistory) && field(d, o, top, "procs", s.procs) &&
           field(d, o, top, "sleepBlockers", s.sleepBlockers) && field(d, o, top, "drives", s.drives) &&
           field(d, o, top, "uptime", s.uptime);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares unsigned decimal digit strings without leading zeros.
bool digitsGreater(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// simdjson refuses integer tokens outside [-2^63, 2^64) although they are valid JSON numbers.
// Appending ".0" to such tokens keeps their value, so a double member takes them and an integer
// member reports them out of range; the rewritten text is validated again as a whole. Negative
// tokens that would round to exactly -2^63 are left alone (they would pass for INT64_MIN), so
// they stay rejected. Returns nothing when no token needed widening.
std::optional<std::string> widenBigIntegers(std::string_view text) {
    constexpr std::string_view maxUnsigned = "18446744073709551615";  // 2^64 - 1
    constexpr std::string_view roundsToMin = "9223372036854776832";   // 2^63 + 1024
    std::string out;
    out.reserve(text.size() + 64);
    bool changed = false;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, n);
            out.append(text.substr(i, j - i));
            i = j;
        } else if (c == '-' || isDigit(c)) {
            std::size_t j = i;
            const bool negative = text[j] == '-';
            if (negative) ++j;
            const std::size_t digitsStart = j;
            while (j < n && isDigit(text[j])) ++j;
            const std::string_view digits = text.substr(digitsStart, j - digitsStart);
            bool integral = true;
            if (j < n && text[j] == '.') {
                integral = false;
                for (++j; j < n && isDigit(text[j]); ++j) {}
            }
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                integral = false;
                ++j;
                if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
                while (j < n && isDigit(text[j])) ++j;
            }
            out.append(text.substr(i, j - i));
            if (integral && digitsGreater(digits, negative ? roundsToMin : maxUnsigned)) {
                out += ".0";
                changed = true;
            }
            i = std::max(j, i + 1);
        } else {
            out += c;
            ++i;
        }
    }
    if (!changed) return std::nullopt;
    return out;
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
    // byte sequence becomes U+FFFD so the output is always valid JSON.
    void string(std::string_view s) {
        static constexpr char hex[] = "0123456789abcdef";
        out += '"';
        const std::size_t n = s.size();
        std::size_t i = 0;
        while (i < n) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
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
                ++i;
                continue;
            }
            const std::size_t len = validSequenceLength(s, i);
            if (len > 0) {
                out.append(s.substr(i, len));
                i += len;
            } else {
                out += "\xEF\xBF\xBD";
                i += invalidSequenceLength(s, i);
            }
        }
        out += '"';
    }

    // Allowed range of the second byte for a lead byte, per the well-formed UTF-8 table.
    static bool secondByteRange(unsigned char lead, unsigned char& lo, unsigned char& hi, std::size_t& len) {
        lo = 0x80;
        hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) len = 2;
        else if (lead == 0xE0) len = 3, lo = 0xA0;
        else if (lead == 0xED) len = 3, hi = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) len = 3;
        else if (lead == 0xF0) len = 4, lo = 0x90;
        else if (lead == 0xF4) len = 4, hi = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) len = 4;
        else return false;
        return true;
    }

    // Number of leading bytes at i that form a well-formed prefix of a sequence (at least 1).
    static std::size_t wellFormedPrefix(std::string_view s, std::size_t i, std::size_t& len) {
        unsigned char lo, hi;
        if (!secondByteRange(static_cast<unsigned char>(s[i]), lo, hi, len)) return 1;
        std::size_t k = 1;
        for (; k < len && i + k < s.size(); ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
        }
        return k;
    }

    static std::size_t validSequenceLength(std::string_view s, std::size_t i) {
        std::size_t len = 0;
        const std::size_t k = wellFormedPrefix(s, i, len);
        return len > 0 && k == len ? len : 0;
    }

    static std::size_t invalidSequenceLength(std::string_view s, std::size_t i) {
        std::size_t len = 0;
        return wellFormedPrefix(s, i, len);
    }
};

void write(Writer& w, const Snapshot::Core& c, const Frame* at) {
    const Frame load{at, "load"};
    w.out += '{';
    w.key("load", true), w.number(c.load, &load);
    w.key("isEfficiency", false), w.boolean(c.isEfficiency);
    w.out += '}';
}

void write(Writer& w, const Snapshot::Battery& b, const Frame* at) {
    const Frame health{at, "health"}, watts{at, "watts"}, systemLoadW{at, "systemLoadW"};
    w.out += '{';
    w.key("percent", true), w.number(b.percent);
    w.key("cycles", false), w.number(b.cycles);
    w.key("timeRemaining", false), w.number(b.timeRemaining);
    w.key("adapterW", false), w.number(b.adapterW);
    w.key("health", false), w.number(b.health, &health);
    w.key("watts", false), w.number(b.watts, &watts);
    w.key("systemLoadW", false), w.number(b.systemLoadW, &systemLoadW);
    w.key("charging", false), w.boolean(b.charging);
    w.key("onAC", false), w.boolean(b.onAC);
    w.key("full", false), w.boolean(b.full);
    w.out += '}';
}

void write(Writer& w, const Snapshot::Proc& p, const Frame* at) {
    const Frame cpu{at, "cpu"};
    w.out += '{';
    w.key("id", true), w.number(std::int64_t{p.id});
    w.key("name", false), w.string(p.name);
    w.key("cpu", false), w.number(p.cpu, &cpu);
    w.out += '}';
}

void write(Writer& w, double v, const Frame* at) { w.number(v, at); }
void write(Writer& w, const std::string& v, const Frame*) { w.string(v); }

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

// Writes member `name` of the top object; `first` omits the separating comma.
template <class T>
void member(Writer& w, std::string_view name, const T& value, bool first = false) {
    const Frame f{nullptr, name};
    w.key(name, first);
    if constexpr (std::is_same_v<T, std::int64_t>) w.number(value);
    else write(w, value, &f);
}

}  // namespace

std::expected<Snapshot, DecodeError> decodeSnapshot(std::string_view bytes) {
    if (bytes.size() > maxDocumentBytes)
        return std::unexpected(
            DecodeError{"", "document too large (" + std::to_string(bytes.size()) + " bytes; the limit is 16 MiB)"});
    // A leading byte order mark is allowed and carries no meaning in UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);

    // A parser per call: the provider may be called from any thread. Its default capacity is
    // far above our cap, which also leaves room for the widened text below.
    simdjson::dom::parser parser;
    element root;
    auto err = parser.parse(bytes.data(), bytes.size()).get(root);
    std::optional<std::string> widened;
    if (err == simdjson::NUMBER_ERROR && (widened = widenBigIntegers(bytes)))
        err = parser.parse(widened->data(), widened->size()).get(root);
    if (err != simdjson::SUCCESS)
        return std::unexpected(DecodeError{"", std::string("not valid JSON: ") + simdjson::error_message(err)});

    if (root.type() != element_type::OBJECT)
        return std::unexpected(DecodeError{"", std::string("top level must be an object, found ") + kindName(root.type())});

    Snapshot s;
    Decoder d;
    if (!readSnapshot(d, root.get_object().value_unsafe(), s)) return std::unexpected(std::move(d.error));
    return s;
}

std::expected<std::string, std::string> encodeSnapshot(const Snapshot& s) {
    Writer w;
    w.out.reserve(4096);
    w.out += '{';
    member(w, "timestamp", s.timestamp.sinceReferenceDate, true);
    member(w, "chip", s.chip);
    member(w, "cpu", s.cpu);
    member(w, "cores", s.cores);
    member(w, "cpuHistory", s.cpuHistory);
    member(w, "tempHistory", s.tempHistory);
    member(w, "loadAvg", s.loadAvg);
    member(w, "gpu", s.gpu);
    member(w, "gpuCores", s.gpuCores);
    member(w, "memUsedGB", s.memUsedGB);
    member(w, "memTotalGB", s.memTotalGB);
    member(w, "memPressure", s.memPressure);
    member(w, "diskFreeGB", s.diskFreeGB);
    member(w, "diskTotalGB", s.diskTotalGB);
    member(w, "cpuTemp", s.cpuTemp);
    member(w, "cpuTempMax", s.cpuTempMax);
    member(w, "ssdTemp", s.ssdTemp);
    member(w, "batteryTemp", s.batteryTemp);
    member(w, "thermalState", s.thermalState);
    member(w, "battery", s.battery);
    member(w, "netDown", s.netDown);
    member(w, "netUp", s.netUp);
    member(w, "netDownHistory", s.netDownHistory);
    member(w, "netUpHistory", s.netUpHistory);
    member(w, "procs", s.procs);
    member(w, "sleepBlockers", s.sleepBlockers);
    member(w, "drives", s.drives);
    member(w, "uptime", s.uptime);
    w.out += '}';
    if (w.error) return std::unexpected(std::move(*w.error));
    return std::move(w.out);
}

}  // namespace orvax
