// selko predict: one station-year of events as CSV (target: at most 4 ms),
// and --all over about 5,000 stations for a year, on both cores (target: at
// most 15 s; the figure is reported as the benchmark's time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "predict/predict.h"
#include "predict/rows.h"
#include "station/stationfile.h"

namespace {

using namespace selko;
namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const fs::path kStations = fs::path(SELKO_SOURCE_DIR) / "stations";

void BM_predictStationYearCsv(benchmark::State& st) {
    const Station boston = readStationData(readAll(kStations / "8443970.TID"), "8443970.TID");
    size_t rows = 0;
    for (auto _ : st) {
        const std::string csv = eventsCsv(boston, {2026, 1, 1}, 365, TimeMode::Local);
        rows = static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
        benchmark::DoNotOptimize(csv.data());
    }
    st.counters["events"] = static_cast<double>(rows);
}
BENCHMARK(BM_predictStationYearCsv)->Unit(benchmark::kMillisecond);

// The search alone, for the same year: what the CSV costs beyond it is the
// clock and the formatting.
void BM_predictStationYearSearch(benchmark::State& st) {
    const Station boston = readStationData(readAll(kStations / "8443970.TID"), "8443970.TID");
    DateRecord first;
    first.setText("2026/01/01");
    parseDateText(first);
    const Predictor p(boston, first.julianDate, 365);
    for (auto _ : st) {
        const std::vector<Event> events = findExtremes(p, 0, p.endHours());
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_predictStationYearSearch)->Unit(benchmark::kMillisecond);

// A folder of `count` station files: the eight bundled stations copied
// under new names, all listed in its STALIST.T&C.
fs::path manyStations(int count) {
    const fs::path dir = fs::temp_directory_path() / ("selko-bench-all-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> bundled;  // file bytes, list line
    const std::string list = readAll(kStations / "STALIST.T&C");
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find("--(");
        if (open == std::string::npos) continue;
        const std::string file = line.substr(open + 3, line.find(' ', open) - open - 3);
        bundled.emplace_back(readAll(kStations / file), line.substr(0, open + 3));
    }
    std::string newList;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%07d.TID", i);
        const auto& [bytes, head] = bundled[static_cast<size_t>(i) % bundled.size()];
        std::ofstream(dir / name, std::ios::binary) << bytes;
        newList += head + name + " )\"\r\n";
    }
    std::ofstream(dir / "STALIST.T&C", std::ios::binary) << newList;
    return dir;
}

void BM_predictAllYear5000(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    const fs::path dir = manyStations(count);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    // the output goes to /dev/null, as a pipe to a fast reader would take it
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    for (auto _ : st) {
        ::dup2(devnull, 1);
        std::string a[] = {"--all", "--from", "2026-01-01", "--to", "2026-12-31", "--format", "csv"};
        char* argv[7];
        for (int i = 0; i < 7; ++i) argv[i] = a[i].data();
        const int status = runPredict(7, argv);
        std::fflush(stdout);
        ::dup2(saved, 1);
        if (status != 0) st.SkipWithError("selko predict --all failed");
    }
    ::close(devnull);
    ::close(saved);
    fs::current_path(before);
    fs::remove_all(dir);
    st.counters["stations"] = count;
}
BENCHMARK(BM_predictAllYear5000)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// predict --all for a year over the whole catalogue (build/stations, about
// 8,650 stations), as a user runs it: the program itself in its own process,
// its output to a file. Goals: at most 2 ms of CPU (both threads, user and
// system) per station-year and at most 16 MB peak memory, read from the
// process's own resource usage (counters cpuMsPerStationYear, peakMB); the
// time is the wall clock of the whole run. outputBytes must stay what it is:
// the output is the same byte for byte (tests/test_predict.cpp).
void BM_predictAllYear(benchmark::State& st) {
    const fs::path catalogue = SELKO_CATALOGUE_DIR;
    std::error_code ec;
    if (!fs::is_regular_file(catalogue / "STALIST.T&C", ec)) {
        st.SkipWithError("no catalogue (build/stations)");
        return;
    }
    size_t stations = 0;
    {
        std::istringstream lines(readAll(catalogue / "STALIST.T&C"));
        for (std::string line; std::getline(lines, line);) stations += line.find("--(") != std::string::npos;
    }
    const fs::path out = fs::temp_directory_path() / ("selko-bench-all-" + std::to_string(::getpid()) + ".csv");
    double cpuSeconds = 0, peakKb = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            if (fd < 0 || null < 0 || ::dup2(fd, 1) < 0 || ::dup2(null, 2) < 0 || ::chdir(catalogue.c_str()) != 0)
                ::_exit(127);
            ::execl(SELKO_BINARY, SELKO_BINARY, "predict", "--all", "--from", "2026-01-01", "--to", "2026-12-31",
                    "--format", "csv", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) == 127) {
            st.SkipWithError("selko predict --all could not be run");
            break;
        }
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakKb = static_cast<double>(usage.ru_maxrss);
    }
    st.counters["stations"] = static_cast<double>(stations);
    st.counters["cpuMsPerStationYear"] = stations ? cpuSeconds * 1000 / static_cast<double>(stations) : 0;
    st.counters["peakMB"] = peakKb / 1024;
    st.counters["outputBytes"] = static_cast<double>(fs::file_size(out, ec));
    fs::remove(out, ec);
}
BENCHMARK(BM_predictAllYear)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// A subordinate station-year of events against its reference's (goal: at
// most 1.5 times): Boston (arg 0) and the current at the Golden Gate,
// SFB1202 (arg 1), each with a subordinate made from it here, REFERENCE= and
// OFFSETS= as import-neaps writes them. The reference is found and read in
// every iteration, as one `selko predict` does.
const fs::path kCurrents = fs::path(SELKO_SOURCE_DIR) / "tests" / "data" / "currents";

