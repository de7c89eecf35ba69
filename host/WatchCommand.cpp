/*
 * Keeps one image file per family in step with the widget's data. runWatch settles the families,
 * the output directory and the raster limits, then hands a Watcher to run. run owns the loop:
 * refresh draws every family, then poll waits on a signalfd for SIGTERM/SIGINT, a WallClockTimer
 * set to the earliest reload date, and a FileWatch on the shared document. Each refresh skips a
 * family whose display list equals the one behind its file. A file is rewritten only when its
 * encoded bytes differ, with lists, bytes and canvases kept in per-family maps across refreshes.
 */
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>

#include "foundation/ReplaceFile.hpp"
#include "host/FileWatch.hpp"
#include "host/Watch.hpp"

namespace host {

Watcher::Watcher(const WidgetBundle& bundle, Request request, Platform platform, std::vector<WidgetFamily> families,
                 std::filesystem::path outputDirectory, std::ostream& log)
    : bundle_(bundle),
      request_(std::move(request)),
      platform_(std::move(platform)),
      families_(std::move(families)),
      outputDirectory_(std::move(outputDirectory)),
      log_(log) {}

std::filesystem::path Watcher::outputPath(WidgetFamily family) const {
    return outputDirectory_ / ("orvax-" + shortFamilyName(family) + "." + extension(imageFormat(request_)));
}

std::optional<std::filesystem::path> Watcher::watchedFile() const {
    return bundle_.sharedFile ? bundle_.sharedFile(platform_) : std::nullopt;
}

std::optional<foundation::Date> Watcher::refresh() {
    std::optional<foundation::Date> next;
    bool wrote = false;
    for (WidgetFamily family : families_) {
        const auto scene = makeScene(bundle_, request_, platform_, family);
        if (!scene) {
            log_ << bundle_.programName << " watch: " << scene.error().message << '\n';
            continue;
        }
        // The earliest reload date is taken before drawing, so a family whose drawing fails still
        // sets the next wake-up.
        if (scene->reloadAfter && (!next || *scene->reloadAfter < *next)) next = scene->reloadAfter;
        auto list = sceneDisplayList(*scene, request_);
        if (!list) {
            log_ << bundle_.programName << " watch: " << list.error().message << '\n';
            continue;
        }
        // The same list draws the same picture: no raster, no encoding.
        auto& drawn = drawn_[family];
        // drawn_ holds the list behind the file on disk, so an equal list means the file is
        // already right.
        if (drawn && *drawn == *list) continue;
        // Each family keeps its own canvas in canvases_ across refreshes, and that canvas is
        // passed to every draw of the family.
        const auto bytes = drawDisplayList(*list, request_, &canvases_[family]);
        if (!bytes) {
            log_ << bundle_.programName << " watch: " << bytes.error().message << '\n';
            continue;
        }
        auto& last = written_[family];
        // Different lists can still encode to the same bytes. The list is recorded anyway, so the
        // next refresh with this list skips drawing.
        if (*bytes == last) {
            drawn = std::move(*list);
            continue;
        }
        const std::filesystem::path path = outputPath(family);
        // On a failed write neither the bytes nor the list are recorded, so the next refresh draws
        // and tries again.
        if (const auto replaced = foundation::replaceFile(path, *bytes); !replaced) {
            log_ << bundle_.programName << " watch: " << replaced.error() << '\n';
            continue;
        }
        last = *bytes;
        drawn = std::move(*list);
        wrote = true;
        // endl flushes, so a reader on a pipe sees each path as soon as its file is in place.
        if (out_) *out_ << path.string() << std::endl;
    }
    // This also counts a refresh where every family failed or was skipped, since only a completed
    // write sets wrote.
    if (!wrote) ++unchanged_;
    return next;
}

int Watcher::run(std::ostream& out) {
    out_ = &out;
    // The signals arrive as readable data between events, never in the middle of a write, so
    // no temporary file is ever left behind.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // The signals are blocked before the signalfd is made, so they stay pending and are read from
    // the descriptor instead of ending the process at once. Nothing here unblocks them again.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        log_ << bundle_.programName << " watch: cannot wait for signals: " << std::strerror(errno) << '\n';
        return exitFailure;
    }
    std::optional<FileWatch> file;
    // With no shared file, the third descriptor is -1, which poll ignores, so only signals and the
    // timer wake the loop.
    if (const auto path = watchedFile()) file.emplace(*path);
    WallClockTimer timer;

