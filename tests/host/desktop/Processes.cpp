/*
 * Runs helper processes for the desktop tests. Child forks a program into its own process group,
 * sends its stdout to /dev/null and collects its stderr through a pipe that drain reads a piece at
 * a time. waitForErr and wait both loop over drain, and stop signals the whole group. PrivateBus
 * starts a dbus-daemon through popen, and startUdisks forks python3-dbusmock onto that daemon as
 * the system bus, then polls until the mock owns its name. callOn opens a new connection for every
 * call.
 */
#include "tests/host/desktop/Processes.hpp"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace orvax::test {

using namespace std::chrono;

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int fds[2];
    // On failure pid_ stays -1, which stop, wait and the destructor treat as nothing to do.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // A group of its own lets stop reach the program and anything it starts with one kill on
        // -pid.
        setpgid(0, 0);
        // Set in the child only, so the test process's environment stays unchanged.
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit skips the atexit handlers and the stdio flushing copied from the parent; 127 marks
        // an exec that failed.
        _exit(127);
    }
    // Closing the parent's write end lets read see end of file once the child's side closes its
    // copies.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // Also set from the parent, so the group exists even if the child has not yet run setpgid when
    // a signal is sent.
    setpgid(pid_, pid_);
    errFd_ = fds[0];
}

Child::~Child() {
    stop();
    if (errFd_ >= 0) close(errFd_);
}

void Child::stop() {
    // Nothing to do when no process was started or it has already been reaped.
    if (pid_ <= 0 || status_) return;
    kill(-pid_, SIGTERM);
    // SIGTERM first, with five seconds to exit, then SIGKILL.
    if (!wait(seconds(5))) {
        kill(-pid_, SIGKILL);
        wait(seconds(5));
    }
}

void Child::drain(int timeoutMs) {
    if (errFd_ < 0) return;
    pollfd p{errFd_, POLLIN, 0};
    // One poll and at most one read of up to 4096 bytes per call; the callers loop.
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    const ssize_t n = read(errFd_, buf, sizeof buf);
    if (n > 0) err_.append(buf, static_cast<std::size_t>(n));
    else if (n == 0) {
        // End of file: setting errFd_ to -1 ends the loops in waitForErr and wait.
        close(errFd_);
        errFd_ = -1;
    }
}

bool Child::waitForErr(const std::string& text, milliseconds timeout) {
    return waitForErr([&](const std::string& err) { return err.find(text) != std::string::npos; }, timeout);
}

bool Child::waitForErr(const std::function<bool(const std::string&)>& ready, milliseconds timeout) {
    const auto end = steady_clock::now() + timeout;
    // Checked before any read, so text that was already collected returns at once.
    while (!ready(err_)) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0 || errFd_ < 0) return ready(err_);
        // Reads in slices of at most 100 ms: a 250 ms timeout polls for 100, 100 and then 50 ms.
        drain(static_cast<int>(std::min<long long>(left, 100)));
    }
    return true;
}

std::optional<int> Child::wait(milliseconds timeout) {
    // The status is cached once the process is reaped, so later calls return it without calling
    // waitpid.
    if (status_ || pid_ <= 0) return status_;
    const auto end = steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Death by a signal maps to 128 plus the signal number, so SIGTERM's 15 gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Whatever it still had to say.
            while (errFd_ >= 0) drain(100);
            return status_;
        }
        if (steady_clock::now() >= end) return std::nullopt;
        // Reading stderr while waiting keeps a full pipe from blocking the child's writes.
        drain(20);
    }
}

PrivateBus::PrivateBus() {
    // With --fork the command returns once the daemon runs; the daemon prints its address and then
    // its pid, one per line.
    FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    char address[512] = {}, pid[32] = {};
    const bool ok = p && fgets(address, sizeof address, p) && fgets(pid, sizeof pid, p);
    if (p) pclose(p);
    if (!ok) return;
    address_ = address;
    // Drops the trailing newline that fgets keeps.
    address_.erase(address_.find_last_not_of('\n') + 1);
    daemon_ = std::atoi(pid);
}

PrivateBus::~PrivateBus() {
    // The mock is a child of this process, so it is signalled and reaped; the daemon forked away
    // from popen's shell and is only signalled.
    if (mock_ > 0) {
        kill(mock_, SIGTERM);
        waitpid(mock_, nullptr, 0);
    }
    if (daemon_ > 0) kill(daemon_, SIGTERM);
}

namespace {

GVariant* callOn(const std::string& address, const char* service, const char* path, const char* interface,
                 const char* method, GVariant* args, const char* replyType) {
    // The message bus flag makes the connection register on the bus before any call is made.
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!c) {
        // g_variant_new returns a floating reference that the call would have consumed; when the
        // call is skipped, it is sunk and released here.
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return nullptr;
    }
    // Returns null on any error, on a reply of another type, or when no reply comes within 5000
    // ms; the caller owns the result.
    GVariant* r = g_dbus_connection_call_sync(c, service, path, interface, method, args, G_VARIANT_TYPE(replyType),
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
    return r;
}

}  // namespace

std::optional<std::string> PrivateBus::startUdisks() {
    if (address_.empty()) return "no dbus-daemon could start";
    mock_ = fork();
    if (mock_ == 0) {
        // dbusmock connects to the system bus, so pointing that address at the private daemon
        // keeps the mock off the real system bus.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1);
        // Debian's own interpreter, which has the python3-dbusmock package.
        execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--template", ORVAX_UDISKS_FIXTURE,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up to 400 tries 25 ms apart, about ten seconds in all.
    for (int i = 0; i < 400; ++i) {
        GVariant* r = callOn(address_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", g_variant_new("(s)", "org.freedesktop.UDisks2"), "(b)");
        gboolean has = FALSE;
        if (r) {
            g_variant_get(r, "(b)", &has);
            g_variant_unref(r);
        }
        if (has) return std::nullopt;
        if (waitpid(mock_, nullptr, WNOHANG) == mock_) {
            // Set to -1 once reaped, so the destructor does not signal a pid that may since have
            // been reused.
            mock_ = -1;
            return "python3-dbusmock did not start (is the python3-dbusmock package installed?)";
        }
        std::this_thread::sleep_for(milliseconds(25));
    }
    return "the mock never took its name";
}

std::vector<std::string> PrivateBus::takeJournal() {
    std::vector<std::string> out;
    GVariant* r = callOn(address_, "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", "org.freedesktop.DBus.Mock",
                         "TakeJournal", nullptr, "(a(ss))");
    if (!r) return {"(no journal)"};
    GVariantIter* it = nullptr;
    g_variant_get(r, "(a(ss))", &it);
    // The &s format borrows strings from r, so each one is copied before r is released.
    const gchar *method = nullptr, *path = nullptr;
    while (g_variant_iter_next(it, "(&s&s)", &method, &path)) out.push_back(std::string(method) + " " + path);
    g_variant_iter_free(it);
    g_variant_unref(r);
    return out;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // When PATH is unset, /usr/bin and /bin are searched.
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // Empty entries, as in a::b, are skipped.
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace orvax::test
