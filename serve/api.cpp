// `selko serve`'s JSON API. Predictions go through `selko predict`'s own
// request, rows and writers (predict/), so /events answers the same bytes as
// `selko predict ID --format json` for the same parameters; pictures through
// the program `selko graph` runs (graph/launch.h).
// Tests: tests/test_serve.cpp.
#include "serve/api.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "graph/launch.h"
#include "platform/base.h"
#include "predict/formats.h"
#include "predict/options.h"
#include "predict/rows.h"

// Turns a request path and its parameters into a reply: a station search, one station's record,
// its predictions, or a picture. The catalogue is built from the working folder and then only
// read; answer() finds the entry in it and passes it to the function for what was asked.
// Parameters are rewritten as command-line words and parsed by predict, so a request is refused
// before its station file is read or a picture program started. A refusal at whatever depth is
// thrown as BadRequest, which answer() turns into the error reply. Requests share the graph slots,
// which bound the picture programs running together.
extern char** environ;

namespace selko::serve {

using nlohmann::ordered_json;

namespace {

// Bounds on what a query may ask (the interval's own bound, 480 days, is
// predict's).
constexpr size_t kMaxValueLength = 200;
constexpr size_t kMaxTimes = 100;            // t= of /at
constexpr size_t kMaxSearchResults = 100;    // limit= and count=
constexpr long long kMaxSeriesRows = 20000;  // /series: days * 1440 / every
// Upper bound for width= and height= alike; picture() sets the lower one, 200.
constexpr int kMaxGraphSide = 2400;
// Counted from just after the program is started, so the wait for a free slot does not use it up.
constexpr int kGraphSeconds = 20;  // a picture that takes longer is given up
constexpr int kGraphsAtOnce = 2;   // picture programs running at once

// Carries a refusal from any helper straight to answer(), its only catcher here, which makes
// `status` and `message` the error reply.
struct BadRequest {
    int status;
    std::string message;
};

// [[noreturn]] lets functions such as predictRequest end in a call to bad() without a return
// value. The default 400 blames the request; callers pass 500 or 503 when the cause lies on the
// server's side.
[[noreturn]] void bad(const std::string& message, int status = 400) { throw BadRequest{status, message}; }

// The size is tested first: with a suffix longer than `s` the unsigned subtraction would wrap
// round and substr would throw.
bool endsWith(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

// The parameters `allowed`; each once, except those in `repeatable`.
void checkParams(const Params& params, std::initializer_list<std::string_view> allowed,
                 std::initializer_list<std::string_view> repeatable = {}) {
    // Params can hold a name several times, and the loop visits each occurrence, so the length
    // limit holds for every t= and not just the first.
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it->first) == allowed.end())
            bad("unknown parameter \"" + it->first.substr(0, 40) + "\"");
        if (it->second.size() > kMaxValueLength) bad("the value of " + it->first + " is too long");
        if (params.count(it->first) > 1 &&
            std::find(repeatable.begin(), repeatable.end(), it->first) == repeatable.end())
            bad("give " + it->first + " once");
    }
}

// Gives one value per name, which is enough because checkParams has refused repeats by then. The
// repeatable t is read with equal_range in predictRequest instead.
std::optional<std::string> param(const Params& params, const std::string& name) {
    const auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

// Both bounds are inclusive. A decimal point is refused wherever it stands, so "5.0" fails
// although its value is whole.
long long wholeNumber(const std::string& name, const std::string& v, long long lo, long long hi) {
    const auto n = parseDecimal(v);
    if (!n || v.find('.') != std::string::npos || *n < static_cast<double>(lo) || *n > static_cast<double>(hi))
        bad(name + ": \"" + v + "\" is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    // The cast comes after the range test because converting a double that long long cannot hold
    // is undefined.
    return static_cast<long long>(*n);
}

// predict's messages name its options; the API's name its parameters.
std::string parameterWords(std::string m) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"--sun-moon", "sun_moon"}, {"--from", "from"},   {"--to", "to"}, {"--time", "time"},    {"--units", "units"},
        {"--nodal", "nodal"},       {"--every", "every"}, {"--at", "t"},  {"--format", "format"}};
    // The search resumes behind the inserted name, so replaced text is not scanned again:
    // "--sun-moon" becomes "sun_moon" and the scan goes on 8 characters further.
    for (const auto& [option, name] : names)
        for (size_t at = m.find(option); at != std::string::npos; at = m.find(option, at + name.size()))
            m.replace(at, option.size(), name);
    return m;
}

