#include "companion/Http.hpp"

#include "companion/CurlApi.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "foundation/Format.hpp"

namespace orvax::companion {

namespace {

// Only called once curlApi() has answered.
const CurlApi& curl() { return *curlApi(); }

struct UrlDeleter {
    void operator()(CURLU* u) const { curl().url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

Url parseUrl(const std::string& text) {
    Url u(curl().url());
    if (!u || curl().url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return u;
}

std::optional<std::string> part(const Url& u, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl().url_get(u.get(), which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
    std::string s(value);
    curl().free(value);
    return s;
}

// Scheme, host and port (the default one filled in), the unit a redirect may stay within.
std::optional<std::string> origin(const std::string& url) {
    const Url u = parseUrl(url);
    if (!u) return std::nullopt;
    const auto scheme = part(u, CURLUPART_SCHEME), host = part(u, CURLUPART_HOST),
               port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return *scheme + "://" + *host + ":" + *port;
}

std::optional<std::string> firstLine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

std::string quoted(std::string_view text) {
    std::string q(1, '\'');
    q.append(text).push_back('\'');
    return q;
}

std::string seconds(double s) { return foundation::format("%g s", s); }

double monotonic() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The variables libcurl takes a proxy from (it reads http_proxy in lower case only).
bool proxyConfigured() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

std::string base64(std::string_view in) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, in.size() - i);
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? static_cast<unsigned char>(in[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(bits >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool sameLetters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Whether the comma-separated header value lists `token`, in any case.
bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const auto comma = value.find(',');
        if (sameLetters(trimmed(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// `location` made absolute against `base`, as a redirect is followed.
std::optional<std::string> resolved(const std::string& base, const std::string& location) {
    Url u = parseUrl(base);
    if (!u || curl().url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return part(u, CURLUPART_URL);
}

constexpr std::size_t maxHead = 64u << 10;  // bytes of status line and header fields
constexpr std::size_t receiveRoom = 64u << 10;

}  // namespace

std::expected<Credentials, std::string> readCredentials(const std::optional<std::filesystem::path>& basicFile,
                                                        const std::optional<std::filesystem::path>& bearerFile) {
    Credentials c;
    if (basicFile && bearerFile) return std::unexpected("give a basic-auth file or a bearer-token file, not both");
    if (basicFile) {
        const auto line = firstLine(*basicFile);
        if (!line) return std::unexpected("cannot read the basic-auth file " + basicFile->string());
        const auto colon = line->find(':');
        if (colon == std::string::npos || colon == 0)
            return std::unexpected("the basic-auth file " + basicFile->string() + " must hold user:password on its first line");
        c.user = line->substr(0, colon);
        c.password = line->substr(colon + 1);
    }
    if (bearerFile) {
        const auto line = firstLine(*bearerFile);
        if (!line) return std::unexpected("cannot read the bearer-token file " + bearerFile->string());
        if (line->empty()) return std::unexpected("the bearer-token file " + bearerFile->string() + " is empty");
        c.bearer = *line;
    }
    return c;
}

std::optional<std::string> urlProblem(std::string_view text) {
    std::string why;
    if (!curlApi(&why)) return why;
    const Url u = parseUrl(std::string(text));
    if (!u) return quoted(text) + " is not a URL";
    const auto scheme = part(u, CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return quoted(text) + " is not an http or https URL";
    if (part(u, CURLUPART_USER) || part(u, CURLUPART_PASSWORD))
        return std::string("credentials do not belong in the URL; put them in a file (--basic-auth-file, --bearer-token-file)");
    if (!part(u, CURLUPART_HOST)) return quoted(text) + " names no host";
    return std::nullopt;
}

// An HTTP/1.x answer taken apart as its bytes come: the head (interim 1xx heads skipped), then
// a body framed by its length, by chunks, or by the end of the connection.
struct HttpClient::Answer {
    enum class Stage { head, sized, chunkSize, chunkData, chunkEnd, trailer, untilClose, done };
    Stage stage = Stage::head;
    long status = 0;
    bool keep = true;       // the connection may carry another request
    std::size_t left = 0;   // bytes left of the body or of the current chunk
    std::size_t wire = 0;   // bytes received
    std::string location;
    std::string error;

    // Takes what it can of `in` (removing it), the body into `body`; false on a malformed answer
    // or one larger than `maxBytes`, with the reason in `error`.
    bool take(std::string& in, std::string& body, std::size_t maxBytes, bool& overflow) {
        std::size_t at = 0;
        const auto line = [&](std::string_view& out) {
            const auto nl = in.find('\n', at);
            if (nl == std::string::npos) return false;
            out = std::string_view(in).substr(at, nl - at);
            if (out.ends_with('\r')) out.remove_suffix(1);
            at = nl + 1;
            return true;
        };
        const auto bodyBytes = [&](std::size_t n) {
            if (body.size() + n > maxBytes) return overflow = true, false;
            body.append(in, at, n);
            at += n;
            return true;
        };
        bool ok = true;
        while (ok && stage != Stage::done && at < in.size()) {
            switch (stage) {
            case Stage::head: {
                const std::size_t start = at;
                std::string_view l;
                bool ended = false;
                while (line(l))
                    if (l.empty()) {
                        ended = true;
                        break;
                    }
                if (!ended) {
                    at = start;
                    if (in.size() - start > maxHead) return fail("the answer's header is larger than 64 KiB");
                    return keepRest(in, at);
                }
                ok = parseHead(std::string_view(in).substr(start, at - start), maxBytes, overflow);
                break;
            }
            case Stage::sized:
            case Stage::chunkData: {
                const std::size_t n = std::min(left, in.size() - at);
                ok = bodyBytes(n);
                left -= n;
                if (ok && left == 0) stage = stage == Stage::sized ? Stage::done : Stage::chunkEnd;
                break;
            }
            case Stage::untilClose:
                ok = bodyBytes(in.size() - at);
                break;
            case Stage::chunkSize: {
                std::string_view l;
                if (!line(l)) {
                    if (in.size() - at > 1024) return fail("malformed chunked encoding in the answer");
                    return keepRest(in, at);
                }
                const auto digits = l.substr(0, l.find_first_of("; \t"));
                std::size_t size = 0;
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
                if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                    return fail("malformed chunked encoding in the answer");
                if (size > maxBytes) return overflow = true, false;
                left = size;
                stage = size ? Stage::chunkData : Stage::trailer;
                break;
            }
            case Stage::chunkEnd: {
                std::string_view l;
                if (!line(l)) {
                    if (in.size() - at > 2) return fail("malformed chunked encoding in the answer");
                    return keepRest(in, at);
                }
                if (!l.empty()) return fail("malformed chunked encoding in the answer");
                stage = Stage::chunkSize;
                break;
            }
            case Stage::trailer: {
                std::string_view l;
                if (!line(l)) {
                    if (in.size() - at > maxHead) return fail("the answer's header is larger than 64 KiB");
                    return keepRest(in, at);
                }
                if (l.empty()) stage = Stage::done;
                break;
            }
            case Stage::done:
                break;
            }
        }
        return ok && keepRest(in, at);
    }

private:
    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }
    static bool keepRest(std::string& in, std::size_t at) {
        in.erase(0, at);
        return true;
    }

    bool parseHead(std::string_view head, std::size_t maxBytes, bool& overflow) {
        // "HTTP/1.1 200 OK"
        const auto nl = head.find('\n');
        std::string_view first = head.substr(0, nl);
        if (first.ends_with('\r')) first.remove_suffix(1);
        if (!first.starts_with("HTTP/1.") || first.size() < 12 || first[8] != ' ' ||
            !std::all_of(first.begin() + 9, first.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) ||
            (first.size() > 12 && first[12] != ' '))
            return fail("the answer is not HTTP/1.x");
        status = (first[9] - '0') * 100 + (first[10] - '0') * 10 + (first[11] - '0');
        const bool http10 = first[7] == '0';
        std::optional<std::size_t> length;
        bool chunked = false, close = false, keepAlive = false;
        location.clear();
        for (std::size_t at = nl + 1; at < head.size();) {
            const auto end = std::min(head.find('\n', at), head.size());
            std::string_view field = head.substr(at, end - at);
            at = end + 1;
            if (field.ends_with('\r')) field.remove_suffix(1);
            if (field.empty()) break;
            const auto colon = field.find(':');
            if (colon == std::string_view::npos || colon == 0) return fail("malformed header field in the answer");
            const auto name = field.substr(0, colon);
            const auto value = trimmed(field.substr(colon + 1));
            if (sameLetters(name, "content-length")) {
                std::size_t n = 0;
                const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                if (value.empty() || ec != std::errc() || p != value.data() + value.size() || (length && *length != n))
                    return fail("the answer's Content-Length is malformed");
                length = n;
            } else if (sameLetters(name, "transfer-encoding")) {
                // Only chunks: nothing here asks for compressed transfers.
                if (!sameLetters(value, "chunked")) return fail("the answer's transfer coding is not supported");
                chunked = true;
            } else if (sameLetters(name, "connection")) {
                close = close || listsToken(value, "close");
                keepAlive = keepAlive || listsToken(value, "keep-alive");
            } else if (sameLetters(name, "location")) {
                location = value;
            }
        }
        if (status >= 100 && status < 200) {
            if (status == 101) return fail("the server switched protocols");
            stage = Stage::head;  // an interim answer: the real one follows
            return true;
        }
        // HTTP/1.0 closes unless asked not to; 1.1 keeps unless asked not to.
        keep = !close && (!http10 || keepAlive);
        if (status == 204 || status == 304) {
            stage = Stage::done;
        } else if (chunked) {
            stage = Stage::chunkSize;
        } else if (length) {
            if (*length > maxBytes) return overflow = true, false;
            left = *length;
            stage = left ? Stage::sized : Stage::done;
        } else {
            stage = Stage::untilClose;
            keep = false;
        }
        return true;
    }
};

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {
    if (!curlApi()) return;
    transfers_ = proxyConfigured();
    curl_ = makeHandle();
}

void* HttpClient::makeHandle() {
    CURL* c = curl().easy_init();
    if (!c) return nullptr;
    curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::lround(options_.connectTimeout * 1000)));
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &HttpClient::opened);
    curl().easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    curl().easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &HttpClient::closing);
    curl().easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    if (url_) curl().easy_setopt(c, CURLOPT_CURLU, url_);
    if (!transfers_) {
        // TLS offers HTTP/1.1 alone: the exchanges below speak nothing else.
        curl().easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        curl().easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        return c;
    }
    // Redirects are looked at one by one, so that none leaves the origin (credentials included).
    curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
    curl().easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(receiveRoom));
    curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpClient::write);
    curl().easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(c, CURLOPT_USERAGENT, "orvax-companion");
    const Credentials& cred = options_.credentials;
    if (cred.user) {
        curl().easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl().easy_setopt(c, CURLOPT_USERNAME, cred.user->c_str());
        curl().easy_setopt(c, CURLOPT_PASSWORD, cred.password.value_or("").c_str());
    } else if (cred.bearer) {
        curl().easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl().easy_setopt(c, CURLOPT_XOAUTH2_BEARER, cred.bearer->c_str());
    }
    return c;
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : options_(std::move(other.options_)),
      curl_(std::exchange(other.curl_, nullptr)),
      url_(std::exchange(other.url_, nullptr)),
      headers_(std::exchange(other.headers_, nullptr)),
      transfers_(other.transfers_),
      socket_(std::exchange(other.socket_, -1)),
      connected_(std::exchange(other.connected_, false)),
      tls_(other.tls_),
      used_(other.used_),
      mark_(other.mark_),
      connectedTo_(std::move(other.connectedTo_)),
      origin_(std::move(other.origin_)),
      expected_(other.expected_),
      took_(other.took_),
      accept_(std::move(other.accept_)),
      urlText_(std::move(other.urlText_)),
      request_(std::move(other.request_)) {
    // The handle points at its strings, its sink and its socket callbacks: all moved with it.
    if (CURL* c = static_cast<CURL*>(curl_)) {
        curl().easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
        curl().easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
        if (!transfers_) return;
        curl().easy_setopt(c, CURLOPT_WRITEDATA, this);
        const Credentials& cred = options_.credentials;
        if (cred.user) {
            curl().easy_setopt(c, CURLOPT_USERNAME, cred.user->c_str());
            curl().easy_setopt(c, CURLOPT_PASSWORD, cred.password.value_or("").c_str());
        } else if (cred.bearer) {
            curl().easy_setopt(c, CURLOPT_XOAUTH2_BEARER, cred.bearer->c_str());
        }
    }
}

HttpClient::~HttpClient() {
    // The handle keeps the connection, and closes it through the callback.
    if (curl_) curl().easy_cleanup(static_cast<CURL*>(curl_));
    if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
    if (headers_) curl().slist_free_all(static_cast<curl_slist*>(headers_));
}

std::size_t HttpClient::write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    const std::size_t n = size * count;
    if (client->body_.size() + n > client->options_.maxBytes) {
        client->overflow_ = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    client->body_.append(data, n);
    return n;
}

int HttpClient::opened(void* self, int socket, int purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<HttpClient*>(self)->socket_ = socket;
    return CURL_SOCKOPT_OK;
}

int HttpClient::closing(void* self, int socket) {
    auto* client = static_cast<HttpClient*>(self);
    if (client->socket_ == socket) {
        client->socket_ = -1;
        client->connected_ = false;
    }
    return ::close(socket);
}

void HttpClient::setMark(std::size_t bytes) {
    const int value = static_cast<int>(bytes);
    if (socket_ >= 0 && ::setsockopt(socket_, SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value) == 0) mark_ = bytes;
}

bool HttpClient::setUrl(const std::string& url) {
    if (url_ && url == urlText_ && (transfers_ || !request_.empty())) return true;
    CURL* c = static_cast<CURL*>(curl_);
    if (!url_ || url != urlText_) {
        expected_ = 0;  // known for the URL of the last good answer only
        Url parsed = parseUrl(url);
        // Handed over parsed, and parsed again only when it changes.
        if (!parsed || curl().easy_setopt(c, CURLOPT_CURLU, parsed.get()) != CURLE_OK) {
            // A libcurl without CURLOPT_CURLU (before 7.63), or a URL it cannot take apart:
            // whole transfers are told the text.
            curl().easy_setopt(c, CURLOPT_CURLU, nullptr);
            if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
            url_ = nullptr;
            urlText_.clear();
            request_.clear();
            return transfers_ && curl().easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
        }
        if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
        url_ = parsed.release();
        urlText_ = url;
    }
    if (transfers_) return true;
    // The request, built once per URL and Accept: what curl itself would send.
    CURLU* u = static_cast<CURLU*>(url_);
    const auto get = [&](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl().url_get(u, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
        std::string s(value);
        curl().free(value);
        return s;
    };
    const auto scheme = get(CURLUPART_SCHEME), host = get(CURLUPART_HOST), port = get(CURLUPART_PORT, CURLU_DEFAULT_PORT),
               path = get(CURLUPART_PATH), query = get(CURLUPART_QUERY);
    if (!scheme || !host || !port) return false;
    tls_ = *scheme == "https";
    const bool defaultPort = *port == (tls_ ? "443" : "80");
    request_ = "GET " + path.value_or("/") + (query ? "?" + *query : "") + " HTTP/1.1\r\nHost: " + *host +
               (defaultPort ? "" : ":" + *port) + "\r\n";
    const Credentials& cred = options_.credentials;
    if (cred.user) request_ += "Authorization: Basic " + base64(*cred.user + ":" + cred.password.value_or("")) + "\r\n";
    else if (cred.bearer) request_ += "Authorization: Bearer " + *cred.bearer + "\r\n";
    request_ += "User-Agent: orvax-companion\r\nAccept: " + accept_ + "\r\n\r\n";
    origin_ = *scheme + "://" + *host + ":" + *port;
    return true;
}

std::string HttpClient::describe(int result) const {
    const auto code = static_cast<CURLcode>(result);
    if (overflow_ || code == CURLE_FILESIZE_EXCEEDED)
        return foundation::format("the answer is larger than %zu KiB", options_.maxBytes / 1024);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        double connected = 0;
        curl().easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_CONNECT_TIME, &connected);
        if (connected <= 0) return "no connection within " + seconds(options_.connectTimeout);
        return "no complete answer within " + seconds(options_.totalTimeout);
    }
    if (code == CURLE_COULDNT_CONNECT) return "connection refused or host unreachable";
    if (code == CURLE_COULDNT_RESOLVE_HOST) return "cannot resolve the host name";
    return curl().easy_strerror(code);
}

std::optional<std::string> HttpClient::connect(double deadline) {
    drop();
    CURL* c = static_cast<CURL*>(curl_);
    if (!c) return std::string("cannot set up an HTTP client");
    curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, std::lround((deadline - monotonic()) * 1000)));
    if (const CURLcode code = curl().easy_perform(c); code != CURLE_OK) return describe(code);
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (curl().easy_getinfo(c, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD)
        return std::string("cannot set up an HTTP client");
    socket_ = fd;
    mark_ = 1;
    connected_ = true;
    used_ = false;
    connectedTo_ = origin_;
    return std::nullopt;
}

void HttpClient::drop() {
    // libcurl never closes a connection made for its user until the handle goes: a new handle.
    if (connected_ && curl_) {
        curl().easy_cleanup(static_cast<CURL*>(curl_));
        curl_ = makeHandle();
    }
    connected_ = false;
    used_ = false;
}

long HttpClient::sendSome(const char* data, std::size_t size) {
    if (!tls_) {
        const ssize_t n = ::send(socket_, data, size, MSG_NOSIGNAL);
        return n >= 0 ? n : -errno;
    }
    std::size_t n = 0;
    const CURLcode code = curl().easy_send(static_cast<CURL*>(curl_), data, size, &n);
    return code == CURLE_OK ? static_cast<long>(n) : code == CURLE_AGAIN ? -EAGAIN : -EPIPE;
}

long HttpClient::receiveSome(char* data, std::size_t size) {
    if (!tls_) {
        const ssize_t n = ::recv(socket_, data, size, 0);
        return n >= 0 ? n : -errno;
    }
    std::size_t n = 0;
    const CURLcode code = curl().easy_recv(static_cast<CURL*>(curl_), data, size, &n);
    return code == CURLE_OK ? static_cast<long>(n) : code == CURLE_AGAIN ? -EAGAIN : -ECONNRESET;
}

bool HttpClient::waitFor(short events, double deadline, int guardMs) {
    const double left = deadline - monotonic();
    if (left <= 0) return false;
    int ms = static_cast<int>(std::ceil(left * 1000));
    if (guardMs >= 0) ms = std::min(ms, guardMs);
    pollfd p{.fd = socket_, .events = events, .revents = 0};
    const int ready = ::poll(&p, 1, ms);
    return ready != 0 || guardMs >= 0 || monotonic() < deadline;
}

HttpClient::Outcome HttpClient::exchange(double deadline, std::string& why) {
    const double start = monotonic();
    const bool reused = used_;
    const auto timedOut = [&] {
        drop();
        why = "no complete answer within " + seconds(options_.totalTimeout);
        return Outcome::failed;
    };
    // A kept connection the server has closed in the meantime fails before any answer comes:
    // the request is made again on a new one.
    const auto broken = [&](const Answer& a, CURLcode code) {
        drop();
        if (reused && a.wire == 0) return Outcome::retry;
        why = describe(code);
        return Outcome::failed;
    };
    Answer a;
    for (std::size_t sent = 0; sent < request_.size();) {
        const long n = sendSome(request_.data() + sent, request_.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n == -EAGAIN || n == -EINTR) {
            if (!waitFor(POLLOUT, deadline)) return timedOut();
        } else {
            return broken(a, CURLE_SEND_ERROR);
        }
    }
    in_.clear();
    // A server writes a page of some size in pieces as it encodes it (node_exporter: 4 KiB at a
    // time), each of which would end the wait. Below 16 KiB there are too few to matter. The
    // mark sits a little below the last answer's size, which moves by some bytes between pages,
    // and stays from one request to the next: it moves when that size leaves a band around it,
    // and drops to 1 only for a second wait.
    if (expected_ >= (16u << 10)) {
        constexpr std::size_t most = 1u << 20;
        const std::size_t low = std::min(expected_ - expected_ / 128, most), high = std::min(expected_ - expected_ / 512, most);
        if (mark_ < low || mark_ > high) setMark(std::min(expected_ - expected_ / 256, most));
    } else if (mark_ > 1) {
        setMark(1);
    }
    // A shorter answer never reaches the mark: the first wait lasts this long at most.
    const int guardMs = static_cast<int>(std::clamp(std::lround(took_ * 2000) + 20, 20L, 250L));
    bool first = true;
    bool wait = true;  // nothing can be there yet
    while (a.stage != Answer::Stage::done) {
        if (wait) {
            if (!first && mark_ > 1) setMark(1);
            const bool inTime = waitFor(POLLIN, deadline, first && mark_ > 1 ? guardMs : -1);
            first = false;
            if (!inTime) return timedOut();
        }
        long n = 0;
        const std::size_t had = in_.size();
        in_.resize_and_overwrite(had + receiveRoom, [&](char* p, std::size_t) {
            n = receiveSome(p + had, receiveRoom);
            return had + static_cast<std::size_t>(std::max(n, 0L));
        });
        wait = n == -EAGAIN || n == -EINTR;
        if (wait) continue;
        if (n < 0) return broken(a, CURLE_RECV_ERROR);
        if (n == 0) {
            if (a.stage == Answer::Stage::untilClose) {
                a.stage = Answer::Stage::done;
                break;
            }
            return broken(a, a.wire == 0 ? CURLE_GOT_NOTHING : CURLE_PARTIAL_FILE);
        }
        a.wire += static_cast<std::size_t>(n);
        if (!a.take(in_, body_, options_.maxBytes, overflow_)) {
            drop();
            why = overflow_ ? describe(CURLE_WRITE_ERROR) : a.error;
            return Outcome::failed;
        }
    }
    status_ = a.status;
    location_ = std::move(a.location);
    // Bytes past the answer are none of the next one's.
    if (!a.keep || !in_.empty()) drop();
    else used_ = true;
    if (status_ >= 200 && status_ < 300) {
        expected_ = a.wire;
        took_ = monotonic() - start;
    }
    return Outcome::answered;
}

std::optional<std::string> HttpClient::transfer(double deadline) {
    CURL* c = static_cast<CURL*>(curl_);
    curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, std::lround((deadline - monotonic()) * 1000)));
    if (const CURLcode code = curl().easy_perform(c); code != CURLE_OK) return describe(code);
    curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status_);
    char* location = nullptr;
    curl().easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    location_ = location ? location : "";
    return std::nullopt;
}

std::expected<std::string, std::string> HttpClient::get(const std::string& url, std::string_view accept) {
    auto body = fetch(url, accept);
    if (!body) return std::unexpected(std::move(body.error()));
    return std::string(*body);
}

std::expected<std::string_view, std::string> HttpClient::fetch(const std::string& url, std::string_view accept) {
    CURL* c = static_cast<CURL*>(curl_);
    body_.clear();
    status_ = 0;
    if (!c) {
        std::string why = "cannot set up an HTTP client";
        curlApi(&why);  // the library's own reason, when it is what failed
        return std::unexpected(why);
    }
    if (accept != accept_ || (transfers_ && !headers_)) {
        accept_ = accept;
        request_.clear();
        if (transfers_) {
            // The header list lives as long as the handle points at it: rebuilt only when it changes.
            const std::string acceptHeader = "Accept: " + accept_;
            curl_slist* headers = curl().slist_append(nullptr, acceptHeader.c_str());
            if (!headers) return std::unexpected(std::string("cannot set up an HTTP client"));
            if (headers_) curl().slist_free_all(static_cast<curl_slist*>(headers_));
            headers_ = headers;
            curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        }
    }
    std::string current = url;
    // One budget for the whole exchange, however many redirects it takes.
    const double deadline = monotonic() + options_.totalTimeout;
    for (int hop = 0; hop < 5; ++hop) {
        body_.clear();
        status_ = 0;
        overflow_ = false;
        if (!setUrl(current)) return std::unexpected("'" + current + "' is not a URL");
        std::optional<std::string> why;
        if (transfers_) {
            why = transfer(deadline);
        } else {
            if (!connected_ || connectedTo_ != origin_) why = connect(deadline);
            std::string reason;
            auto outcome = why ? Outcome::failed : exchange(deadline, reason);
            if (outcome == Outcome::retry) {
                why = connect(deadline);
                outcome = why ? Outcome::failed : exchange(deadline, reason);
            }
            if (!why && outcome != Outcome::answered) why = reason;
        }
        if (why) {
            body_.clear();
            expected_ = 0;
            return std::unexpected(std::move(*why));
        }
        if (status_ >= 200 && status_ < 300) return std::string_view(body_);
        expected_ = 0;
        if (status_ >= 300 && status_ < 400) {
            if (location_.empty()) return std::unexpected(foundation::format("HTTP %ld without a location", status_));
            const auto next = resolved(current, location_);
            // Parsed only here: most requests are never redirected.
            const auto start = origin(url), to = next ? origin(*next) : std::nullopt;
            if (!to || !start || *to != *start)
                return std::unexpected("redirected to another origin (" + to.value_or("?") + "); not followed");
            current = *next;
            continue;
        }
        return std::unexpected(foundation::format("HTTP %ld", status_));
    }
    return std::unexpected(std::string("too many redirects"));
}

}  // namespace orvax::companion
