// `selko serve`, end to end through the real binary: it is started on a free
// port in a folder of stations and talked to over HTTP (cpp-httplib's
// client), its JSON read by nlohmann-json. /events must be the bytes of
// `selko predict --format json` (and CSV, series, at the same); errors are
// JSON with their status; malformed and oversized requests never crash it,
// hang it or get a 500; SIGTERM lets a request in flight finish and exits 0.
// The web page in a real browser: tests/browser/.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "driver.h"

using namespace selko::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `selko predict ARGS` in `dir`: its standard output, and its exit status.
std::pair<std::string, int> predictOutput(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path out = makeTempDir("serve-predict") / "out";
    std::string cmd = "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(SELKO_BINARY) + " predict";
    for (const auto& a : args) cmd += " " + shellQuoted(a);
    cmd += " > " + shellQuoted(out.string()) + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    return {readFile(out), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

fs::path bundledFolder(const std::string& tag) {
    const fs::path dir = makeTempDir(tag);
    for (const auto& e : fs::directory_iterator(fs::path(SELKO_SOURCE_DIR) / "stations"))
        fs::copy_file(e.path(), dir / e.path().filename());
    // A names index with a source id that holds a slash, as the catalogue's.
    writeFile(dir / "STALIST.IDX",
              "9447130.TID\tnoaa/9447130\tSeattle, Puget Sound\tSeattle\tWashington\tUS\t\tAmerica/Los_Angeles\n");
    fs::copy_file(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents/SFB1202.CUR", dir / "SFB1202.CUR");
    // The current station listed too: its line from its own folder's list.
    const std::string list = readFile(fs::path(SELKO_SOURCE_DIR) / "tests/data/currents/STALIST.T&C");
    writeFile(dir / "STALIST.T&C", readFile(dir / "STALIST.T&C") + list);
    return dir;
}

// A query string, each value percent-encoded.
std::string query(const std::vector<std::pair<std::string, std::string>>& params) {
    std::string q;
    for (const auto& [k, v] : params) {
        q += q.empty() ? "?" : "&";
        q += k + "=";
        for (const unsigned char c : v) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':') {
                q += static_cast<char>(c);
            } else {
                char b[4];
                std::snprintf(b, sizeof b, "%%%02X", c);
                q += b;
            }
        }
    }
    return q;
}

int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
}

