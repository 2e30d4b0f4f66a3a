// The two long reports over a 480-day interval, end to end through the
// console model with the printed copy going to a file, against the same
// evaluations without console or printing. Compare the pairs in one run:
//   BM_highsAndLows480 / BM_highsAndLows480Engine
//   BM_hourly480       / BM_hourly480Engine
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "SELKOX/selkox.h"

namespace {

using namespace selko;

// Boston, MA (metres, local epochs) in table order; the three long-period
// constituents it lacks get a small amplitude so every one costs its share.
constexpr double kStation[kConstituents + 1][2] = {
    {0, 0},
    {1.371, 324.2}, {0.208, 356.2}, {0.305, 294.5}, {0.143, 130.4}, {0.023, 99.2},
    {0.116, 117.4}, {0.029, 206.5}, {0.006, 11.7},  {0.002, 179.3}, {0.011, 86.6},
    {0.066, 301.4}, {0.002, 156.8}, {0.01, 273.5},  {0.041, 274.3}, {0.004, 138.0},
    {0.02, 352.8},  {0.005, 56.6},  {0.005, 150.7}, {0.01, 132.1},  {0.001, 10.0},
    {0.022, 97.1},  {0.049, 136.1}, {0.001, 20.0},  {0.001, 30.0},  {0.005, 112.0},
    {0.019, 105.1}, {0.018, 330.3}, {0.004, 222.9}, {0.002, 147.0}, {0.047, 130.0},
    {0.003, 315.2}, {0.002, 291.8}, {0.068, 12.8},  {0.007, 350.1}, {0.059, 355.7},
    {0.006, 21.6},  {0.009, 139.1},
};

// Answers the print question with Y, then any key for the closing wait; the
// look without waiting never sees a key, so the report runs to its end.
class ScriptedKeys : public KeySource {
public:
    void reset() { keys_ = {"Y", "\r"}; }
    std::string readKey() override {
        if (keys_.empty()) return " ";
        std::string k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::string pollKey() override { return ""; }

private:
    std::deque<std::string> keys_;
};

struct Setup {
    ScriptedKeys keys;
    std::filesystem::path paper =
        std::filesystem::temp_directory_path() / ("selko-bench-" + std::to_string(::getpid()) + ".txt");
    double endHours = 0;

    Setup() {
        std::string text = "0,0\r\n0.1,0\r\n";
        char buf[64];
        for (int k = 1; k <= kConstituents; ++k) {
            std::snprintf(buf, sizeof buf, "%.3f,%.1f\r\n", kStation[k][0], kStation[k][1]);
            text += buf;
        }
        text += "\"BOSTON, MA (BENCHMARK)\"\r\n\"METRIC\"\r\n";
        readConstantTables();
        console().systemDate = "01-01-2026";
        state.headerLines[1] = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/01/01";
        readStationData(text, "BENCH.TID");
        setStationLabels();
        state.startDate.setText("2026/01/01");
        parseDateText(state.startDate);
        state.endDate = state.startDate;
        state.endDate.day = static_cast<int16_t>(state.endDate.day + 480);
        julianFromDate(state.endDate);
        state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
        computeAstronomicalElements();
        computeConstituentFactors();
        endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
        console().keys = &keys;
    }
    // A fresh printed-output file for each run, so that it does not grow
    // from one run to the next.
    void freshPaper() {
        printedOutput().close();
        std::filesystem::remove(paper);
        printedOutput().open(paper.string());
        keys.reset();
    }
    ~Setup() {
        printedOutput().close();
        std::filesystem::remove(paper);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void endToEnd(benchmark::State& st, void (*report)()) {
    Setup& s = setup();
    for (auto _ : st) {
        st.PauseTiming();
        s.freshPaper();
        st.ResumeTiming();
        report();
        printedOutput().flush();
    }
    st.counters["paperBytes"] = static_cast<double>(std::filesystem::file_size(s.paper));
}

void BM_highsAndLows480(benchmark::State& st) { endToEnd(st, showHighsAndLows); }

void BM_highsAndLows480Engine(benchmark::State& st) {
    const double endHours = setup().endHours;
    int extremes = 0;
    for (auto _ : st) {
        extremes = 0;
        double t = 0;
        evaluateHeight(t);
        double previousRate = state.heightResult[2];
        do {
            if (!findNextExtreme(t, previousRate, endHours)) break;
            benchmark::DoNotOptimize(state.heightResult[1]);
            ++extremes;
        } while (endHours > t);
    }
    st.counters["extremes"] = extremes;
}

void BM_hourly480(benchmark::State& st) { endToEnd(st, showHourlyTable); }

void BM_hourly480Engine(benchmark::State& st) {
    const double endHours = setup().endHours;
    for (auto _ : st) {
        for (double t = 0; t < endHours; t += 1.0) {
            evaluateHeight(t);
            benchmark::DoNotOptimize(state.heightResult[1]);
        }
    }
}

BENCHMARK(BM_highsAndLows480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_highsAndLows480Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hourly480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hourly480Engine)->Unit(benchmark::kMillisecond);

}  // namespace
