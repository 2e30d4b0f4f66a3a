// Pictures of the tide: the rendering alone of a week and of a month at
// 1200 x 600 (target: each under 50 ms), in each format, and the station
// side (curve, search, sun and moon) for a week, to compare in one run:
//   BM_renderGraph/week_png, BM_renderGraph/month_png, ..._svg, ..._pdf
//   BM_makeStationGraph/week
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "graph/graph.h"
#include "station/stationfile.h"
#include "tests/boston.h"

namespace {

using namespace selko;
using namespace std::chrono;

// A Boston station file with its position on the station line, in a
// folder of its own that the benchmark works in.
struct BostonFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("selko-bench-graph-" + std::to_string(::getpid()));
    BostonFolder() {
        std::filesystem::create_directories(dir);
        std::string text = "0,0\r\n1.586,0\r\n";
        char buf[64];
        for (int k = 1; k <= kConstituents; ++k) {
            std::snprintf(buf, sizeof buf, "%.3f,%.1f\r\n", selko::test::bostonBenchAmplitude(k),
                          selko::test::bostonBenchEpoch(k));
            text += buf;
        }
        text +=
            "\"BOSTON, MA------------------------------ 42\xF8"
            "21.2'N 071\xF8"
            "03.0'W--(BOSTON.TID )\"\r\n";
        text += "\"METRIC\"\r\n";
        std::ofstream(dir / "BOSTON.TID", std::ios::binary) << text;
        std::filesystem::current_path(dir);
    }
    ~BostonFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

graph::StationGraph stationGraph(int days) {
    static BostonFolder folder;
    const sys_days from = 2026y / 8 / 1;
    return graph::makeStationGraph({"BOSTON.TID", from, from + std::chrono::days(days - 1)});
}

void BM_renderGraph(benchmark::State& st, int days, graph::Format format) {
    const graph::StationGraph g = stationGraph(days);
    size_t bytes = 0;
    for (auto _ : st) {
        const std::string picture = graph::renderGraph(g.input, format, 1200, 600);
        bytes = picture.size();
        benchmark::DoNotOptimize(picture.data());
    }
    st.counters["bytes"] = static_cast<double>(bytes);
    st.counters["events"] = static_cast<double>(g.input.events.size());
}
BENCHMARK_CAPTURE(BM_renderGraph, week_png, 7, graph::Format::Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_renderGraph, month_png, 31, graph::Format::Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_renderGraph, week_svg, 7, graph::Format::Svg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_renderGraph, month_svg, 31, graph::Format::Svg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_renderGraph, week_pdf, 7, graph::Format::Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_renderGraph, month_pdf, 31, graph::Format::Pdf)->Unit(benchmark::kMillisecond);

void BM_makeStationGraph(benchmark::State& st, int days) {
    for (auto _ : st) {
        const graph::StationGraph g = stationGraph(days);
        benchmark::DoNotOptimize(g.input.samples.data());
    }
}
BENCHMARK_CAPTURE(BM_makeStationGraph, week, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_makeStationGraph, month, 31)->Unit(benchmark::kMillisecond);

}  // namespace