// ordered_json writes the fields in the order they are set here. A missing position or zone leaves
// its field out; it is not written as null.
ordered_json entryJson(const Catalogue::Entry& e) {
    ordered_json j;
    j["id"] = e.id;
    j["name"] = e.name;
    j["file"] = e.fileName;
    j["kind"] = e.current ? "current" : "tide";
    if (e.position) {
        j["latitude"] = e.position->first;
        j["longitude"] = e.position->second;
    }
    if (!e.zone.empty()) j["zone"] = e.zone;
    return j;
}

Reply jsonReply(const ordered_json& j) {
    Reply r;
    // With the default error handler dump() throws on text that is not valid UTF-8; `replace`
    // writes a replacement character instead. The indent of -1 keeps the answer on one line.
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    return r;
}

Reply search(const Catalogue& c, const Params& params) {
    checkParams(params, {"q", "near", "limit", "count"});
    const auto q = param(params, "q"), near = param(params, "near");
    // Equal has_value() results mean both were given or neither, so one test refuses both cases.
    if (q.has_value() == near.has_value()) bad("give q=TEXT or near=LAT,LON");
    // count is another word for limit, with the same range of 1 to 100. Without either, a text
    // search gives up to 20 stations and a search by position up to 10.
    const auto limitText = param(params, "limit") ? param(params, "limit") : param(params, "count");
    if (param(params, "limit") && param(params, "count")) bad("give limit or count, not both");
    const size_t limit =
        limitText ? static_cast<size_t>(wholeNumber("limit", *limitText, 1, kMaxSearchResults)) : (q ? 20 : 10);
    ordered_json out = ordered_json::array();
    if (q) {
        if (q->find_first_not_of(" \t") == std::string::npos) bad("q: give some text");
        // The limit is compared with what has been put out, so lines without an entry (no file, or
        // an id that an earlier line has) do not use it up.
        for (const size_t i : findStationsByName(c.list, c.index, *q)) {
            if (out.size() >= limit) break;
            if (const Catalogue::Entry* e = c.atLine(i)) out.push_back(entryJson(*e));
        }
        return jsonReply(out);
    }
    // The text is split at its first comma: "42.35,-71.05" gives latitude 42.35 and longitude
    // -71.05. Without a comma both stay empty and the check below refuses them.
    const size_t comma = near->find(',');
    const auto lat = comma == std::string::npos ? std::nullopt : parseDecimal(near->substr(0, comma));
    const auto lon = comma == std::string::npos ? std::nullopt : parseDecimal(near->substr(comma + 1));
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
        bad("near: \"" + *near + "\" is not LAT,LON in decimal degrees (north and east positive)");
    for (const auto& [i, distance] : nearestStations(c.list, *lat, *lon, limit)) {
        const Catalogue::Entry* e = c.atLine(i);
        // A line without an entry is left out, and no other is looked up in its place.
        if (!e) continue;
        ordered_json j = entryJson(*e);
        // Rounded to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
        j["distanceNm"] = std::round(distance * 100) / 100;
        out.push_back(j);
    }
    return jsonReply(out);
}

