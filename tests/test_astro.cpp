// Sunrise, sunset and the moon's phases against instants computed by an
// independent implementation (tests/data/astro/make_reference.py: PyEphem,
// VSOP87 sun and ELP2000 moon) and against Meeus's worked example. The bound
// is one minute everywhere; the largest differences are printed, for the
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/astro.h"

using namespace selko::astro;
using namespace std::chrono;

namespace {

const std::string kAstroData = SELKO_SOURCE_DIR "/tests/data/astro/";

Instant parseIso(const std::string& s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    EXPECT_EQ(std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &se), 6) << s;
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(se);
}

EventKind kindOf(const std::string& name) {
    for (EventKind k : {EventKind::Sunrise, EventKind::Sunset, EventKind::NewMoon, EventKind::FirstQuarter,
                        EventKind::FullMoon, EventKind::LastQuarter})
        if (eventName(k) == name) return k;
    ADD_FAILURE() << "unknown kind " << name;
    return EventKind::Sunrise;
}

// "2026-01-03T10:02:50Z full moon" -> event
Event parseEvent(const std::string& line) {
    const auto space = line.find(' ');
    return {parseIso(line.substr(0, space)), kindOf(line.substr(space + 1))};
}

// Same kinds in the same order, each within `bound` seconds; returns the
// largest difference in seconds.
long long compareEvents(const std::vector<Event>& ours, const std::vector<Event>& reference, long long bound,
                        const std::string& where) {
    long long worst = 0;
    EXPECT_EQ(ours.size(), reference.size()) << where;
    for (size_t i = 0; i < std::min(ours.size(), reference.size()); ++i) {
        EXPECT_EQ(eventName(ours[i].kind), eventName(reference[i].kind)) << where << " #" << i;
        const long long diff = std::llabs((ours[i].time - reference[i].time).count());
        EXPECT_LE(diff, bound) << where << " " << eventName(ours[i].kind) << " #" << i;
        worst = std::max(worst, diff);
    }
    return worst;
}

TEST(Astro, MoonPhasesOf2026WithinAMinute) {
    std::ifstream in(kAstroData + "moon_2026.txt");
    ASSERT_TRUE(in) << "missing reference";
    std::vector<Event> reference;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') reference.push_back(parseEvent(line));
    ASSERT_EQ(reference.size(), 50u);
    const auto ours = moonPhases(sys_days(2026y / 1 / 1), sys_days(2027y / 1 / 1));
    const long long worst = compareEvents(ours, reference, 60, "2026");
    std::printf("moon phases 2026: %zu phases, largest difference %lld s\n", ours.size(), worst);
}

TEST(Astro, MeeusWorkedExampleNewMoonOf1977) {
    // Meeus, Astronomical Algorithms, example 49.a: the new moon of 1977
    // February is at JDE 2443192.65118 = 3h37m42s TD; Delta T was 48 s.
    const auto phases = moonPhases(sys_days(1977y / 2 / 17), sys_days(1977y / 2 / 19));
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].kind, EventKind::NewMoon);
    const Instant expected = sys_days(1977y / 2 / 18) + 3h + 37min + 42s - 48s;
    EXPECT_LE(std::llabs((phases[0].time - expected).count()), 5);
}

TEST(Astro, PhasesComeInOrderAndOnlyInsideTheInterval) {
    const Instant from = sys_days(2031y / 3 / 5) + 7h;
    const Instant to = sys_days(2031y / 9 / 1);
    const auto phases = moonPhases(from, to);
    ASSERT_GE(phases.size(), 23u);
    for (size_t i = 0; i < phases.size(); ++i) {
        EXPECT_GE(phases[i].time, from);
        EXPECT_LT(phases[i].time, to);
        if (i == 0) continue;
        // consecutive quarters: the next kind, 6 to 8.5 days later
        EXPECT_EQ((static_cast<int>(phases[i].kind) - 2 + 4) % 4, (static_cast<int>(phases[i - 1].kind) - 2 + 1) % 4);
        const auto gap = phases[i].time - phases[i - 1].time;
        EXPECT_GT(gap, hours(6 * 24));
        EXPECT_LT(gap, hours(8 * 24 + 12));
    }
    EXPECT_TRUE(moonPhases(to, from).empty());
}

