// `selko predict --format text`: a head naming the station, the interval,
// the clock and the unit, then a line per row; under --all no head and the
// station's file name before each line. Tests: tests/test_predict.cpp
// (PredictFormats).
#include <cstdio>

#include "platform/base.h"
#include "predict/formats.h"

namespace selko::predict {

namespace {

// Renders predictions as plain text for reading: a head that names the station and how to read the
// columns, then one line per row. The head is built only when a station is passed, while the lead
// that names the station on each line depends on the request's all flag. Each line starts with the
// time text from the station's clock, and the kind of request decides which columns follow.
class TextWriter : public RowWriter {
public:
    explicit TextWriter(const Request& r) : r_(r) {}

    std::string head(const StationRows* one) const override {
        if (!one) return "";
        const Units u = unitsOf(one->station);
        const StationClock& clock = one->clock;
        std::string when;
        // Only the Standard case has to ask whether the zone is known: StationClock falls back to
        // Standard when it finds no zone, so Local always has a zone name to show.
        switch (clock.mode()) {
            case TimeMode::Local: when = "local time (" + clock.zoneName() + ")"; break;
            case TimeMode::Standard:
                when = clock.zoneKnown() ? "local standard time (" + clock.zoneName() + " without daylight saving)"
                                         : "local standard time";
                break;
            case TimeMode::Utc: when = "UTC"; break;
        }
        char dates[64];
        std::snprintf(dates, sizeof dates, "%04d-%02d-%02d to %04d-%02d-%02d", r_.first.year, r_.first.month,
                      r_.first.day, r_.last.year, r_.last.month, r_.last.day);
        // The station's name for people, its position and its file: never
        // the 40-column station line with its dashes.
        const std::string position = positionTextOfStationLine(one->station.stationName);
        std::string head = one->station.name + (position.empty() ? "" : "  " + position) + "  (" +
                           one->station.dataFileName + ")\n" +
                           // --at: the times given, not an interval nobody asked for.
                           (r_.what == What::At ? std::string("at the times given") : std::string(dates)) +
                           ", times in " + when + ", " + u.quantity + " in " + u.value + "\n";
        if (r_.what == What::Level) head += "Level " + fixed(r_.level, 2) + " " + u.value + "\n";
        return head + "\n";
    }

    std::string rows(const StationRows& s) const override {
        const Units units = unitsOf(s.station);
        const std::string& id = s.station.dataFileName;
        // Pads the file name to 13 columns so the times line up: 8 characters get 5 blanks. A name
        // of 13 or more gets one blank, so it never runs into the time.
        const std::string lead = r_.all ? id + std::string(id.size() < 13 ? 13 - id.size() : 1, ' ') : "";
        const bool events = r_.what == What::Events || r_.what == What::Level;
        std::string b;
        char buf[256];
        for (const Row& row : s.rows) {
            const StationClock::Stamp t = s.clock.stamp(row.second);
            if (events) {
                // Sun and moon events carry no value, so their line ends after the words. The
                // others pad the words to 19 columns, the length of "Slack, flood begins", the
                // longest phrase in eventWords; a longer one would push its value out of line.
                if (isSkyEvent(*row.kind))
                    std::snprintf(buf, sizeof buf, "%s  %s\n", t.text.c_str(), eventWords(*row.kind));
                else
                    std::snprintf(buf, sizeof buf, "%s  %-19s %7s %s\n", t.text.c_str(), eventWords(*row.kind),
                                  fixed(row.at.value, units.value == "ft" ? 1 : 2).c_str(), units.value.c_str());
            } else if (r_.what == What::Every) {
                std::snprintf(buf, sizeof buf, "%s  %7s %-2s %8s %s\n", t.text.c_str(), fixed(row.at.value, 2).c_str(),
                              units.value.c_str(), fixed(row.at.rate, 3).c_str(), units.rate.c_str());
            } else {
                // Acceleration has three decimals here, where CSV and JSON give four.
                std::snprintf(buf, sizeof buf, "%s  %7s %-2s %8s %-4s %8s %s\n", t.text.c_str(),
                              fixed(row.at.value, 2).c_str(), units.value.c_str(), fixed(row.at.rate, 3).c_str(),
                              units.rate.c_str(), fixed(row.at.acceleration, 3).c_str(), units.acceleration.c_str());
            }
            // Added outside buf, so the file name's length takes nothing from its 256 bytes.
            b += lead;
            b += buf;
        }
        return b;
    }

    std::string tail(bool) const override { return ""; }

private:
    // A reference, not a copy: the request must outlive the writer.
    const Request& r_;
};

}  // namespace

std::unique_ptr<RowWriter> textWriter(const Request& r) { return std::make_unique<TextWriter>(r); }

}  // namespace selko::predict
