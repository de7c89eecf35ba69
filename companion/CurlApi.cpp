/*
 * Opens libcurl.so.4 at run time, fills a CurlApi with its functions and runs curl_global_init,
 * all inside the first call to curlApi. That outcome, success or failure, is kept in a
 * function-local static, so libcurl is opened and initialised at most once per process. Every core
 * function must resolve for the load to succeed. The multi functions are optional: their absence
 * leaves multi_init null but does not fail the load.
 */
#include "companion/CurlApi.hpp"

#include <dlfcn.h>

namespace orvax::companion {

namespace {

// The result of the one load attempt: api is usable only when ok is true, and why holds the first
// failure's text.
struct Loaded {
    CurlApi api{};
    bool ok = false;
    std::string why;
};

// Because the callers chain this with &&, the first missing symbol stops the chain, so why names
// that symbol and no later one.
template <class F>
bool resolve(void* library, const char* name, F& out, std::string& why) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    if (!out) why = std::string("libcurl has no ") + name;
    return out != nullptr;
}

Loaded load() {
    Loaded l;
    // RTLD_NOW binds all of libcurl's references at open, so a broken library fails here rather
    // than at some later call.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        // dlerror can return null, hence the fixed fallback text.
        l.why = error ? error : "cannot open libcurl.so.4";
        l.why += " (install libcurl4 to watch remote machines)";
        return l;
    }
    CurlApi& a = l.api;
    l.ok = resolve(library, "curl_global_init", a.global_init, l.why) && resolve(library, "curl_easy_init", a.easy_init, l.why) &&
           resolve(library, "curl_easy_setopt", a.easy_setopt, l.why) &&
           resolve(library, "curl_easy_perform", a.easy_perform, l.why) &&
           resolve(library, "curl_easy_getinfo", a.easy_getinfo, l.why) &&
           resolve(library, "curl_easy_cleanup", a.easy_cleanup, l.why) &&
           resolve(library, "curl_easy_strerror", a.easy_strerror, l.why) &&
           resolve(library, "curl_slist_append", a.slist_append, l.why) &&
           resolve(library, "curl_slist_free_all", a.slist_free_all, l.why) &&
           resolve(library, "curl_free", a.free, l.why) && resolve(library, "curl_url", a.url, l.why) &&
           resolve(library, "curl_url_set", a.url_set, l.why) && resolve(library, "curl_url_get", a.url_get, l.why) &&
           resolve(library, "curl_url_cleanup", a.url_cleanup, l.why);
    if (l.ok) {
        // A separate string, so that a missing multi function neither overwrites why nor fails the
        // load.
        std::string optional;
        const bool multi = resolve(library, "curl_multi_init", a.multi_init, optional) &&
                           resolve(library, "curl_multi_add_handle", a.multi_add_handle, optional) &&
                           resolve(library, "curl_multi_remove_handle", a.multi_remove_handle, optional) &&
                           resolve(library, "curl_multi_perform", a.multi_perform, optional) &&
                           resolve(library, "curl_multi_poll", a.multi_poll, optional) &&
                           resolve(library, "curl_multi_info_read", a.multi_info_read, optional) &&
                           resolve(library, "curl_multi_cleanup", a.multi_cleanup, optional);
        // Only multi_init is cleared, and it alone says whether the multi set is usable; the other
        // multi pointers may still hold functions resolved before the first miss.
        if (!multi) a.multi_init = nullptr;
    }
    // Process-wide set-up, once, before the first handle.
    if (l.ok && a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        l.ok = false;
        l.why = "libcurl could not be initialised";
    }
    return l;
}

}  // namespace

const CurlApi* curlApi(std::string* why) {
    // A failed load is cached as well, so later calls return null again without retrying dlopen.
    static const Loaded loaded = load();
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace orvax::companion