TEST(Astro, SunriseAndSunsetAtEightPlacesWithinAMinute) {
    std::ifstream in(kAstroData + "sun_2026.txt");
    ASSERT_TRUE(in) << "missing reference";
    struct Window {
        std::string label;
        GeoPosition where;
        Instant start;
        std::vector<Event> events;
    };
    std::vector<Window> windows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("window ", 0) == 0) {
            std::istringstream w(line.substr(7));
            Window win;
            std::string start;
            w >> win.label >> win.where.latitude >> win.where.longitude >> start;
            win.start = parseIso(start);
            win.label += " " + start;
            windows.push_back(win);
        } else {
            ASSERT_FALSE(windows.empty());
            windows.back().events.push_back(parseEvent(line));
        }
    }
    ASSERT_EQ(windows.size(), 48u);
    long long worst = 0;
    std::string worstWhere;
    for (const Window& w : windows) {
        const auto ours = sunEvents(w.where, w.start, w.start + days(3));
        const long long d = compareEvents(ours, w.events, 60, w.label);
        if (d > worst) worst = d, worstWhere = w.label;
    }
    std::printf("sunrise/sunset: %zu windows, largest difference %lld s (%s)\n", windows.size(), worst,
                worstWhere.c_str());
}

TEST(Astro, PolarDayAndNightHaveNoRiseOrSet) {
    const GeoPosition tromso{69.65, 18.96};
    EXPECT_TRUE(sunEvents(tromso, sys_days(2026y / 6 / 10), sys_days(2026y / 6 / 30)).empty());
    EXPECT_GT(sunAltitude(tromso, sys_days(2026y / 6 / 21) + 0h), 0.0);  // midnight sun
    EXPECT_TRUE(sunEvents(tromso, sys_days(2026y / 12 / 10), sys_days(2026y / 12 / 25)).empty());
    EXPECT_LT(sunAltitude(tromso, sys_days(2026y / 12 / 21) + 11h), 0.0);  // noon in the polar night
}

// Every crossing of the horizon over a whole year from 61 to 71 degrees
// north, where days have two, one or no events as the polar day and night
// begin and end: the same events as PyEphem's (tests/data/astro/make_polar.py),
// none missing and none extra, each within a minute.
TEST(Astro, EverySunriseAndSunsetOfAYearNearThePolarDay) {
    std::ifstream in(kAstroData + "polar_2026.txt");
    ASSERT_TRUE(in) << "polar_2026.txt";
    struct Place {
        std::string name;
        GeoPosition where;
        std::vector<Event> events;
    };
    std::vector<Place> places;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("place ", 0) == 0) {
            std::istringstream fields(line.substr(6));
            Place p;
            fields >> p.name >> p.where.latitude >> p.where.longitude;
            places.push_back(p);
        } else {
            ASSERT_FALSE(places.empty());
            places.back().events.push_back(parseEvent(line));
        }
    }
    ASSERT_EQ(places.size(), 7u);
    long long worst = 0;
    size_t total = 0;
    for (const Place& p : places) {
        const auto ours = sunEvents(p.where, sys_days(2026y / 1 / 1), sys_days(2027y / 1 / 1));
        worst = std::max(worst, compareEvents(ours, p.events, 60, p.name));
        total += ours.size();
    }
    std::printf("polar sunrise/sunset: %zu events, largest difference %lld s\n", total, worst);
}

TEST(Astro, SunAndMoonEventsMergeBothInTimeOrder) {
    const GeoPosition sf{37.806305, -122.46589};
    const Instant from = sys_days(2026y / 8 / 15), to = sys_days(2026y / 9 / 15);
    const auto all = sunAndMoonEvents(sf, from, to);
    EXPECT_EQ(all.size(), sunEvents(sf, from, to).size() + moonPhases(from, to).size());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.time < b.time; }));
    // The sun's altitude at its computed rise is the horizon's -0.833 degrees.
    for (const Event& e : all)
        if (e.kind == EventKind::Sunrise || e.kind == EventKind::Sunset) {
            EXPECT_NEAR(sunAltitude(sf, e.time), -0.833, 0.02) << eventName(e.kind);
        }
}

}  // namespace