std::string isoDay(const CivilDate& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

// The predict request that the parameters make: the same words as on
// predict's command line, so the same checks and the same defaults.
predict::Request predictRequest(const Catalogue::Entry& e, const Params& params, const std::string& what,
                                const std::string& format) {
    // The station's file name comes first, with no program name before it. Each option and its
    // value form one word, "--from=VALUE", so the value stays tied to its option whatever it
    // begins with.
    std::vector<std::string> words{e.fileName, "--format=" + format};
    for (const char* name : {"from", "to", "time", "units", "nodal"})
        if (const auto v = param(params, name)) words.push_back(std::string("--") + name + "=" + *v);
    if (const auto v = param(params, "sun_moon")) {
        if (*v == "1" || *v == "true" || *v == "yes")
            words.push_back("--sun-moon");
        else if (!(*v == "0" || *v == "false" || *v == "no"))
            bad("sun_moon: \"" + *v + "\" is not 1 or 0 (true or false)");
    }
    // "at" and "series" add words of their own; any other `what` (events, record) leaves just the
    // shared options.
    if (what == "series") words.push_back("--every=" + param(params, "every").value_or("60"));
    if (what == "at") {
        if (params.count("t") == 0) bad("give t=YYYY-MM-DD HH:MM (one or more)");
        if (params.count("t") > kMaxTimes) bad("give at most " + std::to_string(kMaxTimes) + " times t");
        const auto [begin, end] = params.equal_range("t");
        for (auto it = begin; it != end; ++it) words.push_back("--at=" + it->second);
    }
    // The pointers are taken only once `words` is complete, since a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    try {
        predict::Request r = predict::parseRequest(static_cast<int>(argv.size()), argv.data());
        // Bounds the work and the size of the answer. At every=1, 13 days make 18720 values and
        // pass, while 14 days make 20160 and are refused; at the default of 60, even 480 days make
        // only 11520. The BadRequest thrown here is not a UsageError, so it passes the catch below
        // untouched.
        if (what == "series" && static_cast<long long>(r.days) * 1440 / r.everyMinutes > kMaxSeriesRows)
            bad("a series of more than " + std::to_string(kMaxSeriesRows) +
                " values: ask fewer days or a longer every");
        return r;
    } catch (const predict::UsageError& u) {
        bad(parameterWords(u.message));
    }
}

// The file is read anew for each request; the catalogue holds only what the lists say. A file that
// fails to load is answered with 500, because the catalogue itself offered the station.
predict::Loaded loadEntry(const Catalogue::Entry& e) {
    predict::Loaded l = predict::loadStationFile(e.fileName);
    if (!l.error.empty()) bad(l.error, 500);
    return l;
}

// Each kind of prediction has its own list of parameters, checked first because predictRequest
// looks up only the names it knows: without the check, every= on /events would be ignored
// silently.
Reply predictions(const Catalogue& c, const Catalogue::Entry& e, const Params& params, const std::string& what) {
    if (what == "events")
        checkParams(params, {"from", "to", "time", "units", "nodal", "sun_moon", "format"});
    else if (what == "series")
        checkParams(params, {"from", "to", "time", "units", "nodal", "every", "format"});
    else
        checkParams(params, {"from", "to", "time", "units", "nodal", "t", "format"}, {"t"});
    const std::string format = param(params, "format").value_or("json");
    const predict::Request r = predictRequest(e, params, what, format);
    predict::Loaded l = loadEntry(e);
    Reply reply;
    try {
        // Some errors show only here, once the station's clock is known, such as a t that the
        // clock skips. They are usage errors and give 400; a subordinate station that cannot be
        // computed gives 500.
        const predict::StationRows s = predict::computeRows(r, std::move(l.station), c.references.get());
        reply.body = predict::document(*predict::makeWriter(r), s);
    } catch (const predict::UsageError& u) {
        bad(parameterWords(u.message));
    } catch (const SubordinateError& s) {
        bad(s.message, 500);
    } catch (const BasicError& b) {
        bad(b.detail, 500);
    }
    const std::string stem = predict::stem(e.fileName);
    // The name is made of file stem, kind and first and last day, as in
    // "8443970-events-FIRST-LAST.csv". Only CSV and ICS use it, being sent as attachments; JSON
    // and text carry no disposition.
    const std::string base = stem + "-" + what + "-" + isoDay(r.first) + "-" + isoDay(r.last);
    switch (r.format) {
        case predict::Format::Json: reply.contentType = "application/json"; break;
        case predict::Format::Text: reply.contentType = "text/plain; charset=utf-8"; break;
        case predict::Format::Csv:
            reply.contentType = "text/csv; charset=utf-8";
            reply.disposition = "attachment; filename=\"" + base + ".csv\"";
            break;
        case predict::Format::Ics:
            reply.contentType = "text/calendar; charset=utf-8";
            reply.disposition = "attachment; filename=\"" + base + ".ics\"";
            break;
    }
    return reply;
}

