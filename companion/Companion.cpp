#include "companion/Companion.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>

#include "companion/Sampler.hpp"
#include "companion/Writer.hpp"
#include "foundation/ReplaceFile.hpp"
#include "host/Platform.hpp"

namespace orvax {

namespace {

constexpr const char* prefix = "orvax companion: ";

// SIGTERM and SIGINT are blocked and taken synchronously with sigtimedwait, so no handler runs
// in the middle of a write and a stop request always finds the temporary file gone.
class StopSignals {
public:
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
        timespec ts{.tv_sec = static_cast<time_t>(seconds),
                    .tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
        for (;;) {
            const int sig = sigtimedwait(&set_, nullptr, &ts);
            if (sig > 0) return true;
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
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        err << prefix << "cannot create the container " << dir.string() << ": " << std::strerror(errno) << '\n';
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        err << prefix << dir.string() << " is not a directory\n";
        return false;
    }
    return true;
}

}  // namespace

int runCompanion(const CompanionOptions& options, std::ostream& err) {
    if (!std::isfinite(options.interval) || options.interval < 0.1 || options.interval > 3600) {
        err << prefix << "--interval must be between 0.1 and 3600 seconds\n";
        return 2;
    }
    const auto container = host::AppGroup{.containerOverride = options.container}.containerURL();
    if (!container) {
        err << prefix << "no container: give --container DIR, or set ORVAX_CONTAINER or XDG_RUNTIME_DIR\n";
        return 2;
    }
    if (!makeContainer(*container, err)) return 1;
    auto lock = companion::ContainerLock::acquire(*container);
    if (!lock) {
        err << prefix << lock.error().message << '\n';
        return lock.error().failure == companion::ContainerLock::Failure::held ? 2 : 1;
    }
    companion::removeStaleTemporaries(*container);
    const std::filesystem::path document = *container / "snapshot.json";

    // Before the D-Bus connection starts its worker thread, which inherits the mask.
    StopSignals stop;
    companion::SamplerOptions sampling{.root = {.dir = options.sysroot},
                                       .interval = options.interval,
                                       .useBus = options.sysroot == "/"};
    companion::Sampler sampler(std::move(sampling));
    sampler.histories().seedFrom(document, foundation::Date::now());

    const companion::Root clock;
    sampler.sample(false);
    double deadline = clock.now();
    std::string lastError;
    for (;;) {
        deadline += options.interval;
        const double now = clock.now();
        // After a stall (suspend, a slow source) start counting again instead of catching up.
        if (deadline < now) deadline = now;
        if (stop.wait(deadline - now)) return 0;
        const Snapshot s = sampler.sample();
        auto text = encodeSnapshot(s);
        std::expected<void, std::string> written;
        if (text) {
            written = foundation::replaceFile(document, *text);
        } else {
            written = std::unexpected("cannot write the sample: " + text.error());
        }
        if (!written) {
            if (written.error() != lastError) err << prefix << written.error() << (options.once ? "" : " (retrying)") << '\n';
            lastError = written.error();
        } else if (!lastError.empty()) {
            err << prefix << "writing " << document.string() << " again\n";
            lastError.clear();
        }
        if (options.once) return written ? 0 : 1;
    }
}

}  // namespace orvax
