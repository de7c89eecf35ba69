/*
 * Finds the drive that carries a mounted file system of a given name and takes it away through
 * udisks2 over D-Bus. parseManagedObjects flattens a GetManagedObjects reply into one UdisksObject
 * per object path, keeping the Drive, Block, Filesystem and Encrypted properties used here.
 * planEject turns those objects into an ordered plan of unmounts, locks and a final power-off or
 * eject. ejectDrive runs asynchronously: its reply goes to onObjects, which plans and queues the
 * steps, and then runStep and onStep call them one at a time, each reply starting the next. The
 * heap EjectJob travels through GLib's user-data pointer, owned by whichever callback holds it,
 * and done receives the one outcome.
 */
#include "host/desktop/Udisks.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "foundation/Format.hpp"

namespace host::desktop {

namespace {

constexpr const char* service = "org.freedesktop.UDisks2";

// A missing property, or one of another type, reads as false.
bool flag(GVariant* props, const char* name) {
    gboolean value = FALSE;
    return g_variant_lookup(props, name, "b", &value) && value;
}

// The "&s" and "&o" formats borrow the string from props, so it is copied here while props is
// still referenced. A missing property gives an empty string.
std::string text(GVariant* props, const char* name, const char* type) {
    const gchar* s = nullptr;
    return g_variant_lookup(props, name, type, &s) && s ? std::string(s) : std::string();
}

// An object path property; "/" is how udisks2 says "none".
std::string reference(GVariant* props, const char* name) {
    std::string path = text(props, name, "&o");
    return path == "/" ? std::string() : path;
}

// MountPoints comes as an array of byte arrays; a missing property gives no entries.
std::vector<std::string> byteStrings(GVariant* props, const char* name) {
    std::vector<std::string> out;
    GVariant* array = g_variant_lookup_value(props, name, G_VARIANT_TYPE("aay"));
    if (!array) return out;
    for (gsize i = 0, n = g_variant_n_children(array); i < n; ++i) {
        GVariant* item = g_variant_get_child_value(array, i);
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(item, &size, 1));
        // NUL-terminated on the bus.
        out.emplace_back(bytes, std::find(bytes, bytes + size, '\0'));
        g_variant_unref(item);
    }
    g_variant_unref(array);
    return out;
}

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is returned;
// "/a/b/sda1" gives "sda1".
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

std::vector<UdisksObject> parseManagedObjects(GVariant* reply) {
    std::vector<UdisksObject> out;
    // A reply of any other shape yields no objects rather than an error.
    if (!reply || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(a{oa{sa{sv}}})"))) return out;
    GVariant* objects = g_variant_get_child_value(reply, 0);
    GVariantIter it;
    g_variant_iter_init(&it, objects);
    const gchar* path = nullptr;
    GVariant* interfaces = nullptr;
    // "&o" borrows the path, which is copied into o.path at once. "@" hands over a new reference
    // to the interface map, released after each object.
    while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &path, &interfaces)) {
        UdisksObject o{.path = path};
        const auto with = [&](const char* interface, auto&& read) {
            // An object lacking an interface keeps that interface's defaults, with its is-flag
            // false.
            if (GVariant* props = g_variant_lookup_value(interfaces, interface, G_VARIANT_TYPE("a{sv}"))) {
                read(props);
                g_variant_unref(props);
            }
        };
        with("org.freedesktop.UDisks2.Drive", [&](GVariant* p) {
            o.isDrive = true;
            o.canPowerOff = flag(p, "CanPowerOff");
            o.ejectable = flag(p, "Ejectable");
        });
        with("org.freedesktop.UDisks2.Block", [&](GVariant* p) {
            o.isBlock = true;
            o.drive = reference(p, "Drive");
            o.cryptoBackingDevice = reference(p, "CryptoBackingDevice");
            o.idLabel = text(p, "IdLabel", "&s");
            o.hintSystem = flag(p, "HintSystem");
            o.hintIgnore = flag(p, "HintIgnore");
        });
        with("org.freedesktop.UDisks2.Filesystem", [&](GVariant* p) {
            o.isFilesystem = true;
            o.mountPoints = byteStrings(p, "MountPoints");
        });
        with("org.freedesktop.UDisks2.Encrypted", [&](GVariant* p) {
            o.isEncrypted = true;
            o.cleartextDevice = reference(p, "CleartextDevice");
        });
        out.push_back(std::move(o));
        g_variant_unref(interfaces);
    }
    g_variant_unref(objects);
    return out;
}

