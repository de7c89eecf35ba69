// The text exposition parser on good and broken pages, and a node_exporter page mapped to the
// record; a Prometheus server's answers mapped the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "companion/Companion.hpp"
#include "companion/NodeExporter.hpp"
#include "companion/PrometheusApi.hpp"
#include "host/Request.hpp"
#include "tests/companion/MachineTree.hpp"
#include "tests/companion/ScriptedServer.hpp"

namespace orvax::companion {
namespace {

// Reads the whole fixture in binary mode, so carriage returns and every other byte reach the
// parser exactly as captured.
std::string page(const std::string& name) {
    std::ifstream in(testing::fixture("node-exporter") / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Exposition, ReadsACapturedPage) {
    const auto m = parseExposition(page("laptop-1.prom"));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->series.size(), 71u);
    // Series keep the page's order, so index 1 depends on the fixture's second sample line being
    // the cpu info series.
    const Series& info = m->series[1];
    EXPECT_EQ(info.name, "node_cpu_info");
    EXPECT_EQ(info.label("model_name"), "12th Gen Intel(R) Core(TM) i7-1260P");
    EXPECT_EQ(info.label("absent"), std::nullopt);
    EXPECT_EQ(m->value("node_load1"), 1.25);
    // NaN and +Inf are samples like any other; value() reads only finite ones.
    EXPECT_EQ(m->value("promhttp_metric_handler_requests_in_flight"), std::nullopt);
    // std::isnan yields a bool that adds as 0 or 1, so the count is the number of NaN samples
    // among every series forEach visits under that name.
    int nan = 0;
    m->forEach("go_gc_duration_seconds", [&](const Series& s) { nan += std::isnan(s.value); });
    EXPECT_EQ(nan, 1);
}

TEST(Exposition, SyntaxOfSamples) {
    // One page mixes empty braces, a trailing comma after the last label, blanks inside the
    // braces, a tab before the value, a CRLF line ending and a timestamp; the blank line and the
    // comment line add no series, which leaves four.
    const auto m = parseExposition(
        "a 1\n"
        "b{} -2.5e3 1700000000000\n"
        "c{x=\"q\\\"uote\\\\ back\\nline\",y=\"\",} +Inf\r\n"
        "d{ x = \"1\" }\t-Inf\n"
        "\n"
        "# a comment\n");
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->series.size(), 4u);
    // "-2.5e3" reads as -2500, and the trailing timestamp does not change the value.
    EXPECT_EQ(m->series[1].value, -2500);
    EXPECT_EQ(m->series[2].label("x"), "q\"uote\\ back\nline");
    EXPECT_EQ(m->series[2].label("y"), "");
    EXPECT_TRUE(std::isinf(m->series[2].value));
    EXPECT_LT(m->series[3].value, 0);
    // An empty page is a valid page with no series, not an error.
    EXPECT_TRUE(parseExposition(""));
}

TEST(Exposition, RefusesBrokenPagesNamingTheLine) {
    // One byte over maxLabelValue, so the "huge label value" case sits just past the limit that
    // its message names as 4096 bytes.
    const std::string huge(maxLabelValue + 1, 'x');
    const std::string good = page("laptop-1.prom");
    const struct {
        const char* what;
        std::string page;
        std::string error;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1), "line 138: the page ends inside this line (cut short?)"},
        {"cut inside labels", good.substr(0, good.find("model_name=") + 15) + "\n", "line 7: label model_name value not closed"},
        {"unknown type", "# TYPE a countr\na 1\n", "line 1: unknown type for a"},
        {"second TYPE", "# TYPE a gauge\n# TYPE a gauge\n", "line 2: a second TYPE for a"},
        {"TYPE after samples", "a 1\n# TYPE a gauge\n", "line 2: TYPE for a after its samples"},
        {"TYPE after its family's samples", "# HELP h x\nh_sum 1\nh_count 1\n# TYPE h summary\n", "line 4: TYPE for h after its samples"},
        {"second HELP", "# HELP a x\n# TYPE a gauge\na 1\n# HELP a y\n", "line 4: a second HELP for a"},
        {"negative counter", "# TYPE a_total counter\na_total -1\n", "line 2: a_total is a counter and cannot be negative"},
        {"not a number", "a one\n", "line 1: one is not a number"},
        {"hex is not a number", "a 0x10\n", "line 1: 0x10 is not a number"},
        {"no value", "a\n", "line 1: a value must follow a"},
        {"text after value", "a 1 2 3\n", "line 1: unexpected text after the value"},
        {"bad timestamp", "a 1 1.5\n", "line 1: malformed timestamp"},
        {"bad metric name", "1a 1\n", "line 1: metric name expected"},
        {"bad label name", "a{1x=\"\"} 1\n", "line 1: label name expected"},
        {"unquoted label", "a{x=1} 1\n", "line 1: label x has no quoted value"},
        {"unknown escape", "a{x=\"\\t\"} 1\n", "line 1: label x has an unknown escape \\t"},
        {"label twice", "a{x=\"1\",x=\"2\"} 1\n", "line 1: label x given twice"},
        {"duplicate series", "a{x=\"1\",y=\"2\"} 1\nb 1\na{y=\"2\",x=\"1\"} 2\n", "line 3: a repeats a series"},
        {"huge label value", "a{x=\"" + huge + "\"} 1\n", "line 1: label x value longer than 4096 bytes"},
        {"not UTF-8", "a{x=\"\xff\"} 1\n", "line 1: label x value is not UTF-8"},
    };
    for (const auto& c : cases) {
        const auto m = parseExposition(c.page);
        ASSERT_FALSE(m) << c.what;
        // starts_with lets the parser append more detail after the named line and reason.
        EXPECT_TRUE(m.error().starts_with(c.error)) << c.what << ": " << m.error();
    }
}

