// `selko predict --format json`: one array of objects, one object a line,
// under --all the stations' objects in the same array.
// Tests: tests/test_predict.cpp (PredictFormats).
#include <nlohmann/json.hpp>

#include "predict/formats.h"

namespace selko::predict {

namespace {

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
                j["value"] = row.at.value;
                j["unit"] = units.value;
            }
            if (!events) {
                j["rate"] = row.at.rate;
                j["rateUnit"] = units.rate;
            }
            if (r_.what == What::At) {
                j["acceleration"] = row.at.acceleration;
                j["accelerationUnit"] = units.acceleration;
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
