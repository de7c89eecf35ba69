/*
 * Builds the JSON test fixture as plain text and makes gtest failure output readable. Members
 * holds (name, raw value) pairs; each edit copies the list and returns the changed copy, so a
 * shared base such as document() is never altered. json() and array() paste names and values in
 * verbatim with no escaping, so each raw value must already be JSON text, with string values
 * carrying their own quotes. Nested objects are stored as already-rendered text, so changing one
 * means replacing the whole parent value.
 */
#include "tests/snapshot/Fixture.hpp"

#include <algorithm>

namespace orvax {

// When encoding fails, the error text is printed in place of the JSON.
void PrintTo(const Snapshot& s, std::ostream* os) {
    const auto text = encodeSnapshot(s);
    *os << (text ? *text : text.error());
}

// The name is printed between quotes without escaping.
void PrintTo(const Snapshot::Proc& p, std::ostream* os) { *os << "{" << p.id << ", \"" << p.name << "\", " << p.cpu << "}"; }

}  // namespace orvax

namespace orvax::test {

// Only the first pair with that name is replaced. When none matches, the copy in m is dropped and
// plus appends to a fresh copy instead.
Members Members::with(std::string_view name, std::string_view raw) const {
    Members m = *this;
    auto it = std::find_if(m.items.begin(), m.items.end(), [&](const auto& p) { return p.first == name; });
    if (it == m.items.end()) return plus(name, raw);
    it->second = raw;
    return m;
}

// Does not check for an existing name, so it can produce duplicate keys for the decoder's
// first-wins tests.
Members Members::plus(std::string_view name, std::string_view raw) const {
    Members m = *this;
    m.items.emplace_back(name, raw);
    return m;
}

// Removes every pair with that name, duplicates included; an absent name leaves the copy
// unchanged.
Members Members::without(std::string_view name) const {
    Members m = *this;
    std::erase_if(m.items, [&](const auto& p) { return p.first == name; });
    return m;
}

Members Members::reversed() const {
    Members m = *this;
    std::reverse(m.items.begin(), m.items.end());
    return m;
}

// A comma goes in only once out holds more than the opening brace, so {("a","1"),("b","true")}
// becomes {"a": 1, "b": true} and an empty list becomes {}. Escapes inside a name reach the parser
// unchanged.
std::string Members::json() const {
    std::string out = "{";
    for (const auto& [name, raw] : items) {
        if (out.size() > 1) out += ", ";
        out += '"' + name + "\": " + raw;
    }
    return out + "}";
}

// Uses the same separator rule as json(), so {"1","2"} gives [1, 2] and an empty vector gives [].
std::string array(const std::vector<std::string>& raws) {
    std::string out = "[";
    for (const auto& r : raws) {
        if (out.size() > 1) out += ", ";
        out += r;
    }
    return out + "]";
}

Members battery() {
    return {{{"percent", "74"},
             {"cycles", "459"},
             {"timeRemaining", "60"},
             {"adapterW", "68"},
             {"health", "0.9"},
             {"watts", "40"},
             {"systemLoadW", "26"},
             {"charging", "true"},
             {"onAC", "true"},
             {"full", "false"}}};
}

Members core(std::string_view load, bool isEfficiency) {
    return {{{"load", std::string(load)}, {"isEfficiency", isEfficiency ? "true" : "false"}}};
}

Members proc(std::string_view id, std::string_view name, std::string_view cpu) {
    return {{{"id", std::string(id)}, {"name", std::string(name)}, {"cpu", std::string(cpu)}}};
}

// Every member the decoder requires is present. Cores and procs are rendered through core(),
// proc() and array(), so tests rebuild them the same way when editing one element.
Members document() {
    return {{{"timestamp", "787000000.5"},
             {"chip", "\"Apple Silicon\""},
             {"cpu", "0.42"},
             {"cores", array({core("0.6", true).json(), core("0.7", false).json()})},
             {"cpuHistory", "[0.3, 0.42]"},
             {"tempHistory", "[50, 55]"},
             {"loadAvg", "[5.6, 6.1, 7]"},
             {"gpu", "0.31"},
             {"gpuCores", "14"},
             {"memUsedGB", "14.9"},
             {"memTotalGB", "18"},
             {"memPressure", "1"},
             {"diskFreeGB", "24"},
             {"diskTotalGB", "494"},
             {"cpuTemp", "55"},
             {"cpuTempMax", "58"},
             {"ssdTemp", "45"},
             {"batteryTemp", "37"},
             {"thermalState", "0"},
             {"battery", battery().json()},
             {"netDown", "700000"},
             {"netUp", "62000"},
             {"netDownHistory", "[]"},
             {"netUpHistory", "[]"},
             {"procs", array({proc("2", "\"Safari\"", "22").json()})},
             {"sleepBlockers", "[]"},
             {"drives", "[]"},
             {"uptime", "42000"}}};
}

}  // namespace orvax::test