// The label wins. Otherwise the name is the last component of the first mount point, with trailing
// slashes trimmed: "/media/u/USB/" gives "USB", and "/" gives an empty name.
std::string driveName(const UdisksObject& fs) {
    if (!fs.idLabel.empty()) return fs.idLabel;
    if (fs.mountPoints.empty()) return {};
    std::string_view p = fs.mountPoints.front();
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return std::string(p.substr(p.rfind('/') + 1));
}

std::expected<EjectPlan, std::string> planEject(const std::vector<UdisksObject>& objects, std::string_view name) {
    std::map<std::string, const UdisksObject*> byPath;
    for (const UdisksObject& o : objects) byPath[o.path] = &o;
    // The drive a block lives on; an unlocked encrypted device's cleartext block may name none
    // itself, and then lives where its backing device does.
    const auto driveOf = [&](const UdisksObject& block) {
        const UdisksObject* b = &block;
        // At most eight hops along backing devices, so a cycle of cryptoBackingDevice references
        // ends with no drive instead of looping.
        for (int depth = 0; depth < 8 && b; ++depth) {
            if (!b->drive.empty()) return b->drive;
            const auto up = byPath.find(b->cryptoBackingDevice);
            b = up == byPath.end() ? nullptr : up->second;
        }
        return std::string();
    };
    const std::string quoted = foundation::jsonQuoted(std::string(name));

    std::set<std::string> drives;
    // Candidates are mounted, not-ignored file systems whose name matches. The set merges several
    // such partitions on one drive, so only distinct drives count as ambiguous.
    for (const UdisksObject& o : objects)
        if (o.isBlock && o.isFilesystem && !o.hintIgnore && !o.mountPoints.empty() && driveName(o) == name)
            if (std::string d = driveOf(o); !d.empty()) drives.insert(std::move(d));
    if (drives.empty()) return std::unexpected("no mounted drive is named " + quoted + "; nothing done");
    if (drives.size() > 1)
        return std::unexpected(foundation::format("%zu drives are named %s; nothing done", drives.size(), quoted.c_str()));

    const std::string drivePath = *drives.begin();
    const auto d = byPath.find(drivePath);
    if (d == byPath.end() || !d->second->isDrive)
        return std::unexpected("udisks2 lists no drive object for " + quoted + "; nothing done");
    const UdisksObject& drive = *d->second;

    std::vector<const UdisksObject*> blocks;
    // Every block on the drive is gathered, mounted or not, so a system hint on any partition
    // refuses the whole drive.
    for (const UdisksObject& o : objects)
        if (o.isBlock && driveOf(o) == drivePath) blocks.push_back(&o);
    const bool system = std::any_of(blocks.begin(), blocks.end(), [](const UdisksObject* b) { return b->hintSystem; });
    if (system || !(drive.canPowerOff || drive.ejectable))
        return std::unexpected(quoted + " is on a system disk, which can neither be powered off nor ejected; nothing done");

    EjectPlan plan{.drive = drivePath, .powerOff = drive.canPowerOff};
    // File systems on unlocked encrypted devices first, so those devices can be locked; deeper
    // mount points before the ones they sit in.
    std::vector<const UdisksObject*> mounted;
    for (const UdisksObject* b : blocks)
        if (b->isFilesystem && !b->mountPoints.empty()) mounted.push_back(b);
    // Devices with a backing device sort first. Among equals, a longer first mount point goes
    // first, so "/media/a/b" is unmounted before "/media/a"; the stable sort keeps the listed
    // order for ties.
    std::stable_sort(mounted.begin(), mounted.end(), [](const UdisksObject* a, const UdisksObject* b) {
        const bool ca = !a->cryptoBackingDevice.empty(), cb = !b->cryptoBackingDevice.empty();
        if (ca != cb) return ca;
        return a->mountPoints.front().size() > b->mountPoints.front().size();
    });
    for (const UdisksObject* m : mounted) plan.unmount.push_back(m->path);
    // Only unlocked encrypted devices, those naming a cleartext device, are locked.
    for (const UdisksObject* b : blocks)
        if (b->isEncrypted && !b->cleartextDevice.empty()) plan.lock.push_back(b->path);
    return plan;
}

