// placeholder until the reports land
#include "SELKOX/selkox.h"
namespace selko {
bool findNextExtreme(double&, double&, double) { return false; }
void showHighsAndLows() {}
void printExtremeEntry(double, DateRecord&) {}
void showHourlyTable() {}
void showPlot() {}
void showGivenTimes() {}
double niceStep(double v) { return v; }
}  // namespace selko
