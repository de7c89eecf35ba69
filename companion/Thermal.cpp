/*
 * Finds CPU and SSD temperature files once per discover call and reads them on each sample.
 * discover walks hwmon, keeping CPU sensors from three drivers with the limits read once, and
 * falls back to thermal zones. sample reads every sensor into readings_, which is reused between
 * calls. fillTemperatures reduces those readings into the Snapshot's average, maximum, thermal
 * state and SSD temperature.
 */
#include "companion/Thermal.hpp"

#include <dirent.h>

#include <algorithm>
#include <cctype>

namespace orvax::companion {

namespace {

// A missing directory yields no names. Sorting by length, then by text, puts "hwmon2" before
// "hwmon10".
std::vector<std::string> entries(const std::string& dir, std::string_view prefix) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string_view(e->d_name).starts_with(prefix)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    // hwmon10 after hwmon9.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// Millidegrees Celsius as sysfs writes them; a reading outside -50..200 is garbage.
std::optional<double> celsius(const std::optional<std::int64_t>& milli) {
    // 45000 gives 45.0; 250000 or an unreadable file gives nothing.
    if (!milli || *milli < -50000 || *milli > 200000) return std::nullopt;
    return static_cast<double>(*milli) / 1000.0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// With high 90 and critical 100, 95 is state 2 and 85 is state 1. With both at 100, high is
// dropped, so 92 is state 2 (from 90) and 85 is state 1 (from 80).
std::int64_t thermalStateOf(double t, const ThermalLimits& limits) {
    std::optional<double> high = limits.high;
    const auto& crit = limits.critical;
    if (high && crit && *high >= *crit) high.reset();
    if (crit && t >= *crit) return 3;
    if (high ? t >= *high : crit && t >= *crit - 10) return 2;
    if (high ? t >= *high - 10 : crit && t >= *crit - 20) return 1;
    return 0;
}

// With celsius this keeps only readings above 0 and up to 200.
std::optional<double> ThermalSource::read(SourceFile& file) {
    const auto t = celsius(file.integer());
    // 0 or below is no reading in the record.
    return t && *t > 0 ? t : std::nullopt;
}

// Both lists are emptied first, so a later call (hot-plug) rebuilds them from scratch. The first
// nvme sensor labelled "Composite" (or unlabelled temp1) wins. drivetemp is used only when no nvme
// sensor qualified.
void ThermalSource::discover() {
    cpu_.clear();
    ssd_ = SourceFile();
    const std::string hwmon = root_.path("sys/class/hwmon");
    std::string ssd, drivetemp;
    for (const auto& h : entries(hwmon, "hwmon")) {
        const std::string dir = hwmon + "/" + h + "/";
        const std::string chip = readLine(dir + "name").value_or("");
        const bool isCpu = chip == "coretemp" || chip == "k10temp" || chip == "zenpower";
        if (!isCpu && chip != "nvme" && chip != "drivetemp") continue;
        std::vector<std::pair<std::string, std::string>> temps;  // label, input
        for (const auto& f : entries(dir, "temp")) {
            if (!f.ends_with("_input")) continue;
            // Strips "_input", which is 6 characters: "temp3_input" becomes "temp3".
            const std::string stem = f.substr(0, f.size() - 6);
            temps.emplace_back(readLine(dir + stem + "_label").value_or(""), stem);
        }
        if (chip == "nvme") {
            for (const auto& [label, stem] : temps)
                if (ssd.empty() && (label == "Composite" || (label.empty() && stem == "temp1"))) ssd = dir + stem + "_input";
            continue;
        }
        if (chip == "drivetemp") {
            if (drivetemp.empty() && !temps.empty()) drivetemp = dir + temps.front().second + "_input";
            continue;
        }
        const bool hasCores = std::any_of(temps.begin(), temps.end(), [](auto& t) { return t.first.starts_with("Core"); });
        const bool hasTdie = std::any_of(temps.begin(), temps.end(), [](auto& t) { return t.first == "Tdie"; });
        for (const auto& [label, stem] : temps) {
            // Tctl carries a fan-control offset on some Ryzen parts; Tdie is the real die reading.
            if (label == "Tctl" && hasTdie) continue;
            Sensor s{.input = SourceFile(dir + stem + "_input")};
            s.limits.high = celsius(readInteger(dir + stem + "_max"));
            s.limits.critical = celsius(readInteger(dir + stem + "_crit"));
            // When any sensor is labelled "Core", only those are averaged and the rest count only
            // toward the maximum. Without core sensors, every sensor is averaged.
            s.average = !hasCores || label.starts_with("Core");
            cpu_.push_back(std::move(s));
        }
    }
    // With neither found, the path is empty and the file is never opened, so the SSD reads as 0.
    ssd_ = SourceFile(ssd.empty() ? drivetemp : ssd);
    // Thermal zones are used only when no hwmon CPU sensor was found.
    if (cpu_.empty()) addZones();
}

void ThermalSource::addZones() {
    const std::string thermal = root_.path("sys/class/thermal");
    for (const auto& z : entries(thermal, "thermal_zone")) {
        const std::string dir = thermal + "/" + z + "/";
        // The type is lowercased and matched by substring.
        const std::string type = lower(readLine(dir + "type").value_or(""));
        if (type.find("cpu") == std::string::npos && type.find("x86_pkg") == std::string::npos &&
            type.find("soc") == std::string::npos && type.find("core") == std::string::npos)
            continue;
        Sensor s{.input = SourceFile(dir + "temp")};
        for (const auto& f : entries(dir, "trip_point_")) {
            if (!f.ends_with("_type")) continue;
            const std::string kind = readLine(dir + f).value_or("");
            // "trip_point_0_type" minus "_type" (5 characters) plus "_temp" gives
            // "trip_point_0_temp".
            const auto t = celsius(readInteger(dir + f.substr(0, f.size() - 5) + "_temp"));
            if (!t || *t <= 0) continue;
            auto& slot = kind == "critical" ? s.limits.critical : (kind == "passive" || kind == "hot") ? s.limits.high : s.limits.critical;
            if (kind != "critical" && kind != "passive" && kind != "hot") continue;
            // Each slot keeps the lowest trip point of its kind: passive 95 and hot 100 give high
            // 95.
            if (!slot || *t < *slot) slot = t;
        }
        cpu_.push_back(std::move(s));
    }
}

void fillTemperatures(const std::vector<CpuTemperature>& cpu, std::optional<double> ssd, Snapshot& s) {
    s.cpuTemp = s.cpuTempMax = s.ssdTemp = 0;
    s.thermalState = 0;
    double sum = 0;
    int count = 0;
    for (const CpuTemperature& t : cpu) {
        // The negated test also skips NaN readings.
        if (!(t.celsius > 0)) continue;
        if (t.average) {
            sum += t.celsius;
            ++count;
        }
        if (t.celsius > s.cpuTempMax) {
            s.cpuTempMax = t.celsius;
            // The state follows the strictly hottest sensor, so on a tie the first sensor's limits
            // stay.
            s.thermalState = thermalStateOf(t.celsius, t.limits);
        }
    }
    // Core sensors all unreadable: the package alone still gives an average.
    if (count == 0 && s.cpuTempMax > 0) sum = s.cpuTempMax, count = 1;
    if (count) s.cpuTemp = sum / count;
    if (ssd && *ssd > 0) s.ssdTemp = *ssd;
}

// A sensor that does not read is left out of readings_ entirely.
void ThermalSource::sample(Snapshot& s) {
    readings_.clear();
    for (Sensor& sensor : cpu_)
        if (const auto t = read(sensor.input)) readings_.push_back({.celsius = *t, .limits = sensor.limits, .average = sensor.average});
    fillTemperatures(readings_, read(ssd_), s);
}

}  // namespace orvax::companion
