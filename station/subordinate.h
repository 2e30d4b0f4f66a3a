// Subordinate stations as the official tables compute them: a station file
// that carries REFERENCE=<id> and OFFSETS=<record> (station/offsets.h) has
// its events made from its reference station's events, each moved by its
// time offset and scaled by its ratio (or raised by its fixed difference),
// and its values between events from the reference's curve with the
// corrections carried from one event to the next. A file without those
// lines is predicted from its own constants, as before.
//
// What this offers:
//   subordinateLinkOf    whether a station is computed from a reference
//   ReferenceFinder      a folder's reference stations by id (STALIST.IDX)
//   Forecast             one station's events and values for every verb,
//                        whichever way it is computed
//
// The 41 lines of a subordinate (menu H's differences conversion) stay what
// the dialogue reads; only the verbs (predict, graph) compute this way.
// Tests: tests/test_subordinates.cpp; benchmark: BM_predictSubordinateYear.
#pragma once
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "station/offsets.h"
#include "station/predictor.h"
#include "station/station.h"

namespace selko {

// A subordinate station that cannot be computed: its reference is not in
// the folder or cannot be read, or its OFFSETS= line is not a record. The
// message names the station and the reference.
struct SubordinateError {
    std::string message;
};

struct SubordinateLink {
    std::string referenceId;
    SubordinateOffsets offsets;
};
// The station's reference and offsets; nullopt for a station with neither
// REFERENCE= nor OFFSETS= (computed from its own constants). Throws
// SubordinateError when only one of them is there or the record is not one.
std::optional<SubordinateLink> subordinateLinkOf(const Station& station);

// The reference stations of one folder, found by id through its names
// index (STALIST.IDX: id -> file name), each read once. Safe to share
// between threads (predict --all).
class ReferenceFinder {
public:
    // An empty folder: the working folder, with findFile's case rules.
    explicit ReferenceFinder(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}
    // The station whose ID= is `id`; throws SubordinateError naming it and
    // the subordinate `forStation` when there is none or it cannot be read.
    std::shared_ptr<const Station> find(const std::string& id, const std::string& forStation) const;

private:
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    mutable bool indexRead_ = false;
    mutable std::map<std::string, std::string> fileOfId_;
    mutable std::map<std::string, std::shared_ptr<const Station>> loaded_;
};

// The reference events that subordinates of one run share (predict --all):
// under the year convention a subordinate asks for its reference's extremes
// (and a current's slacks) over a window that depends only on the interval
// and the two zones, so the subordinates of one reference search its year
// once instead of once each. Holds the last few windows asked for (the
// catalogue's list keeps a reference's subordinates close together), so
// memory stays bounded. Safe to share between threads.
class ReferenceEventCache {
public:
    using Events = std::vector<Event>;
    std::shared_ptr<const Events> get(const std::string& key, const std::function<Events()>& compute);

private:
    static constexpr size_t kEntries = 12;
    std::mutex mutex_;
    std::list<std::pair<std::string, std::shared_ptr<const Events>>> recent_;  // most recent first
};

// One station's events and values over one prediction interval, in the
// station's engine hours (after 0 h local standard time of the interval's
// first day, as Predictor). For a subordinate the reference's engine runs
// on the reference's own standard time; the difference of the two standard
// offsets is taken once, so that every correction is applied to absolute
// time and a subordinate in another zone than its reference is right.
class Forecast {
public:
    // `reference` and `offsets` both given: a subordinate, computed from the
    // reference (converted to the station's unit system); both null: the
    // station's own constants. Raises as Predictor does.
    // `shared`: where subordinates of one run share their references'
    // events (the output is the same with or without it).
    Forecast(const Station& station, const Station* reference, const SubordinateOffsets* offsets,
             double startJulianDate, int days, NodalConvention nodal = NodalConvention::interval,
             ReferenceEventCache* shared = nullptr);
    ~Forecast();
    Forecast(const Forecast&) = delete;
    Forecast& operator=(const Forecast&) = delete;

    bool subordinate() const { return sub_ != nullptr; }
    NodalConvention nodal() const { return predictor_.nodal(); }
    double endHours() const { return predictor_.endHours(); }

    // The value, rate and acceleration at t.
    Evaluation evaluate(double t) const;
    // As findExtremes: from a day before fromHours up to and including the
    // first at or after toHours, in order.
    std::vector<Event> extremes(double fromHours, double toHours) const;
    // As findCrossings: the level crossings between neighbouring extremes
    // (of extremes() above); with slack, a current's slack waters, which
    // for a subordinate are the reference's moved by the slack offsets.
    std::vector<Event> crossings(const std::vector<Event>& extremes, double level, double fromHours, double toHours,
                                 bool slack) const;

    class Subordinate;

private:
    Predictor predictor_;  // the station's own, or its reference's
    std::unique_ptr<Subordinate> sub_;
};

}  // namespace selko
