// Placeholder until the table of extra constituents lands: knows none.
#include "HGHTPRCS/core/extras.h"

#include <cmath>

namespace selko {

std::string extraConstituentName(std::string_view) { return ""; }
double extraConstituentSpeed(std::string_view) { return std::nan(""); }

}  // namespace selko
