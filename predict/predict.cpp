// `selko predict`: the command line (predict/options.h) asks for rows
// (predict/rows.h) of one station or of every listed one, which one writer
// (predict/formats.h) writes to standard output; a picture goes to `selko
// graph`. Tests: tests/test_predict.cpp (end to end through the real binary).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graph/launch.h"
#include "platform/base.h"
#include "predict/formats.h"
#include "predict/options.h"
#include "predict/predict.h"
#include "predict/rows.h"
#include "station/stationlist.h"

namespace selko {

namespace {

using namespace predict;

// Standard output: every failure (a closed pipe, a full disk) makes the exit
// status non-zero.
class Stdout {
public:
    bool write(std::string_view s) {
        if (failed_ || s.empty()) return !failed_;
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) fail();
        return !failed_;
    }
    bool finish() {
        if (!failed_ && std::fflush(stdout) != 0) fail();
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    void fail() {
        if (!failed_) std::fprintf(stderr, "selko predict: cannot write the output: %s\n", std::strerror(errno));
        failed_ = true;
    }
    bool failed_ = false;
};

// One output, for one station or --all: the writer's head, the stations'
// rows in order, its tail.
class Document {
public:
    Document(const RowWriter& writer, Stdout& out) : writer_(writer), out_(out) {}
    void begin(const StationRows* one) { out_.write(writer_.head(one)); }
    void add(const std::string& rows) {
        if (rows.empty()) return;
        if (anyRows_) out_.write(writer_.separator());
        anyRows_ = true;
        out_.write(rows);
    }
    void end() { out_.write(writer_.tail(anyRows_)); }

private:
    const RowWriter& writer_;
    Stdout& out_;
    bool anyRows_ = false;
};

// One station's part of --all: its rows written, or why it is left out.
struct Part {
    std::string rows;
    std::string notice;  // for stderr
    std::string error;   // left out
};

int runAll(const Request& r, const RowWriter& writer, Document& doc, Stdout& out) {
    // Everything that can be refused is refused before the first byte.
    auto list = readStationList();
    if (!list) throw UsageError{"no station list STALIST.T&C in this folder"};
    doc.begin(nullptr);
    std::vector<std::string> files;
    for (const ListedStation& s : *list)
        if (!s.fileName.empty()) files.push_back(s.fileName);
    if (files.empty()) throw UsageError{"STALIST.T&C names no station files"};
    // The list's lines are not needed any more: their memory serves the
    // stations' rows (peak memory, bench/bench_predict.cpp BM_predictAllYear).
    list.reset();

    int status = 0;
    // The subordinates' references, each read once for the whole run.
    const ReferenceFinder references;
    // Their events, searched once for the subordinates near each other in
    // the list (bench/bench_predict.cpp BM_predictAllYear).
    ReferenceEventCache referenceEvents;
    // Batches in list order, each computed on two threads and written in
    // order: the output is the same as one thread's, and memory stays bounded
    // by the batch's output (a station-year of events is about 150 kB of CSV:
    // 8 of them keep the whole catalogue's run under 16 MB,
    // bench/bench_predict.cpp BM_predictAllYear).
    constexpr size_t kBatch = 8;
    for (size_t begin = 0; begin < files.size() && !out.failed(); begin += kBatch) {
        const size_t end = std::min(files.size(), begin + kBatch);
        std::vector<Part> parts(end - begin);
        std::atomic<size_t> next{begin};
        const auto work = [&]() {
            for (size_t i = next++; i < end; i = next++) {
                Part& part = parts[i - begin];
                Loaded l = loadStationFile(files[i]);
                if (!l.error.empty()) {
                    part.error = l.error;
                    continue;
                }
                try {
                    StationRows s = computeRows(r, std::move(l.station), &references, &referenceEvents);
                    part.rows = writer.rows(s);
                    part.notice = std::move(s.notice);
                } catch (const UsageError& e) {
                    part.error = e.message;
                } catch (const ClockError& e) {
                    part.error = e.what();
                } catch (const BasicError& e) {
                    part.error = e.detail;  // an overflowing station: left out, the run goes on
                } catch (const SubordinateError& e) {
                    part.error = e.message;  // a subordinate without its reference
                }
            }
        };
        std::thread helper(work);
        work();
        helper.join();
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].error.empty()) {
                std::fprintf(stderr, "selko predict: %s: left out: %s\n", files[begin + i].c_str(),
                             parts[i].error.c_str());
                status = 1;
                continue;
            }
            if (!parts[i].notice.empty()) std::fprintf(stderr, "selko predict: %s\n", parts[i].notice.c_str());
            doc.add(parts[i].rows);
        }
    }
    return status;
}

}  // namespace

