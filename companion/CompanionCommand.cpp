// `orvax companion` in the host's command table.
#include <cmath>
#include <string>
#include <utility>

#include "companion/Companion.hpp"
#include "host/Bundle.hpp"

namespace orvax {

// The description and option texts are only help. Every option value is parsed in run and passed
// on through CompanionOptions.
host::Command companionCommand() {
    return {
        .name = "companion",
        .summary = "Sample this machine (or a remote one) and keep snapshot.json in the container up to date.",
        .description =
            "Every interval, reads /proc and /sys (CPU, memory, disk, temperatures, battery, network,\n"
            "processes) and asks logind and udisks2 for sleep inhibitors and removable drives, then\n"
            "replaces snapshot.json in the container atomically. Creates the container (mode 0700)\n"
            "when missing. Stops cleanly on SIGTERM or SIGINT. Exits 2 when another companion already\n"
            "writes to the container.\n"
            "With --node-exporter or --prometheus it reads another machine instead, through its\n"
            "node_exporter metrics, and writes into the container's subdirectory named after it\n"
            "(--name, else the host or instance); show it with --machine NAME. While the remote side\n"
            "cannot be read the document is left alone, so it turns offline after 180 seconds.",
        .options = {{"once", "", "Sample twice, one interval apart, write one document and exit."},
                    {"interval", "SECONDS", "Seconds between documents (default 1; 0.1 to 3600)."},
                    {"sysroot", "DIR", "Read proc/ and sys/ under DIR instead of / (and skip D-Bus)."},
                    {"node-exporter", "URL", "Read a node_exporter's metrics page (http or https; /metrics when URL has no path)."},
                    {"prometheus", "URL", "Ask a Prometheus server (its base URL) for the machine given by --instance."},
                    {"instance", "NAME", "The instance label of the machine's node_exporter on the Prometheus server."},
                    {"name", "NAME", "The machine's name: the container's subdirectory and the header's chip line."},
                    {"basic-auth-file", "FILE", "Send basic auth with user:password from the first line of FILE."},
                    {"bearer-token-file", "FILE", "Send the bearer token on the first line of FILE."}},
        .run =
            [](host::Invocation& inv) {
                // The container starts from the platform's override, so a container chosen before
                // this command reaches runCompanion.
                CompanionOptions options{.once = inv.has("once"), .container = inv.platform.appGroup.containerOverride};
                // Without --interval, the default of 1 second stays.
                if (const auto v = inv.value("interval")) {
                    std::size_t used = 0;
                    try {
                        // Example: "2.5" parses with used 3 and passes. "2s" stops at used 1, and
                        // "abc" throws so used becomes 0; both then fail the length check.
                        options.interval = std::stod(*v, &used);
                    } catch (const std::exception&) {
                        used = 0;
                    }
                    // These are the same bounds runCompanion checks; checking them here reports
                    // the mistake as a usage error.
                    if (used != v->size() || !std::isfinite(options.interval) || options.interval < 0.1 || options.interval > 3600)
                        return inv.usageError("--interval needs a number of seconds from 0.1 to 3600");
                }
                if (const auto v = inv.value("sysroot")) {
                    // An empty value is refused; a given value replaces the default "/".
                    if (v->empty()) return inv.usageError("--sysroot needs a directory");
                    options.sysroot = *v;
                }
                // These four are copied as given, even when empty; runCompanion's machineProblem
                // rejects an empty instance and bad names or URLs.
                for (const auto& [option, slot] : {std::pair{"node-exporter", &options.nodeExporter}, std::pair{"prometheus", &options.prometheus},
                                                   std::pair{"instance", &options.instance}, std::pair{"name", &options.name}})
                    if (const auto v = inv.value(option)) *slot = *v;
                // Credential options must name a file; the files themselves are read later by
                // readCredentials inside runCompanion.
                for (const auto& [option, slot] : {std::pair{"basic-auth-file", &options.basicAuthFile},
                                                   std::pair{"bearer-token-file", &options.bearerTokenFile}})
                    if (const auto v = inv.value(option)) {
                        if (v->empty()) return inv.usageError("--" + std::string(option) + " needs a file");
                        *slot = *v;
                    }
                // The exit codes 0, 1 and 2 come straight from runCompanion.
                return runCompanion(options, inv.err);
            },
    };
}

}  // namespace orvax