namespace {

struct Step {
    std::string path;
    const char* interface;
    const char* method;
    const char* what;  // for messages
};

// Holds its own reference on the connection, dropped in the destructor; next indexes the step in
// flight.
struct EjectJob {
    GDBusConnection* bus;
    std::string name;
    std::function<void(std::expected<void, std::string>)> done;
    std::vector<Step> steps;
    std::size_t next = 0;

    ~EjectJob() { g_object_unref(bus); }
};

// Takes ownership of error and frees it. The remote D-Bus error name, if any, is stripped from the
// message and appended in parentheses.
std::string errorText(GError* error) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    g_dbus_error_strip_remote_error(error);
    std::string out = error->message;
    if (remote) {
        out += " (" + std::string(remote) + ")";
        g_free(remote);
    }
    g_error_free(error);
    return out;
}

void runStep(std::unique_ptr<EjectJob> job);

void onStep(GObject* source, GAsyncResult* result, gpointer data) {
    // Retakes ownership of the job released into the call, so every return path frees it.
    std::unique_ptr<EjectJob> job(static_cast<EjectJob*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A failed step ends the job and the remaining steps are not tried; the message names the step
    // and the object's last path component.
    if (!reply) {
        const Step& s = job->steps[job->next];
        const auto done = std::move(job->done);
        done(std::unexpected(std::string(s.what) + " " + baseName(s.path) + " failed: " + errorText(error)));
        return;
    }
    g_variant_unref(reply);
    ++job->next;
    runStep(std::move(job));
}

void runStep(std::unique_ptr<EjectJob> job) {
    if (job->next == job->steps.size()) {
        const auto done = std::move(job->done);
        done({});
        return;
    }
    const Step& s = job->steps[job->next];
    // bus and s are read before the call because job.release() among the arguments may be
    // evaluated first. release only empties job, so s still points into the live job.
    GDBusConnection* bus = job->bus;
    // No options; the call may wait for the user to authorise it, so it has no timeout.
    g_dbus_connection_call(bus, service, s.path.c_str(), s.interface, s.method,
                           g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                           G_VARIANT_TYPE("()"), G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, G_MAXINT, nullptr,
                           onStep, job.release());
}

void onObjects(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EjectJob> job(static_cast<EjectJob*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        const auto done = std::move(job->done);
        done(std::unexpected("udisks2 does not answer: " + errorText(error)));
        return;
    }
    const std::vector<UdisksObject> objects = parseManagedObjects(reply);
    g_variant_unref(reply);
    auto plan = planEject(objects, job->name);
    if (!plan) {
        const auto done = std::move(job->done);
        done(std::unexpected(plan.error()));
        return;
    }
    // Steps run in plan order: unmounts, then locks, then a power-off when the drive allows it,
    // else an eject.
    for (const std::string& fs : plan->unmount)
        job->steps.push_back({fs, "org.freedesktop.UDisks2.Filesystem", "Unmount", "unmounting"});
    for (const std::string& crypt : plan->lock)
        job->steps.push_back({crypt, "org.freedesktop.UDisks2.Encrypted", "Lock", "locking"});
    if (plan->powerOff) job->steps.push_back({plan->drive, "org.freedesktop.UDisks2.Drive", "PowerOff", "powering off"});
    else job->steps.push_back({plan->drive, "org.freedesktop.UDisks2.Drive", "Eject", "ejecting"});
    runStep(std::move(job));
}

}  // namespace

void ejectDrive(GDBusConnection* bus, std::string name, std::function<void(std::expected<void, std::string>)> done) {
    // The job takes its own reference on bus, so the caller may drop its reference while the calls
    // run; ownership of the job passes to onObjects.
    auto* job = new EjectJob{.bus = G_DBUS_CONNECTION(g_object_ref(bus)), .name = std::move(name), .done = std::move(done)};
    // The listing call times out after 10000 ms. done runs later from the callbacks, never from
    // within ejectDrive.
    g_dbus_connection_call(bus, service, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                           "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"), G_DBUS_CALL_FLAGS_NONE,
                           10000, nullptr, onObjects, job);
}

}  // namespace host::desktop
