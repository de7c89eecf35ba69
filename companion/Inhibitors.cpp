/*
 * Asks logind, over the bus, for its inhibitors and keeps those in block mode whose
 * colon-separated kinds include sleep or idle. It returns their holders' non-empty names, each
 * only once, in reply order, or nothing when the call gets no reply.
 */
#include "companion/Inhibitors.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>

#include "companion/Bus.hpp"

namespace orvax::companion {

std::optional<std::vector<std::string>> sleepBlockers(Bus& bus) {
    const Variant reply = bus.call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                   "ListInhibitors", "(a(ssssuu))");
    if (!reply) return std::nullopt;
    std::vector<std::string> who;
    GVariantIter* list = nullptr;
    // The &s strings point into the reply, which lives until the function returns; only the
    // holder's name is copied out.
    g_variant_get(reply.get(), "(a(ssssuu))", &list);
    const gchar *what = nullptr, *holder = nullptr, *why = nullptr, *mode = nullptr;
    guint32 uid = 0, pid = 0;
    while (g_variant_iter_next(list, "(&s&s&s&suu)", &what, &holder, &why, &mode, &uid, &pid)) {
        if (std::string_view(mode) != "block") continue;
        // `what` is a colon-separated list such as "sleep:idle" or "shutdown:handle-lid-switch".
        bool blocks = false;
        std::string_view kinds = what;
        while (!kinds.empty()) {
            const auto colon = kinds.find(':');
            const std::string_view kind = kinds.substr(0, colon);
            blocks |= kind == "sleep" || kind == "idle";
            // For "shutdown:sleep", the loop sees "shutdown" and then "sleep", and the second sets
            // blocks; the last kind has no colon after it and empties the list.
            kinds = colon == std::string_view::npos ? std::string_view{} : kinds.substr(colon + 1);
        }
        // A linear search keeps repeats out; the lists are short.
        if (blocks && *holder && std::find(who.begin(), who.end(), holder) == who.end()) who.emplace_back(holder);
    }
    g_variant_iter_free(list);
    return who;
}

}  // namespace orvax::companion
