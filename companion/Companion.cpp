/*
 * Runs the companion loop. It checks the options, creates and locks the container (or a
 * per-machine subdirectory when a name is known), and picks one Machine: local sampling, a
 * node_exporter page or a Prometheus instance. Each interval it encodes a reading and hands it to
 * the DocumentWriter. Stop signals are blocked up front and collected only inside
 * StopSignals::wait, which also serves as the interval timer. Read and write errors are reported
 * only when their text changes, and a later good write announces the recovery.
 */
#include "companion/Companion.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

#include "companion/Http.hpp"
#include "companion/NodeExporter.hpp"
#include "companion/PrometheusApi.hpp"
#include "companion/Sampler.hpp"
#include "companion/Writer.hpp"
#include "host/Platform.hpp"
#include "host/Request.hpp"

namespace orvax {

namespace {

constexpr const char* prefix = "orvax companion: ";

// SIGTERM and SIGINT are blocked and taken synchronously with sigtimedwait, so no handler runs
// in the middle of a write and a stop request always finds the temporary file gone.
class StopSignals {
public:
    // The mask must be set before any other thread starts, because new threads inherit it; the old
    // mask is kept so the destructor can restore it.
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~StopSignals() {
        // A stop request that arrived after the last wait is consumed rather than delivered.
        timespec zero{};
        while (sigtimedwait(&set_, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    // Waits up to `seconds`; true when a stop signal came.
    bool wait(double seconds) {
        if (seconds < 0) seconds = 0;
        // Example: 1.25 seconds gives tv_sec 1 and tv_nsec 250000000.
        timespec ts{.tv_sec = static_cast<time_t>(seconds),
                    .tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
        for (;;) {
            const int sig = sigtimedwait(&set_, nullptr, &ts);
            if (sig > 0) return true;
            // EAGAIN means the timeout ran out. On EINTR the loop waits again with the same full
            // ts, so the wait can run longer than asked.
            if (errno == EAGAIN) return false;
            if (errno != EINTR) return false;
        }
    }

private:
    sigset_t set_{}, old_{};
};

bool makeContainer(const std::filesystem::path& dir, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // Only the last component gets mode 0700; parents come from create_directories with default
    // permissions, and a failure there shows up as this mkdir failing.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        err << prefix << "cannot create the container " << dir.string() << ": " << std::strerror(errno) << '\n';
        return false;
    }
    // EEXIST can also mean a plain file of that name, which this check turns into an error.
    if (!std::filesystem::is_directory(dir, ec)) {
        err << prefix << dir.string() << " is not a directory\n";
        return false;
    }
    return true;
}

// This machine, through its /proc and /sys.
class LocalMachine : public companion::Machine {
public:
    explicit LocalMachine(companion::SamplerOptions options) : sampler_(std::move(options)) {}
    // Takes a first sample and discards its result, before the loop's first read().
    void prime() override { sampler_.sample(false); }
    std::expected<std::optional<Snapshot>, std::string> read() override { return sampler_.sample(); }
    companion::Histories& histories() override { return sampler_.histories(); }

private:
    companion::Sampler sampler_;
};

// The host of an http(s) URL, for a default machine name.
std::string hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    return std::string(url.substr(0, url.find('/')));
}

// Checks the options that choose the machine; the reason for a usage error.
std::optional<std::string> machineProblem(const CompanionOptions& o) {
    // The rules are checked in order, so only the first one broken is reported.
    if (o.nodeExporter && o.prometheus) return "give --node-exporter or --prometheus, not both";
    if (o.prometheus && !o.instance) return "--prometheus needs --instance NAME";
    if (o.instance && !o.prometheus) return "--instance goes with --prometheus";
    if (o.instance && o.instance->empty()) return "--instance needs a name";
    const bool remote = o.nodeExporter || o.prometheus;
    if (remote && o.sysroot != "/") return "--sysroot reads this machine; it does not go with --node-exporter or --prometheus";
    if (!remote && (o.basicAuthFile || o.bearerTokenFile)) return "credentials go with --node-exporter or --prometheus";
    if (o.name && !host::isMachineName(*o.name))
        return "--name wants 1 to 64 letters, digits, '.', '_' or '-' (not first), not '" + *o.name + "'";
    for (const auto* url : {&o.nodeExporter, &o.prometheus})
        if (*url)
            if (auto problem = companion::urlProblem(**url)) return problem;
    return std::nullopt;
}

}  // namespace

// Example: "build-box:9100" gives "build-box"; "fe80::1" has two colons, so it keeps them as '_'
// and gives "fe80__1"; a text of only dots and dashes ends empty and gives "machine".
std::string machineNameFrom(std::string_view text) {
    // "[::1]:9100" and "host:9100" lose the port; a bare IPv6 address keeps its colons (replaced).
    if (text.starts_with('[')) {
        text.remove_prefix(1);
        text = text.substr(0, text.find(']'));
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos && text.find(':') == colon) {
        text = text.substr(0, colon);
    }
    std::string name;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name += ok ? c : '_';
    }
    while (!name.empty() && (name[0] == '.' || name[0] == '-')) name.erase(0, 1);
    if (name.size() > 64) name.resize(64);
    return name.empty() ? "machine" : name;
}

int runCompanion(const CompanionOptions& options, std::ostream& err) {
    // These are the same bounds the command checks, repeated so that options built directly are
    // rejected too; NaN fails isfinite.
    if (!std::isfinite(options.interval) || options.interval < 0.1 || options.interval > 3600) {
        err << prefix << "--interval must be between 0.1 and 3600 seconds\n";
        return 2;
    }
    if (const auto problem = machineProblem(options)) {
        err << prefix << *problem << '\n';
        return 2;
    }
    companion::HttpOptions http;
    if (options.basicAuthFile || options.bearerTokenFile) {
        auto credentials = companion::readCredentials(options.basicAuthFile, options.bearerTokenFile);
        if (!credentials) {
            err << prefix << credentials.error() << '\n';
            return 2;
        }
        http.credentials = std::move(*credentials);
    }
    std::optional<std::string> name = options.name;
    // An explicit --name wins, then the node_exporter host, then the Prometheus instance; a local
    // run with no name writes into the root itself.
    if (!name && options.nodeExporter) name = machineNameFrom(hostOf(*options.nodeExporter));
    if (!name && options.instance) name = machineNameFrom(*options.instance);

    const auto root = host::AppGroup{.containerOverride = options.container}.containerURL();
    if (!root) {
        err << prefix << "no container: give --container DIR, or set ORVAX_CONTAINER or XDG_RUNTIME_DIR\n";
        return 2;
    }
    // Each machine in a directory of its own beside (below) this machine's document.
    const auto container = name ? *root / *name : *root;
    // The root is made first so that, when missing, it gets mode 0700 too instead of the default
    // that create_directories would give it.
    if (name && !makeContainer(*root, err)) return 1;
    if (!makeContainer(container, err)) return 1;
    auto lock = companion::ContainerLock::acquire(container);
    if (!lock) {
        err << prefix << lock.error().message << '\n';
        // A lock held by another companion exits 2; any other lock failure exits 1.
        return lock.error().failure == companion::ContainerLock::Failure::held ? 2 : 1;
    }
    companion::removeStaleTemporaries(container);
    companion::DocumentWriter writer(container);
    const std::filesystem::path& document = writer.document();

    // Before the D-Bus connection starts its worker thread, which inherits the mask.
    StopSignals stop;
    std::unique_ptr<companion::Machine> machine;
    if (options.nodeExporter) {
        machine = std::make_unique<companion::NodeExporterMachine>(*options.nodeExporter, std::move(http));
    } else if (options.prometheus) {
        machine = std::make_unique<companion::PrometheusMachine>(*options.prometheus, *options.instance, options.interval,
                                                                 std::move(http));
    } else {
        machine = std::make_unique<LocalMachine>(companion::SamplerOptions{
            .root = {.dir = options.sysroot}, .interval = options.interval, .useBus = options.sysroot == "/"});
    }
    // Seeding from the last document lets the histories carry on from it instead of starting
    // empty.
    machine->histories().seedFrom(document, foundation::Date::now());

    const companion::Root clock;
    machine->prime();
    // Deadlines advance by whole intervals from here, so samples keep a fixed cadence rather than
    // drifting by each iteration's own work time.
    double deadline = clock.now();
    std::string lastError;
    const auto report = [&](const std::string& problem) {
        if (problem != lastError) err << prefix << problem << (options.once ? "" : " (retrying)") << '\n';
        lastError = problem;
    };
    for (;;) {
        deadline += options.interval;
        const double now = clock.now();
        // After a stall (suspend, a slow source) start counting again instead of catching up.
        if (deadline < now) deadline = now;
        // A zero span still polls once, so a pending stop signal is seen before the next read.
        if (stop.wait(deadline - now)) return 0;
        auto reading = machine->read();
        if (!reading) {
            // The document stays as it was and ages into offline.
            report(reading.error());
            if (options.once) return 1;
            continue;
        }
        if (!*reading) continue;  // rates primed only
        Snapshot& s = **reading;
        // Example: name "box" and chip "Intel Core i7" give "box · Intel Core i7"; an empty chip
        // gives just "box".
        if (name) s.chip = s.chip.empty() ? *name : *name + " \u00b7 " + s.chip;
        auto text = encodeSnapshot(s);
        std::expected<void, std::string> written;
        if (text) {
            written = writer.write(*text);
        } else {
            written = std::unexpected("cannot write the sample: " + text.error());
        }
        if (!written) {
            report(written.error());
        } else if (!lastError.empty()) {
            err << prefix << "writing " << document.string() << " again\n";
            lastError.clear();
        }
        // With once, the first write attempt decides the exit code; a read failure has already
        // returned 1 above.
        if (options.once) return written ? 0 : 1;
    }
}

}  // namespace orvax
