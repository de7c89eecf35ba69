#pragma once
// Helper processes for the desktop tests: a private message bus standing in for the system bus,
// the mock udisks2 on it, and programs started with an environment of the test's choosing.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvax::test {

// Starts `argv` in a process group of its own with `env` added to the environment; its stdout
// goes to /dev/null and its stderr to a pipe that `Child::readErr` reads. -1 on failure.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Child();  // SIGTERM to the group, then waits
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Reads stderr until `text` has appeared in it or `timeout` passes; true when it appeared.
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout);
    // The same until `ready` holds for what stderr said so far.
    bool waitForErr(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout);
    const std::string& err() const { return err_; }
    // Waits up to `timeout` for the process to end; its exit status (or 128 + signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void stop();

private:
    void drain(int timeoutMs);

    pid_t pid_ = -1;
    int errFd_ = -1;
    std::string err_;
    std::optional<int> status_;
};

// A dbus-daemon of our own; empty address when none could start.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    const std::string& address() const { return address_; }

    // Starts python3-dbusmock with the udisks2 fixture and waits until it owns its name. The
    // reason when it does not.
    std::optional<std::string> startUdisks();
    // The calls the mock recorded since the last time, as "Method /object/path" lines.
    std::vector<std::string> takeJournal();

private:
    std::string address_;
    pid_t daemon_ = -1;
    pid_t mock_ = -1;
};

// True when `program` is found on PATH.
bool onPath(const std::string& program);

}  // namespace orvax::test
