// Reads the Neaps tide database through its exporter. Tests:
// tests/test_importneaps.cpp.
#include "import/neapsreader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

// POSIX leaves this for the program to declare; posix_spawnp gets it so that node runs in the
// caller's environment.
extern char** environ;

namespace selko {

namespace {

using json = nlohmann::json;

// A key that is missing, null or of another type gives the fallback instead of raising an
// exception.
double numberOr(const json& j, const char* key, double otherwise) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : otherwise;
}
std::string textOr(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}
// Keeps "not given" apart from 0, which is a valid direction (north).
std::optional<double> optionalNumber(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::optional<NeapsRecord> parseNeapsRecord(const std::string& line) {
    // With exceptions turned off, broken JSON gives a discarded value, which is no object and so
    // fails the next test.
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return std::nullopt;
    NeapsRecord r;
    r.id = j["id"].get<std::string>();
    r.name = textOr(j, "name");
    r.locality = textOr(j, "locality");
    r.region = textOr(j, "region");
    r.country = textOr(j, "country");
    r.countryCode = textOr(j, "country_code");
    r.timezone = textOr(j, "timezone");
    // NaN marks a missing coordinate, since 0 is a real one.
    r.latitude = numberOr(j, "latitude", std::nan(""));
    r.longitude = numberOr(j, "longitude", std::nan(""));
    // Only the exact word "subordinate" makes a subordinate; a missing or unknown type counts as a
    // reference, as a missing kind counts as a tide.
    r.reference = textOr(j, "type") != "subordinate";
    r.current = textOr(j, "kind") == "current";
    r.chartDatum = textOr(j, "chart_datum");
    if (const auto d = j.find("datums"); d != j.end() && d->is_object())
        for (const auto& [k, v] : d->items())
            if (v.is_number()) r.datums[k] = v.get<double>();
    if (const auto hc = j.find("harmonic_constituents"); hc != j.end() && hc->is_array())
        for (const json& c : *hc)
            if (c.is_object())
                r.constituents.push_back(
                    {textOr(c, "name"), numberOr(c, "amplitude", std::nan("")), numberOr(c, "phase", std::nan(""))});
    if (const auto e = j.find("epoch"); e != j.end() && e->is_object()) {
        r.epochStart = textOr(*e, "start");
        r.epochEnd = textOr(*e, "end");
    }
    if (const auto a = j.find("aliases"); a != j.end() && a->is_array())
        for (const json& v : *a)
            if (v.is_string()) r.aliases.push_back(v.get<std::string>());
    if (const auto s = j.find("source"); s != j.end() && s->is_object()) {
        r.sourceName = textOr(*s, "name");
        r.sourceId = textOr(*s, "id");
    }
    if (const auto l = j.find("license"); l != j.end() && l->is_object()) {
        r.licence = textOr(*l, "type");
        r.commercialUse = l->value("commercial_use", false);
    }
    if (const auto o = j.find("offsets"); o != j.end() && o->is_object()) {
        r.referenceId = textOr(*o, "reference");
        if (const auto t = o->find("time"); t != o->end() && t->is_object()) {
            r.highTime = numberOr(*t, "high", std::nan(""));
            r.lowTime = numberOr(*t, "low", std::nan(""));
        }
        if (const auto h = o->find("height"); h != o->end() && h->is_object()) {
            r.highHeight = numberOr(*h, "high", std::nan(""));
            r.lowHeight = numberOr(*h, "low", std::nan(""));
            // Any type but "fixed", a missing one included, is read as a ratio.
            r.heightRatio = textOr(*h, "type") != "fixed";
        }
    }
    // Read after the tide offsets, so the reference id set here replaces the earlier one. Absent
    // times become 0 and absent ratios 1, the neutral values.
    if (const auto c = j.find("current"); c != j.end() && c->is_object()) {
        r.floodDirection = optionalNumber(*c, "flood_direction");
        r.ebbDirection = optionalNumber(*c, "ebb_direction");
        r.meanFlow = numberOr(*c, "mean_flow", 0);
        if (const auto o = c->find("offsets"); o != c->end() && o->is_object()) {
            r.referenceId = textOr(*o, "reference");
            r.floodTime = numberOr(*o, "flood_time", 0);
            r.ebbTime = numberOr(*o, "ebb_time", 0);
            r.slackBeforeFlood = numberOr(*o, "slack_before_flood", 0);
            r.slackBeforeEbb = numberOr(*o, "slack_before_ebb", 0);
            r.floodSpeedRatio = numberOr(*o, "flood_speed_ratio", 1);
            r.ebbSpeedRatio = numberOr(*o, "ebb_speed_ratio", 1);
        }
    }
    return r;
}

// Runs the exporter as a child process, parses its output line by line as it arrives, then judges
// the exit status and after it the lines. The result is all or nothing: one bad line discards
// every record.
std::optional<std::vector<NeapsRecord>> readNeapsDatabase(const std::string& packageDir, const std::string& exporter,
                                                          std::string& error) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of node; the copy that adddup2 makes on
    // standard output lacks the flag and survives.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // node is the system's (Debian's nodejs), found on PATH like any command.
    const char* args[] = {"node", exporter.c_str(), packageDir.c_str(), nullptr};
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, "node", &actions, nullptr, const_cast<char* const*>(args), environ);
    // The parent's write end has to be closed next: while any copy of it stays open, read() below
    // never sees the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        error = std::string("cannot run node (Debian: apt-get install nodejs): ") + std::strerror(spawned);
        return std::nullopt;
    }
    std::vector<NeapsRecord> records;
    std::string pending;
    char buffer[1 << 16];
    bool malformed = false;
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        // A read may end in the middle of a record: after "A\nB" only "A" is parsed, and "B" waits
        // in pending for its newline.
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end == start) continue;
            // A bad line does not end the reading: the pipe is still drained, so node can finish
            // and its exit status be known.
            std::optional<NeapsRecord> r = parseNeapsRecord(pending.substr(start, end - start));
            if (r)
                records.push_back(std::move(*r));
            else
                malformed = true;
        }
        pending.erase(0, start);
    }
    ::close(fds[0]);
    // Waiting comes only after the reading; before it, node could block on a full pipe while this
    // process waited for it.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    // A failure of node is reported ahead of malformed output, which it may have caused.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the exporter " + exporter + " failed on " + packageDir;
        return std::nullopt;
    }
    // Text left in pending is a last line without its newline, refused because it may be cut
    // short.
    if (malformed || !pending.empty()) {
        error = "the exporter's output is not one station per line";
        return std::nullopt;
    }
    return records;
}

}  // namespace selko
