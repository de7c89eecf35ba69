#pragma once
// A machine as a Prometheus server keeps it: its node_exporter metrics asked over the HTTP API
// (/api/v1/query, /api/v1/query_range), rates worked out by the server.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "companion/Exposition.hpp"
#include "companion/Http.hpp"
#include "companion/Machine.hpp"
#include "companion/Root.hpp"

namespace orvax::companion {

// One series of a range answer: its name and labels, and its points (time, value) in order.
struct RangeSeries {
    Series series;  // `value` unused
    std::vector<std::pair<double, double>> points;
};

// The `data.result` of an instant answer whose result type is "vector", as series named by their
// `__name__` label (which is not kept among the labels). The server's own error text when it
// answers "status": "error".
std::expected<Metrics, std::string> parseInstantAnswer(std::string_view json);
// The same for a range answer ("matrix").
std::expected<std::vector<RangeSeries>, std::string> parseRangeAnswer(std::string_view json);

// `text` as a PromQL string literal, quotes included.
std::string promqlString(std::string_view text);

// The expressions asked of the server for `instance`: the gauges the record reads, and the
// per-second rates of its counters (isRateCounter) under their own names.
std::string gaugeQuery(std::string_view instance);
std::string rateQuery(std::string_view instance);
// Only what the histories need besides the rates: the temperatures and their labels.
std::string temperatureQuery(std::string_view instance);

// The reader behind `orvax companion --prometheus URL --instance NAME`.
class PrometheusMachine : public Machine {
public:
    // `url` is the server's base address (a path prefix is kept); `interval` the time between
    // history samples.
    PrometheusMachine(std::string url, std::string instance, double interval, HttpOptions http, Root clock = {});

    // Fills the four histories from the server's last 60 samples' worth of data.
    void prime() override;
    std::expected<std::optional<Snapshot>, std::string> read() override;
    Histories& histories() override { return histories_; }

private:
    std::expected<std::string, std::string> ask(std::string_view path, const std::string& query);

    std::string base_, instance_;
    double interval_;
    HttpClient http_;
    Root clock_;
    Histories histories_;
};

}  // namespace orvax::companion