// Everything the other end sends until it closes (or 15 s of silence).
std::string readAll(int s) {
    std::string answer;
    char buffer[4096];
    pollfd p{s, POLLIN, 0};
    while (::poll(&p, 1, 15000) > 0) {
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

// build/selko serve --port 0 in a folder, its port read from its first
// line; standard error (the access log) kept in a file.
class Served {
public:
    explicit Served(const fs::path& dir, std::vector<std::string> extra = {}) {
        logPath_ = makeTempDir("serve-log") / "stderr";
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            const int err = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::close(out[0]);
            std::vector<std::string> words{SELKO_BINARY, "--dir", dir.string(), "serve", "--port", "0"};
            words.insert(words.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(SELKO_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // "selko serve: N stations, listening on http://127.0.0.1:PORT/"
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        std::smatch m;
        static const std::regex re(R"(listening on http://127\.0\.0\.1:(\d+)/)");
        EXPECT_TRUE(std::regex_search(line, m, re)) << "first line: " << line;
        if (!m.empty()) port = std::stoi(m[1]);
    }
    ~Served() {
        if (pid_ > 0) stop();
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);
        c.set_read_timeout(30);
        return c;
    }
    // GET path; the status and body (status -1 when there was no answer).
    std::pair<int, std::string> get(const std::string& path) const {
        auto c = client();
        const auto r = c.Get(path);
        if (!r) return {-1, ""};
        return {r->status, r->body};
    }

    // Sends `signal` and waits at most 15 s: the exit status, -1 when it
    // had to be killed or died by a signal.
    int stop(int signal = SIGTERM) {
        ::kill(pid_, signal);
        int status = 0;
        for (int i = 0; i < 1500; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    bool alive() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::string log() const { return readFile(logPath_); }

    int port = 0;

private:
    pid_t pid_ = -1;
    fs::path logPath_;
};

class ServeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(bundledFolder("serve"));
        served_ = new Served(*dir_);
    }
    static void TearDownTestSuite() {
        delete served_;
        delete dir_;
    }
    static fs::path* dir_;
    static Served* served_;
};
fs::path* ServeTest::dir_ = nullptr;
Served* ServeTest::served_ = nullptr;

}  // namespace

// The API's predictions are predict's own bytes for the same parameters:
// events (with sun and moon, each clock, each unit system, both nodal
// conventions), CSV and iCalendar downloads, series and values at times, at
// a tide and a current station, named by a plain id and by a source id with
// a slash, sent as it is and as %2F.
TEST_F(ServeTest, PredictionsAreTheBytesOfPredict) {
    struct Case {
        std::string path;  // after /api/stations/
        std::vector<std::pair<std::string, std::string>> params;
        std::vector<std::string> predictArgs;
    };
    const std::vector<Case> cases = {
        {"8443970/events",
         {{"from", "2026-12-14"}, {"to", "2026-12-20"}},
         {"8443970", "--from", "2026-12-14", "--to", "2026-12-20"}},
        {"9447130/events",
         {{"from", "2026-03-07"}, {"to", "2026-03-09"}, {"sun_moon", "1"}},
         {"9447130", "--from", "2026-03-07", "--to", "2026-03-09", "--sun-moon"}},
        {"noaa/9447130/events",
         {{"from", "2026-11-01"}, {"to", "2026-11-02"}, {"units", "metric"}, {"time", "utc"}},
         {"noaa/9447130", "--from", "2026-11-01", "--to", "2026-11-02", "--units", "metric", "--time", "utc"}},
        {"noaa%2F9447130/events",
         {{"from", "2026-01-01"}, {"to", "2027-04-25"}, {"nodal", "interval"}},
         {"9447130", "--from", "2026-01-01", "--to", "2027-04-25", "--nodal", "interval"}},
        {"SFB1202/events",
         {{"from", "2026-06-01"}, {"to", "2026-06-03"}, {"time", "standard"}},
         {"SFB1202", "--from", "2026-06-01", "--to", "2026-06-03", "--time", "standard"}},
        {"1612340/events",
         {{"from", "2026-12-14"}, {"to", "2026-12-20"}, {"format", "csv"}, {"units", "feet"}},
         {"1612340", "--from", "2026-12-14", "--to", "2026-12-20", "--units", "feet"}},
        {"8724580/events",
         {{"from", "2026-12-14"}, {"to", "2026-12-15"}, {"format", "ics"}},
         {"8724580", "--from", "2026-12-14", "--to", "2026-12-15"}},
        {"9414290/series",
         {{"from", "2026-12-14"}, {"to", "2026-12-14"}, {"every", "15"}},
         {"9414290", "--from", "2026-12-14", "--to", "2026-12-14", "--every", "15"}},
        {"8771450/at",
         {{"t", "2026-12-14 06:30"}, {"t", "2026-12-15T18:00:30"}, {"units", "m"}},
         {"8771450", "--at", "2026-12-14 06:30", "2026-12-15T18:00:30", "--units", "m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto client = served_->client();
        const auto r = client.Get("/api/stations/" + c.path + query(c.params));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        std::string format = "json";
        for (const auto& [k, v] : c.params)
            if (k == "format") format = v;
        std::vector<std::string> args = c.predictArgs;
        args.insert(args.end(), {"--format", format});
        const auto [expected, status] = predictOutput(*dir_, args);
        ASSERT_EQ(status, 0);
        ASSERT_FALSE(expected.empty());
        // An iCalendar is stamped with the second it was made (DTSTAMP):
        // the two may be a second apart.
        static const std::regex stamp("DTSTAMP:[0-9TZ]+");
        EXPECT_EQ(std::regex_replace(r->body, stamp, "DTSTAMP:"), std::regex_replace(expected, stamp, "DTSTAMP:"));
        if (format == "json") {
            EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
            const json j = json::parse(r->body);
            EXPECT_FALSE(j.empty());
        } else {
            EXPECT_NE(r->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
        }
    }
}

// Search by text (best first) and by position; one station's record.
TEST_F(ServeTest, FindsStationsAndDescribesOne) {
    auto [status, body] = served_->get("/api/stations?q=seattle");
    ASSERT_EQ(status, 200) << body;
    json j = json::parse(body);
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j[0]["id"], "noaa/9447130");
    EXPECT_EQ(j[0]["name"], "Seattle, Puget Sound");
    EXPECT_EQ(j[0]["kind"], "tide");

    std::tie(status, body) = served_->get("/api/stations?near=37.8,-122.4&count=2");
    ASSERT_EQ(status, 200) << body;
    j = json::parse(body);
    ASSERT_EQ(j.size(), 2u);
    // San Francisco's tide station and the current station in its bay.
    std::set<std::string> ids{j[0]["id"], j[1]["id"]};
    EXPECT_EQ(ids, (std::set<std::string>{"9414290", "SFB1202"}));
    EXPECT_LE(j[0]["distanceNm"].get<double>(), j[1]["distanceNm"].get<double>());
    EXPECT_LT(j[0]["distanceNm"].get<double>(), 15);

    std::tie(status, body) = served_->get("/api/stations/SFB1202?units=metric");
    ASSERT_EQ(status, 200) << body;
    j = json::parse(body);
    EXPECT_EQ(j["kind"], "current");
    EXPECT_EQ(j["unit"], "kn");
    EXPECT_TRUE(std::regex_match(j["today"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d)")));
    std::tie(status, body) = served_->get("/api/stations/noaa%2F9447130?units=metric&time=utc");
    ASSERT_EQ(status, 200) << body;
    j = json::parse(body);
    EXPECT_EQ(j["unit"], "m");
    EXPECT_EQ(j["zone"], "America/Los_Angeles");
    EXPECT_EQ(j["clock"], "utc");
    EXPECT_EQ(j["now"].get<std::string>().back(), 'Z');
}

// Every refusal is JSON that names the fault, with its status: 400 for a
// bad parameter, 404 for an unknown station or path (a station is never a
// path), 405 for another method.
TEST_F(ServeTest, RefusalsAreJsonWithTheirStatus) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"/api/stations/9447130/events?from=2026-02-30", 400},
        {"/api/stations/9447130/events?from=2026-01-01&to=2027-06-01", 400},  // over 480 days
        {"/api/stations/9447130/events?to=2026-01-01&from=2026-02-01", 400},
        {"/api/stations/9447130/events?units=furlongs", 400},
        {"/api/stations/9447130/events?time=mars", 400},
        {"/api/stations/9447130/events?nodal=never", 400},
        {"/api/stations/9447130/events?sun_moon=maybe", 400},
        {"/api/stations/9447130/events?colour=blue", 400},
        {"/api/stations/9447130/events?from=2026-01-01&from=2026-01-02", 400},
        {"/api/stations/9447130/events?format=png", 400},
        {"/api/stations/9447130/series?every=0", 400},
        {"/api/stations/9447130/series?every=1&from=2026-01-01&to=2026-12-31", 400},  // too many values
        {"/api/stations/9447130/at", 400},
        {"/api/stations/9447130/at?t=tomorrow", 400},
        {"/api/stations/9447130/graph.svg?width=99999", 400},
        {"/api/stations/9447130/graph.svg?from=2026-01-01&to=2027-06-01", 400},
        {"/api/stations?q=", 400},
        {"/api/stations?near=91,0", 400},
        {"/api/stations?near=north", 400},
        {"/api/stations?q=a&near=1,1", 400},
        {"/api/stations?q=seattle&limit=100000", 400},
        {"/api/stations/9999999", 404},
        {"/api/stations/9999999/events", 404},
        {"/api/stations/9447130.TID", 404},
        {"/api/stations/..%2F..%2Fetc%2Fpasswd", 404},
        {"/api/stations/%2Fetc%2Fpasswd/events", 404},
        {"/api/stations/STALIST.T%26C", 404},
        {"/api/nothing", 404},
        {"/no-such-page", 404},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        const auto [status, body] = served_->get(path);
        EXPECT_EQ(status, expected) << body;
        json j;
        ASSERT_NO_THROW(j = json::parse(body)) << body;
        EXPECT_EQ(j["status"], expected);
        EXPECT_FALSE(j["error"].get<std::string>().empty());
    }
    // A parameter's message names the parameter, not predict's option.
    const auto [status, body] = served_->get("/api/stations/9447130/events?from=soon");
    EXPECT_EQ(status, 400);
    EXPECT_EQ(json::parse(body)["error"], "from: \"soon\" is not a date (YYYY-MM-DD)");
    auto client = served_->client();
    const auto post = client.Post("/api/stations", "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

// The week's picture as SVG and PNG, from the picture program.
TEST_F(ServeTest, DrawsTheWeek) {
    auto client = served_->client();
    auto r = client.Get("/api/stations/8443970/graph.svg?from=2026-12-14&to=2026-12-20&width=800&height=400");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_NE(r->body.find("<svg"), std::string::npos);
    EXPECT_NE(r->body.find("width=\"800"), std::string::npos);
    // The clock, units and sun times asked for: the very picture predict draws,
    // sent as it is to a client that accepts compression (a browser does):
    // compression is the reverse proxy's.
    client.set_decompress(false);
    r = client.Get("/api/stations/8443970/graph.svg?from=2026-07-01&to=2026-07-03&time=utc&units=english&sun_moon=1",
                   {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_FALSE(r->has_header("Content-Encoding")) << r->get_header_value("Content-Encoding");
    const auto [picture, status] =
        predictOutput(*dir_, {"8443970", "--from", "2026-07-01", "--to", "2026-07-03", "--time", "utc", "--units",
                              "english", "--sun-moon", "--format", "svg", "-o", "-"});
    ASSERT_EQ(status, 0);
    EXPECT_EQ(r->body, picture);
    EXPECT_EQ(served_->get("/api/stations/8443970/graph.svg?time=mars").first, 400);
    r = client.Get("/api/stations/noaa%2F9447130/graph.png");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(r->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The page is in the program, and takes nothing from elsewhere.
TEST_F(ServeTest, ServesThePageWithNothingFromElsewhere) {
    for (const auto& [path, type] : std::vector<std::pair<std::string, std::string>>{
             {"/", "text/html"}, {"/app.js", "text/javascript"}, {"/style.css", "text/css"}}) {
        SCOPED_TRACE(path);
        auto client = served_->client();
        client.set_decompress(false);
        const auto r = client.Get(path, {{"Accept-Encoding", "br, gzip"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_FALSE(r->has_header("Content-Encoding"));
        EXPECT_EQ(r->get_header_value("Content-Type"), type + "; charset=utf-8");
        EXPECT_EQ(r->body, readFile(fs::path(SELKO_SOURCE_DIR) / "serve/page" /
                                    (path == "/" ? std::string("index.html") : path.substr(1))));
        EXPECT_FALSE(std::regex_search(r->body, std::regex(R"((src|href)\s*=\s*["']?(https?:)?//)")));
        EXPECT_EQ(r->body.find("@import"), std::string::npos);
        EXPECT_EQ(r->body.find("url("), std::string::npos);
    }
}

// Malformed and oversized requests, sent as raw bytes: each gets an answer
// below 500 or a closed connection, within the server's timeouts, and the
// server goes on answering.
TEST_F(ServeTest, MalformedRequestsNeverCrashHangOrFail) {
    const std::string longPath(20000, 'a');
    const std::vector<std::string> requests = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "GET / HTTP/9.9\r\n\r\n",
        "GET /" + longPath + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /api/stations?q=" + longPath + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + longPath + "\r\n\r\n",
        "GET /api/stations?q=%ZZ%&near=%00 HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /api/stations/%00/events HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /api/stations/9447130/events?from=\xff\xfe HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /api/stations/9447130/at?" +
            [] {
                std::string q;
                for (int i = 0; i < 150; ++i) q += "t=2026-01-01&";
                return q;
            }() +
            " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
        "POST /api/stations HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'x'),
        "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZZ\r\n",
        std::string("\0\0\0\0GET / HTTP/1.1\r\n\r\n", 22),
        "GET / HTTP/1.1\r\n",  // never ended: the read timeout closes it
    };
    for (size_t k = 0; k < requests.size(); ++k) {
        SCOPED_TRACE("request " + std::to_string(k));
        const int s = connectTo(served_->port);
        ::send(s, requests[k].data(), requests[k].size(), MSG_NOSIGNAL);
        ::shutdown(s, SHUT_WR);
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = readAll(s);
        ::close(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
        if (!answer.empty()) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(answer, m, std::regex(R"(^HTTP/1\.[01] (\d\d\d))"))) << answer.substr(0, 80);
            EXPECT_LT(std::stoi(m[1]), 500) << answer.substr(0, 200);
        }
        EXPECT_TRUE(served_->alive());
        EXPECT_EQ(served_->get("/api/stations/8443970").first, 200);
    }
}

// SIGTERM: a request in flight (its head half sent when the signal comes)
// is answered whole, then the server exits 0; every request left one line
// of the Common Log Format.
TEST(ServeProcess, SigtermFinishesTheRequestInFlightAndExitsZero) {
    const fs::path dir = bundledFolder("serve-stop");
    Served served(dir);
    ASSERT_GT(served.port, 0);
    EXPECT_EQ(served.get("/api/stations/8443970").first, 200);
    const int s = connectTo(served.port);
    const std::string head = "GET /api/stations/8443970/events?from=2026-01-01&to=2027-04-25 HTTP/1.1\r\nHost: x\r\n";
    ::send(s, head.data(), head.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::thread stopper([&] { EXPECT_EQ(served.stop(SIGTERM), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::send(s, "Connection: close\r\n\r\n", 21, MSG_NOSIGNAL);
    const std::string answer = readAll(s);
    ::close(s);
    stopper.join();
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
    const size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_GT(json::parse(answer.substr(body + 4)).size(), 1500u);  // 480 days of highs and lows
    const std::string log = served.log();
    const std::regex line(
        R"(127\.0\.0\.1 - - \[\d\d/[A-Z][a-z]{2}/\d{4}:\d\d:\d\d:\d\d \+0000\] "GET (\S+) HTTP/1\.1" (\d{3}) (\d+))");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[1]);
    ASSERT_EQ(paths.size(), 2u) << log;
    EXPECT_EQ(paths[0], "/api/stations/8443970");
    EXPECT_NE(paths[1].find("/events?from=2026-01-01"), std::string::npos);
}

// The command line: its refusals, and no stations at all.
TEST(ServeProcess, CommandLineSaysWhatIsWrong) {
    const fs::path empty = makeTempDir("serve-empty");
    for (const auto& [args, expected] :
         std::vector<std::pair<std::string, int>>{{"serve --port 70000", 2},
                                                  {"serve --port", 2},
                                                  {"serve --colour blue", 2},
                                                  {"serve --threads 0", 2},
                                                  {"--dir " + empty.string() + " serve --port 0", 2},
                                                  {"help serve", 0}}) {
        SCOPED_TRACE(args);
        const int rc = std::system((shellQuoted(SELKO_BINARY) + " " + args + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, expected);
    }
}
