// Subordinate stations from their reference's events, and the one Forecast
// every verb predicts through. Tests: tests/test_subordinates.cpp.
#include "station/subordinate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "DATEPRCS/core/calendar.h"
#include "TRIGFNCT/trigfnct.h"
#include "platform/base.h"
#include "station/stationfile.h"
#include "station/stationlist.h"
#include "station/zone.h"

namespace selko {

std::optional<SubordinateLink> subordinateLinkOf(const Station& station) {
    const std::string reference = station.record("REFERENCE");
    const std::string offsets = station.record("OFFSETS");
    if (reference.empty() && offsets.empty()) return std::nullopt;
    const std::string file = station.dataFileName.empty() ? std::string("the station") : station.dataFileName;
    if (reference.empty())
        throw SubordinateError{file + ": OFFSETS= without REFERENCE= (which station are they from?)"};
    if (offsets.empty()) throw SubordinateError{file + ": REFERENCE=" + reference + " without OFFSETS="};
    const std::optional<SubordinateOffsets> o = parseOffsetsRecord(offsets);
    if (!o) throw SubordinateError{file + ": OFFSETS= is not a record of offsets: " + offsets};
    return SubordinateLink{reference, *o};
}

std::shared_ptr<const Station> ReferenceFinder::find(const std::string& id, const std::string& forStation) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = loaded_.find(id); it != loaded_.end()) return it->second;
    const std::string what = "reference station " + id + " of " + forStation;
    if (!indexRead_) {
        indexRead_ = true;
        std::optional<std::string> bytes;
        if (folder_.empty()) {
            if (const auto path = findFile(kStationIndexFile)) bytes = readFileBytes(*path);
        } else {
            bytes = readFileBytes(folder_ / kStationIndexFile);
        }
        // By file name, so the first file of an id (in name order) wins.
        if (bytes)
            for (const auto& [file, entry] : parseStationIndex(*bytes)) fileOfId_.emplace(entry.id, entry.fileName);
    }
    auto pathOf = [&](const std::string& name) -> std::optional<std::filesystem::path> {
        if (folder_.empty()) return findFile(name);
        std::error_code ec;
        if (!std::filesystem::exists(folder_ / name, ec)) return std::nullopt;
        return folder_ / name;
    };
    std::string fileName;
    std::optional<std::filesystem::path> path;
    if (const auto file = fileOfId_.find(id); file != fileOfId_.end()) {
        fileName = file->second;
        path = pathOf(fileName);
    } else {
        // A station file without an ID= line (the NOAA stations that come
        // with the program) is found by its NOS id, as predict finds it:
        // "noaa/8443970" in 8443970.TID.
        const std::string nos = upperCase(id.substr(id.rfind('/') + 1));
        for (const char* extension : {".TID", ".CUR"}) {
            if (nos.empty() || path) break;
            path = pathOf(nos + extension);
            if (path) fileName = nos + extension;
        }
        if (!path)
            throw SubordinateError{what + " is not in this folder (no line of " + std::string(kStationIndexFile) +
                                   " has that id, and no file is named by it)"};
    }
    const std::optional<std::string> bytes = path ? readFileBytes(*path) : std::nullopt;
    if (!bytes) throw SubordinateError{"cannot read the " + what + " (" + fileName + ")"};
    auto station = std::make_shared<Station>();
    try {
        *station = readStationData(*bytes, upperCase(fileName));
    } catch (const BasicError& e) {
        throw SubordinateError{"cannot read the " + what + " (" + fileName + "): " + e.detail};
    }
    const std::string ownId = station->record("ID");
    if (!ownId.empty() && ownId != id)
        throw SubordinateError{what + " is not in this folder (" + fileName + " is " + ownId + ")"};
    // A reference is predicted from its own constants: a chain of
    // subordinates would need its own method.
    if (!station->record("REFERENCE").empty())
        throw SubordinateError{"the " + what + " (" + fileName + ") is itself a subordinate"};
    loaded_.emplace(id, station);
    return station;
}

