// Constituents beyond the table's 37: the names the engine knows (those of
// the Neaps tide database's sources: TICON-4, Kartverket, NOAA), each
// defined by its Doodson numbers or as a compound of other constituents, and
// their speeds. The importers ask here whether a source's name can be kept;
// the engine computes the extras' factors here (prepareFactorsCore,
// computeYearFactorsCore). Tests: tests/test_extras.cpp.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "HGHTPRCS/core/engine.h"

namespace selko {

// The engine's spelling of a constituent beyond the 37 from a source's
// ("EPS2", "eps2" and "EP2" give one name); "" when the engine cannot
// evaluate it. Names of the 37 themselves are not extras ("" too).
std::string extraConstituentName(std::string_view sourceName);

// The speed (degrees per hour) of an extra constituent in the engine's
// spelling; NaN when unknown.
double extraConstituentSpeed(std::string_view name);

// The place of an extra constituent (engine's spelling) in the table, for
// StationExtraTerm::index; -1 when unknown. Stable only within one build.
int extraConstituentIndex(std::string_view name);
// How many extras the table defines, and the name at a place of it.
int extraConstituentCount();
const std::string& extraConstituentNameAt(int index);

// The extras' speeds, V0+u and f into out.extras, one per entry of
// `extras` in their order (with the station's amplitude and epoch, to be
// folded in by foldStationIntoFactorsCore): from the elements `astro` (V0 of
// its start, the fast elements' rates, f and u of its middle) and the 37's
// speeds, V0+u and f already in `out`, computed from the same elements.
// A compound takes its components' values from `out`, so that an extra
// M2 + S2 has exactly the V0+u of the 37's M2 plus that of S2.
void computeExtraArgumentsCore(const AstroElements& astro, const std::vector<StationExtraTerm>& extras,
                               ConstituentFactors& out);

}  // namespace selko