// A parse's answer as text: every kept series with its labels and exact value, or the error.
std::string answerText(const std::expected<Metrics, std::string>& m) {
    // The "!" prefix keeps an error from ever reading like a series listing, which always starts
    // with a name.
    if (!m) return "!" + m.error();
    std::string text;
    for (const Series& s : m->series) {
        text += s.name + "{";
        // Labels are written in their stored order, so two parses that keep the labels in
        // different orders do not compare equal.
        for (const auto& [k, v] : s.labels) text += k + "=" + v + ",";
        char value[32];
        // %.17g prints enough digits that two distinct doubles never print the same, so comparing
        // this text is as exact as comparing the values. NaN also prints as the same text on both
        // sides, which == on the doubles would not give.
        std::snprintf(value, sizeof value, "} %.17g\n", s.value);
        text += value;
    }
    return text;
}

// The reader answers each page as parseExposition does, whatever page came before: pages that
// differ from the last good one in their values only (taken the short way), in a line's bytes
// before its value, in their lines, or in a fault anywhere; and it answers the good page again.
TEST(Exposition, AReaderAnswersEveryPageAsAWholeParseDoes) {
    // The same filter goes to the reader and to parseExposition; the edited pages touch both kept
    // and dropped series, so both paths get compared.
    const auto keep = [](std::string_view name) { return name.starts_with("kept_"); };
    const std::string base = std::string(R"(# HELP kept_seconds_total Time.
# TYPE kept_seconds_total counter
kept_seconds_total{cpu="0",mode="idle"} 10.5
kept_seconds_total{mode="user",cpu="0"} 3
# HELP other_bytes Bytes.
# TYPE other_bytes gauge
other_bytes{device="a\"b"} 1e3 1700000000000
other_bytes{device="c"} NaN)") + "\r\n" + R"(
# a plain comment
# TYPE other_total counter
other_total 7
kept_gauge{x="esc\\aped\n"} -1.5
)";
    // Replaces the first occurrence only. A `from` that is not on the page records a failure and
    // leaves the page as base, so a mistyped case cannot pass unnoticed.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string page = base;
        const auto at = page.find(from);
        if (at == std::string::npos) ADD_FAILURE() << from;
        else page.replace(at, from.size(), to);
        return page;
    };
    const struct {
        const char* what;
        std::string page;
    } pages[] = {
        {"new values", with("idle\"} 10.5", "idle\"} 11")},
        {"every value new", with("other_total 7", "other_total 8e0")},
        {"infinity for NaN", with("NaN", "+Inf")},
        {"the timestamp gone", with("1e3 1700000000000", "2e3")},
        {"a value that is no number", with("other_total 7", "other_total 8x")},
        {"a value missing", with("other_total 7", "other_total ")},
        {"a counter gone negative", with("other_total 7", "other_total -1")},
        {"a kept counter gone negative", with("user\",cpu=\"0\"} 3", "user\",cpu=\"0\"} -3")},
        {"a malformed timestamp", with("1700000000000", "17x")},
        {"text after the value", with("other_total 7", "other_total 7 1 1")},
        {"more blanks before a value", with("other_total 7", "other_total \t 9")},
        {"a label changed", with("device=\"c\"", "device=\"d\"")},
        {"a series repeated", with("device=\"c\"", "device=\"a\\\"b\"")},
        {"a HELP changed", with("Bytes.", "Octets.")},
        {"a TYPE changed", with("TYPE other_bytes gauge", "TYPE other_bytes counter")},
        {"a TYPE lengthened", with("counter\nother_total", "counters\nother_total")},
        {"a blank line filled", with("\n\n# a plain", "\n1x\n# a plain")},
        {"a carriage return dropped", with("NaN\r\n", "NaN\n")},
        {"cut short", base.substr(0, base.size() - 1)},
        {"a line more", base + "kept_extra 1\n"},
        {"a line fewer", base.substr(0, base.rfind("kept_gauge"))},
        {"a broken line more", base + "kept_extra{ 1\n"},
        {"nothing", ""},
    };
    // Each case uses a fresh reader. It first sees base, then the edited page twice, so the second
    // parse follows either that page or, if the page failed, the last good one. It then sees base
    // again, to show that it returns to the good page.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        ExpositionReader reader(keep);
        // ASSERT here because, if the reader already differs on base, the later comparisons say
        // nothing about the edited page.
        ASSERT_EQ(answerText(reader.parse(base)), answerText(parseExposition(base, keep)));
        EXPECT_EQ(answerText(reader.parse(p.page)), answerText(parseExposition(p.page, keep)));
        EXPECT_EQ(answerText(reader.parse(p.page)), answerText(parseExposition(p.page, keep)));
        EXPECT_EQ(answerText(reader.parse(base)), answerText(parseExposition(base, keep)));
    }
    // Two captures of one laptop, as the companion reads them.
    ExpositionReader reader(isRecordMetric);
    // The order 1, 2, 1 reads a capture after a different one and then goes back to an earlier
    // one.
    for (const char* name : {"laptop-1.prom", "laptop-2.prom", "laptop-1.prom"})
        EXPECT_EQ(answerText(reader.parse(page(name))), answerText(parseExposition(page(name), isRecordMetric))) << name;
}