namespace {

// The reference in the units the subordinate is predicted in.
Station referenceInUnits(const Station& station, const Station* reference) {
    if (!reference) return station;
    if (station.isTide() != reference->isTide())
        throw SubordinateError{station.dataFileName + ": its reference " + reference->dataFileName + " is a " +
                               (reference->isTide() ? "tide" : "current") + " station"};
    Station r = *reference;
    if (r.isTide() && r.isMetric() != station.isMetric()) toggleTideUnits(r);
    return r;
}

// Hours to add to the reference's engine time to read it on the
// subordinate's: the difference of their meridians (0 when either zone is
// unknown: the same clock).
double zoneShiftHours(const Station& station, const Station& reference) {
    const auto own = meridianOffsetSeconds(station.timeZone);
    const auto theirs = meridianOffsetSeconds(reference.timeZone);
    if (!own || !theirs) return 0;
    return static_cast<double>(*own - *theirs) / 3600;
}

bool isSlack(EventKind k) { return k == EventKind::SlackBeforeFlood || k == EventKind::SlackBeforeEbb; }

}  // namespace

// The reference's events moved and scaled (nodes), and the curve between
// them. Each node carries its reference instant T, its own instant S and the
// height correction there (value = scale x reference + add). Between two
// neighbouring nodes the time correction goes linearly from one to the
// other, so the reference instant read at t is T_i + (t - S_i)(T_i+1 -
// T_i)/(S_i+1 - S_i); a tide's scale and add go from one node's to the
// next's by a half cosine, flat at both ends, so that each high and low stays
// a turn of the curve; a current's speed is scaled by its flood or ebb ratio
// by its direction (0 at the slacks, where the two meet).
class Forecast::Subordinate {
public:
    Subordinate(const Predictor& reference, const SubordinateOffsets& offsets, double shiftHours, double unitFactor,
                double endHours, ReferenceEventCache* shared, std::string sharedKey)
        : reference_(reference),
          offsets_(offsets),
          shift_(shiftHours),
          unitFactor_(unitFactor),
          endHours_(endHours),
          shared_(shared),
          sharedKey_(std::move(sharedKey)) {
        for (double minutes : {offsets.timeHigh, offsets.timeLow, offsets.floodTime, offsets.ebbTime,
                               offsets.slackBeforeFlood, offsets.slackBeforeEbb})
            maxMove_ = std::max(maxMove_, std::fabs(minutes) / 60);
    }

    std::vector<Event> extremes(double from, double to) const {
        ensure(from - 24, to);
        std::vector<Event> out;
        for (const Event& e : events_) {
            if (isSlack(e.kind) || e.time < from - 24) continue;
            out.push_back(e);
            if (e.time >= to) break;
        }
        return out;
    }

    std::vector<Event> slacks(double from, double to) const {
        ensure(from - 24, to);
        std::vector<Event> out;
        for (const Event& e : events_)
            if (isSlack(e.kind) && e.time >= from - 1 && e.time <= to + 1) out.push_back(e);
        return out;
    }

    std::vector<Event> crossings(const std::vector<Event>& extremes, double level, double from, double to) const {
        std::vector<Event> out;
        for (size_t i = 0; i + 1 < extremes.size(); ++i) {
            const Event& a = extremes[i];
            const Event& b = extremes[i + 1];
            if (b.time < from - 1 || a.time > to + 1) continue;
            if (signOf(a.value - level) * signOf(b.value - level) >= 0) continue;
            out.push_back({root(level, a.time, a.value - level, b.time, b.value - level),
                           b.value > a.value ? EventKind::Rising : EventKind::Falling, level});
        }
        return out;
    }

