#pragma once
// A pointer and a keyboard of the test's own on a wlroots compositor (wlr-virtual-pointer and
// virtual-keyboard), where the headless backend has no input devices and its seat so offers
// clients neither: no clicks, and no keyboard focus to give or to take.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace orvax::test {

class VirtualInput {
public:
    // Connects to the compositor's socket and adds both to its seat, the pointer moving over an
    // output layout of `width` x `height` pixels.
    static std::expected<std::unique_ptr<VirtualInput>, std::string> connect(const std::filesystem::path& socket,
                                                                             int width, int height);
    ~VirtualInput();
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    std::expected<void, std::string> moveTo(int x, int y);
    // Moves to the pixel, then presses and releases the left button there.
    std::expected<void, std::string> click(int x, int y);

    // What connect binds, for its registry listener.
    struct Globals {
        wl_seat* seat = nullptr;
        zwlr_virtual_pointer_manager_v1* pointers = nullptr;
        zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    };

private:
    VirtualInput(int width, int height) : width_(width), height_(height) {}
    std::expected<void, std::string> send();

    int width_, height_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

}  // namespace orvax::test