TEST(NodeExporterMapping, TwoPagesGiveTheRecord) {
    const auto first = parseExposition(page("laptop-1.prom")), second = parseExposition(page("laptop-2.prom"));
    ASSERT_TRUE(first && second);
    // The record takes the later page together with the counters' changes between the two
    // captures, each divided by 2, as the rate test below shows (10 to 11 over 2 gives 0.5).
    const Snapshot s = recordFromMetrics(*second, counterRates(*first, *second, 2));
    // The "(R)" and "(TM)" in the model name read above are dropped.
    EXPECT_EQ(s.chip, "12th Gen Intel Core i7-1260P");
    // Cores in kernel order (10 after 1), busy = all modes but idle and iowait.
    ASSERT_EQ(s.cores.size(), 3u);
    EXPECT_DOUBLE_EQ(s.cores[0].load, 0.5);
    EXPECT_DOUBLE_EQ(s.cores[1].load, 0.25);
    EXPECT_DOUBLE_EQ(s.cores[2].load, 1.0);
    EXPECT_EQ(s.eCores(), 0);
    // The mean of the core loads: (0.5 + 0.25 + 1.0) / 3 = 1.75 / 3 = 3.5 / 6.
    EXPECT_DOUBLE_EQ(s.cpu, 3.5 / 6);
    EXPECT_DOUBLE_EQ(s.memTotalGB, 16);
    EXPECT_DOUBLE_EQ(s.memUsedGB, 12);
    EXPECT_EQ(s.memPressure, 2);  // 15 % of the time some task waited, 1 % all stalled
    EXPECT_DOUBLE_EQ(s.diskTotalGB, 494);
    EXPECT_DOUBLE_EQ(s.diskFreeGB, 24);
    EXPECT_DOUBLE_EQ(s.cpuTemp, 55);     // the two cores; the package only counts for the peak
    EXPECT_DOUBLE_EQ(s.cpuTempMax, 93);
    EXPECT_EQ(s.thermalState, 2);        // above its max of 90, below crit 100
    EXPECT_DOUBLE_EQ(s.ssdTemp, 38.85);  // nvme Composite
    EXPECT_EQ(s.battery.percent, 67);
    EXPECT_EQ(s.battery.cycles, 212);
    EXPECT_DOUBLE_EQ(s.battery.health, 0.8);
    // watts carries a sign, and systemLoadW carries the same magnitude without it, while neither
    // onAC nor charging is set.
    EXPECT_DOUBLE_EQ(s.battery.watts, -8.375);
    EXPECT_EQ(s.battery.timeRemaining, 240);
    EXPECT_DOUBLE_EQ(s.battery.systemLoadW, 8.375);
    EXPECT_FALSE(s.battery.onAC);
    EXPECT_FALSE(s.battery.charging);
    // Only the physical interface: not loopback, not the bridge with its set address.
    EXPECT_DOUBLE_EQ(s.netDown, 200000);
    EXPECT_DOUBLE_EQ(s.netUp, 50000);
    // The three load averages in the order 1, 5 and 15 minutes; the first matches node_load1 as
    // read above.
    EXPECT_EQ(s.loadAvg, (std::vector<double>{1.25, 1, 0.75}));
    EXPECT_DOUBLE_EQ(s.uptime, 42002);
    EXPECT_TRUE(s.procs.empty() && s.drives.empty() && s.sleepBlockers.empty());
    EXPECT_EQ(s.gpuCores, 0);
}

