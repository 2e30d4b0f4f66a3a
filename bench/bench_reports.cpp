// The two long reports over a 480-day interval, end to end through the
// console model with the printed copy going to a file, against the same
// evaluations without console or printing. Compare the pairs in one run:
//   BM_highsAndLows480 / BM_highsAndLows480Engine
//   BM_hourly480       / BM_hourly480Engine
//   BM_hourly480Engine / BM_hourly480EngineExact (rotation against sin/cos)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "SELKOX/selkox.h"
#include "tests/boston.h"

namespace {

using namespace selko;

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
            std::snprintf(buf, sizeof buf, "%.3f,%.1f\r\n", selko::test::bostonBenchAmplitude(k),
                          selko::test::bostonBenchEpoch(k));
            text += buf;
        }
        text += "\"BOSTON, MA (BENCHMARK)\"\r\n\"METRIC\"\r\n";
        readConstantTables();
        console().systemDate = "01-01-2026";
        state.headerLines[1] = std::string(30, ' ') + "SELKO 2.00" + std::string(27, ' ') + "2026/01/01";
        state.station = readStationData(text, "BENCH.TID");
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

// The hourly table's evaluations as the table makes them: by rotation, with
// the rounding check that sends doubtful values to the exact path.
void BM_hourly480Engine(benchmark::State& st) {
    const double endHours = setup().endHours;
    const auto printsAlike = [](double low, double high) { return roundsAlike(low, high, 1); };
    for (auto _ : st) {
        HeightSeries series(1.0);
        for (double t = 0; t < endHours; t += 1.0) benchmark::DoNotOptimize(series.value(t, printsAlike));
    }
}

// The same values by a sine and a cosine per constituent at every hour.
void BM_hourly480EngineExact(benchmark::State& st) {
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
BENCHMARK(BM_hourly480EngineExact)->Unit(benchmark::kMillisecond);

}  // namespace
