// The HTTP client against a scripted local server: answers, HTTP errors, redirects within and out
// of the origin, bodies too large or without end, refused connections, and credentials; answers
// framed every way HTTP/1.x allows, arriving in pieces, and malformed or cut short; a kept
// connection the server closed; and the same through whole libcurl transfers (a proxy set).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "companion/Http.hpp"
#include "tests/companion/ScriptedServer.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax::companion {
namespace {

using testing::answer;
using testing::ScriptedServer;
using testing::send;

HttpOptions quick() { return {.connectTimeout = 1, .totalTimeout = 1, .maxBytes = 1024}; }

// How the client is set up: speaking HTTP itself over libcurl's connection, or (with a proxy in
// the environment, bypassed here for the local server) through whole libcurl transfers.
enum class Mode { direct, transfers };

// The environment of one mode while it lives; the client reads it when made.
class ModeEnvironment {
public:
    explicit ModeEnvironment(Mode mode) : set_(mode == Mode::transfers) {
        if (!set_) return;
        ::setenv("http_proxy", "http://127.0.0.1:9/", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
    }
    ~ModeEnvironment() {
        if (!set_) return;
        ::unsetenv("http_proxy");
        ::unsetenv("no_proxy");
    }

private:
    bool set_;
};

class HttpModes : public ::testing::TestWithParam<Mode> {};
INSTANTIATE_TEST_SUITE_P(Http, HttpModes, ::testing::Values(Mode::direct, Mode::transfers),
                         [](const auto& info) { return info.param == Mode::direct ? "Direct" : "Transfers"; });

TEST_P(HttpModes, AnswersErrorsAndRedirects) {
    const ModeEnvironment environment(GetParam());
    ScriptedServer server([&](int fd, const std::string& request) {
        const auto path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/metrics") send(fd, answer("200 OK", "a 1\n"));
        else if (path == "/gone") send(fd, answer("503 Service Unavailable", "down"));
        else if (path == "/moved") send(fd, answer("301 Moved Permanently", "", "Location: /metrics\r\n"));
        else if (path == "/away") send(fd, answer("302 Found", "", "Location: http://127.0.0.2:1/metrics\r\n"));
        else if (path == "/scheme") send(fd, answer("302 Found", "", "Location: https://127.0.0.1/metrics\r\n"));
        else if (path == "/loop") send(fd, answer("302 Found", "", "Location: /loop\r\n"));
        else if (path == "/large") send(fd, answer("200 OK", std::string(2000, 'x')));
        else if (path == "/chunked-large") {
            send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int i = 0; i < 10; ++i) send(fd, "100\r\n" + std::string(256, 'x') + "\r\n");
        } else if (path == "/endless") {
            // A trickle that never ends: only the total timeout stops it.
            send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int i = 0; i < 40; ++i) {
                send(fd, "1\r\nx\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    HttpClient http(quick());
    const struct {
        std::string path;
        std::string result;  // the body, or the error after "!"
    } cases[] = {
        {"/metrics", "a 1\n"},
        {"/gone", "!HTTP 503"},
        {"/moved", "a 1\n"},
        {"/away", "!redirected to another origin (http://127.0.0.2:1); not followed"},
        {"/scheme", "!redirected to another origin (https://127.0.0.1:443); not followed"},
        {"/loop", "!too many redirects"},
        {"/large", "!the answer is larger than 1 KiB"},
        {"/chunked-large", "!the answer is larger than 1 KiB"},
        {"/endless", "!no complete answer within 1 s"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const auto got = http.get(server.url(c.path), "text/plain");
        EXPECT_EQ(got ? *got : "!" + got.error(), c.result) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800)) << c.path;
    }
    EXPECT_NE(server.lastRequest().find("Accept: text/plain\r\n"), std::string::npos) << server.lastRequest();
}

TEST_P(HttpModes, RefusedConnection) {
    const ModeEnvironment environment(GetParam());
    int port = 0;
    {
        ScriptedServer gone([](int, const std::string&) {});
        port = gone.port();
    }
    HttpClient http(quick());
    const auto got = http.get("http://127.0.0.1:" + std::to_string(port) + "/metrics", "text/plain");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "connection refused or host unreachable");
}

// One kept connection whose answers change size and pace from one request to the next: the
// wait for a repeated request's answer, which expects about the last answer's size, must still
// end promptly with the whole answer when it is much shorter, or comes in slow pieces.
TEST(Http, AKeptConnectionsAnswersOfAnySizeArriveWhole) {
    const std::string large(48 << 10, 'x');
    const struct {
        std::size_t bytes;
        int pieces;  // written this many parts, 20 ms apart
    } answers[] = {{large.size(), 1}, {large.size(), 1}, {100, 1},   {100, 1},
                   {large.size(), 1}, {large.size(), 6}, {20 << 10, 1}, {large.size(), 1}};
    std::atomic<int> connections = 0;
    ScriptedServer server([&](int fd, const std::string& first) {
        ++connections;
        std::string request = first;
        for (const auto& a : answers) {
            if (request.find("\r\n\r\n") == std::string::npos) return;
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(a.bytes) + "\r\n\r\n";
            // The head goes with the first piece: written apart, a short answer's body would wait
            // for the client's delayed acknowledgement of the head.
            for (int i = 0; i < a.pieces; ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                send(fd, (i ? "" : head) + large.substr(a.bytes * i / a.pieces, a.bytes * (i + 1) / a.pieces - a.bytes * i / a.pieces));
            }
            request.clear();
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                request.append(buffer, static_cast<std::size_t>(n));
            }
        }
    });
    auto http = std::make_unique<HttpClient>(HttpOptions{.connectTimeout = 1, .totalTimeout = 3, .maxBytes = 1 << 20});
    for (const auto& a : answers) {
        // Each request from a client moved from the last one: it takes the connection along,
        // and what it knows of the socket's wait (a short answer after a short one waits on a
        // mark left for a large one otherwise).
        http = std::make_unique<HttpClient>(std::move(*http));
        const auto start = std::chrono::steady_clock::now();
        const auto got = http->fetch(server.url(), "text/plain");
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, large.substr(0, a.bytes));
        // Late by a quarter of a second at most, against the one second of waiting unwoken.
        EXPECT_LT(took, std::chrono::milliseconds(450 + 20 * a.pieces)) << a.bytes << " bytes in " << a.pieces;
    }
    EXPECT_EQ(connections, 1);
}

TEST_P(HttpModes, CredentialsFromFilesAreSentAndNeverInTheUrl) {
    const ModeEnvironment environment(GetParam());
    test::TempDir dir;
    ScriptedServer server([](int fd, const std::string&) { send(fd, answer("401 Unauthorized", "")); });

    const auto basic = readCredentials(dir.write("basic", "scraper:s3cret:x\n"), std::nullopt);
    ASSERT_TRUE(basic);
    HttpClient withBasic(HttpOptions{.credentials = *basic});
    const auto refused = withBasic.get(server.url(), "text/plain");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "HTTP 401");  // names no credential
    // base64("scraper:s3cret:x"): the password may hold colons.
    EXPECT_NE(server.lastRequest().find("Authorization: Basic c2NyYXBlcjpzM2NyZXQ6eA==\r\n"), std::string::npos);

