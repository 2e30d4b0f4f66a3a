// `selko serve`: the API and the page of serve/api.h over HTTP, on
// cpp-httplib (Debian libcpp-httplib-dev). Bounded everywhere: the request
// line and headers by the library (8,192 bytes each; longer is 414 or 400),
// no request body, a query's parameters and values (serve/api.cpp), the
// interval (predict's 480 days), the connections held at once (the worker
// threads and a bounded queue of accepted connections; beyond them the
// kernel's listen backlog), read and write timeouts, and the picture
// program's time. SIGTERM or SIGINT stops accepting, lets the requests in
// flight finish and exits 0. One access log line per request on standard
// error, in the Common Log Format.
// Tests: tests/test_serve.cpp; load: scripts/loadtest-serve.sh.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/cli.h"
#include "platform/base.h"
#include "serve/api.h"
#include "serve/serve.h"

namespace selko::serve {

namespace {

constexpr size_t kQueuedConnections = 256;

// The worker threads, and a queue of accepted connections of bounded
// length: when it is full, the accepting thread waits, and new connections
// wait in the kernel's backlog. shutdown() serves what was queued first.
class BoundedPool : public httplib::TaskQueue {
public:
    explicit BoundedPool(size_t threads) {
        for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return jobs_.size() < kQueuedConnections || stopping_; });
        jobs_.push_back(std::move(fn));
        lock.unlock();
        ready_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            room_.notify_one();
            fn();
        }
    }
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    bool stopping_ = false;
};

// A request line for the log: quotes, backslashes, control and non-ASCII
// bytes escaped as \xHH, so one request is one line.
std::string escaped(std::string_view s) {
    std::string out;
    for (const unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char b[5];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char when[40];
    std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", &tm);
    const std::string line = (req.remote_addr.empty() ? "-" : req.remote_addr) + " - - [" + when + "] \"" +
                             escaped(req.method) + " " + escaped(req.target) + " " + escaped(req.version) + "\" " +
                             std::to_string(res.status) + " " + std::to_string(res.body.size()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void send(httplib::Response& res, const Reply& r) {
    res.status = r.status;
    res.set_content(r.body, r.contentType.c_str());
    if (!r.disposition.empty()) res.set_header("Content-Disposition", r.disposition);
}

struct Options {
    std::string bind = "127.0.0.1";
    int port = 8080;
    size_t threads = 64;
};

}  // namespace

int runServe(int argc, char** argv) {
    cli::CommandLine line;
    if (const int status = cli::parseVerb("serve", "selko serve", argc, argv, line); status >= 0) return status;
    const cli::ServeArgs& args = line.serve;
    Options o;
    if (args.bind) o.bind = *args.bind;
    for (const auto& [option, given, lo, hi] :
         {std::tuple{"--port", &args.port, 0.0, 65535.0}, std::tuple{"--threads", &args.threads, 1.0, 256.0}}) {
        if (!*given) continue;
        const std::string& v = **given;
        const auto n = parseDecimal(v);
        if (!n || v.find('.') != std::string::npos || *n < lo || *n > hi) {
            char range[64];
            std::snprintf(range, sizeof range, "a whole number from %g to %g", lo, hi);
            return cli::usageError("selko serve", cli::wrongValue(option, v, range));
        }
        if (std::string(option) == "--port")
            o.port = static_cast<int>(*n);
        else
            o.threads = static_cast<size_t>(*n);
    }

    const Catalogue catalogue = Catalogue::readWorkingFolder();
    if (catalogue.list.empty()) {
        std::fprintf(stderr, "selko serve: no station list STALIST.T&C in this folder: %s\n", kNoStationsHint);
        return 2;
    }

    // Every thread started from here on has SIGTERM and SIGINT blocked; the
    // watcher below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    const size_t threads = o.threads;
    server.new_task_queue = [threads] { return new BoundedPool(threads); };
    // An answer goes out as its head and its body: without TCP_NODELAY the
    // body would wait for the client's delayed acknowledgement of the head
    // (40 ms on Linux, scripts/loadtest-serve.sh).
    server.set_tcp_nodelay(true);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(1000);
    server.set_payload_max_length(4096);
    server.set_logger(logRequest);
    server.set_pre_routing_handler([&catalogue](const httplib::Request& req, httplib::Response& res) {
        // Every answer goes out as it is: compression is the reverse proxy's
        // (README). The library compresses a text, JSON or SVG body whenever
        // the request accepts it, with Brotli at its slowest setting when
        // offered: 0.75 s of CPU for a week's picture that takes 0.05 s to
        // draw. It offers no switch, so the request's Accept-Encoding is
        // dropped here; the request object is the library's own, not const.
        // Test: ServeTest.DrawsTheWeek.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        if (req.method != "GET" && req.method != "HEAD") {
            send(res, errorReply(405, "only GET is answered"));
            res.set_header("Allow", "GET, HEAD");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.params.size() > 120) {
            send(res, errorReply(400, "too many parameters"));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path.rfind("/api/", 0) == 0 || req.path == "/api") {
            send(res, answer(catalogue, req.path, Params(req.params.begin(), req.params.end())));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (const Reply* page = pageFile(req.path)) {
            send(res, *page);
            return httplib::Server::HandlerResponse::Handled;
        }
        send(res, errorReply(404, "no such page"));
        return httplib::Server::HandlerResponse::Handled;
    });
    // What the library itself refuses (a request line too long, a malformed
    // one) gets a JSON body too.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            send(res, errorReply(res.status, res.status == 414   ? "request line too long"
                                             : res.status == 413 ? "request too large"
                                             : res.status == 404 ? "no such page"
                                             : res.status == 400 ? "malformed request"
                                                                 : "refused"));
        }
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, errorReply(500, "internal error"));
    });

    int port = o.port;
    if (o.port == 0) {
        port = server.bind_to_any_port(o.bind);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(o.bind, o.port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "selko serve: cannot listen on %s port %d\n", o.bind.c_str(), o.port);
        return 1;
    }
    const bool v6 = o.bind.find(':') != std::string::npos;
    std::printf("selko serve: %zu stations, listening on http://%s%s%s:%d/\n", catalogue.entries().size(),
                v6 ? "[" : "", o.bind.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);

    std::atomic<bool> signalled{false};
    std::thread watcher([&server, &stopSignals, &signalled] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        server.stop();
    });
    server.listen_after_bind();
    // Stopped other than by a signal (the listening socket failed): wake the
    // watcher with one.
    const bool bySignal = signalled;
    if (!bySignal) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::fprintf(stderr, "selko serve: stopped\n");
    return bySignal ? 0 : 1;
}

}  // namespace selko::serve
