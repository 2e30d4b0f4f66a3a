// Program entry: the command line, the front end, and the ways the program
// ends.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SELKOX/selkox.h"
#include "catalog/catalog.h"
#include "tcd/importtcd.h"

namespace {

const char kUsage[] =
    "usage: selko [--headless] [--trace] [--today YYYY-MM-DD]\n"
    "       selko import-noaa DIR [--datum NAME] [--force] [--bin N]\n"
    "       selko import-tcd [FILE.tcd] [--force] [filters]\n"
    "       selko stations TEXT | --near LAT,LON [--count N]\n"
    "\n"
    "  --headless          keys from standard input (one byte a key), final screen\n"
    "                      to standard output; for scripts and tests\n"
    "  --trace             with --headless: also write the screen at every blocking read\n"
    "  --today YYYY-MM-DD  use this date as today\n"
    "  import-noaa DIR     make a station file from NOAA harmonic constants in DIR\n"
    "                      (harcon.json, datums.json, station.json); run it in the\n"
    "                      folder that holds the station files\n"
    "  import-tcd          make station files from a harmonics database (default:\n"
    "                      Debian's xtide-data); see selko import-tcd --help\n"
    "  stations TEXT       the station list lines that contain TEXT (any case)\n"
    "  stations --near LAT,LON  the nearest listed stations with their distance\n";

bool validIsoDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return d <= days[m - 1];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selko;
    if (argc >= 2 && std::strcmp(argv[1], "import-noaa") == 0) return runImportNoaa(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "import-tcd") == 0) return runImportTcd(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "stations") == 0) return runStations(argc - 2, argv + 2);

    FrontEndOptions options;
    std::string today;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") {
            options.headless = true;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--today" && i + 1 < argc && validIsoDate(argv[i + 1])) {
            today = argv[++i];
        } else if (a.rfind("--today=", 0) == 0 && validIsoDate(a.substr(8))) {
            today = a.substr(8);
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "selko: unexpected argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (!options.headless && (!isatty(0) || !isatty(1))) {
        std::fputs("selko: standard input and output must be a terminal.\n"
                   "For scripts and tests run: selko --headless (keys from standard input).\n",
                   stderr);
        return 2;
    }

    console().systemDate = systemDateText(today);
    startFrontEnd(options);
    int status = 0;
    std::string fatal;
    try {
        runProgram();
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const EndOfInput&) {
        status = 0;
    } catch (const BasicError& e) {
        // The error trap's general path: report on the screen, then end.
        status = 1;
        fatal = "ERROR " + std::to_string(e.number) + " AT LINE " + std::to_string(e.line) + ": " + e.detail;
        try {
            reportFatalError(e);
        } catch (...) {
        }
    } catch (const std::exception& e) {
        // Anything else is a fault of the program itself: report it through
        // the same trap rather than dying with the terminal in disorder.
        status = 1;
        const BasicError internal(51, errorPlace::kProgram, std::string("internal error: ") + e.what());
        fatal = "ERROR 51: " + internal.detail;
        try {
            reportFatalError(internal);
        } catch (...) {
        }
    }
    try {
        printedOutput().close();
    } catch (const BasicError& e) {
        if (status == 0) status = 1;
        fatal = e.detail;
    }
    stopFrontEnd();
    if (!fatal.empty() && !options.headless) std::fprintf(stderr, "selko: %s\n", fatal.c_str());
    return status;
}
