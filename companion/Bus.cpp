/*
 * Keeps one private GDBus connection and reuses it across calls: call() first goes through
 * connect(), which keeps a live connection, drops a closed one, and refuses to dial again until
 * retrySeconds have passed since the last failure. The failure time comes from the steady clock,
 * so changes to the wall clock neither shorten nor stretch the back-off. Replies are handed back
 * owned by a Variant whose deleter drops the reference.
 */
#include "companion/Bus.hpp"

#include <gio/gio.h>

#include <chrono>

namespace orvax::companion {

namespace {
// Monotonic seconds for the retry back-off; only differences between two readings are ever used.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void VariantDeleter::operator()(_GVariant* v) const {
    if (v) g_variant_unref(v);
}

Bus::Bus(std::optional<std::string> address) : address_(std::move(address)) {}

Bus::~Bus() {
    if (connection_) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

bool Bus::connect() {
    if (connection_ && !g_dbus_connection_is_closed(connection_)) return true;
    if (connection_) {
        g_object_unref(connection_);
        connection_ = nullptr;
    }
    const double now = steadySeconds();
    // Example: a failed dial at 100 s makes every call up to 130 s return at once without dialing;
    // the first call after that tries again.
    if (failedAt_ && now - *failedAt_ < retrySeconds) return false;
    // A private connection, not the shared singleton: it never ends the process when the bus
    // goes away, and tests can point it anywhere.
    gchar* address = address_ ? g_strdup(address_->c_str()) : g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
    }
    if (!connection_) {
        failedAt_ = now;
        return false;
    }
    failedAt_.reset();
    return true;
}

Variant Bus::call(const char* service, const char* path, const char* interface, const char* method,
                  const char* replyType, int timeoutMs) {
    if (!connect()) return nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, service, path, interface, method, nullptr,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
                                                  nullptr, &error);
    // The error text is dropped; g_dbus_connection_call_sync returns null on failure, so the
    // caller gets an empty Variant.
    if (error) g_error_free(error);
    return Variant(reply);
}

}  // namespace orvax::companion