    const auto bearer = readCredentials(std::nullopt, dir.write("token", "t0ken\r\n"));
    ASSERT_TRUE(bearer);
    HttpClient withBearer(HttpOptions{.credentials = *bearer});
    (void)withBearer.get(server.url(), "text/plain");
    EXPECT_NE(server.lastRequest().find("Authorization: Bearer t0ken\r\n"), std::string::npos);

    const struct {
        std::optional<std::filesystem::path> basic, bearer;
        std::string error;
    } faults[] = {
        {dir / "missing", std::nullopt, "cannot read the basic-auth file " + (dir / "missing").string()},
        {dir.write("nocolon", "password-only\n"), std::nullopt, "must hold user:password"},
        {std::nullopt, dir.write("empty", "\n"), "is empty"},
        {dir / "basic", dir / "token", "not both"},
    };
    for (const auto& f : faults) {
        const auto c = readCredentials(f.basic, f.bearer);
        ASSERT_FALSE(c) << f.error;
        EXPECT_NE(c.error().find(f.error), std::string::npos) << c.error();
        EXPECT_EQ(c.error().find("password-only"), std::string::npos);
    }

    EXPECT_EQ(urlProblem("http://h:9100/metrics"), std::nullopt);
    EXPECT_EQ(urlProblem("https://h"), std::nullopt);
    for (const char* bad : {"ftp://h/", "h:9100", "http://user:pw@h/", "http://user@h/", "not a url"})
        EXPECT_TRUE(urlProblem(bad)) << bad;
    EXPECT_EQ(urlProblem("http://user:pw@h/")->find("pw"), std::string::npos);
}