    Evaluation evaluate(double t) const {
        // The nodes of the whole interval at once (and of any time asked
        // beyond it, as --at may ask): a node on either side of t.
        if (curve_.empty() || !(t >= curve_.front().sub && t <= curve_.back().sub))
            ensure(std::min(t, 0.0) - 24, std::max(t, endHours_) + 24);
        // The segment [S_i, S_i+1] holding t.
        const auto after =
            std::upper_bound(curve_.begin(), curve_.end(), t, [](double x, const Node& n) { return x < n.sub; });
        const size_t i = after == curve_.begin() ? 0
                         : after == curve_.end() ? curve_.size() - 2
                                                 : static_cast<size_t>(after - curve_.begin()) - 1;
        const Node& a = curve_[i];
        const Node& b = curve_[i + 1];
        const double span = b.sub - a.sub;
        const double f = (t - a.sub) / span;
        const double slope = (b.ref - a.ref) / span;  // reference hours per hour
        const Evaluation h = reference_.evaluate(a.ref + (t - a.sub) * slope);
        if (offsets_.current) {
            const double scale = h.value >= 0 ? offsets_.floodSpeedRatio : offsets_.ebbSpeedRatio;
            return {scale * h.value, scale * h.rate * slope, scale * h.acceleration * slope * slope};
        }
        const double w = (1 - std::cos(kPi * f)) / 2;
        const double w1 = kPi / 2 * std::sin(kPi * f) / span;
        const double w2 = kPi * kPi / 2 * std::cos(kPi * f) / (span * span);
        const double ds = b.scale - a.scale, da = b.add - a.add;
        const double scale = a.scale + w * ds;
        return {scale * h.value + a.add + w * da, w1 * ds * h.value + scale * h.rate * slope + w1 * da,
                w2 * ds * h.value + 2 * w1 * ds * h.rate * slope + scale * h.acceleration * slope * slope + w2 * da};
    }

private:
    struct Node {
        double ref, sub, scale, add;
    };

    // The correction of an event of the reference: minutes, scale, add.
    void correction(EventKind k, double& minutes, double& scale, double& add) const {
        const SubordinateOffsets& o = offsets_;
        add = 0;
        scale = 1;
        switch (k) {
            case EventKind::High:
            case EventKind::Low: {
                const bool high = k == EventKind::High;
                minutes = high ? o.timeHigh : o.timeLow;
                const double h = high ? o.heightHigh : o.heightLow;
                if (o.heightRatio)
                    scale = h;
                else
                    add = h * unitFactor_;
                return;
            }
            case EventKind::MaxFlood:
            case EventKind::MinFlood:
                minutes = o.floodTime;
                scale = o.floodSpeedRatio;
                return;
            case EventKind::MaxEbb:
            case EventKind::MinEbb:
                minutes = o.ebbTime;
                scale = o.ebbSpeedRatio;
                return;
            case EventKind::SlackBeforeFlood: minutes = o.slackBeforeFlood; return;
            case EventKind::SlackBeforeEbb: minutes = o.slackBeforeEbb; return;
            default: minutes = 0; return;
        }
    }

    // The events and the curve's nodes over at least [from, to] of the
    // subordinate's hours, with a node on either side.
    void ensure(double from, double to) const {
        if (from >= coveredFrom_ && to <= coveredTo_) return;
        // Shared windows take one wider margin for every subordinate: on the
        // year convention's fixed grid a wider window finds the same events
        // where the two overlap, and only those are used.
        constexpr double kSharedMargin = 12;
        const bool share = shared_ && reference_.nodal() == NodalConvention::year && maxMove_ + 2 <= kSharedMargin;
        const double margin = share ? kSharedMargin : maxMove_ + 2;
        const double refFrom = from - shift_ - margin, refTo = to - shift_ + margin;
        const auto search = [&] {
            std::vector<Event> found = findExtremes(reference_, refFrom, refTo);
            if (offsets_.current) {
                std::vector<Event> slack = findCrossings(reference_, found, 0, refFrom, refTo, true);
                found.insert(found.end(), slack.begin(), slack.end());
                std::stable_sort(found.begin(), found.end(),
                                 [](const Event& x, const Event& y) { return x.time < y.time; });
            }
            return found;
        };
        std::shared_ptr<const std::vector<Event>> kept;
        std::vector<Event> own;
        if (share) {
            char window[64];
            std::snprintf(window, sizeof window, "|%a|%a", refFrom, refTo);
            kept = shared_->get(sharedKey_ + window, search);
        } else {
            own = search();
        }
        const std::vector<Event>& ref = kept ? *kept : own;
        events_.clear();
        curve_.clear();
        for (const Event& e : ref) {
            double minutes, scale, add;
            correction(e.kind, minutes, scale, add);
            const double sub = e.time + shift_ + minutes / 60;
            events_.push_back({sub, e.kind, isSlack(e.kind) ? 0.0 : scale * e.value + add});
            // Offsets that would bring an event before the one before it
            // leave it out of the curve (never out of the events).
            if (curve_.empty() || sub > curve_.back().sub) curve_.push_back({e.time, sub, scale, add});
        }
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& x, const Event& y) { return x.time < y.time; });
        if (curve_.size() < 2) {
            // No turn of the reference at all: the curve is the reference's, moved.
            curve_ = {{refFrom, refFrom + shift_, 1, 0}, {refTo, refTo + shift_, 1, 0}};
        }
        coveredFrom_ = from;
        coveredTo_ = to;
    }

    // The instant in (t0, t1) where the value crosses `level` (g0, g1: the
    // value less the level at the ends, of opposite signs): the Illinois
    // variant of regula falsi, to 1e-7 h.
    double root(double level, double t0, double g0, double t1, double g1) const {
        int side = 0;
        for (int k = 0; k < 200 && t1 - t0 > 1e-7; ++k) {
            double t = (t0 * g1 - t1 * g0) / (g1 - g0);
            if (!(t > t0 && t < t1)) t = (t0 + t1) / 2;
            const double g = evaluate(t).value - level;
            if (g == 0) return t;
            if (signOf(g) == signOf(g0)) {
                t0 = t;
                g0 = g;
                if (side == -1) g1 /= 2;
                side = -1;
            } else {
                t1 = t;
                g1 = g;
                if (side == 1) g0 /= 2;
                side = 1;
            }
        }
        return (t0 + t1) / 2;
    }

    const Predictor& reference_;
    SubordinateOffsets offsets_;
    double shift_, unitFactor_, endHours_;
    ReferenceEventCache* shared_;
    std::string sharedKey_;  // the reference, its units and the interval
    double maxMove_ = 0;
    mutable double coveredFrom_ = 1, coveredTo_ = 0;  // empty
    mutable std::vector<Event> events_;
    mutable std::vector<Node> curve_;
};

