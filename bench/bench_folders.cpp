// The dialogue's cost for a report must not depend on how many stations the
// working folder holds: the browser pays for the list only when it shows it.
// Menu A over 480 days, printed to a new file chosen with menu J, after the
// start-up's reading of DEFAULT.TID, through the real dialogue (mainMenu with
// scripted keys), in two folders that differ only in size:
//   BM_menuA480Catalogue  a copy of the catalogue's station files (build/stations,
//                         about 8,650 stations)
//   BM_menuA480Eight      the 8 bundled stations
// Both have the same DEFAULT.TID (Boston) and print the same bytes (counter
// paperBytes). Goal: Catalogue / Eight <= 1.05, compared in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>

#include "SELKOX/selkox.h"

namespace {

using namespace selko;
namespace fs = std::filesystem;

// The keys of one session at the menu: J, F, OUT.TXT (menu J), A and Y
// (print), any key at the closing wait, Q. The look without waiting never
// sees a key, so the report runs to its end.
class ScriptedKeys : public KeySource {
public:
    void reset() {
        keys_.clear();
        for (char c : std::string("J\rF\rOUT.TXT\rA\rY\r\rQ\r")) keys_.emplace_back(1, c);
    }
    std::string readKey() override {
        if (keys_.empty()) throw EndOfInput{};
        std::string k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::string pollKey() override { return ""; }

private:
    std::deque<std::string> keys_;
};

// A writable copy of `from`'s regular files (station files, STALIST.T&C,
// DEFAULT.TID) in a temporary folder of its own.
fs::path copyFolder(const fs::path& from, const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / ("selko-bench-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    return dir;
}

// The copies, made once for all the runs of a benchmark (Google Benchmark
// calls it several times) and removed when the program ends.
struct Copies {
    std::map<std::string, fs::path> dirs;
    const fs::path& of(const fs::path& source, const std::string& tag) {
        auto it = dirs.find(tag);
        if (it == dirs.end()) it = dirs.emplace(tag, copyFolder(source, tag)).first;
        return it->second;
    }
    ~Copies() {
        std::error_code ec;
        for (const auto& [tag, dir] : dirs) fs::remove_all(dir, ec);
    }
};

void menuA480(benchmark::State& st, const fs::path& source, const std::string& tag) {
    if (!fs::exists(source / "DEFAULT.TID")) {
        st.SkipWithError(("no station folder at " + source.string()).c_str());
        return;
    }
    static Copies copies;
    const fs::path dir = copies.of(source, tag);
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    ScriptedKeys keys;
    readConstantTables();
    console().systemDate = "01-01-2026";
    console().keys = &keys;
    state.headerLines[1] = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/01/01";
    state.startDate.setText("2026/01/01");
    parseDateText(state.startDate);
    state.endDate = state.startDate;
    state.endDate.day = static_cast<int16_t>(state.endDate.day + 480);
    julianFromDate(state.endDate);
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
    for (auto _ : st) {
        st.PauseTiming();
        printedOutput().close();
        fs::remove("OUT.TXT");
        keys.reset();
        st.ResumeTiming();
        // What start-up does for the default station, then the menu.
        computeAstronomicalElements();
        loadStation(false);
        computeConstituentFactors();
        try {
            mainMenu();
        } catch (const ProgramExit&) {
        }
        printedOutput().close();
    }
    st.counters["paperBytes"] = static_cast<double>(fs::file_size("OUT.TXT"));
    st.counters["files"] = static_cast<double>(std::distance(fs::directory_iterator("."), fs::directory_iterator{}));
    console().keys = nullptr;
    fs::current_path(home);
}

void BM_menuA480Catalogue(benchmark::State& st) { menuA480(st, SELKO_CATALOGUE_DIR, "catalogue"); }
void BM_menuA480Eight(benchmark::State& st) { menuA480(st, fs::path(SELKO_SOURCE_DIR) / "stations", "eight"); }

BENCHMARK(BM_menuA480Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_menuA480Eight)->Unit(benchmark::kMillisecond);

}  // namespace
