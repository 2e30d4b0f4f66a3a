// placeholder until the constant program lands
#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"
namespace selko {
void runConstantProgram() {}
}  // namespace selko
