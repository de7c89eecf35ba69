// The HTTP client against a scripted local server: answers, HTTP errors, redirects within and out
// of the origin, bodies too large or without end, refused connections, and credentials.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(Http, AnswersErrorsAndRedirects) {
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

TEST(Http, RefusedConnection) {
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
    } answers[] = {{large.size(), 1}, {large.size(), 1}, {100, 1}, {large.size(), 1}, {large.size(), 6}, {20 << 10, 1}, {large.size(), 1}};
    std::atomic<int> connections = 0;
    ScriptedServer server([&](int fd, const std::string& first) {
        ++connections;
        std::string request = first;
        for (const auto& a : answers) {
            if (request.find("\r\n\r\n") == std::string::npos) return;
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(a.bytes) + "\r\n\r\n";
            send(fd, head);
            for (int i = 0; i < a.pieces; ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                send(fd, large.substr(a.bytes * i / a.pieces, a.bytes * (i + 1) / a.pieces - a.bytes * i / a.pieces));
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
    HttpClient http(HttpOptions{.connectTimeout = 1, .totalTimeout = 3, .maxBytes = 1 << 20});
    for (const auto& a : answers) {
        const auto start = std::chrono::steady_clock::now();
        const auto got = http.fetch(server.url(), "text/plain");
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, large.substr(0, a.bytes));
        // Late by a quarter of a second at most, against the one second of waiting unwoken.
        EXPECT_LT(took, std::chrono::milliseconds(450 + 20 * a.pieces)) << a.bytes << " bytes in " << a.pieces;
    }
    EXPECT_EQ(connections, 1);
}

TEST(Http, CredentialsFromFilesAreSentAndNeverInTheUrl) {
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

}  // namespace
}  // namespace orvax::companion