TEST(NodeExporterMapping, MissingOddAndResetValues) {
    // A server without battery, hwmon or PSI; NaN memory; a counter that went back.
    const auto before = parseExposition(
        "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 100\n"
        "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 100\n"
        "node_network_receive_bytes_total{device=\"eth0\"} 5000\n");
    const auto after = parseExposition(
        "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 101\n"
        "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 101\n"
        "node_network_receive_bytes_total{device=\"eth0\"} 10\n"
        "node_memory_MemTotal_bytes NaN\n"
        "node_memory_MemAvailable_bytes 1e9\n"
        "node_load1 +Inf\nnode_load5 1\nnode_load15 1\n");
    ASSERT_TRUE(before && after);
    const Snapshot s = recordFromMetrics(*after, counterRates(*before, *after, 1));
    // cpu 0 gains 1 s idle and 1 s user over an interval of 1, so its busy share is 1 / (1 + 1) =
    // 0.5.
    EXPECT_DOUBLE_EQ(s.cpu, 0.5);
    EXPECT_EQ(s.netDown, 0);  // the exporter restarted: no rate, not a huge one
    // A NaN total reads as 0, even though MemAvailable is present.
    EXPECT_EQ(s.memTotalGB, 0);
    // With no pressure series at all, the level comes out as 1, not 0.
    EXPECT_EQ(s.memPressure, 1);
    // One infinite load average zeroes all three, not just the first.
    EXPECT_EQ(s.loadAvg, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(s.uptime, 0);
    EXPECT_EQ(s.cpuTemp, 0);
    EXPECT_TRUE(s.battery.onAC);  // no battery: it runs on what powers it
    EXPECT_EQ(s.chip, "");
    // Names of virtual links count out when the exporter publishes no address types.
    const auto named = parseExposition(
        "node_network_receive_bytes_total{device=\"eth0\"} 0\nnode_network_receive_bytes_total{device=\"veth1a\"} 0\n"
        "node_network_receive_bytes_total{device=\"lo\"} 0\n");
    const auto later = parseExposition(
        "node_network_receive_bytes_total{device=\"eth0\"} 10\nnode_network_receive_bytes_total{device=\"veth1a\"} 100\n"
        "node_network_receive_bytes_total{device=\"lo\"} 1000\n");
    // Over an interval of 1, eth0 moves 10, veth1a 100 and lo 1000; netDown is 10, so only eth0
    // counts.
    EXPECT_EQ(recordFromMetrics(*later, counterRates(*named, *later, 1)).netDown, 10);
}

TEST(NodeExporterMapping, CounterRatesPairSeriesWhateverTheirOrder) {
    // Builds one cpu counter sample with its labels in the order cpu, then mode.
    const auto cpu = [](const char* core, const char* mode, double v) {
        return Series{.name = "node_cpu_seconds_total", .labels = {{"cpu", core}, {"mode", mode}}, .value = v};
    };
    const Metrics before{{cpu("0", "idle", 10), cpu("0", "user", 20), cpu("1", "idle", 30), cpu("1", "user", 40)}};
    // Reordered, one series gone, one new, one with its labels in another order.
    Series swapped = cpu("1", "user", 46);
    std::swap(swapped.labels[0], swapped.labels[1]);
    const Metrics after{{cpu("1", "idle", 32), swapped, cpu("2", "idle", 5), cpu("0", "idle", 11),
                         Series{.name = "node_load1", .value = 3}}};
    // Keys each rate by looking labels up by name, so the label order inside a rate does not
    // affect the listing.
    const auto listed = [](const Metrics& rates) {
        std::vector<std::pair<std::string, double>> got;
        for (const Series& r : rates.series)
            got.emplace_back(r.name + ":" + std::string(r.label("cpu").value_or("?")) + "/" + std::string(r.label("mode").value_or("?")),
                             r.value);
        return got;
    };
    // Rates follow the later series' order. (32-30)/2 = 1, (46-40)/2 = 3 and (11-10)/2 = 0.5. cpu
    // 2 and node_load1 have no earlier series, and cpu 0 user has no later one, so none of the
    // three appears.
    const std::vector<std::pair<std::string, double>> expected = {
        {"node_cpu_seconds_total:1/idle", 1}, {"node_cpu_seconds_total:1/user", 3}, {"node_cpu_seconds_total:0/idle", 0.5}};
    EXPECT_EQ(listed(counterRates(before, after, 2)), expected);
    // Taking the names and labels from the earlier series gives the same rates; so does an answer
    // that names one series twice, whose earlier series is taken by the first.
    EXPECT_EQ(listed(counterRates(Metrics(before), after, 2)), expected);
    Metrics twice = after;
    twice.series.push_back(cpu("0", "idle", 12));
    EXPECT_EQ(listed(counterRates(Metrics(before), twice, 2)), listed(counterRates(before, twice, 2)));
    // The appended duplicate, 12 against the earlier 10 over 2, ends the list with a rate of 1.
    EXPECT_EQ(listed(counterRates(before, twice, 2)).back(), (std::pair<std::string, double>{"node_cpu_seconds_total:0/idle", 1}));
}

TEST(NodeExporterMapping, MetricsUrlAndMachineNames) {
    // An empty path or a lone "/" becomes /metrics, while a path that is given is kept.
    EXPECT_EQ(metricsUrl("http://h:9100"), "http://h:9100/metrics");
    EXPECT_EQ(metricsUrl("http://h:9100/"), "http://h:9100/metrics");
    EXPECT_EQ(metricsUrl("https://h/node/metrics"), "https://h/node/metrics");
    EXPECT_EQ(metricsUrl("http://h:9100?x=1"), "http://h:9100/metrics?x=1");
    // The "/" inside the query is not taken as part of the path; /metrics goes before the "?".
    EXPECT_EQ(metricsUrl("http://h:9100/?x=/y"), "http://h:9100/metrics?x=/y");
    EXPECT_EQ(metricsUrl("http://h/m?x=1"), "http://h/m?x=1");
    // The port is dropped, ":" in an IPv6 address and blanks and slashes become "_", brackets and
    // leading dots go, and an input with nothing usable left falls back to "machine".
    const std::pair<const char*, const char*> names[] = {
        {"build-box:9100", "build-box"}, {"10.0.0.7", "10.0.0.7"}, {"[::1]:9100", "__1"}, {"fe80::1", "fe80__1"},
        {"a b/c", "a_b_c"},              {"..hidden:1", "hidden"}, {"", "machine"},      {"-", "machine"},
    };
    for (const auto& [from, name] : names) {
        EXPECT_EQ(machineNameFrom(from), name) << from;
        EXPECT_TRUE(host::isMachineName(machineNameFrom(from))) << from;
    }
    // Long input is cut to 64 characters.
    EXPECT_EQ(machineNameFrom(std::string(100, 'x')).size(), 64u);
    for (const char* bad : {"", ".", "..", "-x", "a/b", "a b", "é"}) EXPECT_FALSE(host::isMachineName(bad)) << bad;
}

// The query's collectors in order, from a request line "GET /metrics?collect%5B%5D=cpu&... HTTP/1.1";
// "-" when there is no query.
std::string collectorsAsked(const std::string& requestLine) {
    // Skips "GET " (4 characters) and stops at the last space, before the protocol.
    const auto path = requestLine.substr(4, requestLine.rfind(' ') - 4);
    const auto query = path.find('?');
    if (query == std::string::npos) return "-";
    std::string names;
    // "collect%5B%5D=" is the URL-encoded "collect[]=", 14 characters long, which is why each name
    // starts at at + 14.
    for (std::size_t at = path.find("collect%5B%5D=", query); at != std::string::npos; at = path.find("collect%5B%5D=", at + 1)) {
        const auto from = at + 14;
        // For the last parameter, find returns npos, and substr then takes the rest of the path.
        names += (names.empty() ? "" : ",") + path.substr(from, path.find('&', from) - from);
    }
    // A query with no collector parameters is returned as itself, "?" included, such as
    // "?job=node".
    return names.empty() ? path.substr(query) : names;
}

TEST(NodeExporterMachine, AsksForTheRecordsCollectorsAndFallsBackWhenRefused) {
    // all.substr(0, all.size() - 4) drops ",drm", the last four characters.
    const std::string all = "cpu,meminfo,pressure,filesystem,hwmon,thermal_zone,powersupplyclass,rapl,netdev,netclass,loadavg,stat,time,drm";
    const std::string body = page("laptop-1.prom");
    // How the scripted exporter answers a request for some collectors.
    enum class Exporter { runsAll, lacksDrmAndRapl, refusesQueries, refusesAll };
    // Each case lists the collector sets asked by prime and then by the two reads. "two collectors
    // are off" traces as follows: all is refused for drm, all without drm is refused for rapl, and
    // the list without both is accepted. That makes three requests from prime and then one per
    // read.
    const struct {
        const char* what;
        Exporter exporter;
        std::string path;                    // of the URL given, after the host
        std::vector<std::string> requests;   // collectors asked by prime and two reads, in order
        std::string error;                   // of the reads, when they fail
    } cases[] = {
        {"every collector runs", Exporter::runsAll, "", {all, all, all}, ""},
        {"two collectors are off", Exporter::lacksDrmAndRapl, "/", {all, all.substr(0, all.size() - 4),
             "cpu,meminfo,pressure,filesystem,hwmon,thermal_zone,powersupplyclass,netdev,netclass,loadavg,stat,time",
             "cpu,meminfo,pressure,filesystem,hwmon,thermal_zone,powersupplyclass,netdev,netclass,loadavg,stat,time",
             "cpu,meminfo,pressure,filesystem,hwmon,thermal_zone,powersupplyclass,netdev,netclass,loadavg,stat,time"}, ""},
        {"a refusal that names no collector", Exporter::refusesQueries, "/metrics", {all, "-", "-", "-"}, ""},
        {"the user's own query", Exporter::refusesQueries, "/metrics?job=node", {"?job=node", "?job=node", "?job=node"},
         "HTTP 400"},
        {"a refusal of the whole page", Exporter::refusesAll, "", {all, "-", "-", "-"}, "HTTP 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScriptedServer server([&](int fd, const std::string& request) {
            // Only the request line matters; the rest of the request is cut at the first CRLF.
            const std::string asked = collectorsAsked(request.substr(0, request.find("\r\n")));
            std::string off;
            if (c.exporter == Exporter::lacksDrmAndRapl)
                for (const char* name : {"drm", "rapl"})
                    if (off.empty() && ("," + asked + ",").find(std::string(",") + name + ",") != std::string::npos) off = name;
            if (!off.empty())
                testing::send(fd, testing::answer("400 Bad Request",
                                                  "Couldn't create filtered metrics handler: couldn't create collector: disabled collector: " +
                                                      off + "\n"));
            else if (c.exporter == Exporter::refusesAll || (c.exporter == Exporter::refusesQueries && asked != "-"))
                testing::send(fd, testing::answer("400 Bad Request", "bad request\n"));
            else
                testing::send(fd, testing::answer("200 OK", body));
        });
        NodeExporterMachine machine("http://127.0.0.1:" + std::to_string(server.port()) + c.path,
                                    HttpOptions{.connectTimeout = 1, .totalTimeout = 2});
        // prime runs first, so any collector probing happens before the reads; its requests are
        // the first entries in c.requests.
        machine.prime();
        for (int i = 0; i < 2; ++i) {
            const auto read = machine.read();
            if (c.error.empty()) {
                ASSERT_TRUE(read) << read.error();
                // The reading inside the successful result must be present as well.
                EXPECT_EQ(read->has_value(), true);
            } else {
                ASSERT_FALSE(read);
                EXPECT_TRUE(read.error().ends_with(": " + c.error)) << read.error();
                // Messages name the page as given, never the collectors asked.
                EXPECT_EQ(read.error().find("collect"), std::string::npos) << read.error();
            }
        }
        std::vector<std::string> asked;
        // The server keeps every request line in arrival order, prime's included.
        for (const auto& line : server.requestLines()) asked.push_back(collectorsAsked(line));
        EXPECT_EQ(asked, c.requests);
    }
}

