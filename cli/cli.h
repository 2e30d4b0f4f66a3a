// selko's command line, defined once (CLI11, cli/app.h): the program's own
// options, one subcommand per verb, `help [VERB]` and `--version`. An
// option several verbs take is made by one function, so its name, its
// value word and its default are the same in each. The verbs receive the
// values parsed (a plain struct per verb) and check what the values mean
// themselves; the helper programs selko-graph and selko-serve parse the
// words they are given with the same definitions.
//
// What a wrong command line gets: `selko VERB: what is wrong` on one line
// of standard error, then the verb's usage (predict: the one line only),
// exit 2, nothing on standard output. Help goes to standard output, exit 0.
// Tests: tests/test_commandline.cpp (through the real binary) and
// tests/test_cli.cpp (the man page and the README against the definitions).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace selko::cli {

// The dialogue's options (`selko` with no verb).
struct DialogueArgs {
    bool headless = false;
    bool trace = false;
    bool exactSteps = false;
    std::optional<std::string> today;
    std::optional<std::string> nodal;
};

// The options of a picture, shared by graph and predict --format png|svg|pdf.
struct PictureArgs {
    std::optional<std::string> width, height, output;
};

struct PredictArgs {
    std::string station;
    bool all = false;
    std::optional<std::string> from, to, today;
    bool events = false;
    std::optional<std::string> level, every;
    std::vector<std::string> at;
    std::optional<std::string> format, time, units, kind, nodal;
    bool sunMoon = false;
    PictureArgs picture;
};

struct GraphArgs {
    std::string station;
    std::optional<std::string> from, to, today;
    std::optional<std::string> format, time, units, kind, nodal;
    bool sunMoon = false;
    PictureArgs picture;
};

struct StationsArgs {
    std::string text;
    bool textGiven = false;
    std::optional<std::string> near, count;
};

struct ServeArgs {
    std::optional<std::string> bind, port, threads;
};

struct InitArgs {
    std::optional<std::string> dir;
    bool force = false;
};

struct ImportNoaaArgs {
    std::optional<std::string> dir;
    std::optional<std::string> datum, bin;
    bool force = false;
};

// The filters import-tcd and import-neaps share.
struct ImportFilters {
    bool force = false;
    bool verbose = false;
    std::optional<std::string> kind, type;
};

struct ImportTcdArgs {
    std::optional<std::string> file;
    std::optional<std::string> name;
    ImportFilters filters;
};

struct ImportNeapsArgs {
    std::optional<std::string> dir;
    std::optional<std::string> source, country;
    bool commercialOnly = false;
    ImportFilters filters;
};

// The whole line, parsed.
struct CommandLine {
    // "" for the dialogue, else the verb ("predict", "graph", ...).
    std::string verb;
    std::optional<std::string> dir;
    std::optional<std::string> helpVerb;  // selko help VERB
    bool version = false;
    DialogueArgs dialogue;
    PredictArgs predict;
    GraphArgs graph;
    StationsArgs stations;
    ServeArgs serve;
    InitArgs init;
    ImportNoaaArgs importNoaa;
    ImportTcdArgs importTcd;
    ImportNeapsArgs importNeaps;
};

// Every verb, in the order the help lists them.
const std::vector<std::string>& verbs();

// Parses selko's whole command line (argv[0] is the program). Returns -1
// when the program goes on with `line`; else it has written the help, the
// version or the error, and returns the exit status (0 or 2).
int parse(int argc, const char* const* argv, CommandLine& line);

// Parses the words after `verb` (argv[0] is the first of them), as the
// helper programs get them; `program` ("selko graph", "selko predict") is
// how messages begin. Returns -1 or an exit status, as parse.
int parseVerb(const std::string& verb, const std::string& program, int argc, const char* const* argv,
              CommandLine& line);

// As parseVerb, writing nothing: what is wrong, "" when nothing is (a
// request for help is wrong here). For predict's requests from the web API.
std::string checkVerb(const std::string& verb, int argc, const char* const* argv, CommandLine& line);

// The words that give these values to `verb`'s parser (parseVerb): how
// selko hands a picture or the server to its helper program.
std::vector<std::string> wordsOf(const GraphArgs& args);
std::vector<std::string> wordsOf(const ServeArgs& args);

// `selko help VERB` ("" for the program's own).
std::string help(const std::string& verb);

// A value an option cannot take, told the same way in every verb:
// `--time: "mars" is not local, standard or utc`. The words of the shared
// options' values, for it:
std::string wrongValue(const std::string& option, const std::string& value, const std::string& what);
inline constexpr char kDateWords[] = "a date (YYYY-MM-DD)";
inline constexpr char kTimeWords[] = "local, standard or utc";
inline constexpr char kUnitsWords[] = "metric (metres, meters, m) or english (feet, ft)";
inline constexpr char kNodalWords[] = "interval or year";

// `option: "value" is not a, b or c` when `value` is none of `words`; ""
// when it is one.
std::string notOneOf(const std::string& option, const std::string& value, const std::vector<std::string>& words);

// What is wrong with the import filters' words (--kind, --type); "" when
// nothing is.
std::string wrongFilters(const ImportFilters& filters);

// A wrong command line found once the values are read: `program: message`,
// then the verb's usage (none for predict), on standard error. Returns 2.
// `program` is "selko VERB" (or "selko" for the dialogue).
int usageError(const std::string& program, const std::string& message);

}  // namespace selko::cli
