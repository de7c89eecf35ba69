// `orvax companion` against the real prometheus-node-exporter and prometheus, started here on
// free local ports: their records agree with the local companion's on this machine, the
// Prometheus reader's graphs come filled, and an exporter that goes away and comes back is
// reported once each way while the document is left alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "companion/Http.hpp"
#include "companion/PrometheusApi.hpp"
#include "snapshot/Snapshot.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax::companion {
namespace {

// Fixed install paths; SetUp skips every test when either one is not executable.
constexpr const char* nodeExporterBinary = "/usr/bin/prometheus-node-exporter";
constexpr const char* prometheusBinary = "/usr/bin/prometheus";

// A file that cannot be opened reads as empty text, which the log and document comparisons below
// depend on while a file does not exist yet.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binding port 0 on loopback lets the kernel pick a free port; getsockname reads it back, the
// socket is closed, and the port is converted from network byte order.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A program started with its output in `log`, stopped (SIGTERM, then waited for) when it goes.
class Program {
public:
    // In the child, the two environment variables are removed before exec, stdin comes from
    // /dev/null, and stdout and stderr append to the log. O_APPEND keeps the earlier output when
    // the exporter is restarted with the same log. execv returns only on failure, and _exit(127)
    // then ends the child without running the parent's exit handlers.
    Program(const std::string& binary, const std::vector<std::string>& args, const std::filesystem::path& log) {
        pid_ = fork();
        if (pid_ == 0) {
            unsetenv("ORVAX_CONTAINER");
            unsetenv("XDG_RUNTIME_DIR");
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
    }
    // Stopping in the destructor means a test that ends early at an ASSERT still terminates and
    // reaps what it started.
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Setting pid_ to -1 makes a later stop or the destructor return the stored status without
    // signalling again. A program ended by the signal itself reports -1.
    int stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    // Waits without signalling, for runs that exit on their own such as --once. pid_ is cleared so
    // the destructor does not signal afterwards.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Polls every 100 ms and checks once more after the deadline, so a condition met during the last
// sleep still counts.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// A document that does not decode records a failure and gives a default Snapshot, so the
// comparisons that follow still run.
Snapshot document(const std::filesystem::path& file) {
    const auto s = decodeSnapshot(slurp(file));
    if (!s) ADD_FAILURE() << file << " does not decode";
    return s.value_or(Snapshot{});
}

// What a remote reading and the local one taken a moment apart must share.
void expectSameMachine(const Snapshot& remote, const Snapshot& local, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(remote.cores.size(), local.cores.size());
    EXPECT_NEAR(remote.memTotalGB, local.memTotalGB, 0.01);
    // Disk sizes may differ by up to 0.5 GB between the two readings.
    EXPECT_NEAR(remote.diskTotalGB, local.diskTotalGB, 0.5);
    // Uptime may differ by up to 10 between the two readings.
    EXPECT_NEAR(remote.uptime, local.uptime, 10);
    ASSERT_EQ(remote.loadAvg.size(), 3u);
    // Load averages move between two readings; the 15-minute one barely.
    EXPECT_NEAR(remote.loadAvg[0], local.loadAvg[0], std::max(1.5, 0.3 * local.loadAvg[0]));
    EXPECT_NEAR(remote.loadAvg[2], local.loadAvg[2], std::max(0.5, 0.1 * local.loadAvg[2]));
    // Without a local chip the remote chip is just the machine name. Otherwise it is the name, a
    // spaced middle dot (U+00B7) and the local chip.
    EXPECT_EQ(remote.chip, local.chip.empty() ? name : name + " \u00b7 " + local.chip);
    EXPECT_TRUE(remote.procs.empty());
}

class RemoteMachines : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body as well.
        for (const char* binary : {nodeExporterBinary, prometheusBinary})
            if (access(binary, X_OK) != 0)
                GTEST_SKIP() << binary << " is not installed (apt-get install prometheus-node-exporter prometheus)";
    }

