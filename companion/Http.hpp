#pragma once
// HTTP GET through libcurl, as the remote readers need it: bounded in time and size, redirects
// followed only within the same origin, https checked against the system's CA store, and
// credentials that come from files and never appear in a message.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvax::companion {

// Basic-auth user and password, or a bearer token. Kept out of every message.
struct Credentials {
    std::optional<std::string> user, password, bearer;
};

// Reads credentials from files given by option: `basicFile` holds "user:password", `bearerFile`
// the token, each on the first line (a trailing newline is dropped). At most one of the two.
// The reason names the file, never its content.
std::expected<Credentials, std::string> readCredentials(const std::optional<std::filesystem::path>& basicFile,
                                                        const std::optional<std::filesystem::path>& bearerFile);

struct HttpOptions {
    double connectTimeout = 3;              // seconds to establish the connection (and TLS)
    double totalTimeout = 5;                // seconds for the whole exchange, redirects included
    std::size_t maxBytes = 4u << 20;        // a larger answer body is refused
    Credentials credentials;
};

// Why `url` cannot be asked: not http or https, no host, or a user or password inside it.
std::optional<std::string> urlProblem(std::string_view url);

// One connection kept between requests (keep-alive), so a scrape a second costs no new
// handshake. A request repeated after a good answer of some size is waited for in one wake-up
// rather than one per piece the server writes: the socket reports data once about as much as
// the last answer has arrived, and for no longer than twice what the last answer took (a
// quarter of a second at most), after which the wait goes on as usual. Not thread-safe.
class HttpClient {
public:
    explicit HttpClient(HttpOptions options);
    HttpClient(HttpClient&& other) noexcept;
    HttpClient& operator=(HttpClient&&) = delete;
    HttpClient(const HttpClient&) = delete;
    ~HttpClient();

    // The body of a 2xx answer to a GET of `url`, with `accept` as the Accept header; else the
    // reason, whose text depends only on the kind of fault ("HTTP 503", "no answer within 5 s",
    // "redirected to another host (h:1); not followed").
    std::expected<std::string, std::string> get(const std::string& url, std::string_view accept);

    // As get, but the body stays in the client's buffer, which keeps its capacity from one
    // request to the next: valid until the next request.
    std::expected<std::string_view, std::string> fetch(const std::string& url, std::string_view accept);

    // The status of the last request's final answer (0 when none came) and its body, which
    // says why when the status is an error.
    long status() const { return status_; }
    std::string_view body() const { return body_; }

private:
    HttpOptions options_;
    void* curl_ = nullptr;  // CURL*, kept out of this header
    void* headers_ = nullptr;  // curl_slist* of the Accept header below
    void* url_ = nullptr;      // CURLU* of urlText_, the URL the handle is set to
    void* multi_ = nullptr;    // CURLM* the handle runs in, which keeps the connection; null: curl_easy_perform
    int socket_ = -1;          // the connection's socket, as libcurl opened it
    std::size_t expected_ = 0; // bytes of the last good answer to urlText_, 0 when there is none
    double took_ = 0;          // seconds that answer took
    std::string accept_, urlText_;
    std::string body_;
    long status_ = 0;
    bool overflow_ = false;
    int perform(void* curl);  // CURLcode
    bool lowWater(int bytes) const;
    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self);
    static int opened(void* self, int socket, int purpose);
    static int closing(void* self, int socket);
};

}  // namespace orvax::companion