TEST(NodeExporterMachine, AnExporterThatGoesAwayIsAskedForEveryCollectorAgain) {
    // First without drm; then the connection drops without an answer, and the exporter comes back
    // with drm on.
    std::mutex mutex;
    int served = 0;
    const std::string body = page("laptop-1.prom");
    testing::ScriptedServer server([&](int fd, const std::string& request) {
        std::lock_guard lock(mutex);
        // Request 0 is refused for drm, 1 is prime's fallback without drm, 2 is closed unanswered
        // (the first read), and 3 serves the second read.
        const int n = served++;
        if (n == 0) testing::send(fd, testing::answer("400 Bad Request", "couldn't create collector: disabled collector: drm"));
        else if (n == 2) return;  // closed without a word
        else testing::send(fd, testing::answer("200 OK", body));
        (void)request;
    });
    NodeExporterMachine machine("http://127.0.0.1:" + std::to_string(server.port()), HttpOptions{.connectTimeout = 1, .totalTimeout = 2});
    machine.prime();  // 400, then the list without drm
    EXPECT_EQ(machine.scrapeUrl().find("drm"), std::string::npos);
    EXPECT_FALSE(machine.read());  // no answer
    // After a read that got no answer, the machine asks for the full list again, drm included.
    EXPECT_NE(machine.scrapeUrl().find("collect%5B%5D=drm"), std::string::npos) << machine.scrapeUrl();
    const auto read = machine.read();
    ASSERT_TRUE(read) << read.error();
    const auto lines = server.requestLines();
    // Two requests from prime and one per read.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("collect%5B%5D=drm"), std::string::npos) << lines[3];
}

