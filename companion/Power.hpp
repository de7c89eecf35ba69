#pragma once
// Battery, adapter and system power from /sys/class/power_supply and the RAPL energy counters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// One present system battery as its supply class publishes it, in units (Wh, Ah, V, W, A, degrees
// Celsius); each member absent when not published. Power and current are magnitudes: the
// direction comes from `status`.
struct BatteryReading {
    std::string status;
    std::optional<std::int64_t> capacity, cycles;
    std::optional<double> celsius;
    std::optional<double> energyNow, energyFull, energyFullDesign;
    std::optional<double> chargeNow, chargeFull, chargeFullDesign;
    std::optional<double> voltageNow, voltageMinDesign;
    std::optional<double> powerNow, currentNow;
};

// One external supply (Mains, USB, Wireless), in W, V and A.
struct SupplyReading {
    bool online = false;
    std::optional<double> inputPowerLimit, voltageMax, currentMax;
};

// Fills `battery` and `batteryTemp` from the readings as PowerSource::sample describes;
// `raplWatts` is the package power where known.
void fillPower(const std::vector<BatteryReading>& batteries, const std::vector<SupplyReading>& supplies,
               std::optional<double> raplWatts, Snapshot& s);

class PowerSource {
public:
    explicit PowerSource(const Root& root) : root_(root) { discover(); }
    // Finds the system batteries (type Battery, `scope` not Device: a mouse's battery is not the
    // machine's), the external supplies (Mains, USB, Wireless) and the RAPL package counters.
    void discover();
    // Fills `battery` and `batteryTemp`:
    //   percent  `capacity` (with several batteries, the charge they hold together);
    //   cycles   `cycle_count`;
    //   timeRemaining  minutes to empty while discharging, to full while charging, from energy
    //            (or charge) and power (or current x voltage); 0 when either is missing;
    //   health   full / design capacity, at most 1; 0 when either is missing;
    //   watts    battery power, + charging, - discharging;
    //   charging, full  from `status` ("Charging", "Full");
    //   onAC     any online external supply, and true on a machine without a system battery,
    //            which can only be running on external power;
    //   adapterW the online supply's `input_power_limit`, else `voltage_max` x `current_max`;
    //   systemLoadW  the discharge power on battery, else the RAPL package power (where the
    //            counters are readable, usually root only), else 0.
    // batteryTemp is the battery's `temp` (tenths of a degree); 0 without it.
    void sample(Snapshot& s);

private:
    // The attributes read every sample, each through its own handle.
    struct Supply {
        explicit Supply(const std::string& dir);
        SourceFile online, inputPowerLimit, voltageMax, currentMax;
    };
    struct Battery {
        explicit Battery(const std::string& dir);
        SourceFile present, status, capacity, cycleCount, temp, energyNow, energyFull, energyFullDesign, chargeNow,
            chargeFull, chargeFullDesign, voltageNow, voltageMinDesign, powerNow, currentNow;
    };
    struct Rapl {
        SourceFile energy;
        std::uint64_t range = 0;  // the counter wraps here
        std::optional<std::uint64_t> last;
    };
    std::optional<double> raplWatts();

    const Root& root_;
    std::vector<Battery> batteries_;
    std::vector<Supply> supplies_;
    std::vector<Rapl> rapl_;
    std::optional<double> raplTime_;
    std::string buffer_;
    std::vector<BatteryReading> batteryReadings_;
    std::vector<SupplyReading> supplyReadings_;
};

}  // namespace orvax::companion
