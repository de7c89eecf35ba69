/*
 * Reads one machine's metrics from a Prometheus server's HTTP query API and turns them into
 * Snapshots. Queries are PromQL strings: gauges are selected by a name regex for one instance, and
 * counters are irate expressions renamed back to their counter names. They are percent-encoded
 * into the URL and sent through http_. dataOf checks each JSON answer, which is then read into
 * Metrics or RangeSeries for recordFromMetrics to map onto a Snapshot. read makes one gauge query
 * and one rate query per call and records the result in histories_. prime seeds those histories
 * once from range queries, mapping each step the same way.
 */
#include "companion/PrometheusApi.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cmath>

#include "companion/NodeExporter.hpp"
#include "foundation/Format.hpp"
#include "foundation/Utf8.hpp"

namespace orvax::companion {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// The counters whose rates the record reads, as isRateCounter knows them.
constexpr std::string_view rateCounters[] = {
    "node_cpu_seconds_total",
    "node_network_receive_bytes_total",
    "node_network_transmit_bytes_total",
    "node_pressure_memory_waiting_seconds_total",
    "node_pressure_memory_stalled_seconds_total",
    "node_rapl_package_joules_total",
};

// irate takes the last two samples inside the window, so the rate is current whatever the
// server's scrape interval, up to half this window.
constexpr std::string_view rateWindow = "5m";

// Keeps the unreserved URL characters and writes every other byte as %XX in upper-case hex: a
// space becomes %20 and '{' becomes %7B.
std::string percentEncoded(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += foundation::format("%%%02X", c);
    }
    return out;
}

// The server's answer, checked down to `data`.
std::expected<object, std::string> dataOf(simdjson::dom::parser& parser, std::string_view json, std::string_view resultType,
                                          simdjson::padded_string& storage) {
    // The answer is copied into a padded string because the simdjson parser needs padding after
    // its input. The caller owns storage and parser, and the returned object points into the
    // parser's document, so both must outlive its use.
    storage = simdjson::padded_string(json);
    element doc;
    if (parser.parse(storage).get(doc)) return std::unexpected("the answer is not JSON");
    std::string_view status;
    if (doc["status"].get(status)) return std::unexpected("the answer has no status");
    if (status != "success") {
        std::string_view error;
        // A missing error field gets a fixed reason; the server's text is cut to 200 bytes and
        // made valid UTF-8 before it goes into the message.
        if (doc["error"].get(error)) error = "no reason given";
        return std::unexpected("the server says: " +
                               foundation::utf8::makeValid(foundation::utf8::truncated(error, 200)));
    }
    object data;
    std::string_view type;
    if (doc["data"].get(data) || data["resultType"].get(type)) return std::unexpected("the answer has no data");
    // The reported type is cut to 20 characters in the message.
    if (type != resultType) return std::unexpected("the answer is a " + std::string(type.substr(0, 20)) + ", not a " + std::string(resultType));
    return data;
}

// `metric` of one result: its name and the other labels.
bool readMetric(element metric, Series& s) {
    // __name__ becomes the series name, and every other label is kept in the answer's order; any
    // non-string label value fails the whole series.
    object labels;
    if (metric.get(labels)) return false;
    for (const auto field : labels) {
        std::string_view value;
        if (field.value.get(value)) return false;
        if (field.key == "__name__") s.name = value;
        else s.labels.emplace_back(field.key, value);
    }
    return true;
}

// One [time, "value"] pair.
std::optional<std::pair<double, double>> readPoint(element pair) {
    array items;
    // The time is a JSON number; the value is a string that parseSampleValue reads.
    if (pair.get(items) || items.size() != 2) return std::nullopt;
    double time = 0;
    std::string_view text;
    if (items.at(0).get(time) || items.at(1).get(text)) return std::nullopt;
    const auto v = parseSampleValue(text);
    if (!v) return std::nullopt;
    return std::pair{time, *v};
}

}  // namespace

