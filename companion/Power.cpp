/*
 * Reads the power_supply and powercap directories under the root into a Snapshot's battery fields.
 * discover lists those directories and builds an open attribute file for each value it will read,
 * per battery, per external supply and per RAPL package. sample reads those files into
 * BatteryReading and SupplyReading values. It turns the RAPL energy counters into watts against
 * the previous call and hands everything to fillPower, which combines all batteries and supplies.
 * raplWatts keeps the last counter values and their time between calls, so the first sample after
 * discover gives no RAPL power.
 */
#include "companion/Power.hpp"

#include <dirent.h>

#include <algorithm>
#include <cmath>

namespace orvax::companion {

namespace {

// Skips dot-prefixed names and sorts the rest, so discovery order stays the same from run to run;
// an unreadable directory gives an empty list.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A non-negative sysfs quantity in micro-units (µW, µWh, µA, µV), scaled to units. Some drivers
// report current and power signed; the sign is taken from `status` instead.
std::optional<double> micro(SourceFile& file, bool allowNegative = false) {
    const auto v = file.integer();
    // Values beyond 10^12 micro-units (10^6 units) count as unreadable; with allowNegative, a
    // reading of -15000000 becomes 15.0.
    if (!v || (!allowNegative && *v < 0) || std::llabs(*v) > 1'000'000'000'000LL) return std::nullopt;
    return std::fabs(static_cast<double>(*v)) / 1e6;
}

// Returns the first 256 bytes of the file, trimmed; an unreadable file gives an empty string,
// which fillPower matches against no status.
std::string line(SourceFile& file, std::string& buffer) {
    if (!file.read(buffer, 256)) return {};
    return std::string(trim(buffer));
}

}  // namespace

PowerSource::Supply::Supply(const std::string& p)
    : online(p + "online"), inputPowerLimit(p + "input_power_limit"), voltageMax(p + "voltage_max"), currentMax(p + "current_max") {}

PowerSource::Battery::Battery(const std::string& p)
    : present(p + "present"), status(p + "status"), capacity(p + "capacity"), cycleCount(p + "cycle_count"), temp(p + "temp"),
      energyNow(p + "energy_now"), energyFull(p + "energy_full"), energyFullDesign(p + "energy_full_design"),
      chargeNow(p + "charge_now"), chargeFull(p + "charge_full"), chargeFullDesign(p + "charge_full_design"),
      voltageNow(p + "voltage_now"), voltageMinDesign(p + "voltage_min_design"), powerNow(p + "power_now"),
      currentNow(p + "current_now") {}

// Clears all three lists, so calling it again rebuilds them; the RAPL time is reset too, so the
// next raplWatts call only records.
void PowerSource::discover() {
    batteries_.clear();
    supplies_.clear();
    const std::string dir = root_.path("sys/class/power_supply");
    for (const auto& name : entries(dir)) {
        const std::string p = dir + "/" + name + "/";
        const std::string type = readLine(p + "type").value_or("");
        if (type == "Battery") {
            // A battery without a scope file counts as a system battery.
            if (readLine(p + "scope").value_or("System") != "Device") batteries_.emplace_back(p);
        } else if (type == "Mains" || type.starts_with("USB") || type == "Wireless") {
            supplies_.emplace_back(p);
        }
    }
    rapl_.clear();
    raplTime_.reset();
    const std::string powercap = root_.path("sys/class/powercap");
    for (const auto& name : entries(powercap)) {
        // Packages only (intel-rapl:0), not their subzones (intel-rapl:0:0), which they include.
        if (!name.starts_with("intel-rapl:") || name.find(':', 11) != std::string::npos) continue;
        const std::string p = powercap + "/" + name + "/";
        if (!readLine(p + "name").value_or("").starts_with("package")) continue;
        const auto range = readInteger(p + "max_energy_range_uj");
        // A missing or non-positive range is stored as 0, so any backward step of that counter
        // makes the reading incomplete.
        rapl_.push_back({.energy = SourceFile(p + "energy_uj"), .range = range && *range > 0 ? static_cast<std::uint64_t>(*range) : 0});
    }
}

// Returns the average package power in W since the previous call, summed over packages. Every
// counter needs a previous value, and each step must go forward or be a wrap it can account for;
// otherwise the call only records and returns nothing. Wrap example: range 1000000, last 900000,
// now 100000 µJ gives 1000000 − 900000 + 100000 = 200000 µJ, or 0.2 J.
std::optional<double> PowerSource::raplWatts() {
    if (rapl_.empty()) return std::nullopt;
    const double now = root_.now();
    double joules = 0;
    bool complete = raplTime_.has_value();
    for (Rapl& r : rapl_) {
        const auto e = r.energy.integer();
        // An unreadable counter forgets its last value, so two more reads are needed before it
        // counts again.
        if (!e || *e < 0) {
            r.last.reset();
            complete = false;
            continue;
        }
        const auto v = static_cast<std::uint64_t>(*e);
        if (!r.last) {
            complete = false;
        } else if (v >= *r.last) {
            joules += static_cast<double>(v - *r.last) / 1e6;
        } else if (r.range > *r.last) {
            joules += static_cast<double>(r.range - *r.last + v) / 1e6;  // wrapped
        } else {
            complete = false;
        }
        r.last = v;
    }
    // The time is stored even when the call is incomplete, so the next call measures from this
    // one.
    const double elapsed = raplTime_ ? now - *raplTime_ : 0;
    raplTime_ = now;
    if (!complete || elapsed <= 0) return std::nullopt;
    return joules / elapsed;
}

void PowerSource::sample(Snapshot& s) {
    supplyReadings_.clear();
    for (Supply& p : supplies_) {
        // Only an online value of exactly 1 counts; a missing file means offline, and the supply's
        // limits are then not read.
        SupplyReading r{.online = p.online.integer().value_or(0) == 1};
        if (r.online) {
            r.inputPowerLimit = micro(p.inputPowerLimit);
            r.voltageMax = micro(p.voltageMax);
            r.currentMax = micro(p.currentMax);
        }
        supplyReadings_.push_back(r);
    }
    batteryReadings_.clear();
    for (Battery& p : batteries_) {
        // A missing present file counts as present; only an explicit 0 skips the battery.
        if (p.present.integer().value_or(1) == 0) continue;
        BatteryReading& r = batteryReadings_.emplace_back();
        r.status = line(p.status, buffer_);
        r.capacity = p.capacity.integer();
        r.cycles = p.cycleCount.integer();
        // temp is in tenths of a degree: 315 becomes 31.5.
        if (const auto t = p.temp.integer()) r.celsius = static_cast<double>(*t) / 10.0;
        r.energyNow = micro(p.energyNow);
        r.energyFull = micro(p.energyFull);
        r.energyFullDesign = micro(p.energyFullDesign);
        r.chargeNow = micro(p.chargeNow);
        r.chargeFull = micro(p.chargeFull);
        r.chargeFullDesign = micro(p.chargeFullDesign);
        r.voltageNow = micro(p.voltageNow);
        r.voltageMinDesign = micro(p.voltageMinDesign);
        // Power and current may be reported signed; only their magnitude is kept.
        r.powerNow = micro(p.powerNow, true);
        r.currentNow = micro(p.currentNow, true);
    }
    // raplWatts runs on every sample, even when fillPower will not use its value, so the counter
    // baseline stays current.
    fillPower(batteryReadings_, supplyReadings_, raplWatts(), s);
}

void fillPower(const std::vector<BatteryReading>& batteries, const std::vector<SupplyReading>& supplies,
               std::optional<double> rapl, Snapshot& s) {
    Snapshot::Battery b;
    s.batteryTemp = 0;
    for (const SupplyReading& p : supplies) {
        if (!p.online) continue;
        b.onAC = true;
        std::optional<double> watts = p.inputPowerLimit;
        // Example: 20 V × 3.25 A gives 65 W. Among online supplies, the largest rounded value
        // above 0 and below 10000 W wins.
        if (!watts && p.voltageMax && p.currentMax) watts = *p.voltageMax * *p.currentMax;
        if (watts && *watts > 0 && *watts < 10000) b.adapterW = std::max<std::int64_t>(b.adapterW, std::llround(*watts));
    }

    double now = 0, full = 0, design = 0, power = 0;
    bool haveEnergy = true, haveDesign = true, havePower = true, charging = false, discharging = false, isFull = false;
    std::optional<std::int64_t> capacity;
    int count = 0;
    for (const BatteryReading& p : batteries) {
        ++count;
        charging |= p.status == "Charging";
        discharging |= p.status == "Discharging";
        isFull |= p.status == "Full";
        // The first battery's valid capacity is used as is; a valid capacity on any later battery
        // sets -1, which falls back to the summed energies below.
        if (const auto c = p.capacity; c && *c >= 0 && *c <= 100) capacity = count == 1 ? *c : -1;
        if (const auto c = p.cycles; c && *c >= 0 && *c < 1'000'000) b.cycles = std::max(b.cycles, *c);
        // The first battery with a temperature between 0 and 100 degrees sets it; batteryTemp was
        // zeroed above, so 0 here means not yet set.
        if (const auto t = p.celsius; t && *t > 0 && *t < 100 && s.batteryTemp == 0) s.batteryTemp = *t;

        // Energy in Wh; charge (Ah) where the gauge counts charge, at the design voltage.
        std::optional<double> eNow = p.energyNow, eFull = p.energyFull, eDesign = p.energyFullDesign;
        const auto volts = p.voltageNow;
        if (!eNow) {
            // Ah times V gives Wh; the design minimum voltage is preferred over the present
            // voltage.
            const auto v = p.voltageMinDesign ? p.voltageMinDesign : volts;
            if (v && p.chargeNow) eNow = *p.chargeNow * *v;
            if (v && p.chargeFull) eFull = *p.chargeFull * *v;
            if (v && p.chargeFullDesign) eDesign = *p.chargeFullDesign * *v;
        }
        std::optional<double> watts = p.powerNow;
        if (!watts && p.currentNow && volts) watts = *p.currentNow * *volts;
        // These flags start true and stay true only if every battery provides the value.
        haveEnergy &= eNow && eFull && *eFull > 0;
        haveDesign &= eFull && eDesign && *eDesign > 0;
        havePower &= watts.has_value();
        now += eNow.value_or(0);
        full += eFull.value_or(0);
        design += eDesign.value_or(0);
        power += watts.value_or(0);
    }
    if (count == 0) {
        // No battery: nothing to report, and the machine runs on what powers it.
        b.onAC = true;
        b.systemLoadW = rapl.value_or(0);
        s.battery = b;
        return;
    }
    if (capacity && *capacity >= 0) {
        b.percent = *capacity;
    } else if (haveEnergy) {
        // Example: 30 of 50 Wh plus 10 of 40 Wh gives 100 × 40 / 90 = 44.
        b.percent = std::clamp<std::int64_t>(std::llround(100 * now / full), 0, 100);
    }
    // Example: 90 Wh full against 100 Wh design gives 0.9.
    if (haveDesign) b.health = std::clamp(full / design, 0.0, 1.0);
    b.charging = charging && !discharging;
    b.full = isFull && !charging && !discharging;
    if (havePower && power < 10000) {
        // When status is neither Charging nor Discharging, watts stays 0 even if power is
        // reported.
        b.watts = discharging ? -power : charging ? power : 0;
        if (haveEnergy && power > 0.05) {
            // Example: discharging with 30 Wh left at 10 W gives 3 h, or 180 minutes; charging
            // from 30 to 50 Wh at 20 W gives 60 minutes. At 0.05 W or less, timeRemaining is not
            // set.
            const double hours = discharging ? now / power : charging ? std::max(0.0, full - now) / power : 0;
            b.timeRemaining = std::clamp<std::int64_t>(std::llround(hours * 60), 0, 100000);
        }
    }
    // On battery, the discharge power is the whole system load; otherwise the RAPL value is used,
    // and with neither, systemLoadW keeps its default.
    if (discharging) {
        b.systemLoadW = havePower ? power : 0;
    } else if (rapl) {
        b.systemLoadW = *rapl;
    }
    s.battery = b;
}

}  // namespace orvax::companion
