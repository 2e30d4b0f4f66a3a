// `selko predict --format ics`: an iCalendar (RFC 5545) with one event per
// row, stamped with the time of the run; a single station's calendar bears
// its name. Tests: tests/test_predict.cpp (PredictFormats, read back with
// libical).
#include <ctime>

#include "predict/formats.h"

namespace selko::predict {

namespace {

// iCalendar text: backslash, semicolon, comma and newline escaped (RFC 5545
// 3.3.11), lines folded at 75 octets, CRLF ends.
std::string icsEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\\' || c == ';' || c == ',') o += '\\';
        if (c == '\n') {
            o += "\\n";
            continue;
        }
        o += c;
    }
    return o;
}

std::string icsLine(const std::string& line) {
    std::string o;
    size_t pos = 0, limit = 75;
    while (line.size() - pos > limit) {
        size_t cut = pos + limit;
        // never inside a UTF-8 sequence
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        o += line.substr(pos, cut - pos) + "\r\n ";
        pos = cut;
        limit = 74;  // the continuation's leading blank counts
    }
    return o + line.substr(pos) + "\r\n";
}

std::string dtstamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

class IcsWriter : public RowWriter {
public:
    explicit IcsWriter(const Request& r) : r_(r), stamp_(dtstamp()) {}

    std::string head(const StationRows* one) const override {
        std::string h = icsLine("BEGIN:VCALENDAR") + icsLine("VERSION:2.0") +
                        icsLine("PRODID:-//SELKO//selko predict//EN") + icsLine("CALSCALE:GREGORIAN");
        if (one) h += icsLine("X-WR-CALNAME:" + icsEscape("Tides - " + one->station.name));
        return h;
    }

    std::string rows(const StationRows& s) const override {
        const Units units = unitsOf(s.station);
        const std::string& name = s.station.name;
        std::string b;
        for (const Row& row : s.rows) {
            const StationClock::Stamp t = s.clock.stamp(row.second);
            const std::string what = eventWords(*row.kind);
            const std::string value = fixed(row.at.value, units.value == "ft" ? 1 : 2) + " " + units.value;
            std::string summary = what + " " + value;
            if (r_.what == What::Level) summary = what + " " + fixed(r_.level, 2) + " " + units.value;
            if (isSkyEvent(*row.kind)) summary = what;
            b += icsLine("BEGIN:VEVENT");
            b += icsLine("UID:" + stem(s.station.dataFileName) + "-" + std::string(eventToken(*row.kind)) + "-" +
                         t.ics + "@selko");
            b += icsLine("DTSTAMP:" + stamp_);
            b += icsLine("DTSTART:" + t.ics);
            b += icsLine("SUMMARY:" + icsEscape(summary + " - " + name));
            b += icsLine("DESCRIPTION:" + icsEscape(isSkyEvent(*row.kind)
                                                        ? what + " at " + name + ": " + t.text
                                                        : what + " at " + name + ": " + value + " at " + t.text));
            b += icsLine("TRANSP:TRANSPARENT");
            b += icsLine("END:VEVENT");
        }
        return b;
    }

    std::string tail(bool) const override { return icsLine("END:VCALENDAR"); }

private:
    const Request& r_;
    const std::string stamp_;  // the time of the run, in UTC
};

}  // namespace

std::unique_ptr<RowWriter> icsWriter(const Request& r) { return std::make_unique<IcsWriter>(r); }

}  // namespace selko::predict