Reply record(const Catalogue::Entry& e, const Params& params) {
    checkParams(params, {"time", "units"});
    // "record" adds no words of its own, so this parses just time and units, with predict's
    // defaults for the rest.
    const predict::Request r = predictRequest(e, params, "record", "json");
    predict::Loaded l = loadEntry(e);
    Station station = std::move(l.station);
    // Must come before unitsOf, so that the unit named in the answer is that of the converted
    // station.
    applyUnits(station, r.metric);
    const predict::Units units = predict::unitsOf(station);
    ordered_json j = entryJson(e);
    // Replaces the kind that entryJson took from the file's extension with what the loaded station
    // says; the field keeps its place in the output.
    j["kind"] = station.isTide() ? "tide" : "current";
    j["unit"] = units.value;
    if (!station.isTide()) {
        j["floodDirection"] = station.floodAzimuth;
        j["ebbDirection"] = station.ebbAzimuth;
    }
    // Now and today in the clock asked for (the station's by default).
    const long long unixNow = static_cast<long long>(std::time(nullptr));
    // Whole days since the Unix epoch: 172799 seconds are 1.99999 days, floored to 1, the second
    // day. The UTC date serves to set up the clock and, below, as a fallback.
    const CivilDate utcToday = predict::civilFromJulian(kUnixEpochJulianDate + std::floor(unixNow / 86400.0));
    std::string notice;
    const StationClock clock(station, r.time, julianDateOf(utcToday), notice);
    // When the clock cannot place this moment, "now" is left out and "today" is the UTC date.
    // Otherwise "today" is the first 10 characters of the ISO stamp, so the two cannot disagree.
    if (const auto second = clock.secondOfUtc(unixNow)) {
        j["now"] = clock.stamp(*second).iso;
        j["today"] = j["now"].get<std::string>().substr(0, 10);
    } else {
        j["today"] = isoDay(utcToday);
    }
    j["clock"] = clock.mode() == TimeMode::Utc ? "utc" : clock.mode() == TimeMode::Standard ? "standard" : "local";
    // Overwrites the zone from the catalogue, if there was one, with that of the clock really
    // used.
    if (!clock.zoneName().empty()) j["zone"] = clock.zoneName();
    if (!notice.empty()) j["notice"] = notice;
    j["line"] = cp437ToUtf8(station.stationName);
    ordered_json records = ordered_json::object();
    for (const auto& [key, value] : station.records) records[key] = value;
    j["records"] = records;
    return jsonReply(j);
}

