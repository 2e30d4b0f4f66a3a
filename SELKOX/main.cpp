// Program entry: the command line, the front end, and the ways the program
// ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "catalog/catalog.h"
#include "graph/launch.h"
#include "import/import.h"
#include "install/install.h"
#include "predict/predict.h"
#include "serve/serve.h"
#include "station/stationlist.h"

namespace {

const char kUsage[] =
    "usage: selko [--dir DIR] [--headless] [--trace] [--today YYYY-MM-DD] [--exact-steps]\n"
    "             [--nodal year|interval]\n"
    "       selko [--dir DIR] import-noaa DIR [--datum NAME] [--force] [--bin N]\n"
    "       selko init [DIR] [--force]\n"
    "       selko [--dir DIR] graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--format png|svg|pdf]\n"
    "                   [--width W] [--height H] [-o FILE] [--time local|standard|utc]\n"
    "                   [--units metric|english] [--sun-moon]   (selko help graph)\n"
    "       selko [--dir DIR] predict STATION|--all [options]   (selko predict --help)\n"
    "       selko [--dir DIR] import-tcd [FILE.tcd] [--force] [filters]\n"
    "       selko [--dir DIR] import-neaps [DIR] [--force] [filters]\n"
    "       selko [--dir DIR] stations TEXT | --near LAT,LON [--count N]\n"
    "       selko [--dir DIR] serve [--bind ADDR] [--port N]   (selko help serve)\n"
    "       selko help [COMMAND]   selko --version\n"
    "\n"
    "  --headless          keys from standard input (one byte a key), final screen\n"
    "                      to standard output; for scripts and tests\n"
    "  --trace             with --headless: also write the screen at every blocking read\n"
    "  --today YYYY-MM-DD  use this date as today\n"
    "  --dir DIR           work in the station folder DIR (default: the current folder);\n"
    "                      paths typed on the line stay where you stand\n"
    "  init [DIR]          make DIR a station folder with every installed station;\n"
    "                      run it once before the first start\n"
    "  --exact-steps       hourly table and plot: a sine and cosine per constituent at\n"
    "                      every step instead of rotations (slower, same output)\n"
    "  --nodal year        node factors and equilibrium arguments per calendar year,\n"
    "                      as the official tide tables take them\n"
    "  --nodal interval    one set for the whole interval (the default)\n"
    "  import-noaa DIR     make a station file from NOAA harmonic constants in DIR\n"
    "                      (harcon.json, datums.json, station.json); run it in the\n"
    "                      folder that holds the station files\n"
    "  import-tcd          make station files from a harmonics database (default:\n"
    "                      Debian's xtide-data); see selko import-tcd --help\n"
    "  import-neaps        make station files from the Neaps tide database (npm\n"
    "                      @neaps/tide-database); see selko import-neaps --help\n"
    "  stations TEXT       the station list lines that contain TEXT (any case)\n"
    "  stations --near LAT,LON  the nearest listed stations with their distance\n"
    "  serve               a web page and a JSON API of the predictions (HTTP,\n"
    "                      default http://127.0.0.1:8080/)\n";

// An output path (-o FILE) stays where it was typed when the working folder
// changes (--dir, the installed catalogue). The verbs make their other typed
// paths absolute themselves (typedPath).
void keepOutputWhereTyped(int argc, char** argv, std::deque<std::string>& absolutePaths) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) {
            absolutePaths.push_back(selko::typedPath(argv[i + 1]));
            argv[i + 1] = absolutePaths.back().data();
        }
}

