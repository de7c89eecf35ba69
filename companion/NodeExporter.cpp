#include "companion/NodeExporter.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include "companion/Cpu.hpp"
#include "companion/Memory.hpp"
#include "companion/Power.hpp"
#include "companion/Thermal.hpp"

namespace orvax::companion {

namespace {

constexpr std::string_view cpuSeconds = "node_cpu_seconds_total";
constexpr std::string_view receiveBytes = "node_network_receive_bytes_total";
constexpr std::string_view transmitBytes = "node_network_transmit_bytes_total";
constexpr std::string_view memoryWaiting = "node_pressure_memory_waiting_seconds_total";
constexpr std::string_view memoryStalled = "node_pressure_memory_stalled_seconds_total";
constexpr std::string_view packageJoules = "node_rapl_package_joules_total";

// node_exporter's collectors that publish what recordFromMetrics reads.
constexpr std::array<std::string_view, 14> recordCollectors = {
    "cpu",              // node_cpu_seconds_total, node_cpu_info
    "meminfo",          // node_memory_*
    "pressure",         // node_pressure_memory_*
    "filesystem",       // node_filesystem_*
    "hwmon",            // node_hwmon_*
    "thermal_zone",     // node_thermal_zone_temp
    "powersupplyclass", // node_power_supply_*
    "rapl",             // node_rapl_package_joules_total
    "netdev",           // node_network_{receive,transmit}_bytes_total
    "netclass",         // node_network_address_assign_type
    "loadavg",          // node_load*
    "stat",             // node_boot_time_seconds
    "time",             // node_time_seconds
    "drm",              // node_drm_gpu_busy_percent
};

// Whether an exporter's refusal names `collector` ("...: disabled collector: drm").
bool namesCollector(std::string_view why, std::string_view collector) {
    for (const std::string_view kind : {"disabled collector: ", "missing collector: "})
        for (auto at = why.find(kind); at != std::string_view::npos; at = why.find(kind, at + 1)) {
            const auto name = why.substr(at + kind.size());
            if (!name.starts_with(collector)) continue;
            const unsigned char next = name.size() > collector.size() ? name[collector.size()] : ' ';
            if (!std::isalnum(next) && next != '_') return true;
        }
    return false;
}

std::optional<double> finite(double v) { return std::isfinite(v) ? std::optional(v) : std::nullopt; }

// A label as text, "" when absent.
std::string labelOf(const Series& s, std::string_view key) { return std::string(s.label(key).value_or("")); }

std::string seriesKey(const Series& s) {
    auto sorted = s.labels;
    std::sort(sorted.begin(), sorted.end());
    std::string key = s.name;
    for (const auto& [k, v] : sorted) key.append(1, '\0').append(k).append(1, '\0').append(v);
    return key;
}

// The same series: one name, equal label sets in any order.
bool sameSeries(const Series& a, const Series& b) {
    if (a.name != b.name || a.labels.size() != b.labels.size()) return false;
    return std::equal(a.labels.begin(), a.labels.end(), b.labels.begin()) ||
           std::is_permutation(a.labels.begin(), a.labels.end(), b.labels.begin());
}

void fillCpu(const Metrics& rates, Snapshot& s) {
    struct Time {
        double busy = 0, total = 0;
    };
    // By kernel CPU number; modes other than idle and iowait are busy, as in /proc/stat.
    std::map<long, Time> cores;
    rates.forEach(cpuSeconds, [&](const Series& r) {
        const auto v = finite(r.value);
        const auto cpu = parseInteger(r.label("cpu").value_or(""));
        if (!v || *v < 0 || !cpu || *cpu < 0 || *cpu > 65535) return;
        Time& t = cores[static_cast<long>(*cpu)];
        const auto mode = r.label("mode").value_or("");
        t.total += *v;
        if (mode != "idle" && mode != "iowait") t.busy += *v;
    });
    const auto load = [](const Time& t) { return t.total > 0 ? std::clamp(t.busy / t.total, 0.0, 1.0) : 0.0; };
    Time all;
    s.cores.clear();
    for (const auto& [id, t] : cores) {
        s.cores.push_back({.load = load(t), .isEfficiency = false});
        all.busy += t.busy;
        all.total += t.total;
    }
    s.cpu = load(all);
}

void fillMemory(const Metrics& gauges, const Metrics& rates, Snapshot& s) {
    constexpr double bytesPerGib = 1024.0 * 1024.0 * 1024.0;
    s.memUsedGB = s.memTotalGB = 0;
    s.memPressure = 1;
    const auto total = gauges.value("node_memory_MemTotal_bytes"), available = gauges.value("node_memory_MemAvailable_bytes");
    if (total && *total > 0 && available && *available >= 0) {
        const double avail = std::min(*available, *total);
        s.memTotalGB = *total / bytesPerGib;
        s.memUsedGB = (*total - avail) / bytesPerGib;
        s.memPressure = pressureFromAvailable(avail / *total);
    }
    // Stall seconds per second, as percent: the same shares PSI's averages give.
    const auto some = rates.value(memoryWaiting);
    if (some && *some >= 0) {
        auto full = rates.value(memoryStalled);
        if (full && *full < 0) full.reset();
        s.memPressure = pressureFromStalls(*some * 100, full ? std::optional(*full * 100) : std::nullopt);
    }

    s.diskFreeGB = s.diskTotalGB = 0;
    std::optional<double> size, avail;
    gauges.forEach("node_filesystem_size_bytes", [&](const Series& f) {
        if (!size && f.label("mountpoint") == "/" && finite(f.value) && f.value > 0) size = f.value;
    });
    gauges.forEach("node_filesystem_avail_bytes", [&](const Series& f) {
        if (!avail && f.label("mountpoint") == "/" && finite(f.value) && f.value >= 0) avail = f.value;
    });
    if (size && avail) {
        s.diskTotalGB = *size / 1e9;
        s.diskFreeGB = std::min(*avail, *size) / 1e9;
    }
}

void fillTemperatures(const Metrics& gauges, Snapshot& s) {
    // hwmon: chips by driver name, sensors by chip and sensor, labels and limits beside them.
    std::unordered_map<std::string, std::string> driver;
    gauges.forEach("node_hwmon_chip_names", [&](const Series& c) { driver[labelOf(c, "chip")] = labelOf(c, "chip_name"); });
    const auto driverOf = [&](const std::string& chip) {
        if (const auto it = driver.find(chip); it != driver.end()) return it->second;
        // Without chip names, the chip's own label often carries the driver ("platform_coretemp_0").
        for (const char* known : {"coretemp", "k10temp", "zenpower", "nvme", "drivetemp"})
            if (chip.find(known) != std::string::npos) return std::string(known);
        return std::string();
    };
    std::map<std::pair<std::string, std::string>, std::string> labels;
    std::map<std::pair<std::string, std::string>, double> high, critical;
    gauges.forEach("node_hwmon_sensor_label",
                   [&](const Series& l) { labels[{labelOf(l, "chip"), labelOf(l, "sensor")}] = labelOf(l, "label"); });
    for (const auto& [name, slot] : {std::pair{"node_hwmon_temp_max_celsius", &high}, std::pair{"node_hwmon_temp_crit_celsius", &critical}})
        gauges.forEach(name, [&](const Series& l) {
            if (finite(l.value) && l.value > 0) (*slot)[{labelOf(l, "chip"), labelOf(l, "sensor")}] = l.value;
        });

    struct Sensor {
        std::string chip, sensor, label;
        double celsius;
    };
    std::map<std::string, std::vector<Sensor>> cpuChips;
    std::optional<double> ssd, drivetemp;
    gauges.forEach("node_hwmon_temp_celsius", [&](const Series& t) {
        if (!finite(t.value) || t.value <= -50 || t.value >= 200) return;
        Sensor sensor{labelOf(t, "chip"), labelOf(t, "sensor"), {}, t.value};
        if (const auto it = labels.find({sensor.chip, sensor.sensor}); it != labels.end()) sensor.label = it->second;
        const std::string kind = driverOf(sensor.chip);
        if (kind == "nvme") {
            if (!ssd && (sensor.label == "Composite" || (sensor.label.empty() && sensor.sensor == "temp1"))) ssd = t.value;
        } else if (kind == "drivetemp") {
            if (!drivetemp) drivetemp = t.value;
        } else if (kind == "coretemp" || kind == "k10temp" || kind == "zenpower") {
            cpuChips[sensor.chip].push_back(std::move(sensor));
        }
    });
    std::vector<CpuTemperature> cpu;
    for (const auto& [chip, sensors] : cpuChips) {
        const bool hasCores = std::any_of(sensors.begin(), sensors.end(), [](auto& t) { return t.label.starts_with("Core"); });
        const bool hasTdie = std::any_of(sensors.begin(), sensors.end(), [](auto& t) { return t.label == "Tdie"; });
        for (const Sensor& t : sensors) {
            // Tctl carries a fan-control offset on some Ryzen parts; Tdie is the real die reading.
            if (t.label == "Tctl" && hasTdie) continue;
            CpuTemperature reading{.celsius = t.celsius, .average = !hasCores || t.label.starts_with("Core")};
            if (const auto it = high.find({t.chip, t.sensor}); it != high.end()) reading.limits.high = it->second;
            if (const auto it = critical.find({t.chip, t.sensor}); it != critical.end()) reading.limits.critical = it->second;
            cpu.push_back(reading);
        }
    }
    // No CPU hwmon chip: thermal zones that name the CPU or SoC (their trip points are not published).
    if (cpu.empty())
        gauges.forEach("node_thermal_zone_temp", [&](const Series& z) {
            std::string type = labelOf(z, "type");
            std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool isCpu = type.find("cpu") != std::string::npos || type.find("x86_pkg") != std::string::npos ||
                               type.find("soc") != std::string::npos || type.find("core") != std::string::npos;
            if (isCpu && finite(z.value) && z.value > -50 && z.value < 200) cpu.push_back({.celsius = z.value});
        });
    companion::fillTemperatures(cpu, ssd ? ssd : drivetemp, s);
}

void fillPower(const Metrics& gauges, const Metrics& rates, Snapshot& s) {
    constexpr std::string_view prefix = "node_power_supply_";
    struct Supply {
        std::string type, status, scope;
        std::unordered_map<std::string, double> values;  // attribute -> finite value
    };
    std::map<std::string, Supply> supplies;
    for (const Series& m : gauges.series) {
        if (!m.name.starts_with(prefix)) continue;
        const auto name = m.label("power_supply");
        if (!name) continue;
        Supply& p = supplies[std::string(*name)];
        const std::string attribute = m.name.substr(prefix.size());
        if (attribute == "info") {
            p.type = labelOf(m, "type");
            p.status = labelOf(m, "status");
            p.scope = labelOf(m, "scope");
        } else if (std::isfinite(m.value) && std::fabs(m.value) <= 1e6) {
            p.values.emplace(attribute, m.value);
        }
    }
    std::vector<BatteryReading> batteries;
    std::vector<SupplyReading> external;
    for (const auto& [name, p] : supplies) {
        const auto value = [&](const char* attribute, bool magnitude = false) -> std::optional<double> {
            const auto it = p.values.find(attribute);
            if (it == p.values.end() || (!magnitude && it->second < 0)) return std::nullopt;
            return std::fabs(it->second);
        };
        const auto integer = [&](const char* attribute) -> std::optional<std::int64_t> {
            const auto v = value(attribute);
            return v ? std::optional(static_cast<std::int64_t>(std::llround(*v))) : std::nullopt;
        };
        if (p.type == "Battery") {
            if (p.scope == "Device" || integer("present") == 0) continue;
            batteries.push_back({.status = p.status,
                                 .capacity = integer("capacity"),
                                 .cycles = integer("cyclecount"),
                                 .celsius = value("temp_celsius"),
                                 .energyNow = value("energy_watthour"),
                                 .energyFull = value("energy_full"),
                                 .energyFullDesign = value("energy_full_design"),
                                 .chargeNow = value("charge_ampere"),
                                 .chargeFull = value("charge_full"),
                                 .chargeFullDesign = value("charge_full_design"),
                                 .voltageNow = value("voltage_volt"),
                                 .voltageMinDesign = value("voltage_min_design"),
                                 .powerNow = value("power_watt", true),
                                 .currentNow = value("current_ampere", true)});
        } else if (p.type == "Mains" || p.type.starts_with("USB") || p.type == "Wireless") {
            external.push_back({.online = integer("online") == 1, .voltageMax = value("voltage_max"), .currentMax = value("current_max")});
        }
    }
    std::optional<double> rapl;
    rates.forEach(packageJoules, [&](const Series& r) {
        if (finite(r.value) && r.value >= 0) rapl = rapl.value_or(0) + r.value;
    });
    companion::fillPower(batteries, external, rapl, s);
}

// Devices with a permanent hardware address are the physical ones: loopback, bridges, veth, tun,
// wireguard and the like have random, set or no addresses. Older exporters publish no address
// type; then the usual names of virtual links are left out.
void fillNetwork(const Metrics& gauges, const Metrics& rates, Snapshot& s) {
    std::unordered_map<std::string, double> assign;
    gauges.forEach("node_network_address_assign_type", [&](const Series& a) { assign[labelOf(a, "device")] = a.value; });
    const auto physical = [&](const std::string& device) {
        if (device.empty() || device == "lo") return false;
        if (!assign.empty()) {
            const auto it = assign.find(device);
            return it != assign.end() && it->second == 0;
        }
        for (const char* virt : {"lo", "veth", "docker", "br-", "virbr", "vnet", "tun", "tap", "wg", "ifb", "dummy", "cni", "flannel"})
            if (device.starts_with(virt)) return false;
        return true;
    };
    double down = 0, up = 0;
    for (const auto& [name, total] : {std::pair{receiveBytes, &down}, std::pair{transmitBytes, &up}})
        rates.forEach(name, [&](const Series& r) {
            if (finite(r.value) && r.value >= 0 && physical(labelOf(r, "device"))) *total += r.value;
        });
    s.netDown = down;
    s.netUp = up;
}

}  // namespace

bool isRateCounter(std::string_view name) {
    return name == cpuSeconds || name == receiveBytes || name == transmitBytes || name == memoryWaiting || name == memoryStalled ||
           name == packageJoules;
}

bool isRecordMetric(std::string_view name) {
    if (!name.starts_with("node_")) return false;
    if (isRateCounter(name)) return true;
    for (const std::string_view prefix : {"node_hwmon_", "node_power_supply_", "node_load"})
        if (name.starts_with(prefix)) return true;
    for (const std::string_view exact :
         {"node_cpu_info", "node_drm_gpu_busy_percent", "node_memory_MemTotal_bytes", "node_memory_MemAvailable_bytes",
          "node_filesystem_size_bytes", "node_filesystem_avail_bytes", "node_thermal_zone_temp", "node_network_address_assign_type",
          "node_boot_time_seconds", "node_time_seconds"})
        if (name == exact) return true;
    return false;
}

namespace {

// The rates of counterRates; with `take`, each rate's name and labels are moved out of the
// series of `before` it pairs with rather than copied.
Metrics rates(Metrics& before, const Metrics& after, double seconds, bool take) {
    Metrics rates;
    if (!(seconds > 0)) return rates;
    std::vector<Series*> earlier;
    earlier.reserve(before.series.size());
    for (Series& s : before.series)
        if (isRateCounter(s.name)) earlier.push_back(&s);
    rates.series.reserve(earlier.size());
    // Pages list their series in the same order from one scrape to the next: each is looked for
    // where the previous match left off, and by key only when it is not there.
    std::unordered_map<std::string, std::size_t> byKey;
    std::size_t next = 0;
    const auto find = [&](const Series& s) -> Series* {
        if (next < earlier.size() && sameSeries(*earlier[next], s)) return earlier[next++];
        if (byKey.empty())
            for (std::size_t i = earlier.size(); i-- > 0;) byKey[seriesKey(*earlier[i])] = i;  // the first of equal keys wins
        const auto it = byKey.find(seriesKey(s));
        if (it == byKey.end()) return nullptr;
        next = it->second + 1;
        return earlier[it->second];
    };
    for (const Series& s : after.series) {
        if (!isRateCounter(s.name)) continue;
        Series* was = find(s);
        if (!was || !std::isfinite(s.value) || !std::isfinite(was->value) || s.value < was->value) continue;
        const double rate = (s.value - was->value) / seconds;
        // A series already taken (names are never empty) pairs again only in an answer that
        // repeats a series: that one is copied.
        Series& r = take && !was->name.empty() ? rates.series.emplace_back(std::move(*was)) : rates.series.emplace_back(s);
        r.value = rate;
    }
    return rates;
}

}  // namespace

Metrics counterRates(const Metrics& before, const Metrics& after, double seconds) {
    return rates(const_cast<Metrics&>(before), after, seconds, false);
}

Metrics counterRates(Metrics&& before, const Metrics& after, double seconds) { return rates(before, after, seconds, true); }

Snapshot recordFromMetrics(const Metrics& gauges, const Metrics& rates) {
    Snapshot s;
    s.chip.clear();
    gauges.forEach("node_cpu_info", [&](const Series& c) {
        if (s.chip.empty()) s.chip = tidyChipName(c.label("model_name").value_or(""));
    });
    fillCpu(rates, s);
    s.gpu = 0;
    s.gpuCores = 0;
    // amdgpu's busy percent, where the exporter's drm collector runs.
    gauges.forEach("node_drm_gpu_busy_percent", [&](const Series& g) {
        if (s.gpu == 0 && finite(g.value) && g.value > 0) s.gpu = std::min(g.value, 100.0) / 100;
    });
    fillMemory(gauges, rates, s);
    fillTemperatures(gauges, s);
    fillPower(gauges, rates, s);
    fillNetwork(gauges, rates, s);
    s.loadAvg.assign(3, 0.0);
    const auto l1 = gauges.value("node_load1"), l5 = gauges.value("node_load5"), l15 = gauges.value("node_load15");
    if (l1 && l5 && l15 && *l1 >= 0 && *l5 >= 0 && *l15 >= 0) s.loadAvg = {*l1, *l5, *l15};
    // The machine's own clock against its boot time, so a skewed clock here does not matter.
    s.uptime = 0;
    if (const auto boot = gauges.value("node_boot_time_seconds"), now = gauges.value("node_time_seconds"); boot && now && *now >= *boot)
        s.uptime = *now - *boot;
    s.procs.clear();
    s.sleepBlockers.clear();
    s.drives.clear();
    return s;
}

std::string metricsUrl(std::string_view url) {
    // After the scheme's "//", the first slash starts the path; a query or fragment ends it.
    const auto scheme = url.find("://");
    const auto host = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto end = std::min(url.find_first_of("?#", host), url.size());
    const auto slash = url.substr(0, end).find('/', host);
    if (slash == std::string_view::npos) return std::string(url.substr(0, end)) + "/metrics" + std::string(url.substr(end));
    if (end - slash == 1) return std::string(url.substr(0, slash)) + "/metrics" + std::string(url.substr(end));
    return std::string(url);
}

NodeExporterMachine::NodeExporterMachine(std::string url, HttpOptions http, Root clock)
    : url_(metricsUrl(url)), http_(std::move(http)), clock_(std::move(clock)) {
    // A query of the user's own is left as it is: it may already choose collectors.
    filterable_ = url_.find_first_of("?#") == std::string::npos;
    askFor(filterable_ ? std::vector(recordCollectors.begin(), recordCollectors.end()) : std::vector<std::string_view>{});
}

void NodeExporterMachine::askFor(std::vector<std::string_view> collectors) {
    collectors_ = std::move(collectors);
    scrapeUrl_ = url_;
    for (std::size_t i = 0; i < collectors_.size(); ++i)
        scrapeUrl_.append(i == 0 ? "?" : "&").append("collect%5B%5D=").append(collectors_[i]);
}

std::expected<Metrics, std::string> NodeExporterMachine::scrape() {
    for (;;) {
        // The classic text format, which every exporter version offers.
        const auto page = http_.fetch(scrapeUrl_, "text/plain;version=0.0.4;q=1,*/*;q=0.1");
        if (!page && !collectors_.empty() && http_.status() == 400) {
            // An exporter refuses the whole list for one collector it does not run, and names it
            // ("couldn't create collector: disabled collector: drm"): asked again without it. An
            // answer that names none of the list gets the whole page from now on.
            const auto named = std::find_if(collectors_.begin(), collectors_.end(),
                                            [&](std::string_view c) { return namesCollector(http_.body(), c); });
            auto rest = collectors_;
            if (named == collectors_.end()) rest.clear();
            else rest.erase(rest.begin() + (named - collectors_.begin()));
            askFor(std::move(rest));
            continue;
        }
        if (!page) {
            // No answer at all: the exporter may come back with other collectors, so the next
            // scrape asks for the whole list again.
            if (filterable_ && http_.status() == 0 && collectors_.size() != recordCollectors.size())
                askFor(std::vector(recordCollectors.begin(), recordCollectors.end()));
            return std::unexpected(url_ + ": " + page.error());
        }
        auto metrics = reader_.parse(*page);
        if (!metrics) return std::unexpected(url_ + ": " + metrics.error());
        return metrics;
    }
}

void NodeExporterMachine::prime() {
    // A failure here is met again, and reported, by the first read.
    if (auto m = scrape()) {
        previous_ = std::move(*m);
        previousTime_ = clock_.now();
    }
}

std::expected<std::optional<Snapshot>, std::string> NodeExporterMachine::read() {
    auto m = scrape();
    if (!m) return std::unexpected(m.error());
    const double now = clock_.now();
    if (m->series.empty()) return std::unexpected(url_ + ": the page has none of node_exporter's metrics");
    std::optional<Snapshot> record;
    if (previous_) {
        record = recordFromMetrics(*m, counterRates(std::move(*previous_), *m, now - previousTime_));
        record->timestamp = clock_.date();
        histories_.record(*record);
    }
    previous_ = std::move(*m);
    previousTime_ = now;
    return record;
}

}  // namespace orvax::companion
