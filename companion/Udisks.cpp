// udisks2's view of the mounted drives, for DriveSource.
#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <string>

#include "companion/Bus.hpp"
#include "companion/Drives.hpp"

namespace orvax::companion {

namespace {

// Returns false for null properties, an absent property or one that is not a boolean.
bool boolProperty(GVariant* props, const char* name) {
    gboolean value = FALSE;
    return props && g_variant_lookup(props, name, "b", &value) && value;
}

}  // namespace

// Asks udisks2 for all managed objects, recording which drive objects are removable and which
// filesystem blocks have a mount point. It then returns the names of mounted file systems on
// removable drives, or nothing when the call fails. The std::map keys give object-path order.
std::optional<std::vector<std::string>> udisksDrives(Bus& bus) {
    const Variant reply = bus.call("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                                   "GetManagedObjects", "(a{oa{sa{sv}}})");
    if (!reply) return std::nullopt;
    // The child and each `interfaces` value are references taken here and released below.
    GVariant* objects = g_variant_get_child_value(reply.get(), 0);
    // Removable drives, then the mounted file systems on them in object-path order.
    std::map<std::string, bool> removable;
    struct Mounted {
        std::string drive, label, mountPoint;
    };
    std::map<std::string, Mounted> mounted;
    GVariantIter it;
    g_variant_iter_init(&it, objects);
    const gchar* path = nullptr;
    GVariant* interfaces = nullptr;
    while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &path, &interfaces)) {
        GVariant* drive = g_variant_lookup_value(interfaces, "org.freedesktop.UDisks2.Drive", G_VARIANT_TYPE("a{sv}"));
        GVariant* block = g_variant_lookup_value(interfaces, "org.freedesktop.UDisks2.Block", G_VARIANT_TYPE("a{sv}"));
        GVariant* fs = g_variant_lookup_value(interfaces, "org.freedesktop.UDisks2.Filesystem", G_VARIANT_TYPE("a{sv}"));
        if (drive) {
            const gchar* connection = nullptr;
            // A drive counts as removable when it is on the USB bus or any of the three removable
            // properties is true.
            const bool usb = g_variant_lookup(drive, "ConnectionBus", "&s", &connection) && std::string_view(connection) == "usb";
            removable[path] = usb || boolProperty(drive, "Removable") || boolProperty(drive, "MediaRemovable") ||
                              boolProperty(drive, "Ejectable");
        }
        // A block must carry a Filesystem interface and not be hinted to be ignored. Only its
        // first mount point is kept.
        if (block && fs && !boolProperty(block, "HintIgnore")) {
            Mounted m;
            const gchar* s = nullptr;
            if (g_variant_lookup(block, "Drive", "&o", &s)) m.drive = s;
            if (g_variant_lookup(block, "IdLabel", "&s", &s)) m.label = s;
            if (GVariant* points = g_variant_lookup_value(fs, "MountPoints", G_VARIANT_TYPE("aay"))) {
                if (g_variant_n_children(points) > 0) {
                    GVariant* first = g_variant_get_child_value(points, 0);
                    gsize n = 0;
                    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(first, &n, 1));
                    // A bytestring, NUL-terminated on the bus.
                    m.mountPoint.assign(bytes, std::find(bytes, bytes + n, '\0'));
                    g_variant_unref(first);
                }
                g_variant_unref(points);
            }
            if (!m.mountPoint.empty()) mounted.emplace(path, std::move(m));
        }
        for (GVariant* v : {drive, block, fs})
            if (v) g_variant_unref(v);
        g_variant_unref(interfaces);
    }
    g_variant_unref(objects);
    std::vector<std::string> names;
    for (const auto& [blockPath, m] : mounted) {
        const auto d = removable.find(m.drive);
        // Blocks whose drive is absent from the map, including those with no Drive property, are
        // skipped.
        if (d == removable.end() || !d->second) continue;
        std::string name = m.label;
        if (name.empty()) {
            std::string_view p = m.mountPoint;
            while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
            // Without a label the last path component names it: "/media/u/STICK/" gives "STICK".
            // The root "/" gives an empty name, which is dropped.
            name = std::string(p.substr(p.rfind('/') + 1));
        }
        // A name already listed is not added again.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace orvax::companion