// Answers as servers frame them, written a few bytes at a time so that every boundary (status
// line, header field, chunk size, chunk end) falls between two reads somewhere; and answers that
// break the protocol or stop early, each refused with its reason.
TEST_P(HttpModes, AnswersFramedEveryWayAndBrokenOnes) {
    const ModeEnvironment environment(GetParam());
    const std::map<std::string, std::string> answers = {
        {"/length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"},
        {"/chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "5;name=value\r\nhello\r\n1\r\n \r\nA\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n"},
        {"/interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok"},
        {"/until-close", "HTTP/1.0 200 OK\r\n\r\nto the end"},
        {"/bare-lines", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"},
        {"/empty", "HTTP/1.1 204 No Content\r\n\r\n"},
        {"/not-http", "SSH-2.0-OpenSSH_9.2\r\n\r\n"},
        {"/bad-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"},
        {"/chunk-overrun", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n"},
        {"/bad-length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nhello"},
        {"/cut-short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello"},
        {"/cut-chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
        {"/nothing", ""},
        {"/declared-large", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"},
    };
    ScriptedServer server([&](int fd, const std::string& request) {
        const auto it = answers.find(request.substr(4, request.find(' ', 4) - 4));
        if (it == answers.end()) return;
        for (std::size_t at = 0; at < it->second.size(); at += 3) {
            send(fd, it->second.substr(at, 3));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Whole libcurl transfers word protocol faults their own way, and read "1x" as a length of 1.
    constexpr const char* anyFault = "!*";
    const struct {
        std::string path;
        std::optional<std::string> direct, transfers;  // the body, or the error after "!"; nothing: not asked
    } cases[] = {
        {"/length", "hello world", "hello world"},
        {"/chunks", "hello 0123456789", "hello 0123456789"},
        {"/interim", "ok", "ok"},
        {"/until-close", "to the end", "to the end"},
        {"/bare-lines", "abc", "abc"},
        {"/empty", "", ""},
        {"/not-http", "!the answer is not HTTP/1.x", anyFault},
        {"/bad-chunk", "!malformed chunked encoding in the answer", anyFault},
        {"/chunk-overrun", "!malformed chunked encoding in the answer", anyFault},
        {"/bad-length", "!the answer's Content-Length is malformed", std::nullopt},
        {"/cut-short", "!Transferred a partial file", "!Transferred a partial file"},
        {"/cut-chunks", "!Transferred a partial file", anyFault},
        {"/nothing", "!Server returned nothing (no headers, no data)", "!Server returned nothing (no headers, no data)"},
        {"/declared-large", "!the answer is larger than 1 KiB", "!the answer is larger than 1 KiB"},
    };
    HttpClient http(quick());
    for (const auto& c : cases) {
        const auto& expected = GetParam() == Mode::direct ? c.direct : c.transfers;
        if (!expected) continue;
        const auto got = http.get(server.url(c.path), "text/plain");
        if (*expected == anyFault) EXPECT_FALSE(got) << c.path << ": " << *got;
        else EXPECT_EQ(got ? *got : "!" + got.error(), *expected) << c.path;
    }
}

// A server that closes each connection after its answer without saying so: the next request
// finds the kept connection gone before any answer, and is made again on a new one, once.
TEST(Http, AKeptConnectionTheServerClosedIsMadeAnew) {
    std::atomic<int> requests = 0;
    ScriptedServer server([&](int fd, const std::string&) {
        ++requests;
        send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\na 1\n");
    });
    HttpClient http(quick());
    for (int i = 0; i < 3; ++i) {
        const auto got = http.get(server.url(), "text/plain");
        EXPECT_EQ(got.value_or("!" + got.error()), "a 1\n") << i;
    }
    EXPECT_EQ(requests, 3);
    EXPECT_EQ(server.requestLines().size(), 3u);
}

}  // namespace
}  // namespace orvax::companion
