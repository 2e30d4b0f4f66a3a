// A station's clock: the standard (winter) offset from UTC of an IANA time
// zone, from the system's zone database through Howard Hinnant's date
// library. The one function every verb and importer asks.
#pragma once
#include <optional>
#include <string>

namespace selko {

// The zone's standard offset from UTC in seconds at the instant given (Unix
// seconds): that of the period holding the instant when it has no daylight
// saving, else of the nearest earlier period without it. nullopt when the
// zone is not in the database. The system's zone files tell summer time
// only by a flag (the library then reports a save of one minute, not the
// hour), so the offset is taken from a period that has none.
std::optional<long long> standardOffsetSeconds(const std::string& zone, long long atUnixSeconds);

}  // namespace selko
