// Sunrise, sunset and the moon's phases. See astro.h for the methods.
#include "astro/astro.h"

#include <algorithm>
#include <cmath>

#include "DATEPRCS/core/calendar.h"
#include "TRIGFNCT/trigfnct.h"

namespace selko::astro {
namespace {

constexpr double kJ2000 = 2451545.0;

double rad(double deg) { return deg * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }
double sinD(double d) { return std::sin(rad(d)); }
double cosD(double d) { return std::cos(rad(d)); }

// ---------------------------------------------------------------------------
// The sun, by the NOAA solar calculator's equations.

struct SunPosition {
    double declination;     // degrees
    double equationOfTime;  // minutes, true solar minus mean solar time
};

SunPosition sunPosition(double jd) {
    const double T = (jd - kJ2000) / 36525.0;
    const double L0 = std::fmod(280.46646 + T * (36000.76983 + T * 0.0003032), 360.0);
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    const double C = sinD(M) * (1.914602 - T * (0.004817 + 0.000014 * T)) + sinD(2 * M) * (0.019993 - 0.000101 * T) +
                     sinD(3 * M) * 0.000289;
    const double trueLongitude = L0 + C;
    const double omega = 125.04 - 1934.136 * T;
    const double apparentLongitude = trueLongitude - 0.00569 - 0.00478 * sinD(omega);
    const double meanObliquity = 23.0 + (26.0 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60.0) / 60.0;
    const double obliquity = meanObliquity + 0.00256 * cosD(omega);
    const double declination = deg(std::asin(sinD(obliquity) * sinD(apparentLongitude)));
    const double y = std::pow(std::tan(rad(obliquity / 2)), 2);
    const double eqTime = y * std::sin(2 * rad(L0)) - 2 * e * sinD(M) + 4 * e * y * sinD(M) * std::cos(2 * rad(L0)) -
                          0.5 * y * y * std::sin(4 * rad(L0)) - 1.25 * e * e * std::sin(2 * rad(M));
    return {declination, 4 * deg(eqTime)};
}

// ---------------------------------------------------------------------------
// The moon's phases, Meeus chapter 49.

struct Term {
    double coefficient;
    int ePower;  // times E^ePower (the sun's anomaly's eccentricity factor)
    int m, mPrime, f, omega;
};

// sin(m*M + mPrime*M' + f*F + omega*Omega)
constexpr Term kNewMoon[] = {
    {-0.40720, 0, 0, 1, 0, 0}, {0.17241, 1, 1, 0, 0, 0},   {0.01608, 0, 0, 2, 0, 0},    {0.01039, 0, 0, 0, 2, 0},
    {0.00739, 1, -1, 1, 0, 0}, {-0.00514, 1, 1, 1, 0, 0},  {0.00208, 2, 2, 0, 0, 0},    {-0.00111, 0, 0, 1, -2, 0},
    {-0.00057, 0, 0, 1, 2, 0}, {0.00056, 1, 1, 2, 0, 0},   {-0.00042, 0, 0, 3, 0, 0},   {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},   {-0.00007, 0, 2, 1, 0, 0},
    {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},   {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 0, 2, 2, 0},
    {-0.00003, 0, 1, 1, 2, 0}, {0.00003, 0, -1, 1, 2, 0},  {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};

constexpr Term kFullMoon[] = {
    {-0.40614, 0, 0, 1, 0, 0}, {0.17302, 1, 1, 0, 0, 0},   {0.01614, 0, 0, 2, 0, 0},    {0.01043, 0, 0, 0, 2, 0},
    {0.00734, 1, -1, 1, 0, 0}, {-0.00515, 1, 1, 1, 0, 0},  {0.00209, 2, 2, 0, 0, 0},    {-0.00111, 0, 0, 1, -2, 0},
    {-0.00057, 0, 0, 1, 2, 0}, {0.00056, 1, 1, 2, 0, 0},   {-0.00042, 0, 0, 3, 0, 0},   {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},   {-0.00007, 0, 2, 1, 0, 0},
    {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},   {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 0, 2, 2, 0},
    {-0.00003, 0, 1, 1, 2, 0}, {0.00003, 0, -1, 1, 2, 0},  {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};

constexpr Term kQuarter[] = {
    {-0.62801, 0, 0, 1, 0, 0},   {0.17172, 1, 1, 0, 0, 0},  {-0.01183, 1, 1, 1, 0, 0},  {0.00862, 0, 0, 2, 0, 0},
    {0.00804, 0, 0, 0, 2, 0},    {0.00454, 1, -1, 1, 0, 0}, {0.00204, 2, 2, 0, 0, 0},   {-0.00180, 0, 0, 1, -2, 0},
    {-0.00070, 0, 0, 1, 2, 0},   {-0.00040, 0, 0, 3, 0, 0}, {-0.00034, 1, -1, 2, 0, 0}, {0.00032, 1, 1, 0, 2, 0},
    {0.00032, 1, 1, 0, -2, 0},   {-0.00028, 2, 2, 1, 0, 0}, {0.00027, 1, 1, 2, 0, 0},   {-0.00017, 0, 0, 0, 0, 1},
    {-0.00005, 0, -1, 1, -2, 0}, {0.00004, 0, 0, 2, 2, 0},  {-0.00004, 0, 1, 1, 2, 0},  {0.00004, 0, -2, 1, 0, 0},
    {0.00003, 0, 1, 1, -2, 0},   {0.00003, 0, 3, 0, 0, 0},  {0.00002, 0, 0, 2, -2, 0},  {0.00002, 0, -1, 1, 2, 0},
    {-0.00002, 0, 1, 3, 0, 0},
};

// Planetary arguments A1..A14: a0 + a1*k (A1 also - 0.009173 T^2), and their
// coefficients.
struct Planetary {
    double a0, a1, coefficient;
};
constexpr Planetary kPlanetary[] = {
    {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

// Julian Ephemeris Day of the phase with lunation number k (k integer: new
// moon, +0.25 first quarter, +0.5 full, +0.75 last quarter; k = 0 is the new
// moon of 2000 January 6).
double phaseJde(double k) {
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.000000150 * T3 + 0.00000000073 * T4;
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = 2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3;
    const double Mp = 201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4;
    const double F = 160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4;
    const double Om = 124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3;

    const double fraction = k - std::floor(k);
    const bool quarter = std::fabs(fraction - 0.25) < 0.01 || std::fabs(fraction - 0.75) < 0.01;
    const bool full = std::fabs(fraction - 0.5) < 0.01;
    auto sum = [&](const auto& terms) {
        double s = 0;
        for (const Term& t : terms)
            s += t.coefficient * std::pow(E, t.ePower) * sinD(t.m * M + t.mPrime * Mp + t.f * F + t.omega * Om);
        return s;
    };
    if (quarter) {
        jde += sum(kQuarter);
        const double W = 0.00306 - 0.00038 * E * cosD(M) + 0.00026 * cosD(Mp) - 0.00002 * cosD(Mp - M) +
                         0.00002 * cosD(Mp + M) + 0.00002 * cosD(2 * F);
        jde += fraction < 0.5 ? W : -W;
    } else {
        jde += full ? sum(kFullMoon) : sum(kNewMoon);
    }
    bool first = true;
    for (const Planetary& p : kPlanetary) {
        double a = p.a0 + p.a1 * k;
        if (first) a -= 0.009173 * T2;
        first = false;
        jde += p.coefficient * sinD(a);
    }
    return jde;
}

double yearOf(double jd) { return 2000.0 + (jd - kJ2000) / 365.25; }

EventKind phaseKind(int quarterIndex) {
    switch (((quarterIndex % 4) + 4) % 4) {
        case 0: return EventKind::NewMoon;
        case 1: return EventKind::FirstQuarter;
        case 2: return EventKind::FullMoon;
        default: return EventKind::LastQuarter;
    }
}

}  // namespace

std::string_view eventName(EventKind kind) {
    switch (kind) {
        case EventKind::Sunrise: return "sunrise";
        case EventKind::Sunset: return "sunset";
        case EventKind::NewMoon: return "new moon";
        case EventKind::FirstQuarter: return "first quarter";
        case EventKind::FullMoon: return "full moon";
        case EventKind::LastQuarter: return "last quarter";
    }
    return "";
}

double julianDay(Instant t) {
    return kUnixEpochJulianDate + static_cast<double>(t.time_since_epoch().count()) / 86400.0;
}

Instant fromJulianDay(double jd) {
    return Instant(std::chrono::seconds(static_cast<long long>(std::llround((jd - kUnixEpochJulianDate) * 86400.0))));
}

double deltaTSeconds(double y) {
    const double t = y - 2000;
    if (y >= 1986 && y < 2005)
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
               0.00002373599 * t * t * t * t * t;
    if (y >= 2005 && y < 2050) return 62.92 + 0.32217 * t + 0.005589 * t * t;
    const double u = (y - 1820) / 100;
    if (y >= 2050 && y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
    if (y >= 1961 && y < 1986) {
        const double s = y - 1975;
        return 45.45 + 1.067 * s - s * s / 260 - s * s * s / 718;
    }
    return -20 + 32 * u * u;
}

double sunAltitude(GeoPosition where, Instant t) {
    const double jd = julianDay(t);
    const SunPosition sun = sunPosition(jd);
    const double minutesUtc = (jd + 0.5 - std::floor(jd + 0.5)) * 1440.0;
    const double trueSolarMinutes = minutesUtc + sun.equationOfTime + 4.0 * where.longitude;
    const double hourAngle = trueSolarMinutes / 4.0 - 180.0;
    const double s =
        sinD(where.latitude) * sinD(sun.declination) + cosD(where.latitude) * cosD(sun.declination) * cosD(hourAngle);
    return deg(std::asin(std::clamp(s, -1.0, 1.0)));
}

std::vector<Event> sunEvents(GeoPosition where, Instant from, Instant to) {
    std::vector<Event> out;
    if (!(from < to)) return out;
    // The altitude rises from a lower transit (local midnight) to the upper
    // one (noon) and falls to the next lower one: each half day between
    // transits holds at most one crossing of the horizon, and has one
    // exactly when the altitude lies on either side of it at the two ends.
    // So a day has zero, one or two events, at the poles' edges too, and
    // none where the sun does not reach the horizon.
    const auto above = [&](double jd) { return sunAltitude(where, fromJulianDay(jd)) - kHorizonAltitude; };
    // The upper transit nearest to noon of a UTC day: solar noon by the
    // longitude and the equation of time, taken again at the transit.
    const auto upperTransit = [&](double day0) {
        double jd = day0 + (720.0 - 4.0 * where.longitude) / 1440.0;
        for (int i = 0; i < 2; ++i)
            jd = day0 + (720.0 - 4.0 * where.longitude - sunPosition(jd).equationOfTime) / 1440.0;
        return jd;
    };
    const double firstDay = std::floor(julianDay(from) - 0.5) + 0.5 - 1;
    const double lastDay = std::floor(julianDay(to) - 0.5) + 0.5 + 1;
    std::vector<double> transits;
    double previousNoon = upperTransit(firstDay - 1);
    for (double day = firstDay; day <= lastDay; day += 1) {
        const double noon = upperTransit(day);
        transits.push_back((previousNoon + noon) / 2);  // the lower transit between them
        transits.push_back(noon);
        previousNoon = noon;
    }
    constexpr double kHalfSecond = 0.5 / 86400;
    for (size_t i = 0; i + 1 < transits.size(); ++i) {
        double lo = transits[i], hi = transits[i + 1];
        // A crossing found in this half day is rounded to a second between
        // those of its ends (the rounding is monotonic): a half day that
        // ends before `from` or starts at or after `to` cannot give one.
        if (fromJulianDay(hi) < from || fromJulianDay(lo) >= to) continue;
        const double atLo = above(lo), atHi = above(hi);
        if ((atLo < 0) == (atHi < 0)) continue;
        const bool rising = atLo < 0;
        while (hi - lo > kHalfSecond) {
            const double mid = (lo + hi) / 2;
            ((above(mid) < 0) == rising ? lo : hi) = mid;
        }
        const Instant t = fromJulianDay((lo + hi) / 2);
        if (t >= from && t < to) out.push_back({t, rising ? EventKind::Sunrise : EventKind::Sunset});
    }
    return out;
}

std::vector<Event> moonPhases(Instant from, Instant to) {
    std::vector<Event> out;
    if (!(from < to)) return out;
    // Quarter lunations since the new moon of 2000 January 6, with a
    // lunation's margin on each side of the interval.
    const double kFrom = (julianDay(from) - 2451550.09766) / 29.530588861;
    const double kTo = (julianDay(to) - 2451550.09766) / 29.530588861;
    for (long long q = static_cast<long long>(std::floor(kFrom * 4)) - 4;
         q <= static_cast<long long>(std::ceil(kTo * 4)) + 4; ++q) {
        const double jde = phaseJde(static_cast<double>(q) / 4.0);
        const Instant t = fromJulianDay(jde - deltaTSeconds(yearOf(jde)) / 86400.0);
        if (t >= from && t < to) out.push_back({t, phaseKind(static_cast<int>(q % 4))});
    }
    return out;
}

std::vector<Event> sunAndMoonEvents(GeoPosition where, Instant from, Instant to) {
    std::vector<Event> out = sunEvents(where, from, to);
    const std::vector<Event> moon = moonPhases(from, to);
    out.insert(out.end(), moon.begin(), moon.end());
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    return out;
}

}  // namespace selko::astro
