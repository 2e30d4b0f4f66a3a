// placeholder until the importer lands
#include "SELKOX/selkox.h"
namespace selko {
int runImportNoaa(int, char**) { return 2; }
}  // namespace selko
