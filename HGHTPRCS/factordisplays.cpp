// placeholder until the factor displays land
#include "SELKOX/selkox.h"
namespace selko {
void showAstronomicalElements() {}
void showConstituentFactors() {}
}  // namespace selko
