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
    // Raw bytes over a connection made with CURLOPT_CONNECT_ONLY: the client speaks HTTP itself.
    decltype(&::curl_easy_send) easy_send;
    decltype(&::curl_easy_recv) easy_recv;
};

// The functions, loaded and initialised once; nullptr when libcurl cannot be opened, with the
// reason in `why` ("libcurl.so.4: cannot open shared object file ...").
const CurlApi* curlApi(std::string* why = nullptr);

}  // namespace orvax::companion
