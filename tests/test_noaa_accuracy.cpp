// The program's predictions against NOAA's published ones for eight real
// stations: each station is imported with `selko import-noaa` and predicted
// from the file it wrote (amplitudes to 3 decimals, epochs to 0.1 degree), in
// local standard time, the way a user would see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "driver.h"

namespace selko {
// How the test names show the parameter.
void PrintTo(NodalConvention c, std::ostream* os) { *os << (c == NodalConvention::year ? "year" : "interval"); }
}  // namespace selko

using namespace selko;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path kNoaaData = fs::path(SELKO_SOURCE_DIR "/tests/data/noaa");
const char* const kStations[] = {"8443970", "8410140", "8771450", "8729840",
                                 "8724580", "9414290", "9447130", "1612340"};

// Bounds. The time of an extreme counts only where it matters: an extreme so
// flat that our curve at NOAA's time lies within flatHeight of our extreme's
// height may be off by more than eventMinutes. (NOAA's times are whole
// minutes: half a minute off the sharpest extreme here, Eastport's, is 0.02 mm.)
// The interval convention (f, u at the middle of each week) is pinned where it
// stands; the year convention (the official tables' own) must match the
// published tables to their last digits: every time within a minute as
// printed, every height within 2 mm, the hourly rms within 1.5 mm in every
// week. What is left under it (0.3 to 0.9 mm) is the rounding of NOAA's
// heights to the millimetre and of the station file's epochs to the tenth of
// a degree.
struct Bounds {
    double eventHeight;   // metres
    double eventMinutes;  // minutes
    double flatHeight;    // metres
    double hourlyRms;     // metres, per week
};
constexpr Bounds kIntervalBounds{0.02, 2.0, 0.0001, 0.012};
// For the year convention every time counts, flat or not, as the table would
// print it: NOAA's minute against ours rounded to the minute.
constexpr Bounds kYearBounds{0.002, 1.0, -1.0, 0.0015};

json readJson(const fs::path& p) { return json::parse(selko::test::readFile(p)); }

// NOAA's "YYYY-MM-DD HH:MM" (UTC) as a Julian date in local standard time.
double localJulian(const std::string& t, double timezoneHours) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    EXPECT_EQ(std::sscanf(t.c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi), 5) << t;
    return julianDateOf(y, mo, d) + (h + mi / 60.0 + timezoneHours) / 24.0;
}

DateRecord dayOf(double julianDate) {
    DateRecord d;
    d.julianDate = std::floor(julianDate - 0.5) + 0.5;
    dateFromJulian(d);
    julianFromDate(d);
    return d;
}

struct Published {
    std::string t;  // as NOAA writes it, UTC
    double jd;      // local standard time
    double v;       // metres above MLLW
    bool high;
};

std::vector<Published> readPublished(const fs::path& p, double timezoneHours) {
    std::vector<Published> out;
    const json file = readJson(p);
    for (const json& e : file.at("predictions")) {
        Published x;
        x.t = e["t"].get<std::string>();
        x.jd = localJulian(e["t"].get<std::string>(), timezoneHours);
        x.v = std::stod(e["v"].get<std::string>());
        x.high = e.contains("type") && e["type"] == "H";
        out.push_back(x);
    }
    return out;
}

// Sets the interval to the local days that the published times span, then
// brings the engine up to date for the loaded station.
void setIntervalFor(double firstJd, double lastJd) {
    state.startDate = dayOf(firstJd);
    state.endDate = dayOf(lastJd);
    state.endDate.day = static_cast<int16_t>(state.endDate.day + 1);
    julianFromDate(state.endDate);
    state.midJD = (state.startDate.julianDate + state.endDate.julianDate) / 2;
    computeAstronomicalElements();
    computeConstituentFactors();
}

double hoursOf(double jd) { return (jd - state.startDate.julianDate) * 24.0; }

struct Extreme {
    double t, v;
    bool high;
};

