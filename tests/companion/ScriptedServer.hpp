#pragma once
// A scripted HTTP server on 127.0.0.1 for the remote readers' tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvax::companion::testing {

// Accepts connections on 127.0.0.1 and hands each request to `respond`, which writes the answer
// to the socket. Only what the client under test needs: one request per connection.
class ScriptedServer {
public:
    using Respond = std::function<void(int fd, const std::string& request)>;

    explicit ScriptedServer(Respond respond) : respond_(std::move(respond)) {
        // The address below is zero-initialised, so the port is 0 and bind takes any free port;
        // getsockname then reads the chosen port back into the same struct.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Any failure aborts the process, so a test never runs against a server that is not
        // listening.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        // The thread starts last, after port_ is set and the socket is listening.
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        // Shutting down the listening socket makes a blocked accept4 fail, so serve returns and
        // join does not hang; the descriptor is closed only after the thread has stopped using it.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }

    std::string url(const std::string& path = "/metrics") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    std::string lastRequest() {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? std::string() : requests_.back();
    }
    // The request line ("GET /metrics HTTP/1.1") of every request so far, in order.
    std::vector<std::string> requestLines() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        // When a request has no CRLF, find returns npos and the whole request becomes the line.
        for (const auto& r : requests_) lines.push_back(r.substr(0, r.find("\r\n")));
        return lines;
    }

private:
    void serve() {
        while (!stop_) {
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // This is the exit taken after the destructor's shutdown, as well as on any accept
            // error.
            if (c < 0) return;
            std::string request;
            char buffer[4096];
            // Only the headers are awaited; a body is not read. End of stream or an error stops
            // the read early, and the possibly partial or empty request is still recorded.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            respond_(c, request);
            close(c);
        }
    }

    Respond respond_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the result
// is ignored.
inline void send(int fd, const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Each extra header must carry its own trailing CRLF. For example, answer("200 OK", "abc") gives
// "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc".
inline std::string answer(const std::string& status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers +
           "\r\n" + body;
}

}  // namespace orvax::companion::testing
