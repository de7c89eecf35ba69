#pragma once
// A D-Bus connection through GDBus (GIO), kept open between calls and reopened after a failure
// no more often than every `retrySeconds`, so a machine without the service costs nothing.
#include <memory>
#include <optional>
#include <string>

struct _GDBusConnection;
struct _GVariant;

namespace orvax::companion {

struct VariantDeleter {
    void operator()(_GVariant* v) const;
};
using Variant = std::unique_ptr<_GVariant, VariantDeleter>;

class Bus {
public:
    // The system bus ($DBUS_SYSTEM_BUS_ADDRESS when set), or the bus at `address`.
    explicit Bus(std::optional<std::string> address = std::nullopt);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Calls a method with no arguments and returns its reply when it has the type `replyType`
    // ("(a(ssssuu))"); nothing on any failure. Waits at most `timeoutMs`.
    Variant call(const char* service, const char* path, const char* interface, const char* method,
                 const char* replyType, int timeoutMs = 500);

    static constexpr double retrySeconds = 30;

private:
    bool connect();

    std::optional<std::string> address_;
    _GDBusConnection* connection_ = nullptr;
    std::optional<double> failedAt_;
};

}  // namespace orvax::companion
