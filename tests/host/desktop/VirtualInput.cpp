/*
 * Connects to a Wayland compositor as a client, binds its seat and the virtual pointer and virtual
 * keyboard managers through the registry, creates one device of each on that seat, and then drives
 * the pointer with absolute motion and left-button clicks. Every batch of requests ends in send, a
 * display roundtrip, so each public call returns only once the compositor has handled it, and a
 * compositor that hung up shows as an error rather than as lost input. The globals must be bound
 * during connect's first roundtrip before either device can be created, and the destructor frees
 * the devices before their managers, seat and registry.
 */
#include "tests/host/desktop/VirtualInput.hpp"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace orvax::test {

namespace {

// Protocol event times are 32-bit milliseconds; the steady clock's count is truncated to fit and
// wraps after about 49.7 days.
std::uint32_t now() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

template <typename T>
void bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, T*& into) {
    // Always binds version 1, and keeps the first global if one interface is advertised twice.
    if (!into) into = static_cast<T*>(wl_registry_bind(registry, name, &interface, 1));
}

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    // data is the Globals that connect registered with the listener; interfaces not named here are
    // ignored.
    auto* g = static_cast<VirtualInput::Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) bind(registry, name, wl_seat_interface, g->seat);
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        bind(registry, name, zwlr_virtual_pointer_manager_v1_interface, g->pointers);
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        bind(registry, name, zwp_virtual_keyboard_manager_v1_interface, g->keyboards);
}

// Removals are ignored; bound objects live until the destructor.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

}  // namespace

std::expected<std::unique_ptr<VirtualInput>, std::string> VirtualInput::connect(const std::filesystem::path& socket,
                                                                                int width, int height) {
    // The constructor is private, which rules out make_unique here.
    std::unique_ptr<VirtualInput> p(new VirtualInput(width, height));
    // An absolute path is taken as the socket itself, whatever XDG_RUNTIME_DIR says.
    p->display_ = wl_display_connect(socket.c_str());
    if (!p->display_) return std::unexpected("cannot connect to " + socket.string() + ": " + std::strerror(errno));
    p->registry_ = wl_display_get_registry(p->display_);
    wl_registry_add_listener(p->registry_, &registryListener, &p->globals_);
    // This roundtrip makes the compositor list its globals, so onGlobal has run before the checks
    // below.
    if (wl_display_roundtrip(p->display_) < 0) return std::unexpected("the compositor hung up");
    if (!p->globals_.seat) return std::unexpected("the compositor offers no seat");
    if (!p->globals_.pointers) return std::unexpected("the compositor offers no zwlr_virtual_pointer_manager_v1");
    if (!p->globals_.keyboards) return std::unexpected("the compositor offers no zwp_virtual_keyboard_manager_v1");
    p->pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(p->globals_.pointers, p->globals_.seat);
    p->keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(p->globals_.keyboards, p->globals_.seat);
    // Flushes the two creation requests and waits, so a protocol error from creating them is
    // reported by connect.
    if (auto sent = p->send(); !sent) return std::unexpected(sent.error());
    return p;
}

VirtualInput::~VirtualInput() {
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (globals_.keyboards) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals_.keyboards));
    if (globals_.pointers) zwlr_virtual_pointer_manager_v1_destroy(globals_.pointers);
    if (globals_.seat) wl_seat_destroy(globals_.seat);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        // Flushes the destroy requests to the compositor before the connection closes.
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

std::expected<void, std::string> VirtualInput::send() {
    if (wl_display_roundtrip(display_) < 0)
        return std::unexpected(std::string("the compositor hung up: ") + std::strerror(wl_display_get_error(display_)));
    return {};
}

std::expected<void, std::string> VirtualInput::moveTo(int x, int y) {
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    // Coordinates are relative to a width_ by height_ extent; with 800 by 600, moveTo(400, 300)
    // lands at the middle of the layout.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, now(), u(x), u(y), u(width_), u(height_));
    // The frame closes the group, so the motion is delivered as one event.
    zwlr_virtual_pointer_v1_frame(pointer_);
    return send();
}

std::expected<void, std::string> VirtualInput::click(int x, int y) {
    // The compositor passes the enter and the motion on before the button, in order.
    if (auto moved = moveTo(x, y); !moved) return moved;
    // Press and release each go in their own frame and roundtrip, so the compositor sees two
    // separate button events.
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(pointer_, now(), BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(pointer_);
        if (auto sent = send(); !sent) return sent;
    }
    return {};
}

}  // namespace orvax::test