// With no station list in the working folder and no --dir, the verbs that
// read stations (predict, graph, stations) read the installed catalogue,
// read-only: a station named by a file here, or a path, keeps them here;
// an output path (-o) stays where it was typed. Tests:
// tests/test_install.cpp (TheVerbsFindTheInstalledStationsFromAnywhere).
void useInstalledStationsIfNoneHere(int argc, char** argv, std::deque<std::string>& absolutePaths) {
    if (argc < 2) return;
    const std::string verb = argv[1];
    if (verb != "predict" && verb != "graph" && verb != "stations" && verb != "serve") return;
    if (selko::findFile("STALIST.T&C")) return;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.empty() || a[0] == '-') {
            // The pictures' options, and those only predict and stations take.
            if (selko::graph::pictureOptionTakesValue(a) || a == "--near" || a == "--count" || a == "--every" ||
                a == "--level" || a == "--at")
                ++i;
            continue;
        }
        // The station (or the text): a path or a file of this folder stays.
        if (verb != "stations" && verb != "serve" && (a.find('/') != std::string::npos || selko::findFile(a))) return;
        break;
    }
    const auto catalogue = selko::installedCatalogue();
    if (!catalogue) return;
    keepOutputWhereTyped(argc, argv, absolutePaths);
    if (chdir(catalogue->c_str()) != 0) return;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selko;
    // --dir DIR, anywhere on the line and for every verb: the station folder
    // to work in. Taken out of the arguments before anything else reads them.
    rememberTypedFolder();
    std::deque<std::string> absolutePaths;  // outlives the arguments that point into it
    bool dirGiven = false;
    for (int i = 1; i < argc; ++i) {
        const bool joined = std::strncmp(argv[i], "--dir=", 6) == 0;
        if (!joined && std::strcmp(argv[i], "--dir") != 0) continue;
        if (!joined && i + 1 >= argc) {
            std::fprintf(stderr, "selko: --dir needs a folder\n%s", kUsage);
            return 2;
        }
        const char* dir = joined ? argv[i] + 6 : argv[i + 1];
        keepOutputWhereTyped(argc, argv, absolutePaths);
        if (*dir == '\0' || chdir(dir) != 0) {
            std::fprintf(stderr, "selko: cannot work in the folder '%s': %s\n", dir,
                         *dir ? std::strerror(errno) : "no folder named");
            return 2;
        }
        const int used = joined ? 1 : 2;
        for (int k = i; k + used < argc; ++k) argv[k] = argv[k + used];
        argc -= used;
        dirGiven = true;
        break;
    }
    // selko --version; selko help [VERB]: the verb's own --help.
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        std::printf("selko 2.0.0\n");
        return 0;
    }
    static char helpFlag[] = "--help";
    if (argc >= 2 && std::strcmp(argv[1], "help") == 0) {
        if (argc == 2) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const std::string verb = argv[2];
        if (verb != "predict" && verb != "graph" && verb != "stations" && verb != "import-noaa" &&
            verb != "import-tcd" && verb != "import-neaps" && verb != "init" && verb != "serve") {
            std::fprintf(stderr, "selko help: no command named '%s'\n%s", verb.c_str(), kUsage);
            return 2;
        }
        argv[1] = argv[2];
        argv[2] = helpFlag;
        argc = 3;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!dirGiven) useInstalledStationsIfNoneHere(argc, argv, absolutePaths);
    if (argc >= 2 && std::strcmp(argv[1], "import-noaa") == 0) return runImportNoaa(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "init") == 0) return runInit(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "graph") == 0) return runPicture("graph", argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "predict") == 0) return runPredict(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "import-tcd") == 0) return runImportTcd(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "import-neaps") == 0) return runImportNeaps(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "stations") == 0) return runStations(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) return serve::execServeProgram(argc - 2, argv + 2);

    FrontEndOptions options;
    std::string today;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") {
            options.headless = true;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--today" || a.rfind("--today=", 0) == 0) {
            // Say what is wrong with the date, not that the option is unknown.
            const bool joined = a != "--today";
            if (!joined && i + 1 >= argc) {
                std::fprintf(stderr, "selko: --today needs a date YYYY-MM-DD\n%s", kUsage);
                return 2;
            }
            const std::string date = joined ? a.substr(8) : argv[++i];
            if (!parseIsoDate(date)) {
                std::fprintf(stderr, "selko: --today: '%s' is not a date YYYY-MM-DD\n%s", date.c_str(), kUsage);
                return 2;
            }
            today = date;
        } else if (a == "--exact-steps") {
            HeightSeries::setByRotation(false);
        } else if ((a == "--nodal" && i + 1 < argc) || a.rfind("--nodal=", 0) == 0) {
            const std::string value = a == "--nodal" ? argv[++i] : a.substr(8);
            if (value == "year") {
                state.nodalConvention = NodalConvention::year;
            } else if (value == "interval") {
                state.nodalConvention = NodalConvention::interval;
            } else {
                std::fprintf(stderr, "selko: --nodal takes year or interval, not '%s'\n%s", value.c_str(), kUsage);
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "selko: unexpected argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (!options.headless && (!isatty(0) || !isatty(1))) {
        std::fputs(
            "selko: standard input and output must be a terminal.\n"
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
        // The last printed output could not be delivered (a printer command
        // that failed): reported through the error trap like any printer
        // fault, on the screen too.
        status = 1;
        fatal = "ERROR " + std::to_string(e.number) + " AT LINE " + std::to_string(e.line) + ": " + e.detail;
        try {
            reportFatalError(e);
        } catch (...) {
        }
    }
    stopFrontEnd();
    if (!fatal.empty() && !options.headless) std::fprintf(stderr, "selko: %s\n", fatal.c_str());
    // Started where there are no stations: its screens said so; after them,
    // how to get some.
    if (!findFile("STALIST.T&C")) std::fprintf(stderr, "selko: no station list in this folder: %s\n", kNoStationsHint);
    return status;
}