    for (;;) {
        // A refresh without a reload date leaves the timer as it was.
        if (const auto next = refresh()) timer.set(next->unixTime());
        pollfd fds[3] = {{signals, POLLIN, 0}, {timer.fd(), POLLIN, 0}, {file ? file->fd() : -1, POLLIN, 0}};
        bool again = false;
        // Wake-ups whose drain reports nothing new go back to waiting without a refresh.
        while (!again) {
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                log_ << bundle_.programName << " watch: " << std::strerror(errno) << '\n';
                ::close(signals);
                return exitFailure;
            }
            // The signal descriptor is checked first, so a stop wins over a timer or file event
            // that arrives in the same wake-up.
            if (fds[0].revents) {
                ::close(signals);
                return exitOK;
            }
            if (fds[1].revents && timer.drain()) again = true;
            if (fds[2].revents && file->drain()) again = true;
        }
    }
}

namespace {

int runWatch(Invocation& inv) {
    const WidgetBundle& bundle = inv.bundle;
    std::vector<WidgetFamily> families = inv.request.families;
    if (families.empty()) {
        // Every family the widget supports and can draw.
        for (WidgetFamily f : bundle.configuration.supportedFamilies)
            if (!bundle.viewUnavailable || !bundle.viewUnavailable(f)) families.push_back(f);
    } else if (bundle.viewUnavailable) {
        // Families named with --family must all be drawable; the first that is not ends the
        // command with the widget's reason.
        for (WidgetFamily f : families)
            if (const auto why = bundle.viewUnavailable(f)) return inv.failure(*why);
    }
    if (families.empty()) return inv.failure("the widget offers no family to draw");
    // An explicitly empty --output-dir reaches the check below; without the option, the current
    // directory is used.
    const std::filesystem::path dir = inv.value("output-dir").value_or(".");
    if (dir.empty()) return inv.usageError("--output-dir needs a directory");
    std::error_code ec;
    // The error code keeps a failed lookup from throwing; such a failure counts as no directory.
    if (!std::filesystem::is_directory(dir, ec)) return inv.unreadable("no directory " + dir.string());
    // Fail early on a size or scale that cannot be drawn, before settling in.
    if (imageFormat(inv.request) == ui::ImageFormat::png)
        for (WidgetFamily f : families)
            if (const auto problem = rasterProblem(inv.request.size.value_or(displaySize(f)), inv.request.scale.value_or(2)))
                return inv.usageError(*problem);
    // inv.err becomes the log for per-refresh failures, which do not end the watch.
    Watcher watcher(bundle, inv.request, inv.platform, std::move(families), dir, inv.err);
    return watcher.run(inv.out);
}

}  // namespace

Command watchCommand() {
    return {
        .name = "watch",
        .summary = "Keep an image file of each family current as the snapshot changes.",
        .description =
            "Draws each family (every one the widget can draw, unless --family is given, as often as\n"
            "wanted) into DIR/orvax-FAMILY.FMT, then redraws whenever the container's snapshot.json is\n"
            "replaced and at each reload date of the timeline, so a stale document turns offline on time.\n"
            "A file is replaced atomically, and only when its picture changed; its path is printed then.\n"
            "Between events it sleeps. SIGTERM or SIGINT ends it.",
        .options = {{"output-dir", "DIR", "Write the images into DIR (default: the current directory)."}},
        .shared = {SharedOption::family, SharedOption::snapshot, SharedOption::scale, SharedOption::format,
                   SharedOption::size, SharedOption::extendedRange, SharedOption::machine},
        .run = runWatch,
    };
}

}  // namespace host
