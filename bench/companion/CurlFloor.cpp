// The least any scraper built on libcurl costs: the request the companion makes of a
// node_exporter (its page, with the collectors the record reads), once a second through one kept
// libcurl handle and connection, the body thrown away. No parsing, no record, no file.
// bench/companion/cost.sh runs it beside the companion and `top`.
//
//   orvax_curl_floor URL      (the companion's --node-exporter URL; runs until stopped)
#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "companion/NodeExporter.hpp"

namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvax_curl_floor URL\n");
        return 2;
    }
    // The machine is only asked for the address it would scrape; it fetches nothing itself.
    const std::string url = orvax::companion::NodeExporterMachine(argv[1], {}).scrapeUrl();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
    CURL* curl = curl_easy_init();
    if (!curl) return 1;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK)
            std::fprintf(stderr, "orvax_curl_floor: %s\n", curl_easy_strerror(code));
        next.tv_sec += 1;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
