// Decodes arbitrary bytes; whatever decodes must write back and decode to an equal record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "snapshot/Snapshot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = orvax::decodeSnapshot(bytes);
    if (!decoded) {
        if (decoded.error().reason.empty()) {
            std::fputs("decode failed without a reason\n", stderr);
            std::abort();
        }
        return 0;
    }
    // A decoded record holds only finite numbers, so writing it cannot fail.
    const auto text = orvax::encodeSnapshot(*decoded);
    if (!text) {
        std::fprintf(stderr, "encoding a decoded record failed: %s\n", text.error().c_str());
        std::abort();
    }
    const auto again = orvax::decodeSnapshot(*text);
    if (!again) {
        std::fprintf(stderr, "written record does not decode: %s\n%s\n", again.error().message().c_str(),
                     text->c_str());
        std::abort();
    }
    if (!(*again == *decoded)) {
        std::fprintf(stderr, "round trip changed the record:\n%s\n", text->c_str());
        std::abort();
    }
    return 0;
}
