// placeholder until the station list lands
#include "SELKOX/selkox.h"
namespace selko {
void browseStationList() {}
void changeUnits() {}
void changeDefaultStation() {}
}  // namespace selko
