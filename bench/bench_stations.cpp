// The station catalogue at the size of the free harmonics database: the
// whole database converted (BM_importTcd, goal <= 5 s; the Neaps tide
// database, BM_importNeaps, goal <= 15 s) and 5,000 list lines
// searched (BM_searchStations, goal <= 10 ms; BM_searchStationsFromFile adds
// reading the list text, as the browser's F and `selko stations` do).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "import/importneaps.h"
#include "import/importtcd.h"
#include "station/station.h"

namespace {

using namespace selko;
namespace fs = std::filesystem;

// Runs `import` (a whole database into the working folder, returning its
// counts of converted stations, or nullopt with why) in an empty folder at
// each iteration, timing the import only.
template <class Import>
void importIntoEmptyFolders(benchmark::State& state, const std::string& tag, Import&& import) {
    const fs::path home = fs::current_path();
    size_t converted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = fs::temp_directory_path() / ("selko-bench-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        state.ResumeTiming();
        std::string error;
        const std::optional<std::map<std::string, size_t>> counts = import(error);
        state.PauseTiming();
        fs::current_path(home);
        fs::remove_all(dir);
        converted = 0;
        if (counts)
            for (const auto& [kind, n] : *counts) converted += n;
        else
            state.SkipWithError(error.c_str());
        state.ResumeTiming();
    }
    state.counters["stations"] = static_cast<double>(converted);
}

void BM_importTcd(benchmark::State& state) {
    std::error_code ec;
    if (!fs::is_regular_file(kDefaultTcdFile, ec)) {
        state.SkipWithError("no harmonics database (xtide-data)");
        return;
    }
    importIntoEmptyFolders(state, "tcd", [](std::string& error) -> std::optional<std::map<std::string, size_t>> {
        const auto summary = importTcd(TcdImportOptions{});
        if (!summary) {
            error = "the harmonics database cannot be read";
            return std::nullopt;
        }
        return summary->converted;
    });
}
BENCHMARK(BM_importTcd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The whole Neaps tide database (about 8,700 stations) into an empty
// folder, its reading by node included: goal <= 15 s.
void BM_importNeaps(benchmark::State& state) {
    NeapsImportOptions options;
    options.package = SELKO_NEAPS_PACKAGE;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(options.package) / "package.json", ec)) {
        state.SkipWithError("no Neaps tide database (scripts/setup.sh installs it)");
        return;
    }
    importIntoEmptyFolders(state, "neaps", [&](std::string& error) -> std::optional<std::map<std::string, size_t>> {
        const auto summary = importNeaps(options, error);
        if (!summary) return std::nullopt;
        return summary->converted;
    });
}
BENCHMARK(BM_importNeaps)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// 5,000 station lines as the importer writes them, Seattle among them.
std::string listText() {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        const std::string name =
            i == 4321 ? "SEATTLE, PUGET SOUND, WA" : "STATION " + std::to_string(i) + ", SOMEWHERE BAY, XX";
        char file[16];
        std::snprintf(file, sizeof file, "S%07d.TID", i);
        text += buildStationLine(name, 20 + i * 0.01, -150 + i * 0.02, file) + "\r\n";
    }
    return text;
}

void BM_searchStations(benchmark::State& state) {
    const auto list = parseStationList(listText());
    size_t hits = 0;
    for (auto _ : state) {
        hits = findStations(list, "seattle").size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["lines"] = static_cast<double>(list.size());
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_searchStations)->Unit(benchmark::kMicrosecond);

void BM_searchStationsFromFile(benchmark::State& state) {
    const std::string text = listText();
    for (auto _ : state) {
        const auto list = parseStationList(text);
        auto hits = findStations(list, "seattle");
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_searchStationsFromFile)->Unit(benchmark::kMicrosecond);

}  // namespace
