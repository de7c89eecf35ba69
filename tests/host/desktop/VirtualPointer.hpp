#pragma once
// A pointer of the test's own on a wlroots compositor (wlr-virtual-pointer), where the headless
// backend has no input devices and so its seat offers clients no pointer at all.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace orvax::test {

class VirtualPointer {
public:
    // Connects to the compositor's socket and adds the pointer to its default seat, moving over an
    // output layout of `width` x `height` pixels.
    static std::expected<std::unique_ptr<VirtualPointer>, std::string> connect(const std::filesystem::path& socket,
                                                                               int width, int height);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    std::expected<void, std::string> moveTo(int x, int y);
    // Moves to the pixel, then presses and releases the left button there.
    std::expected<void, std::string> click(int x, int y);

private:
    VirtualPointer(int width, int height) : width_(width), height_(height) {}
    std::expected<void, std::string> send();

    int width_, height_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

}  // namespace orvax::test
