// Sun and moon for tide pictures and event lists: sunrise and sunset at a
// position, and the instants of the moon's four principal phases.
//
// Pure: no console, no files, no time zones. Every instant is UTC
// (std::chrono::sys_seconds); the caller converts to the clock it shows.
//
// Sunrise and sunset: the sun's position by the NOAA solar calculator's
// equations (from the Julian century, with the equation of time), and every
// crossing of the horizon by the sun's upper limb (0.833 degrees below a
// level horizon for refraction and semi-diameter) found between the sun's
// transits. The moon's phases
// follow Meeus, "Astronomical Algorithms" (2nd ed.), chapter 49: the mean
// phase from the mean longitudes, then the periodic terms of the sun's and
// moon's anomalies, the moon's argument of latitude and the planetary
// arguments; the result in dynamical time is brought to UTC with Delta T.
// tests/test_astro.cpp pins both against published and independently
// computed instants.
#pragma once
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace selko::astro {

using Instant = std::chrono::sys_seconds;

// Degrees: latitude north positive, longitude east positive.
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
};

// The sun's upper limb on the horizon: 34' of refraction and 16' of
// semi-diameter below the geometric horizon, in degrees of altitude.
inline constexpr double kHorizonAltitude = -0.833;

enum class EventKind { Sunrise, Sunset, NewMoon, FirstQuarter, FullMoon, LastQuarter };

// "sunrise", "sunset", "new moon", "first quarter", "full moon", "last quarter".
std::string_view eventName(EventKind kind);

struct Event {
    Instant time;
    EventKind kind;
    bool operator==(const Event&) const = default;
};

// Julian Day (UT) of an instant, and back (rounded to the second).
double julianDay(Instant t);
Instant fromJulianDay(double jd);

// The sun's geometric altitude in degrees (no refraction) at an instant:
// tells polar day from polar night.
double sunAltitude(GeoPosition where, Instant t);

// Sunrises and sunsets with from <= time < to, in time order: every
// instant at which the sun's upper limb crosses the horizon (-0.833 degrees
// of geometric altitude, for refraction and semi-diameter), zero, one or
// two a day; none in the polar day or night.
std::vector<Event> sunEvents(GeoPosition where, Instant from, Instant to);

// New moons, first quarters, full moons and last quarters with
// from <= time < to, in time order.
std::vector<Event> moonPhases(Instant from, Instant to);

// Both of the above merged in time order: the events that `selko predict
// --events` and the graphs add to the tide's own.
std::vector<Event> sunAndMoonEvents(GeoPosition where, Instant from, Instant to);

// Delta T = TT - UT in seconds for a (fractional) year, by Espenak and
// Meeus's polynomials; a few seconds off in this century, which moves a
// phase by as much.
double deltaTSeconds(double year);

}  // namespace selko::astro
