// The standard offset of a time zone. Tests: tests/test_importtcd.cpp
// (TcdZones), tests/test_predict.cpp (the clocks around the changes).
#include "station/zone.h"

#include <date/tz.h>

#include <exception>

namespace selko {

std::optional<long long> standardOffsetSeconds(const std::string& zone, long long atUnixSeconds) {
    using Seconds = std::chrono::seconds;
    const date::time_zone* z = nullptr;
    try {
        z = date::locate_zone(zone);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto info = z->get_info(date::sys_time<Seconds>{Seconds{atUnixSeconds}});
    for (int i = 0; i < 8 && info.save != std::chrono::minutes{0}; ++i) info = z->get_info(info.begin - Seconds{1});
    return info.offset.count();
}

}  // namespace selko
