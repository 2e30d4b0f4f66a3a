// A subordinate station's offsets record. Tests: tests/test_importneaps.cpp.
#include "station/offsets.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/base.h"

namespace selko {

namespace {

// Fifteen digits keep a value such as 0.77 short. When reading the text back does not give the
// same double, 17 digits are written, which are enough to tell any two doubles apart.
std::string number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    if (std::strtod(b, nullptr) != v) std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

}  // namespace

std::string offsetsRecord(const SubordinateOffsets& o) {
    // Only the fields of the record's own kind are written. Heights or speed ratios belonging to
    // the other kind are dropped, so reading the text back gives their defaults.
    if (o.current)
        return "kind=current flood_time=" + number(o.floodTime) + " ebb_time=" + number(o.ebbTime) +
               " slack_before_flood=" + number(o.slackBeforeFlood) + " slack_before_ebb=" + number(o.slackBeforeEbb) +
               " flood_speed_ratio=" + number(o.floodSpeedRatio) + " ebb_speed_ratio=" + number(o.ebbSpeedRatio);
    return "kind=tide time_high=" + number(o.timeHigh) + " time_low=" + number(o.timeLow) +
           " height_type=" + (o.heightRatio ? "ratio" : "fixed") + " height_high=" + number(o.heightHigh) +
           " height_low=" + number(o.heightLow) + " height_unit=" + o.heightUnit;
}

std::optional<SubordinateOffsets> parseOffsetsRecord(std::string_view text) {
    std::map<std::string, std::string, std::less<>> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view field = text.substr(start, end - start);
        // At the last field end equals text.size(), so start passes the size and the loop stops.
        start = end + 1;
        // Doubled, leading or trailing blanks yield empty fields, which are harmless; a non-empty
        // field without '=' refuses the whole record.
        if (field.empty()) continue;
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        // The split is at the first '='. A repeated key keeps its last value, and a key that
        // nothing below looks up is ignored.
        fields[std::string(field.substr(0, eq))] = std::string(field.substr(eq + 1));
    }
    bool ok = true;
    // A missing or unreadable number clears ok and yields 0 as a placeholder, so the assignments
    // below can run straight through. The check of ok before the return keeps such a 0 from
    // reaching the caller.
    auto value = [&](const char* key) {
        const auto it = fields.find(key);
        const std::optional<double> v = it == fields.end() ? std::nullopt : parseBasicNumber(it->second);
        if (!v) ok = false;
        return v.value_or(0);
    };
    SubordinateOffsets o;
    const std::string kind = fields.count("kind") ? fields["kind"] : "";
    if (kind == "current") {
        o.current = true;
        o.floodTime = value("flood_time");
        o.ebbTime = value("ebb_time");
        o.slackBeforeFlood = value("slack_before_flood");
        o.slackBeforeEbb = value("slack_before_ebb");
        o.floodSpeedRatio = value("flood_speed_ratio");
        o.ebbSpeedRatio = value("ebb_speed_ratio");
    } else if (kind == "tide") {
        o.timeHigh = value("time_high");
        o.timeLow = value("time_low");
        const std::string type = fields.count("height_type") ? fields["height_type"] : "";
        // The type has to be one of the two words, because heightRatio is a bool and would turn
        // any other word into "fixed".
        if (type != "ratio" && type != "fixed") return std::nullopt;
        o.heightRatio = type == "ratio";
        o.heightHigh = value("height_high");
        o.heightLow = value("height_low");
        o.heightUnit = fields.count("height_unit") ? fields["height_unit"] : "";
        if (o.heightUnit != "m" && o.heightUnit != "ft") return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!ok) return std::nullopt;
    return o;
}

}  // namespace selko
