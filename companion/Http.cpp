/*
 * Performs bounded HTTP GETs through a libcurl API reached via curlApi(). readCredentials and
 * urlProblem check the options before any client exists. An HttpClient builds one easy handle and,
 * when it can, a multi handle; fetch reuses them, rebuilding its Accept header and parsed URL only
 * when they change. The redirect loop goes through perform, which waits on the socket with a
 * raised receive low-water mark. Callbacks keep the body buffer and socket number on the client,
 * which is why a move re-points the handle at the new object.
 */
#include "companion/Http.hpp"

#include "companion/CurlApi.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/Format.hpp"

namespace orvax::companion {

namespace {

// Only called once curlApi() has answered.
const CurlApi& curl() { return *curlApi(); }

// Lets unique_ptr free a CURLU through the library's own cleanup.
struct UrlDeleter {
    void operator()(CURLU* u) const { curl().url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Null when the handle cannot be allocated or libcurl rejects the text.
Url parseUrl(const std::string& text) {
    Url u(curl().url());
    if (!u || curl().url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return u;
}

// Copies the library-allocated string and frees it. Nothing when the part is absent; `flags` can
// ask for defaults, such as CURLU_DEFAULT_PORT.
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
    // getline has already dropped the '\n'; this also drops one '\r' from a CRLF file. An empty
    // file gives an empty line, not nothing.
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

std::string quoted(std::string_view text) {
    std::string q(1, '\'');
    q.append(text).push_back('\'');
    return q;
}

std::string seconds(double s) { return foundation::format("%g s", s); }

}  // namespace

std::expected<Credentials, std::string> readCredentials(const std::optional<std::filesystem::path>& basicFile,
                                                        const std::optional<std::filesystem::path>& bearerFile) {
    Credentials c;
    // Refused before either file is opened.
    if (basicFile && bearerFile) return std::unexpected("give a basic-auth file or a bearer-token file, not both");
    if (basicFile) {
        const auto line = firstLine(*basicFile);
        if (!line) return std::unexpected("cannot read the basic-auth file " + basicFile->string());
        const auto colon = line->find(':');
        // Split at the first colon, so the password may contain colons: "u:p:w" gives user "u" and
        // password "p:w". An empty user is refused, but an empty password ("u:") is accepted.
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
    // When the library cannot be loaded, its own reason is the answer.
    if (!curlApi(&why)) return why;
    const Url u = parseUrl(std::string(text));
    if (!u) return quoted(text) + " is not a URL";
    const auto scheme = part(u, CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return quoted(text) + " is not an http or https URL";
    // Either part present is enough to refuse the URL; the message names the options rather than
    // echoing the URL.
    if (part(u, CURLUPART_USER) || part(u, CURLUPART_PASSWORD))
        return std::string("credentials do not belong in the URL; put them in a file (--basic-auth-file, --bearer-token-file)");
    if (!part(u, CURLUPART_HOST)) return quoted(text) + " names no host";
    return std::nullopt;
}

// Without the library, or when easy_init fails, curl_ stays null and fetch reports that on every
// call.
HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {
    if (!curlApi()) return;
    CURL* c = curl().easy_init();
    curl_ = c;
    if (!c) return;
    // Keeps libcurl from using signals, for example to time out name resolution.
    curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are looked at one by one, so that none leaves the origin (credentials included).
    curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Seconds to milliseconds, rounded: the default 3 gives 3000.
    curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::lround(options_.connectTimeout * 1000)));
    // Lets libcurl refuse an answer whose declared length is already over the limit; the write
    // callback catches answers that declare no length.
    curl().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpClient::write);
    curl().easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(c, CURLOPT_USERAGENT, "orvax-companion");
    curl().easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &HttpClient::opened);
    curl().easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    curl().easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &HttpClient::closing);
    curl().easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    // multi_init is looked up as a pointer and may be absent; multi_ then stays null, and perform
    // falls back on easy_perform.
    if (curl().multi_init) multi_ = curl().multi_init();
    const Credentials& cred = options_.credentials;
    // Basic auth is chosen when both are present, though readCredentials never returns both.
    if (cred.user) {
        curl().easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl().easy_setopt(c, CURLOPT_USERNAME, cred.user->c_str());
        curl().easy_setopt(c, CURLOPT_PASSWORD, cred.password.value_or("").c_str());
    } else if (cred.bearer) {
        curl().easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl().easy_setopt(c, CURLOPT_XOAUTH2_BEARER, cred.bearer->c_str());
    }
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : options_(std::move(other.options_)),
      curl_(std::exchange(other.curl_, nullptr)),
      headers_(std::exchange(other.headers_, nullptr)),
      url_(std::exchange(other.url_, nullptr)),
      multi_(std::exchange(other.multi_, nullptr)),
      socket_(std::exchange(other.socket_, -1)),
      expected_(other.expected_),
      took_(other.took_),
      accept_(std::move(other.accept_)),
      urlText_(std::move(other.urlText_)) {
    // The handle points at its strings, its sink and its socket callbacks: all moved with it.
    if (CURL* c = static_cast<CURL*>(curl_)) {
        // Each callback receives this pointer; left pointing at the moved-from object, the
        // callbacks would write into it. The credential strings are set again from this object's
        // copies.
        curl().easy_setopt(c, CURLOPT_WRITEDATA, this);
        curl().easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
        curl().easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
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
    // The multi handle keeps the connection, and closes it through the easy handle's callback.
    if (multi_) curl().multi_cleanup(static_cast<CURLM*>(multi_));
    // The URL handle and header list go after the easy handle that points at them.
    if (curl_) curl().easy_cleanup(static_cast<CURL*>(curl_));
    if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
    if (headers_) curl().slist_free_all(static_cast<curl_slist*>(headers_));
}

// libcurl hands the body over in chunks of size*count bytes and treats any return other than n as
// an error.
std::size_t HttpClient::write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    const std::size_t n = size * count;
    // overflow_ lets fetch tell this refusal apart from other write errors.
    if (client->body_.size() + n > client->options_.maxBytes) {
        client->overflow_ = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    client->body_.append(data, n);
    return n;
}

// Only the main connection's socket (CURLSOCKTYPE_IPCXN) is recorded, since that socket is the one
// lowWater tunes.
int HttpClient::opened(void* self, int socket, int purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<HttpClient*>(self)->socket_ = socket;
    return CURL_SOCKOPT_OK;
}

// Forgets the number once it is closed, so lowWater never sets options on a closed or reused
// descriptor. The callback replaces libcurl's own close, so it has to close the socket itself.
int HttpClient::closing(void* self, int socket) {
    auto* client = static_cast<HttpClient*>(self);
    if (client->socket_ == socket) client->socket_ = -1;
    return ::close(socket);
}

// SO_RCVLOWAT makes poll report the socket readable only once that many bytes are buffered. False
// when no socket is known or the kernel refuses.
bool HttpClient::lowWater(int bytes) const {
    return socket_ >= 0 && ::setsockopt(socket_, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0;
}

// Runs one transfer and returns its CURLcode as an int. Through the multi handle, the connection
// stays cached between calls.
int HttpClient::perform(void* handle) {
    CURL* c = static_cast<CURL*>(handle);
    CURLM* m = static_cast<CURLM*>(multi_);
    // Without a multi handle, or when adding fails, the transfer runs as a plain blocking
    // easy_perform.
    if (!m || curl().multi_add_handle(m, c) != CURLM_OK) return curl().easy_perform(c);
    // A server writes a page of some size in pieces as it encodes it (node_exporter: 4 KiB at a
    // time), each of which would end the wait. Below 16 KiB there are too few to matter.
    const std::size_t expect = expected_ >= (16u << 10) ? std::min<std::size_t>(expected_ / 8 * 7, 1u << 20) : 0;
    // A shorter answer never reaches the mark: it waits for this long at most.
    const long guardMs = std::clamp(std::lround(took_ * 2000) + 20, 20L, 250L);
    // Worked numbers: a last answer of 40000 bytes gives a mark of 40000/8*7 = 35000, while 10000
    // bytes is under 16 KiB and gives none. A last time of 0.05 s gives a guard of 100+20 = 120
    // ms; 0.2 s gives 420, clamped to 250.
    bool armed = false, raised = false;
    int running = 0;
    CURLMcode mc = CURLM_OK;
    // Stops once the transfer has ended (running is 0) or the multi layer fails.
    while ((mc = curl().multi_perform(m, &running)) == CURLM_OK && running) {
        // Raised once the request is on its way, and lowered again at the first wake-up, whatever
        // ended it: libcurl itself never waits on the raised mark.
        if (!armed && expect) raised = lowWater(static_cast<int>(expect));
        armed = true;
        // Waits at most the guard while the mark is raised, and up to 1000 ms otherwise.
        mc = curl().multi_poll(m, nullptr, 0, raised ? static_cast<int>(guardMs) : 1000, nullptr);
        // If lowering fails, raised stays true: the next wait uses the guard again and retries.
        if (raised) raised = !lowWater(1);
        if (mc != CURLM_OK) break;
    }
    // A multi-level failure is reported as a receive error; otherwise the transfer's own result
    // comes from its DONE message.
    CURLcode result = mc == CURLM_OK ? CURLE_OK : CURLE_RECV_ERROR;
    int left = 0;
    // Drains every queued message and keeps only the result for this handle.
    while (CURLMsg* msg = curl().multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) result = msg->data.result;
    // Removed so that the next call can add the handle again.
    curl().multi_remove_handle(m, c);
    return result;
}

// Copies the view out of body_, so the result outlives the next request.
std::expected<std::string, std::string> HttpClient::get(const std::string& url, std::string_view accept) {
    auto body = fetch(url, accept);
    if (!body) return std::unexpected(std::move(body.error()));
    return std::string(*body);
}

// Reset up front, so that status() and body() report nothing left from an earlier request when
// this one fails early.
std::expected<std::string_view, std::string> HttpClient::fetch(const std::string& url, std::string_view accept) {
    CURL* c = static_cast<CURL*>(curl_);
    body_.clear();
    status_ = 0;
    if (!c) {
        std::string why = "cannot set up an HTTP client";
        curlApi(&why);  // the library's own reason, when it is what failed
        return std::unexpected(why);
    }
    // The header list lives as long as the handle points at it: rebuilt only when it changes.
    if (!headers_ || accept != accept_) {
        accept_ = accept;
        const std::string acceptHeader = "Accept: " + accept_;
        curl_slist* headers = curl().slist_append(nullptr, acceptHeader.c_str());
        if (!headers) return std::unexpected(std::string("cannot set up an HTTP client"));
        // The old list is freed only after its replacement has been built.
        if (headers_) curl().slist_free_all(static_cast<curl_slist*>(headers_));
        headers_ = headers;
        curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }
    std::string current = url;
    // One budget for the whole exchange, however many redirects it takes.
    long remainingMs = std::lround(options_.totalTimeout * 1000);
    // At most five requests, so four redirects are followed and a fifth ends in "too many
    // redirects".
    for (int hop = 0; hop < 5; ++hop) {
        body_.clear();
        status_ = 0;
        overflow_ = false;
        // Handed over parsed, and parsed again only when it changes: curl's own parse of a
        // URL costs a good part of a request to a nearby exporter.
        if (!url_ || current != urlText_) {
            expected_ = 0;  // known for the URL of the last good answer only
            Url parsed = parseUrl(current);
            // The handle takes the new parsed URL before the old one is freed.
            if (parsed && curl().easy_setopt(c, CURLOPT_CURLU, parsed.get()) == CURLE_OK) {
                if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
                url_ = parsed.release();
                urlText_ = current;
            } else {
                // A libcurl without CURLOPT_CURLU (before 7.63), or a URL it cannot take apart.
                curl().easy_setopt(c, CURLOPT_CURLU, nullptr);
                if (url_) curl().url_cleanup(static_cast<CURLU*>(url_));
                url_ = nullptr;
                // urlText_ is left unchanged, so while url_ is null each hop takes this path
                // again.
                curl().easy_setopt(c, CURLOPT_URL, current.c_str());
            }
        }
        // The remaining share of the whole budget, never below 1 ms, because 0 would mean no
        // timeout at all. With a total of 5 s and a first hop of 1.2 s, the next hop gets 3800 ms.
        curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, remainingMs));
        const auto code = static_cast<CURLcode>(perform(c));
        double took = 0;
        curl().easy_getinfo(c, CURLINFO_TOTAL_TIME, &took);
        remainingMs -= std::lround(took * 1000);
        // Cleared so that a failed or redirected answer arms no low-water mark; only a 2xx answer
        // sets it again.
        expected_ = 0;
        if (code != CURLE_OK) {
            body_.clear();
            // FILESIZE_EXCEEDED comes from a declared length over the limit, and overflow_ from a
            // body that grew past it.
            if (overflow_ || code == CURLE_FILESIZE_EXCEEDED)
                return std::unexpected(foundation::format("the answer is larger than %zu KiB", options_.maxBytes / 1024));
            if (code == CURLE_OPERATION_TIMEDOUT) {
                double connected = 0;
                curl().easy_getinfo(c, CURLINFO_CONNECT_TIME, &connected);
                // A connect time of 0 means no connection was completed, so the connect phase used
                // up the time.
                if (connected <= 0) return std::unexpected("no connection within " + seconds(options_.connectTimeout));
                return std::unexpected("no complete answer within " + seconds(options_.totalTimeout));
            }
            if (code == CURLE_COULDNT_CONNECT) return std::unexpected("connection refused or host unreachable");
            if (code == CURLE_COULDNT_RESOLVE_HOST) return std::unexpected("cannot resolve the host name");
            return std::unexpected(std::string(curl().easy_strerror(code)));
        }
        long status = 0;
        curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        status_ = status;
        if (status >= 200 && status < 300) {
            // Remembered for urlText_ only, so the next perform for the same URL can raise the
            // mark.
            expected_ = body_.size();
            took_ = took;
            return std::string_view(body_);
        }
        // libcurl still reports the target, resolved against the current URL, even though it does
        // not follow it.
        if (status >= 300 && status < 400) {
            char* location = nullptr;
            curl().easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
            if (!location) return std::unexpected(foundation::format("HTTP %ld without a location", status));
            const std::string next = location;
            // Parsed only here: most requests are never redirected.
            const auto start = origin(url), to = origin(next);
            // Compared with the origin of the first URL, not the previous hop, so no chain of
            // redirects can move to another origin.
            if (!to || !start || *to != *start)
                return std::unexpected("redirected to another origin (" + to.value_or("?") + "); not followed");
            current = next;
            continue;
        }
        return std::unexpected(foundation::format("HTTP %ld", status));
    }
    return std::unexpected(std::string("too many redirects"));
}

}  // namespace orvax::companion
