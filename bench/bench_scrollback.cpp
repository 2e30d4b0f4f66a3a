// What the terminal's scrollback adds to a report that scrolls: the console
// model writing full lines on row 24 (each line end scrolls the text area)
// to a view that keeps nothing and to one that keeps every line.
// Compare in one run:
//   BM_screenScrollKept / BM_screenScroll
#include <benchmark/benchmark.h>

#include <string>

#include "platform/platform.h"
#include "platform/scrollback.h"

namespace {

using namespace selko;

constexpr int kLines = 10000;

// A view that draws nothing, as the baseline: the model notifies its view
// of every character either way.
class QuietDisplay : public Display {
public:
    void changed() override {}
    void beforeBlockingRead() override {}
};

class KeepingDisplay : public QuietDisplay {
public:
    void lineScrolledOff(std::string_view row) override { back.keep(row); }
    Scrollback back;
};

template <class View>
void scrollLines(benchmark::State& st) {
    const std::string line(79, '#');
    // One view for the whole run, as the terminal has one for the session:
    // the ring fills in the first ten iterations, then lines overwrite the
    // oldest ones.
    Screen s;
    View view;
    s.setDisplay(&view);
    s.locate(24, 1);
    for (auto _ : st) {
        for (int i = 0; i < kLines; ++i) s.writeLine(line);
        benchmark::DoNotOptimize(s.charAt(23, 1));
    }
    s.setDisplay(nullptr);
    st.SetItemsProcessed(st.iterations() * kLines);
}

void BM_screenScroll(benchmark::State& st) { scrollLines<QuietDisplay>(st); }
void BM_screenScrollKept(benchmark::State& st) { scrollLines<KeepingDisplay>(st); }

BENCHMARK(BM_screenScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_screenScrollKept)->Unit(benchmark::kMillisecond);

}  // namespace
