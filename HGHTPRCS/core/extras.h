// Constituents beyond the table's 37: the names the engine knows (those of
// the Neaps tide database's sources: TICON-4, Kartverket, NOAA), each
// defined by its Doodson numbers or as a compound of other constituents, and
// their speeds. The importers ask here whether a source's name can be kept.
#pragma once
#include <string>
#include <string_view>

namespace selko {

// The engine's spelling of a constituent beyond the 37 from a source's
// ("EPS2", "eps2" and "EP2" give one name); "" when the engine cannot
// evaluate it. Names of the 37 themselves are not extras ("" too).
std::string extraConstituentName(std::string_view sourceName);

// The speed (degrees per hour) of an extra constituent in the engine's
// spelling; NaN when unknown.
double extraConstituentSpeed(std::string_view name);

}  // namespace selko