// The highs-and-lows table's search over the whole interval.
std::vector<Extreme> extremesOfInterval() {
    std::vector<Extreme> out;
    const double endHours = hoursOf(state.endDate.julianDate);
    double t = 0;
    evaluateHeight(t);
    double previousRate = state.heightResult[2];
    while (t < endHours && findNextExtreme(t, previousRate, endHours))
        out.push_back({t, state.heightResult[1], state.heightResult[3] < 0});
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Weeks for which a file of the given kind is published.
std::vector<fs::path> weekFiles(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class NoaaAccuracy : public ::testing::TestWithParam<NodalConvention> {
protected:
    void SetUp() override {
        readConstantTables();
        state.nodalConvention = GetParam();
        bounds_ = GetParam() == NodalConvention::year ? kYearBounds : kIntervalBounds;
        work_ = selko::test::makeTempDir("noaa-accuracy");
    }
    void TearDown() override {
        state.nodalConvention = NodalConvention::interval;
        fs::remove_all(work_);
    }

    // Imports the station with the real importer and loads the file it wrote.
    double importAndLoad(const std::string& id) {
        const fs::path dir = kNoaaData / id;
        const std::string cmd =
            "cd '" + work_.string() + "' && '" + SELKO_BINARY + "' import-noaa '" + dir.string() + "' > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << id;
        const std::string file = id + ".TID";
        state.station = readStationData(selko::test::readFile(work_ / file), file);
        EXPECT_EQ(state.station.unitSystem, "METRIC");
        return readJson(dir / "station.json")["stations"][0]["details"]["timezone"].get<double>();
    }

    fs::path work_;
    Bounds bounds_{};
};

std::string conventionName(const ::testing::TestParamInfo<NodalConvention>& info) {
    return info.param == NodalConvention::year ? "NodalYear" : "NodalInterval";
}

INSTANTIATE_TEST_SUITE_P(BothConventions, NoaaAccuracy,
                         ::testing::Values(NodalConvention::interval, NodalConvention::year), conventionName);

TEST_P(NoaaAccuracy, HighsAndLowsMatchThePublishedOnes) {
    std::vector<double> minutes, metres;
    double worstMinutes = 0, worstDrop = 0, worstMetres = 0, worstPrinted = 0;
    std::string worstMinutesAt, worstDropAt, worstMetresAt;
    int weeks = 0;
    for (const char* id : kStations) {
        const double tz = importAndLoad(id);
        for (const fs::path& file : weekFiles(kNoaaData / id, "hilo_")) {
            const auto published = readPublished(file, tz);
            ASSERT_FALSE(published.empty()) << file;
            setIntervalFor(published.front().jd, published.back().jd);
            const auto ours = extremesOfInterval();
            ASSERT_FALSE(ours.empty()) << id << ": the search found no extreme";
            ++weeks;
            std::vector<double> weekMinutes, weekMetres;
            double weekPrinted = 0;
            for (const auto& p : published) {
                const double tp = hoursOf(p.jd);
                const Extreme* best = nullptr;
                for (const auto& e : ours)
                    if (e.high == p.high && (!best || std::fabs(e.t - tp) < std::fabs(best->t - tp))) best = &e;
                const std::string at = std::string(id) + " " + (p.high ? "high " : "low ") + p.t + " UTC";
                if (!best || std::fabs(best->t - tp) > 1.0) {
                    ADD_FAILURE() << at << " (" << p.v << " m): no " << (p.high ? "high" : "low")
                                  << " of ours within an hour";
                    continue;
                }
                const double dMinutes = std::fabs(best->t - tp) * 60.0;
                const double dMetres = std::fabs(best->v - p.v);
                // How far our curve at NOAA's time lies from our extreme.
                evaluateHeight(tp);
                const double drop = std::fabs(state.heightResult[1] - best->v);
                EXPECT_LE(dMetres, bounds_.eventHeight) << at;
                const double printedMinutes = std::fabs(std::round(best->t * 60.0) - std::round(tp * 60.0));
                const double heldMinutes = bounds_.flatHeight < 0 ? printedMinutes : dMinutes;
                EXPECT_TRUE(heldMinutes <= bounds_.eventMinutes || drop <= bounds_.flatHeight)
                    << at << ": " << dMinutes << " min off, and our curve at that time lies " << drop
                    << " m from our extreme";
                if (dMinutes > worstMinutes) worstMinutes = dMinutes, worstMinutesAt = at;
                worstPrinted = std::max(worstPrinted, printedMinutes);
                weekPrinted = std::max(weekPrinted, printedMinutes);
                if (drop > worstDrop) worstDrop = drop, worstDropAt = at;
                if (dMetres > worstMetres) worstMetres = dMetres, worstMetresAt = at;
                weekMinutes.push_back(dMinutes);
                weekMetres.push_back(dMetres);
            }
            if (weekMinutes.empty()) continue;
            std::printf(
                "  %s %s: %zu published, %zu ours; time median %.2f max %.2f min (as printed %.0f); height "
                "median %.4f max %.4f m\n",
                id, file.filename().string().substr(5, 10).c_str(), published.size(), ours.size(), median(weekMinutes),
                *std::max_element(weekMinutes.begin(), weekMinutes.end()), weekPrinted, median(weekMetres),
                *std::max_element(weekMetres.begin(), weekMetres.end()));
            minutes.insert(minutes.end(), weekMinutes.begin(), weekMinutes.end());
            metres.insert(metres.end(), weekMetres.begin(), weekMetres.end());
        }
    }
    EXPECT_EQ(weeks, 10);
    std::printf("highs and lows, %zu published in %d weeks (absolute differences):\n", minutes.size(), weeks);
    std::printf("  time:   median %.2f min; worst %.2f min (%s)\n", median(minutes), worstMinutes,
                worstMinutesAt.c_str());
    std::printf("          to the minute as printed, worst: %.0f min\n", worstPrinted);
    std::printf("          our curve at NOAA's time, worst: %.6f m from our extreme (%s)\n", worstDrop,
                worstDropAt.c_str());
    std::printf("  height: median %.4f m; worst %.4f m (%s)\n", median(metres), worstMetres, worstMetresAt.c_str());
}

TEST_P(NoaaAccuracy, HourlyHeightsMatchThePublishedOnes) {
    std::vector<double> rmsOfWeek;
    double worstRms = 0, worstAbs = 0;
    std::string worstRmsAt, worstAbsAt;
    int weeks = 0;
    for (const char* id : kStations) {
        const double tz = importAndLoad(id);
        for (const fs::path& file : weekFiles(kNoaaData / id, "predictions_")) {
            const auto published = readPublished(file, tz);
            ASSERT_GE(published.size(), 24u * 7) << file;
            setIntervalFor(published.front().jd, published.back().jd);
            double sum = 0, largest = 0, bias = 0;
            for (const auto& p : published) {
                const double t = hoursOf(p.jd);
                ASSERT_NEAR(t, std::round(t), 1e-6) << "not a whole hour of local standard time";
                evaluateHeight(std::round(t));
                const double d = state.heightResult[1] - p.v;
                sum += d * d;
                bias += d;
                largest = std::max(largest, std::fabs(d));
            }
            const double rms = std::sqrt(sum / published.size());
            const std::string at = std::string(id) + " " + file.filename().string().substr(12, 10);
            // The rms as it is, not rounded: 1.51 mm is over a 1.5 mm bound. (NOAA's
            // heights are rounded to the millimetre, which alone makes 0.29 mm.)
            EXPECT_LE(rms, bounds_.hourlyRms) << at << ": rms " << rms;
            std::printf("  %s: hourly rms %.5f m, largest %.4f m, mean %+.5f m\n", at.c_str(), rms, largest,
                        bias / published.size());
            rmsOfWeek.push_back(rms);
            ++weeks;
            if (rms > worstRms) worstRms = rms, worstRmsAt = at;
            if (largest > worstAbs) worstAbs = largest, worstAbsAt = at;
        }
    }
    EXPECT_EQ(weeks, 24);
    std::printf(
        "hourly heights, %d weeks: rms median %.4f m, worst %.4f m (%s); largest single difference %.4f m (%s)\n",
        weeks, median(rmsOfWeek), worstRms, worstRmsAt.c_str(), worstAbs, worstAbsAt.c_str());
}

}  // namespace

namespace {

// "2026-08-15T04:12Z" or "2026-08-15 04:12" -> minutes since 1970, by hand.
long long utcMinute(const std::string& t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    EXPECT_EQ(std::sscanf(t.c_str(), "%d-%d-%d%*c%d:%d", &y, &mo, &d, &h, &mi), 5) << t;
    return std::llround((julianDateOf(y, mo, d) - 2440587.5) * 1440) + h * 60 + mi;
}

// `selko predict` at the eight stations, each made in `work` by `import`,
// against NOAA's published highs and lows: every one listed, within a minute
// and `metres`. With a `flat` height, a time further off counts only where
// the extreme is so flat that our curve (predict --every 1) at NOAA's minute
// lies within `flat` of our extreme's height. Returns how many were matched.
size_t matchPublishedHighsAndLows(const fs::path& work, const std::string& import, const std::string& options,
                                  double metres = 0.002, double flat = -1) {
    size_t matched = 0;
    if (!import.empty()) {
        const std::string run = "cd '" + work.string() + "' && '" + SELKO_BINARY + "' " + import + " > /dev/null";
        EXPECT_EQ(std::system(run.c_str()), 0) << import;
    }
    for (const char* id : kStations) {
        const fs::path dir = kNoaaData / id;
        if (import.empty()) {
            const std::string one =
                "cd '" + work.string() + "' && '" + SELKO_BINARY + "' import-noaa '" + dir.string() + "' > /dev/null";
            EXPECT_EQ(std::system(one.c_str()), 0) << id;
        }
        for (const fs::path& file : weekFiles(dir, "hilo_")) {
            const std::string from = file.filename().string().substr(5, 10);
            const std::string to = file.filename().string().substr(16, 10);
            const std::string run = "cd '" + work.string() + "' && '" + SELKO_BINARY + "' predict " + id + " --from " +
                                    from + " --to " + to + " --time utc --format json " + options + " > .out";
            EXPECT_EQ(std::system(run.c_str()), 0) << id;
            const json ours = json::parse(selko::test::readFile(work / ".out"));
            std::map<long long, double> curve;  // UTC minute -> value
            if (flat >= 0) {
                const std::string every = "cd '" + work.string() + "' && '" + SELKO_BINARY + "' predict " + id +
                                          " --from " + from + " --to " + to + " --every 1 --time utc --format json " +
                                          options + " > .out";
                EXPECT_EQ(std::system(every.c_str()), 0) << id;
                const json series = json::parse(selko::test::readFile(work / ".out"));
                for (const json& v : series) curve[utcMinute(v["time"])] = v["value"].get<double>();
            }
            const json published = readJson(file);
            for (const json& p : published.at("predictions")) {
                const long long minute = utcMinute(p["t"].get<std::string>());
                const bool high = p["type"] == "H";
                const double value = std::stod(p["v"].get<std::string>());
                const json* best = nullptr;
                for (const json& e : ours)
                    if ((e["event"] == "high") == high &&
                        (!best ||
                         std::llabs(utcMinute(e["time"]) - minute) < std::llabs(utcMinute((*best)["time"]) - minute)))
                        best = &e;
                if (!best) {
                    ADD_FAILURE() << id << " " << p["t"] << ": none of ours";
                    continue;
                }
                const long long off = std::llabs(utcMinute((*best)["time"]) - minute);
                const double drop =
                    flat >= 0 && curve.count(minute) ? std::fabs(curve[minute] - (*best)["value"].get<double>()) : 1e9;
                EXPECT_TRUE(off <= 1 || drop <= flat)
                    << id << " " << p["t"] << ": " << off << " min off, our curve there " << drop << " m from it";
                // (and a representation's error: both values are printed decimals)
                EXPECT_LE(std::fabs((*best)["value"].get<double>() - value), metres + 1e-9) << id << " " << p["t"];
                ++matched;
            }
        }
    }
    return matched;
}

}  // namespace

// What a user gets from `selko predict` with no option but the dates (the
// year convention) holds the same bounds against NOAA's published highs and
// lows: every one listed, within a minute and 2 mm, at all eight stations.
TEST(NoaaAccuracyOfPredict, DefaultOutputMatchesThePublishedHighsAndLows) {
    const fs::path work = selko::test::makeTempDir("noaa-predict");
    EXPECT_GE(matchPublishedHighsAndLows(work, "", ""), 249u);
}

// The same stations as the Neaps tide database has them: NOAA's constants
// with their epochs on Greenwich, carried to local time and rounded to the
// tenth again, and the amplitudes in feet. That rounding alone moves the
// flattest extremes (Galveston's) by up to 6 minutes where the curve stays
// within 0.3 mm of them, and the heights by up to 0.2 mm more.
TEST(NoaaAccuracyOfPredict, TheNeapsStationsMatchThePublishedHighsAndLows) {
    const fs::path work = selko::test::makeTempDir("noaa-neaps");
    EXPECT_GE(matchPublishedHighsAndLows(
                  work, "import-neaps '" SELKO_NEAPS_PACKAGE "' --source noaa --kind tide --type reference",
                  "--units metric", 0.0022, 0.0003),
              249u);
}
