#pragma once
// A machine as Prometheus's node_exporter publishes it: its metrics mapped to the record, and
// the companion's reader of an exporter's /metrics page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/Exposition.hpp"
#include "companion/Http.hpp"
#include "companion/Machine.hpp"
#include "companion/Root.hpp"

namespace orvax::companion {

// The counters the record needs as rates per second: CPU time per core and mode, network bytes,
// memory stall time, and the RAPL package energy.
bool isRateCounter(std::string_view name);

// The metrics recordFromMetrics reads (the counters among them); a page's other series need not
// be kept.
bool isRecordMetric(std::string_view name);

// Per-second rates of the counters of `after` that `before` also has (same name and labels),
// over `seconds`. A counter that went back (an exporter restart) has no rate.
Metrics counterRates(const Metrics& before, const Metrics& after, double seconds);
// The same, taking the names and labels of the rates from `before`, which is left unspecified.
Metrics counterRates(Metrics&& before, const Metrics& after, double seconds);

// The record of the machine: `gauges` its metrics at one moment (an exporter's page, or a server's
// instant answer), `rates` the rates of its counters (isRateCounter) around that moment. Leaves
// `timestamp` and the histories alone; members the exporter does not publish get their empty
// value: gpuCores, procs, sleepBlockers, drives, and every core is a performance core.
Snapshot recordFromMetrics(const Metrics& gauges, const Metrics& rates);

// The reader behind `orvax companion --node-exporter URL`: one scrape per read, rates against
// the previous good scrape.
class NodeExporterMachine : public Machine {
public:
    // `url` is the exporter's page; a URL without a path gets "/metrics". A URL without a query
    // is asked for the collectors the record reads alone (see scrapeUrl).
    NodeExporterMachine(std::string url, HttpOptions http, Root clock = {});

    void prime() override;
    std::expected<std::optional<Snapshot>, std::string> read() override;
    Histories& histories() override { return histories_; }

    // The page's address, as used in messages.
    const std::string& url() const { return url_; }
    // The address asked: url() with a collect[] parameter per collector the record reads, less
    // those the exporter said it does not run; url() itself when the user's URL has a query or
    // the exporter refused the parameters for another reason.
    const std::string& scrapeUrl() const { return scrapeUrl_; }

private:
    std::expected<Metrics, std::string> scrape();
    void askFor(std::vector<std::string_view> collectors);

    std::string url_, scrapeUrl_;
    bool filterable_ = false;
    std::vector<std::string_view> collectors_;  // asked for; none: the whole page
    HttpClient http_;
    ExpositionReader reader_{isRecordMetric};
    Root clock_;
    Histories histories_;
    std::optional<Metrics> previous_;
    double previousTime_ = 0;
};

// The address of the metrics page for what was given: "/metrics" added when the path is empty.
std::string metricsUrl(std::string_view url);

}  // namespace orvax::companion