// Parses an instant query's answer; one malformed series or point rejects the whole answer rather
// than being skipped.
std::expected<Metrics, std::string> parseInstantAnswer(std::string_view json) {
    simdjson::dom::parser parser;
    simdjson::padded_string storage;
    auto data = dataOf(parser, json, "vector", storage);
    if (!data) return std::unexpected(data.error());
    array result;
    if ((*data)["result"].get(result)) return std::unexpected("the answer has no result");
    Metrics m;
    for (const element item : result) {
        Series s;
        element metric, value;
        if (item["metric"].get(metric) || item["value"].get(value) || !readMetric(metric, s))
            return std::unexpected("the answer holds a malformed series");
        const auto point = readPoint(value);
        if (!point) return std::unexpected("the answer holds a malformed point");
        // Only the value is kept; the sample time is dropped.
        s.value = point->second;
        m.series.push_back(std::move(s));
    }
    return m;
}

// Works like parseInstantAnswer but for a range query; each series keeps all its (time, value)
// points in the answer's order.
std::expected<std::vector<RangeSeries>, std::string> parseRangeAnswer(std::string_view json) {
    simdjson::dom::parser parser;
    simdjson::padded_string storage;
    auto data = dataOf(parser, json, "matrix", storage);
    if (!data) return std::unexpected(data.error());
    array result;
    if ((*data)["result"].get(result)) return std::unexpected("the answer has no result");
    std::vector<RangeSeries> out;
    for (const element item : result) {
        RangeSeries r;
        element metric;
        array values;
        if (item["metric"].get(metric) || item["values"].get(values) || !readMetric(metric, r.series))
            return std::unexpected("the answer holds a malformed series");
        for (const element pair : values) {
            const auto point = readPoint(pair);
            if (!point) return std::unexpected("the answer holds a malformed point");
            r.points.push_back(*point);
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Writes a PromQL double-quoted string, escaping backslash and quote and writing a newline as \n:
// a"b becomes "a\"b".
std::string promqlString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// One selector for every gauge the record reads, matched by a name regex within this instance.
std::string gaugeQuery(std::string_view instance) {
    return "{instance=" + promqlString(instance) +
           ",__name__=~\"up|node_boot_time_seconds|node_time_seconds|node_load(1|5|15)|node_memory_Mem(Total|Available)_bytes"
           "|node_filesystem_(avail|size)_bytes|node_hwmon_(temp_celsius|temp_max_celsius|temp_crit_celsius|sensor_label|chip_names)"
           "|node_thermal_zone_temp|node_power_supply_.+|node_cpu_info|node_drm_gpu_busy_percent|node_network_address_assign_type\"}";
}

// The temperature subset of gaugeQuery, the only gauges prime asks history for.
std::string temperatureQuery(std::string_view instance) {
    return "{instance=" + promqlString(instance) +
           ",__name__=~\"node_hwmon_(temp_celsius|temp_max_celsius|temp_crit_celsius|sensor_label|chip_names)|node_thermal_zone_temp\"}";
}

std::string rateQuery(std::string_view instance) {
    // rate functions drop the metric name; label_replace puts it back so one answer carries all.
    std::string q;
    for (const std::string_view counter : rateCounters) {
        if (!q.empty()) q += " or ";
        // With an empty source label and an empty regex, label_replace matches the empty value of
        // the absent label and so only sets __name__ to the counter; the irate terms are joined
        // with or.
        q += "label_replace(irate(" + std::string(counter) + "{instance=" + promqlString(instance) + "}[" + std::string(rateWindow) +
             "]), \"__name__\", \"" + std::string(counter) + "\", \"\", \"\")";
    }
    return q;
}

PrometheusMachine::PrometheusMachine(std::string url, std::string instance, double interval, HttpOptions http, Root clock)
    : base_(std::move(url)), instance_(std::move(instance)), interval_(interval), http_(std::move(http)), clock_(std::move(clock)) {
    while (base_.ends_with('/')) base_.pop_back();
}

std::expected<std::string, std::string> PrometheusMachine::ask(std::string_view path, const std::string& query) {
    const std::string url = base_ + std::string(path) + "?" + query;
    auto body = http_.get(url, "application/json");
    // Errors carry the server's base URL in front.
    if (!body) return std::unexpected(base_ + ": " + body.error());
    return body;
}

void PrometheusMachine::prime() {
    constexpr std::size_t steps = History::length;
    // The end is aligned down to a multiple of the interval, and the span holds steps points
    // counting both ends. Example: a 2 s interval at unix time 1001 gives end 1000, and 60 steps
    // give start 882.
    const double end = std::floor(clock_.date().unixTime() / interval_) * interval_;
    const double start = end - interval_ * static_cast<double>(steps - 1);
    const auto range = [&](const std::string& expr) -> std::vector<RangeSeries> {
        const std::string q = "query=" + percentEncoded(expr) + foundation::format("&start=%.3f&end=%.3f&step=%g", start, end, interval_);
        const auto body = ask("/api/v1/query_range", q);
        if (!body) return {};
        auto series = parseRangeAnswer(*body);
        return series ? std::move(*series) : std::vector<RangeSeries>{};
    };
    const auto temperatures = range(temperatureQuery(instance_)), rates = range(rateQuery(instance_));
    // With both queries failed or empty, the histories stay unseeded.
    if (temperatures.empty() && rates.empty()) return;  // the first read says why

    // Each step's metrics through the same mapping as the live record.
    std::vector<Metrics> gaugesAt(steps), ratesAt(steps);
    const auto spread = [&](const std::vector<RangeSeries>& from, std::vector<Metrics>& to) {
        for (const RangeSeries& r : from)
            for (const auto& [time, value] : r.points) {
                // Each point goes to its nearest step, and points outside the span are dropped.
                // Example: interval 2, start 882, a point at 887.1 gives round(2.55) = 3.
                const double k = std::round((time - start) / interval_);
                if (k < 0 || k >= static_cast<double>(steps)) continue;
                Series s = r.series;
                s.value = value;
                to[static_cast<std::size_t>(k)].series.push_back(std::move(s));
            }
    };
    spread(temperatures, gaugesAt);
    spread(rates, ratesAt);
    std::vector<double> cpu(steps), temp(steps), down(steps), up(steps);
    for (std::size_t k = 0; k < steps; ++k) {
        // The gauges at each step hold only temperatures, so the useful fields here are cpu,
        // temperature and the network rates.
        const Snapshot s = recordFromMetrics(gaugesAt[k], ratesAt[k]);
        cpu[k] = s.cpu;
        temp[k] = s.cpuTemp;
        down[k] = s.netDown;
        up[k] = s.netUp;
    }
    histories_.cpu.seed(cpu);
    histories_.temp.seed(temp);
    histories_.netDown.seed(down);
    histories_.netUp.seed(up);
}

std::expected<std::optional<Snapshot>, std::string> PrometheusMachine::read() {
    const auto instant = [&](const std::string& expr) -> std::expected<Metrics, std::string> {
        const auto body = ask("/api/v1/query", "query=" + percentEncoded(expr));
        if (!body) return std::unexpected(body.error());
        auto m = parseInstantAnswer(*body);
        if (!m) return std::unexpected(base_ + ": " + m.error());
        return m;
    };
    auto gauges = instant(gaugeQuery(instance_));
    if (!gauges) return std::unexpected(gauges.error());
    // An answer with no series for the instance is an error of its own, apart from a failed
    // request.
    if (gauges->series.empty()) return std::unexpected(base_ + ": no metrics of instance " + instance_);
    bool anyUp = false, anyDown = false;
    // read fails only when some up series exist and none of them is 1; with no up series at all,
    // it goes on.
    gauges->forEach("up", [&](const Series& s) { (s.value == 1 ? anyUp : anyDown) = true; });
    if (anyDown && !anyUp) return std::unexpected(base_ + ": the server cannot scrape instance " + instance_ + " (up is 0)");
    auto rates = instant(rateQuery(instance_));
    if (!rates) return std::unexpected(rates.error());
    Snapshot s = recordFromMetrics(*gauges, *rates);
    s.timestamp = clock_.date();
    // The record goes into the histories before it is returned, so each successful read adds one
    // step.
    histories_.record(s);
    return s;
}

}  // namespace orvax::companion