TEST(PrometheusAnswers, InstantAndRangeResults) {
    const auto m = parseInstantAnswer(
        R"({"status":"success","data":{"resultType":"vector","result":[
            {"metric":{"__name__":"node_load1","instance":"h:9100"},"value":[1765000000.5,"1.5"]},
            {"metric":{"__name__":"up","instance":"h:9100"},"value":[1765000000.5,"NaN"]}]}})");
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->series.size(), 2u);
    EXPECT_EQ(m->series[0].name, "node_load1");
    EXPECT_EQ(m->series[0].labels.size(), 1u);  // __name__ is the name, not a label
    // The sample value arrives as the JSON string "1.5" and is read as a number.
    EXPECT_EQ(m->value("node_load1"), 1.5);
    // The string "NaN" becomes a NaN value rather than an error.
    EXPECT_TRUE(std::isnan(m->series[1].value));

    const auto r = parseRangeAnswer(
        R"({"status":"success","data":{"resultType":"matrix","result":[
            {"metric":{"__name__":"node_cpu_seconds_total","cpu":"0"},"values":[[10,"0.5"],[11,"0.25"]]}]}})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 1u);
    // Each point pairs the JSON number time with the value parsed from its string.
    EXPECT_EQ((*r)[0].points, (std::vector<std::pair<double, double>>{{10, 0.5}, {11, 0.25}}));

    const std::pair<const char*, const char*> faults[] = {
        {"not json", "the answer is not JSON"},
        {R"({"status":"error","errorType":"bad_data","error":"parse error at char 3"})", "the server says: parse error at char 3"},
        {R"({"status":"success","data":{"resultType":"matrix","result":[]}})", "the answer is a matrix, not a vector"},
        {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[1,"x"]}]}})",
         "the answer holds a malformed point"},
        {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"a":1},"value":[1,"1"]}]}})",
         "the answer holds a malformed series"},
    };
    // These messages are compared whole, not as prefixes. A server error passes its own "error"
    // text through, a matrix given to the instant parser is refused, and a label whose value is
    // not a string makes the series malformed.
    for (const auto& [json, error] : faults) {
        const auto bad = parseInstantAnswer(json);
        ASSERT_FALSE(bad) << json;
        EXPECT_EQ(bad.error(), error);
    }
}

TEST(PrometheusAnswers, QueriesQuoteTheInstance) {
    EXPECT_EQ(promqlString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    const std::string q = rateQuery("h\"x");
    // The escaped instance goes into the counter selector with a 5-minute range.
    EXPECT_NE(q.find("node_cpu_seconds_total{instance=\"h\\\"x\"}[5m]"), std::string::npos) << q;
    // The gauge query selects by instance and by a __name__ regex that begins with up.
    EXPECT_NE(gaugeQuery("h").find("{instance=\"h\",__name__=~\"up|"), std::string::npos);
}

}  // namespace
}  // namespace orvax::companion