// The picture `selko graph` draws, from the picture program, its standard
// output read through a pipe; at most kGraphsAtOnce at once, each given up
// after kGraphSeconds.
class GraphSlots {
public:
    void acquire() {
        std::unique_lock lock(mutex_);
        // The predicate is tested again after each wake-up, so a spurious one cannot let a third
        // program in. The wait itself has no time limit.
        freed_.wait(lock, [this] { return busy_ < kGraphsAtOnce; });
        ++busy_;
    }
    void release() {
        {
            // The lock ends with this block, before the notification, so the woken thread does not
            // run straight into a mutex still held. One freed slot serves one waiter, hence
            // notify_one.
            std::lock_guard lock(mutex_);
            --busy_;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int busy_ = 0;
};

GraphSlots& graphSlots() {
    // Created on first use, which the language guarantees to happen once even when several threads
    // arrive together.
    static GraphSlots slots;
    return slots;
}

Reply picture(const Catalogue::Entry& e, const Params& params, const std::string& format) {
    checkParams(params, {"from", "to", "time", "units", "nodal", "sun_moon", "width", "height"});
    // The picture takes predict's options: checked as predict checks them,
    // then handed on as the same words.
    const predict::Request asked = predictRequest(e, params, "events", "json");
    std::vector<std::string> words{e.fileName, "--format", format, "-o", "-"};
    for (const char* name : {"from", "to", "time", "units", "nodal"})
        if (const auto v = param(params, name)) words.insert(words.end(), {std::string("--") + name, *v});
    // Taken from the parsed request because the program knows a bare flag, while the parameter may
    // say 1, true, yes, 0, false or no.
    if (asked.sunMoon) words.push_back("--sun-moon");
    for (const char* name : {"width", "height"})
        if (const auto v = param(params, name))
            words.insert(words.end(),
                         {std::string("--") + name, std::to_string(wholeNumber(name, *v, 200, kMaxGraphSide))});
    std::string lookedFor;
    const std::string program = graph::helperProgram("selko-graph", lookedFor);
    if (program.empty()) bad("pictures need the program selko-graph, which is not installed", 500);

    // Taken as late as possible, after all checks of the request. The local Release gives the slot
    // back on every way out, including the exceptions bad() throws; without it two failures would
    // block all later pictures.
    graphSlots().acquire();
    struct Release {
        ~Release() { graphSlots().release(); }
    } release;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other programs started meanwhile by parallel
    // requests. One that inherited a write end would hold the pipe open, and the end of the output
    // would not be seen until it too exited.
    if (::pipe2(out, O_CLOEXEC) != 0) bad("cannot draw now", 503);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        bad("cannot draw now", 503);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so the program keeps just these as its
    // standard output and error. The parent closes its own write ends after the spawn; otherwise
    // read() would never report the end.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string name = "selko-graph";
    std::vector<char*> argv{name.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number and leaves errno aside. When it is not 0 there is no child, so the
    // reading, the kill and the waitpid are all skipped.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]), ::close(err[1]);
    std::string body, message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGraphSeconds);
    bool timedOut = false;
    if (spawned == 0) {
        // Both pipes are watched together. Reading one to its end first could hang: the program
        // would stall on the other once that was full.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open = 2;
        char buffer[65536];
        while (open > 0) {
            // Worked out anew on each turn, so output that trickles in cannot stretch the
            // deadline. Less than a millisecond left is cut to 0 and counts as time run out.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                ::kill(pid, SIGKILL);
                break;
            }
            if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
            for (pollfd& f : fds) {
                // A hang-up may come while data is still in the pipe, so POLLHUP also leads to a
                // read; only a read of 0 bytes marks the end.
                if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
                if (n > 0) {
                    std::string& to = f.fd == out[0] ? body : message;
                    if (to.size() < (64u << 20)) to.append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    // poll() skips entries with a negative descriptor, so a finished pipe no
                    // longer wakes the loop. The descriptor itself is closed after the loop,
                    // through out[0] or err[0].
                    f.fd = -1;
                    --open;
                }
            }
        }
    }
    ::close(out[0]), ::close(err[0]);
    // The child is waited for before any of the refusals below can throw, so a killed or failed
    // program leaves no zombie behind. An interrupted wait is repeated.
    int status = 0;
    if (spawned == 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (spawned != 0) bad("cannot start the picture program", 500);
    if (timedOut) bad("the picture took too long", 503);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // selko-graph's one line: "selko graph: WHY" (and its usage after it).
        std::string why = message.substr(0, message.find('\n'));
        // 13 is the length of "selko graph: ". The rest of the line becomes the reply's message,
        // with exit status 2 answered as 400 and any other failure, a signal included, as 500.
        if (why.rfind("selko graph: ", 0) == 0) why = why.substr(13);
        bad(why.empty() ? "the picture could not be drawn" : why,
            WIFEXITED(status) && WEXITSTATUS(status) == 2 ? 400 : 500);
    }
    Reply r;
    r.contentType = format == "svg" ? "image/svg+xml" : "image/png";
    r.body = std::move(body);
    return r;
}

}  // namespace

