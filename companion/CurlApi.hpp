#pragma once
// libcurl, opened the first time a remote machine is asked for, so that the local companion never
// maps it (nor the TLS and authentication libraries it pulls in) and stays small in memory.
#define CURL_DISABLE_TYPECHECK  // calls go through the pointers below, not the checking macros
#include <curl/curl.h>

#include <string>

namespace orvax::companion {

// The libcurl functions the HTTP client uses.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_free) free;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    // The multi interface, for a transfer whose waits the client chooses; all null when this
    // libcurl has no curl_multi_poll (before 7.66), and then curl_easy_perform does the waiting.
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
};

// The functions, loaded and initialised once; nullptr when libcurl cannot be opened, with the
// reason in `why` ("libcurl.so.4: cannot open shared object file ...").
const CurlApi* curlApi(std::string* why = nullptr);

}  // namespace orvax::companion