std::shared_ptr<const ReferenceEventCache::Events> ReferenceEventCache::get(const std::string& key,
                                                                            const std::function<Events()>& compute) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = recent_.begin(); it != recent_.end(); ++it)
            if (it->first == key) {
                recent_.splice(recent_.begin(), recent_, it);
                return recent_.front().second;
            }
    }
    // Searched outside the lock: the other thread goes on meanwhile; two
    // searches of one window find the same events.
    auto events = std::make_shared<const Events>(compute());
    const std::lock_guard<std::mutex> lock(mutex_);
    recent_.emplace_front(key, events);
    if (recent_.size() > kEntries) recent_.pop_back();
    return events;
}

Forecast::Forecast(const Station& station, const Station* reference, const SubordinateOffsets* offsets,
                   double startJulianDate, int days, NodalConvention nodal, ReferenceEventCache* shared)
    : predictor_(referenceInUnits(station, offsets ? reference : nullptr), startJulianDate, days, nodal) {
    if (!reference || !offsets) return;
    if (offsets->current == station.isTide())
        throw SubordinateError{station.dataFileName + ": its offsets are a " + (offsets->current ? "current" : "tide") +
                               "'s"};
    // A fixed difference in its unit, as the station's heights.
    const double metres = offsets->heightUnit == "ft" ? kMetresPerFoot : 1;
    const double unitFactor = station.isMetric() ? metres : metres / kMetresPerFoot;
    char interval[96];
    std::snprintf(interval, sizeof interval, "|%d|%a|%d|%d", station.isMetric() ? 1 : 0, startJulianDate, days,
                  static_cast<int>(nodal));
    sub_ = std::make_unique<Subordinate>(predictor_, *offsets, zoneShiftHours(station, *reference), unitFactor,
                                         predictor_.endHours(), shared, reference->dataFileName + interval);
}

Forecast::~Forecast() = default;

Evaluation Forecast::evaluate(double t) const { return sub_ ? sub_->evaluate(t) : predictor_.evaluate(t); }

std::vector<Event> Forecast::extremes(double fromHours, double toHours) const {
    return sub_ ? sub_->extremes(fromHours, toHours) : findExtremes(predictor_, fromHours, toHours);
}

std::vector<Event> Forecast::crossings(const std::vector<Event>& extremes, double level, double fromHours,
                                       double toHours, bool slack) const {
    if (!sub_) return findCrossings(predictor_, extremes, level, fromHours, toHours, slack);
    if (slack) return sub_->slacks(fromHours, toHours);
    return sub_->crossings(extremes, level, fromHours, toHours);
}

}  // namespace selko
