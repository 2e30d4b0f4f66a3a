// `selko predict --format csv`: one head line, then a record per row, CRLF
// ended (RFC 4180), the station's file and name in the first two fields.
// Tests: tests/test_predict.cpp (PredictFormats); bench/bench_predict.cpp.
#include "predict/formats.h"

namespace selko::predict {

namespace {

// A field quoted when it holds a comma, a quote or a line end; a quote
// inside is doubled. Station names hold commas ("BOSTON, MA").
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

class CsvWriter : public RowWriter {
public:
    explicit CsvWriter(const Request& r) : r_(r) {}

    std::string head(const StationRows*) const override {
        if (r_.what == What::Every) return "station,name,time,value,rate,unit,rate_unit\r\n";
        if (r_.what == What::At)
            return "station,name,time,value,rate,acceleration,unit,rate_unit,acceleration_unit\r\n";
        return "station,name,time,event,value,unit\r\n";
    }

    std::string rows(const StationRows& s) const override {
        const Units units = unitsOf(s.station);
        const bool events = r_.what == What::Events || r_.what == What::Level;
        const std::string lead = csvField(s.station.dataFileName) + "," + csvField(s.station.name) + ",";
        std::string b;
        // A record is the lead and at most about 50 bytes more: one
        // allocation for the station instead of a copy at every doubling.
        b.reserve(s.rows.size() * (lead.size() + 56));
        for (const Row& row : s.rows) {
            b += lead;
            b += s.clock.stamp(row.second).iso;
            b += ',';
            // Appended piece by piece: no temporary strings in the loop that
            // --all runs for every event of every station.
            if (events && isSkyEvent(*row.kind)) {
                b += eventToken(*row.kind);
                b += ",,";
            } else if (events) {
                b += eventToken(*row.kind);
                b += ',';
                b += fixed(row.at.value, 3);
                b += ',';
                b += units.value;
            } else if (r_.what == What::Every)
                b += fixed(row.at.value, 3) + "," + fixed(row.at.rate, 3) + "," + units.value + "," + units.rate;
            else
                b += fixed(row.at.value, 3) + "," + fixed(row.at.rate, 3) + "," + fixed(row.at.acceleration, 4) + "," +
                     units.value + "," + units.rate + "," + units.acceleration;
            b += "\r\n";
        }
        return b;
    }

    std::string tail(bool) const override { return ""; }

private:
    const Request& r_;
};

}  // namespace

std::unique_ptr<RowWriter> csvWriter(const Request& r) { return std::make_unique<CsvWriter>(r); }

}  // namespace selko::predict

namespace selko {

std::string eventsCsv(const Station& station, const CivilDate& first, int days, TimeMode time) {
    predict::Request r;
    r.format = predict::Format::Csv;
    r.time = time;
    r.first = first;
    r.startJulianDate = julianDateOf(first);
    r.last = predict::civilFromJulian(r.startJulianDate + days - 1);
    r.days = days;
    return predict::CsvWriter(r).rows(predict::computeRows(r, station));
}

}  // namespace selko
