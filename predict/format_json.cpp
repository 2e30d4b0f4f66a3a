// `selko predict --format json`: one array of objects, one object a line,
// under --all the stations' objects in the same array. Keys are named as
// CSV's columns.
// Tests: tests/test_predict.cpp (PredictFormats).
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "predict/formats.h"

namespace selko::predict {

namespace {

// A value as the other formats print it: rounded to the same decimals, so
// that JSON says 1.831 where CSV says 1.831, and a slack is 0, not 8.3e-17
// (tests/test_predict.cpp, PredictFormats).
double printed(double v, int decimals) {
    const double d = std::strtod(fixed(v, decimals).c_str(), nullptr);
    return d == 0 ? 0.0 : d;
}

class JsonWriter : public RowWriter {
public:
    explicit JsonWriter(const Request& r) : r_(r) {}

    std::string head(const StationRows*) const override { return "[\n"; }

    std::string rows(const StationRows& s) const override {
        const Units units = unitsOf(s.station);
        const bool events = r_.what == What::Events || r_.what == What::Level;
        std::string b;
        for (const Row& row : s.rows) {
            nlohmann::ordered_json j;
            j["station"] = s.station.dataFileName;
            j["name"] = s.station.name;
            j["time"] = s.clock.stamp(row.second).iso;
            if (events) j["event"] = eventToken(*row.kind);
            if (!events || !isSkyEvent(*row.kind)) {
                j["value"] = printed(row.at.value, 3);
                j["unit"] = units.value;
            }
            if (!events) {
                j["rate"] = printed(row.at.rate, 3);
                j["rate_unit"] = units.rate;
            }
            if (r_.what == What::At) {
                j["acceleration"] = printed(row.at.acceleration, 4);
                j["acceleration_unit"] = units.acceleration;
            }
            if (!b.empty()) b += separator();
            b += "  " + j.dump();
        }
        return b;
    }

    std::string_view separator() const override { return ",\n"; }

    std::string tail(bool anyRows) const override { return anyRows ? "\n]\n" : "]\n"; }

private:
    const Request& r_;
};

}  // namespace

std::unique_ptr<RowWriter> jsonWriter(const Request& r) { return std::make_unique<JsonWriter>(r); }

}  // namespace selko::predict
