// Program entry: the command line, the front end, and the ways the program
// ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SELKOX/selkox.h"
#include "catalog/catalog.h"
#include "cli/cli.h"
#include "import/import.h"
#include "install/install.h"
#include "predict/predict.h"
#include "serve/serve.h"
#include "station/predictor.h"
#include "station/stationlist.h"

namespace {

// With no station list in the working folder and no --dir, the verbs that
// read stations (predict, graph, stations, serve) read the installed
// catalogue, read-only: a station named by a file here, or a path, keeps
// them here; an output path (-o) stays where it was typed. Tests:
// tests/test_install.cpp (TheVerbsFindTheInstalledStationsFromAnywhere).
bool useInstalledStationsIfNoneHere(const selko::cli::CommandLine& line) {
    const std::string& verb = line.verb;
    if (verb != "predict" && verb != "graph" && verb != "stations" && verb != "serve") return false;
    if (selko::findFile("STALIST.T&C")) return false;
    const std::string& station = verb == "predict" ? line.predict.station : line.graph.station;
    if ((verb == "predict" || verb == "graph") && !station.empty() &&
        (station.find('/') != std::string::npos || selko::findFile(station)))
        return false;
    const auto catalogue = selko::installedCatalogue();
    return catalogue && chdir(catalogue->c_str()) == 0;
}

// An output path (-o) stays where it was typed when the working folder
// changes (--dir, the installed catalogue). The verbs make their other typed
// paths absolute themselves (typedPath).
void keepOutputWhereTyped(selko::cli::CommandLine& line) {
    for (std::optional<std::string>* o : {&line.predict.picture.output, &line.graph.picture.output})
        if (*o) **o = selko::typedPath(**o);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selko;
    rememberTypedFolder();
    cli::CommandLine line;
    if (const int status = cli::parse(argc, argv, line); status >= 0) return status;
    // --dir DIR, anywhere on the line and for every verb: the station folder
    // to work in.
    if (line.dir) {
        const std::string& dir = *line.dir;
        if (dir.empty() || chdir(dir.c_str()) != 0) {
            std::fprintf(stderr, "selko: cannot work in the folder '%s': %s\n", dir.c_str(),
                         dir.empty() ? "no folder named" : std::strerror(errno));
            return 2;
        }
        keepOutputWhereTyped(line);
    } else if (useInstalledStationsIfNoneHere(line)) {
        keepOutputWhereTyped(line);
    }
    const std::string& verb = line.verb;
    if (verb == "import-noaa") return runImportNoaa(line.importNoaa);
    if (verb == "init") return runInit(line.init);
    if (verb == "graph") return runPicture("graph", line.graph);
    if (verb == "predict") return runPredict(line.predict);
    if (verb == "import-tcd") return runImportTcd(line.importTcd);
    if (verb == "import-neaps") return runImportNeaps(line.importNeaps);
    if (verb == "stations") return runStations(line.stations);
    if (verb == "serve") return serve::execServeProgram(line.serve);

    FrontEndOptions options;
    // The dialogue's options. Say what is wrong with a date, not that the
    // option is unknown.
    const cli::DialogueArgs& d = line.dialogue;
    options.headless = d.headless;
    options.trace = d.trace;
    const std::string today = d.today.value_or("");
    if (d.today && !parseIsoDate(today))
        return cli::usageError("selko", cli::wrongValue("--today", today, cli::kDateWords));
    if (d.exactSteps) HeightSeries::setByRotation(false);
    if (d.nodal) {
        const auto nodal = parseNodalWord(*d.nodal);
        if (!nodal) return cli::usageError("selko", cli::wrongValue("--nodal", *d.nodal, cli::kNodalWords));
        state.nodalConvention = *nodal;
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