// Entries are stored by line number, so atLine_ runs parallel to the list and search results can
// index it directly. A slot stays empty when its line names no file or repeats an id. No station
// file is opened: the kind comes from the extension alone.
Catalogue Catalogue::readWorkingFolder() {
    Catalogue c;
    if (auto list = readStationList()) c.list = std::move(*list);
    c.index = readStationIndex();
    c.atLine_.resize(c.list.size());
    for (size_t i = 0; i < c.list.size(); ++i) {
        const ListedStation& s = c.list[i];
        if (s.fileName.empty()) continue;
        Entry e;
        e.fileName = s.fileName;
        const std::string upper = upperCase(s.fileName);
        e.current = endsWith(upper, ".CUR");
        e.position = s.position;
        const auto it = c.index.find(upper);
        // An index row with an empty id is passed over entirely, its name and zone too; the id is
        // then the file's stem and the name comes from the list line.
        if (it != c.index.end() && !it->second.id.empty()) {
            e.id = it->second.id;
            e.name = it->second.name;
            e.zone = it->second.zone;
        } else {
            e.id = predict::stem(s.fileName);
        }
        if (e.name.empty()) {
            // The list line's name column, without its filling dashes.
            std::string name = cp437ToUtf8(s.line.substr(0, stationLine::kName.width));
            while (!name.empty() && (name.back() == '-' || name.back() == ' ')) name.pop_back();
            e.name = name;
        }
        // The first line that names an id keeps it.
        if (c.byId_.emplace(e.id, i).second) c.atLine_[i] = std::move(e);
    }
    // Every station answers to its file name's stem too, as predict's
    // STATION does ("9447130", "BREST"), where no id is the same; and a NOS
    // station without an ID= line (the bundled ones) to its source id, as a
    // subordinate's reference does ("noaa/8443970").
    for (size_t i = 0; i < c.atLine_.size(); ++i) {
        // A second pass, because emplace leaves an existing key alone: with all proper ids entered
        // first, no stem can take the place of another station's id.
        if (!c.atLine_[i]) continue;
        const std::string stem = predict::stem(c.atLine_[i]->fileName);
        c.byId_.emplace(stem, i);
        if (c.atLine_[i]->id == stem && !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos)
            c.byId_.emplace("noaa/" + stem, i);
    }
    return c;
}

// Gives null for an unknown id, which answer() turns into a 404.
const Catalogue::Entry* Catalogue::find(const std::string& id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : atLine(it->second);
}

Reply errorReply(int status, const std::string& message) {
    ordered_json j;
    j["error"] = message;
    j["status"] = status;
    Reply r;
    r.status = status;
    r.body = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    return r;
}

Reply answer(const Catalogue& catalogue, const std::string& path, const Params& params) {
    try {
        if (path == "/api/stations" || path == "/api/stations/") return search(catalogue, params);
        const std::string prefix = "/api/stations/";
        if (path.rfind(prefix, 0) != 0) return errorReply(404, "no such path");
        std::string id = path.substr(prefix.size());
        // The last part names what is asked; an id may hold a slash
        // ("noaa/9447130"), sent as it is or as %2F.
        std::string what = "record";
        // Only a known last part is cut off: "noaa/9447130/events" gives the id "noaa/9447130" and
        // "events", while "noaa/9447130" stays whole and asks for the record. Without a slash the
        // text is always an id, even "events".
        const size_t slash = id.rfind('/');
        if (slash != std::string::npos) {
            const std::string last = id.substr(slash + 1);
            if (last == "events" || last == "series" || last == "at" || last == "graph.svg" || last == "graph.png") {
                what = last;
                id.resize(slash);
            }
        }
        const Catalogue::Entry* e = catalogue.find(id);
        // The id is cut to 100 characters for the message. Should that split a UTF-8 character,
        // errorReply's dump replaces the broken bytes.
        if (!e) return errorReply(404, "unknown station \"" + id.substr(0, 100) + "\"");
        if (what == "record") return record(*e, params);
        if (what == "graph.svg") return picture(*e, params, "svg");
        if (what == "graph.png") return picture(*e, params, "png");
        return predictions(catalogue, *e, params, what);
    } catch (const BadRequest& b) {
        return errorReply(b.status, b.message);
    } catch (const std::bad_alloc&) {
        return errorReply(503, "out of memory");
    }
}

}  // namespace selko::serve