struct Pair {
    fs::path folder;
    Station reference, subordinate;
};

Pair benchPair(int current) {
    Pair p;
    p.folder = current ? kCurrents : kStations;
    const std::string file = current ? "SFB1202.CUR" : "8443970.TID";
    p.reference = readStationData(readAll(p.folder / file), file);
    p.subordinate = p.reference;
    p.subordinate.dataFileName = current ? "SUB.CUR" : "SUB.TID";
    p.subordinate.records.emplace_back("REFERENCE", current ? "noaa/SFB1202" : "noaa/8443970");
    p.subordinate.records.emplace_back(
        "OFFSETS", current ? "kind=current flood_time=11 ebb_time=40 slack_before_flood=27 slack_before_ebb=13 "
                             "flood_speed_ratio=1.4 ebb_speed_ratio=1.3"
                           : "kind=tide time_high=-16 time_low=-11 height_type=ratio height_high=0.77 "
                             "height_low=0.7 height_unit=m");
    return p;
}

predict::Request yearRequest() {
    predict::Request r;
    r.first = {2026, 1, 1};
    r.startJulianDate = julianDateOf(r.first);
    r.last = predict::civilFromJulian(r.startJulianDate + 364);
    r.days = 365;
    return r;
}

void BM_predictReferenceYear(benchmark::State& st) {
    const Pair p = benchPair(static_cast<int>(st.range(0)));
    const predict::Request r = yearRequest();
    size_t rows = 0;
    for (auto _ : st) {
        const ReferenceFinder references(p.folder);
        const predict::StationRows s = predict::computeRows(r, p.reference, &references);
        rows = s.rows.size();
        benchmark::DoNotOptimize(s.rows.data());
    }
    st.counters["events"] = static_cast<double>(rows);
}
BENCHMARK(BM_predictReferenceYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_predictSubordinateYear(benchmark::State& st) {
    const Pair p = benchPair(static_cast<int>(st.range(0)));
    const predict::Request r = yearRequest();
    size_t rows = 0;
    for (auto _ : st) {
        const ReferenceFinder references(p.folder);
        const predict::StationRows s = predict::computeRows(r, p.subordinate, &references);
        rows = s.rows.size();
        benchmark::DoNotOptimize(s.rows.data());
    }
    st.counters["events"] = static_cast<double>(rows);
}
BENCHMARK(BM_predictSubordinateYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One web API request's command line checked (predict::parseRequest, as
// serve/api.cpp calls it for every request), against a week's events
// computed for it at Boston (BM_predictWeekForRequest): the check should
// stay a small part of a request.
void BM_parsePredictRequest(benchmark::State& st) {
    const char* words[] = {"8443970", "--from", "2026-08-15", "--to", "2026-08-21", "--format", "json"};
    for (auto _ : st) {
        const predict::Request r = predict::parseRequest(7, words);
        benchmark::DoNotOptimize(r.days);
    }
}
BENCHMARK(BM_parsePredictRequest)->Unit(benchmark::kMicrosecond);

void BM_predictWeekForRequest(benchmark::State& st) {
    const Station boston = readStationData(readAll(kStations / "8443970.TID"), "8443970.TID");
    const char* words[] = {"8443970", "--from", "2026-08-15", "--to", "2026-08-21", "--format", "json"};
    const predict::Request r = predict::parseRequest(7, words);
    for (auto _ : st) {
        const predict::StationRows s = predict::computeRows(r, boston, nullptr);
        benchmark::DoNotOptimize(s.rows.data());
    }
}
BENCHMARK(BM_predictWeekForRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
