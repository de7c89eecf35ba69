// `orvax companion` in the host's command table.
#include <cmath>
#include <string>

#include "companion/Companion.hpp"
#include "host/Bundle.hpp"

namespace orvax {

host::Command companionCommand() {
    return {
        .name = "companion",
        .summary = "Sample this machine and keep snapshot.json in the container up to date.",
        .description =
            "Every interval, reads /proc and /sys (CPU, memory, disk, temperatures, battery, network,\n"
            "processes) and asks logind and udisks2 for sleep inhibitors and removable drives, then\n"
            "replaces snapshot.json in the container atomically. Creates the container (mode 0700)\n"
            "when missing. Stops cleanly on SIGTERM or SIGINT. Exits 2 when another companion already\n"
            "writes to the container.",
        .options = {{"once", "", "Sample twice, one interval apart, write one document and exit."},
                    {"interval", "SECONDS", "Seconds between documents (default 1; 0.1 to 3600)."},
                    {"sysroot", "DIR", "Read proc/ and sys/ under DIR instead of / (and skip D-Bus)."}},
        .run =
            [](host::Invocation& inv) {
                CompanionOptions options{.once = inv.has("once"), .container = inv.platform.appGroup.containerOverride};
                if (const auto v = inv.value("interval")) {
                    std::size_t used = 0;
                    try {
                        options.interval = std::stod(*v, &used);
                    } catch (const std::exception&) {
                        used = 0;
                    }
                    if (used != v->size() || !std::isfinite(options.interval) || options.interval < 0.1 || options.interval > 3600)
                        return inv.usageError("--interval needs a number of seconds from 0.1 to 3600");
                }
                if (const auto v = inv.value("sysroot")) {
                    if (v->empty()) return inv.usageError("--sysroot needs a directory");
                    options.sysroot = *v;
                }
                return runCompanion(options, inv.err);
            },
    };
}

}  // namespace orvax