    std::unique_ptr<Program> startExporter(int port) {
        // --collector.cpu.info is passed so the page carries the cpu info series that the chip
        // comes from.
        auto p = std::make_unique<Program>(
            nodeExporterBinary,
            std::vector<std::string>{"--web.listen-address=127.0.0.1:" + std::to_string(port), "--collector.cpu.info"},
            scratch / "node-exporter.log");
        HttpClient http(HttpOptions{.connectTimeout = 1, .totalTimeout = 2});
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/metrics";
        // Waits up to 10 s for /metrics to answer. On timeout, the failure shows the exporter's
        // log, and the program is still returned.
        EXPECT_TRUE(waitFor([&] { return http.get(url, "text/plain").has_value(); }, std::chrono::seconds(10)))
            << slurp(scratch / "node-exporter.log");
        return p;
    }

    int runOrvax(const std::vector<std::string>& args, const std::string& log) {
        // ORVAX_BINARY is the program under test. Its exit status, or -1 if a signal ended it, is
        // what the tests assert on.
        Program p(ORVAX_BINARY, args, scratch / log);
        return p.wait();
    }

    // scratch holds logs, the server's config and its data; container is the directory orvax
    // writes documents into.
    test::TempDir scratch, container;
};

TEST_F(RemoteMachines, NodeExporterAndPrometheusAgreeWithTheLocalCompanion) {
    const int exporterPort = freePort();
    const auto exporter = startExporter(exporterPort);
    const std::string instance = "127.0.0.1:" + std::to_string(exporterPort);

    // A private server scraping the exporter every second.
    const int serverPort = freePort();
    // A one-second scrape interval lets the server gather the two samples it needs for rates
    // within seconds.
    const auto config = scratch.write("prometheus.yml",
                                      "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                      "scrape_configs:\n  - job_name: node\n    static_configs:\n      - targets: ['" +
                                          instance + "']\n");
    Program server(prometheusBinary,
                   {"--config.file=" + config.string(), "--storage.tsdb.path=" + (scratch / "data").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(serverPort)},
                   scratch / "prometheus.log");
    const std::string serverUrl = "http://127.0.0.1:" + std::to_string(serverPort);

    // This machine, and the exporter's view of it, in one container.
    ASSERT_EQ(runOrvax({"companion", "--once", "--interval", "0.5", "--container", container.path().string()}, "local.log"), 0)
        << slurp(scratch / "local.log");
    ASSERT_EQ(runOrvax({"companion", "--once", "--interval", "0.5", "--node-exporter", "http://" + instance, "--name", "exported",
                        "--container", container.path().string()},
                       "exporter.log"),
              0)
        << slurp(scratch / "exporter.log");
    const Snapshot local = document(container / "snapshot.json");
    expectSameMachine(document(container / "exported" / "snapshot.json"), local, "exported");

    // The server needs two scrapes of the exporter before it has rates.
    HttpClient http(HttpOptions{.connectTimeout = 1, .totalTimeout = 2});
    // True only once the exporter's up is 1 and an irate over the cpu counters returns at least
    // one series; %5B and %5D are the URL-encoded brackets around 5m.
    const auto haveRates = [&] {
        const auto body = http.get(serverUrl + "/api/v1/query?query=up", "application/json");
        if (!body) return false;
        const auto up = parseInstantAnswer(*body);
        if (!up || up->value("up") != 1) return false;
        std::string q = "/api/v1/query?query=count(irate(node_cpu_seconds_total%5B5m%5D))";
        const auto rates = http.get(serverUrl + q, "application/json");
        // A failed request becomes an error here, so m is false and the wait goes on.
        const auto m = rates ? parseInstantAnswer(*rates) : std::unexpected(std::string());
        return m && !m->series.empty();
    };
    ASSERT_TRUE(waitFor(haveRates, std::chrono::seconds(20))) << slurp(scratch / "prometheus.log");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // a few more samples for the graphs

    ASSERT_EQ(runOrvax({"companion", "--once", "--interval", "1", "--prometheus", serverUrl, "--instance", instance, "--container",
                        container.path().string()},
                       "prometheus-companion.log"),
              0)
        << slurp(scratch / "prometheus-companion.log");
    // Named after the instance, without its port.
    const Snapshot fromServer = document(container / "127.0.0.1" / "snapshot.json");
    expectSameMachine(fromServer, document(container / "snapshot.json"), "127.0.0.1");
    // The graphs come from the server's last minute: more than the one reading this run took.
    const auto filled = std::count_if(fromServer.cpuHistory.begin(), fromServer.cpuHistory.end(), [](double v) { return v > 0; });
    EXPECT_GE(filled, 3) << "cpuHistory holds " << filled << " readings";
    // The history always has 60 slots, whatever number of them are filled.
    EXPECT_EQ(fromServer.cpuHistory.size(), 60u);

    // An instance the server does not know is a clear failure, and nothing is written.
    EXPECT_EQ(runOrvax({"companion", "--once", "--prometheus", serverUrl, "--instance", "nowhere:9100", "--container",
                        container.path().string()},
                       "unknown.log"),
              1);
    EXPECT_NE(slurp(scratch / "unknown.log").find("no metrics of instance nowhere:9100"), std::string::npos)
        << slurp(scratch / "unknown.log");
    EXPECT_FALSE(std::filesystem::exists(container / "nowhere" / "snapshot.json"));
}

TEST_F(RemoteMachines, AnExporterThatGoesAwayAndComesBack) {
    const int port = freePort();
    auto exporter = startExporter(port);
    const auto doc = container / "flaky" / "snapshot.json";
    const auto log = scratch / "companion.log";
    // Runs continuously, every 0.2, until stop() below.
    Program companion(ORVAX_BINARY,
                      {"companion", "--interval", "0.2", "--node-exporter", "http://127.0.0.1:" + std::to_string(port), "--name",
                       "flaky", "--container", container.path().string()},
                      log);
    // The document's first appearance shows that a reading from the exporter was written.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(doc); }, std::chrono::seconds(10))) << slurp(log);

    // Resetting the pointer runs Program's destructor: SIGTERM, then a wait.
    exporter.reset();  // stopped
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("connection refused") != std::string::npos; }, std::chrono::seconds(10)))
        << slurp(log);
    const std::string left = slurp(doc);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // five intervals without the exporter
    EXPECT_EQ(slurp(doc), left);                          // not replaced: it ages into offline

    // Restarted on the same port, so the companion's unchanged URL reaches it again.
    exporter = startExporter(port);
    // "again" is looked for in the log line that reports the exporter is back.
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("again") != std::string::npos; }, std::chrono::seconds(10))) << slurp(log);
    ASSERT_TRUE(waitFor([&] { return slurp(doc) != left; }, std::chrono::seconds(5)));
    // 0 means the companion's exit status after SIGTERM was 0.
    EXPECT_EQ(companion.stop(), 0);
    // One line when it went, one when it came back; not one per interval.
    const std::string messages = slurp(log);
    // Exactly two lines in the whole log: one when the exporter went away and one when it came
    // back.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 2) << messages;
    EXPECT_NE(messages.find("127.0.0.1:" + std::to_string(port) + "/metrics: connection refused or host unreachable (retrying)"),
              std::string::npos)
        << messages;
}

TEST_F(RemoteMachines, MachineOptionPicksTheContainer) {
    const int port = freePort();
    const auto exporter = startExporter(port);
    ASSERT_EQ(runOrvax({"companion", "--once", "--interval", "0.3", "--node-exporter", "http://127.0.0.1:" + std::to_string(port),
                        "--name", "box", "--container", container.path().string()},
                       "companion.log"),
              0)
        << slurp(scratch / "companion.log");
    // --machine box reads the document written under container/box by the run above.
    ASSERT_EQ(runOrvax({"timeline", "--container", container.path().string(), "--machine", "box"}, "timeline.log"), 0);
    const std::string timeline = slurp(scratch / "timeline.log");
    EXPECT_NE(timeline.find("offline:      no"), std::string::npos) << timeline;
    EXPECT_NE(timeline.find("summary:      box"), std::string::npos) << timeline;
    // Without --machine the container's own document (none here): the sample, offline.
    ASSERT_EQ(runOrvax({"timeline", "--container", container.path().string()}, "root.log"), 0);
    EXPECT_NE(slurp(scratch / "root.log").find("offline:      yes"), std::string::npos);
}

}  // namespace
}  // namespace orvax::companion