int runPicture(const std::string& verb, cli::GraphArgs args) {
    // --kind chooses among the stations a name gives; the picture program
    // gets the station's file.
    std::optional<bool> current;
    if (args.kind) {
        if (const std::string wrong = cli::notOneOf("--kind", *args.kind, {"tide", "current"}); !wrong.empty()) {
            std::fprintf(stderr, "selko %s: %s\n", verb.c_str(), wrong.c_str());
            return 2;
        }
        current = *args.kind == "current";
        args.kind.reset();
    }
    // A file of the working folder or a path is drawn as it is; an id or a
    // name is found as for the other formats. Without a station list here
    // the picture program says that the file cannot be read.
    std::string& station = args.station;
    if (!station.empty() && station.find('/') == std::string::npos && (!findFile(station) || current) &&
        findFile("STALIST.T&C")) {
        try {
            station = resolveStation(station, current).dataFileName;
        } catch (const UsageError& e) {
            std::fprintf(stderr, "selko %s: %s\n", verb.c_str(), e.message.c_str());
            // predict refuses a station it cannot find as a wrong command
            // line; graph as a station it cannot read.
            return verb == "predict" ? 2 : 1;
        }
    }
    std::vector<std::string> words = cli::wordsOf(args);
    std::vector<char*> graphArgv;
    for (std::string& w : words) graphArgv.push_back(w.data());
    return graph::runGraphProgram(verb, static_cast<int>(graphArgv.size()), graphArgv.data());
}

namespace {

// predict's picture: the options a picture takes, the others refused.
int predictPicture(const cli::PredictArgs& p) {
    const char* textOnly = p.events        ? "--events"
                           : p.level       ? "--level"
                           : p.every       ? "--every"
                           : !p.at.empty() ? "--at"
                                           : nullptr;
    if (textOnly) {
        std::fprintf(stderr, "selko predict: %s goes with --format text, csv, json or ics\n", textOnly);
        return 2;
    }
    cli::GraphArgs g;
    g.station = p.station;
    g.from = p.from;
    g.to = p.to;
    g.today = p.today;
    g.format = p.format;
    g.time = p.time;
    g.units = p.units;
    g.kind = p.kind;
    g.nodal = p.nodal;
    g.sunMoon = p.sunMoon;
    g.picture = p.picture;
    return runPicture("predict", g);
}

}  // namespace

int runPredict(int argc, char** argv) {
    cli::CommandLine line;
    if (const int status = cli::parseVerb("predict", "selko predict", argc, argv, line); status >= 0) return status;
    return runPredict(line.predict);
}

int runPredict(const cli::PredictArgs& args) {
    // A closed pipe ends the program quietly by SIGPIPE, as Unix filters end
    // (`selko predict ... | head -3`); the status still says it did not
    // finish. Any other failed write (a full disk) is reported, exit 1.
    std::signal(SIGPIPE, SIG_DFL);
    Stdout out;
    int status = 0;
    try {
        // A picture of one station (with --all the options refuse it).
        if (isPictureRequest(args)) return predictPicture(args);
        const Request r = requestOf(args);
        const std::unique_ptr<RowWriter> writer = makeWriter(r);
        if (r.all) {
            Document doc(*writer, out);
            status = runAll(r, *writer, doc, out);
            doc.end();
        } else {
            const StationRows s = computeRows(r, resolveStation(r.station, r.current));
            if (!s.notice.empty()) std::fprintf(stderr, "selko predict: %s\n", s.notice.c_str());
            out.write(document(*writer, s));
        }
    } catch (const UsageError& e) {
        std::fprintf(stderr, "selko predict: %s\n", e.message.c_str());
        return 2;
    } catch (const ClockError& e) {
        std::fprintf(stderr, "selko predict: %s\n", e.what());
        return 2;
    } catch (const StationError& e) {
        std::fprintf(stderr, "selko predict: %s\n", e.message.c_str());
        return 1;
    } catch (const SubordinateError& e) {
        // A subordinate whose reference is missing or unreadable: never the
        // approximation of its 41 lines instead (tests/test_subordinates.cpp).
        std::fprintf(stderr, "selko predict: %s\n", e.message.c_str());
        return 1;
    } catch (const BasicError& e) {
        // A station the engine cannot predict (its amplitudes overflow): no
        // rows, never an infinity printed as a value (tests/test_predict.cpp).
        std::fprintf(stderr, "selko predict: %s\n", e.detail.c_str());
        return 1;
    }
    if (!out.finish()) return 1;
    return status;
}

}  // namespace selko
