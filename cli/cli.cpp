// selko's command line with CLI11: the definitions, the help and the one
// style of error (cli/cli.h).
#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/app.h"

namespace selko::cli {
namespace {

// Each verb's synopsis, the first lines of its help and what follows a
// wrong command line. The options themselves are listed from the
// definitions below.
const std::map<std::string, std::string>& synopses() {
    // Built at the first call and kept, so references into it stay good for the whole run. A new
    // verb needs an entry here under the name define gives it, or synopsis falls back to the
    // program's own text.
    static const std::map<std::string, std::string> s = {
        {"selko",
         "usage: selko [--dir DIR] [--headless] [--trace] [--today YYYY-MM-DD] [--exact-steps]\n"
         "             [--nodal year|interval]\n"
         "       selko [--dir DIR] VERB [options]   (selko help VERB)\n"
         "       selko help [VERB]   selko --version\n"},
        {"predict",
         "usage: selko predict STATION|--all [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
         "                     [--events | --level H | --every MINUTES | --at \"YYYY-MM-DD HH:MM\" ...]\n"
         "                     [--format text|csv|json|ics] [--time local|standard|utc]\n"
         "                     [--units metric|english] [--nodal year|interval] [--today YYYY-MM-DD]\n"
         "                     [--kind tide|current] [--sun-moon]\n"
         "       selko predict STATION --format png|svg|pdf [--width W] [--height H] [-o FILE]\n"
         "                     [--from, --to, --time, --units, --sun-moon, --nodal as above]\n"},
        {"graph",
         "usage: selko graph STATION [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
         "                   [--format png|svg|pdf] [--width W] [--height H] [-o FILE]\n"
         "                   [--time local|standard|utc] [--units metric|english]\n"
         "                   [--sun-moon] [--nodal year|interval] [--today YYYY-MM-DD]\n"
         "                   [--kind tide|current]\n"},
        {"stations",
         "usage: selko stations TEXT\n"
         "       selko stations --near LAT,LON [--count N]\n"},
        {"serve", "usage: selko serve [--bind ADDR] [--port N] [--threads N]\n"},
        {"init", "usage: selko init [DIR] [--force]\n"},
        {"import-noaa", "usage: selko import-noaa DIR [--datum NAME] [--force] [--bin N]\n"},
        {"import-tcd",
         "usage: selko import-tcd [FILE.tcd] [--force] [--verbose] [--name TEXT]\n"
         "                        [--kind tide|current] [--type reference|subordinate]\n"},
        {"import-neaps",
         "usage: selko import-neaps [DIR] [--force] [--verbose] [--source noaa|ticon|chs|kartverket]\n"
         "                          [--country CC] [--kind tide|current] [--type reference|subordinate]\n"
         "                          [--commercial-only]\n"},
        {"help", "usage: selko help [VERB]\n"},
    };
    return s;
}

const std::string& synopsis(const std::string& verb) {
    // The empty name means the program itself. An unknown name also gets the program's synopsis,
    // so the caller has a valid reference whatever it asks for.
    const auto it = synopses().find(verb.empty() ? "selko" : verb);
    return it == synopses().end() ? synopses().at("selko") : it->second;
}

constexpr size_t kHelpWidth = 79;

// The words of `text` filled into lines of at most 79 columns after `out`,
// the `at` columns already on its last line; each line's first word starts
// at column `indent`.
std::string filled(std::string out, size_t at, const std::string& text, size_t indent) {
    // Reading word by word drops the original spacing: runs of blanks and line breaks within
    // `text` become single spaces or new line ends.
    std::istringstream words(text);
    bool first = true;
    for (std::string w; words >> w;) {
        // The 1 is the blank before the word: at column 70 a word of 8 still fits (70 + 1 + 8 =
        // 79) and one of 9 starts a new line. `first` keeps a word too long for any line from
        // being broken off again; it stands whole and runs over.
        if (!first && at + 1 + w.size() > kHelpWidth) {
            out += "\n";
            at = 0;
            first = true;
        }
        if (first) {
            // `at` must not be beyond `indent` when the first word is placed: both are unsigned
            // and the difference would wrap to a huge count. The callers here pass 0, or at most
            // 24 with an indent of 26.
            out += std::string(indent - at, ' ');
            at = indent;
        } else {
            out += ' ';
            ++at;
        }
        out += w;
        at += w.size();
        first = false;
    }
    // With no words at all just the line end is added, which is how wrapped keeps a blank line
    // blank.
    return out + "\n";
}

// `text` wrapped to 79 columns, each line of it a paragraph.
std::string wrapped(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    // The text so far is moved in and out again, so a long help is not copied once per paragraph.
    for (std::string line; std::getline(lines, line);) out = filled(std::move(out), 0, line, 0);
    return out;
}

// The synopsis first (the tests and the man page know a verb's help by its
// first line), then the description and the options as CLI11 lists them.
class Formatter : public CLI::Formatter {
public:
    // This column is the one CLI11 uses for the parts it lays out itself, such as the list of
    // verbs. It has to agree with kColumn in make_option for the two to line up.
    Formatter() { column_width(26); }
    std::string make_usage(const CLI::App* app, std::string) const override {
        // Only the root has no parent, and its empty name picks the program's synopsis.
        return synopsis(app->get_parent() ? app->get_name() : "");
    }
    // Left empty because make_help writes the description itself, wrapped to the help's width.
    std::string make_description(const CLI::App*) const override { return {}; }
    // The value word after the name ("--from YYYY-MM-DD", "--at T ..."); a
    // positional is its name alone.
    std::string make_option_opts(const CLI::Option* o) const override {
        // A type size of 0 marks a flag, and an empty type name a positional made with an empty
        // word: neither shows a value. The dots appear only where more than one value may follow,
        // as for --at.
        if (o->get_type_size() == 0 || o->get_type_name().empty()) return {};
        return " " + o->get_type_name() + (o->get_expected_max() > 1 ? " ..." : "");
    }
    // Name and value word, then the description wrapped to 79 columns, the
    // default at its end.
    std::string make_option(const CLI::Option* o, bool positional) const override {
        std::string left = "  " + make_option_name(o, positional) + (positional ? "" : make_option_opts(o));
        std::string text = o->get_description();
        // The default is text for the help only. default_str does not fill the Value, which stays
        // unset when the option is not given, so the code that uses it must apply the same
        // default.
        if (!o->get_default_str().empty()) text += " (default: " + o->get_default_str() + ")";
        // The 2 in the test below keeps two blanks between name and description: 24 characters on
        // the left still share the line (24 + 2 = 26), 25 push the description to the next one.
        constexpr size_t kColumn = 26;
        // A name too long for the column puts the description on the next line.
        if (left.size() + 2 > kColumn) return filled(left + "\n", 0, text, kColumn);
        return filled(left, left.size(), text, kColumn);
    }
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        // In Sub mode the verb is shown inside its parent's help, where CLI11's own expanded
        // layout serves; the rest of this method is for a help standing alone.
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::stringstream out;
        out << make_usage(app, name);
        if (!app->get_description().empty()) out << "\n" << wrapped(app->get_description());
        out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
        // The blank line is written only with a footer, so a verb without one does not end its
        // help with an empty line.
        const std::string footer = make_footer(app);
        if (!footer.empty()) out << "\n" << wrapped(footer);
        return out.str();
    }
};

using Value = std::optional<std::string>;

// The one way of making an option that takes a value: the last one given
// counts, `--name value` and `--name=value` alike; a value may begin with a
// minus (--level -0.5, --near -33.9,151.2).
CLI::Option* value(Definition& d, CLI::App& app, const std::string& names, Value& into, const std::string& word,
                   const std::string& needs, const std::string& help) {
    // The callback keeps a reference to `into`, so the CommandLine has to stay at the same address
    // for as long as the definition is parsed with. It runs only for an option found on the line,
    // hence an unset Value means "not given".
    CLI::Option* o = app.add_option_function<std::string>(
        names, [&into](const std::string& v) { into = v; }, help);
    o->type_name(word)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The phrase is kept by the option's address, for check to finish the sentence "--from needs a
    // date YYYY-MM-DD" in place of CLI11's message.
    d.needs[o] = needs;
    return o;
}

CLI::Option* flag(CLI::App& app, const std::string& names, bool& into, const std::string& help) {
    // CLI11 writes the bool itself. Nothing goes into `needs`, since a flag given alone lacks no
    // value.
    return app.add_flag(names, into, help);
}

CLI::Option* positional(Definition& d, CLI::App& app, const std::string& name, Value& into, const std::string& help) {
    // The empty word makes make_option_opts show no value word, so the help lists the positional
    // by its name alone.
    return value(d, app, name, into, "", "", help);
}

CLI::Option* positional(CLI::App& app, const std::string& name, std::string& into, bool* given,
                        const std::string& help) {
    // This overload fills a plain string, in which a missing word and an empty one look the same.
    // `given` tells them apart for a caller that cares, as stations does; the others pass null.
    return app.add_option_function<std::string>(
        name,
        [&into, given](const std::string& v) {
            into = v;
            if (given) *given = true;
        },
        help);
}

// The options several verbs share, one function each.

void addInterval(Definition& d, CLI::App& app, Value& from, Value& to, const std::string& longest) {
    // `longest` goes into the help text alone: 480 days for predict, 366 for graph. The dates
    // themselves are stored as typed, without a look at their form or order.
    value(d, app, "--from", from, "YYYY-MM-DD", "a date YYYY-MM-DD",
          "the first day (default: today), in the clock of --time");
    value(d, app, "--to", to, "YYYY-MM-DD", "a date YYYY-MM-DD",
          "the last day (default: six days after --from); at most " + longest + " days");
}

void addToday(Definition& d, CLI::App& app, Value& today) {
    value(d, app, "--today", today, "YYYY-MM-DD", "a date YYYY-MM-DD", "use this date as today");
}

void addNodal(Definition& d, CLI::App& app, Value& nodal, const std::string& fallback) {
    // The fallback shown differs by caller: interval for the dialogue, year for predict and graph.
    // It is printed only, so it must follow what the code using an unset value does.
    value(d, app, "--nodal", nodal, "year|interval", "year or interval",
          "year: node factors and equilibrium arguments per calendar year, as the official tide tables "
          "take them; interval: one set for the whole interval")
        ->default_str(fallback);
}

void addTime(Definition& d, CLI::App& app, Value& time) {
    value(d, app, "--time", time, "local|standard|utc", "local, standard or utc",
          "local: the station's clock time with daylight saving; standard: its local standard time; utc")
        ->default_str("local");
}

void addUnits(Definition& d, CLI::App& app, Value& units) {
    // There is no default_str here because the default depends on the station; the help text says
    // so in words instead.
    value(d, app, "--units", units, "metric|english", "metric (metres, meters, m) or english (feet, ft)",
          "metric (metres, meters, m) or english (feet, ft); default: the station's own; currents stay in knots");
}

void addKind(Definition& d, CLI::App& app, Value& kind, const std::string& what) {
    value(d, app, "--kind", kind, "tide|current", "tide or current", what);
}

void addSunMoon(CLI::App& app, bool& sunMoon, const std::string& what) { flag(app, "--sun-moon", sunMoon, what); }

void addFormat(Definition& d, CLI::App& app, Value& format, const std::string& words, const std::string& needs,
               const std::string& what) {
    value(d, app, "--format", format, words, needs, what);
}

void addPicture(Definition& d, CLI::App& app, PictureArgs& p) {
    // Width and height are kept as text, so the range named here is only wording for the messages
    // and the help, and changing it changes no check.
    value(d, app, "--width", p.width, "W", "a whole number from 200 to 8000",
          "the picture's width in pixels (points for svg and pdf), 200 to 8000")
        ->default_str("1200");
    value(d, app, "--height", p.height, "H", "a whole number from 200 to 8000", "its height, 200 to 8000")
        ->default_str("600");
    // With two names CLI11 reports the long one in its errors; check puts back the one typed, so a
    // line ending in -o is told "-o needs a file name".
    value(d, app, "-o,--output", p.output, "FILE", "a file name",
          "where to write (default: the station's name with the format's extension; - for standard output)");
}

void addForce(CLI::App& app, bool& force, const std::string& what) { flag(app, "--force", force, what); }

void addImportFilters(Definition& d, CLI::App& app, ImportFilters& f) {
    // Shared by import-tcd and import-neaps. The words given to --kind and --type are stored
    // unchecked; wrongFilters is what tests them.
    addForce(app, f.force, "replace station files of the same name already here");
    flag(app, "--verbose", f.verbose, "name every station refused, with the reason");
    addKind(d, app, f.kind, "only stations of this kind");
    value(d, app, "--type", f.type, "reference|subordinate", "reference or subordinate",
          "only reference stations (harmonic constants) or only subordinates (offsets)");
}

// A verb: its one-line description in the program's list, and what more its
// help says after its options.
CLI::App* verb(CLI::App& root, const std::string& name, const std::string& description, const std::string& more = "") {
    // The subcommand takes over the root's formatter and other settings at this moment, so
    // whatever verbs are to inherit must be set on the root before the first call.
    CLI::App* v = root.add_subcommand(name, description);
    v->group("Verbs");
    v->footer(more);
    // --dir and the dialogue's options belong to the program: given after
    // the verb they reach it (and the latter are refused there).
    v->fallthrough()->allow_extras();
    v->set_help_flag("-h,--help", "print this help and exit");
    return v;
}

// The first word left over: an option nobody defines, or a word too many.
std::string leftOver(const std::string& word) {
    // A lone "-" counts as an argument, not an option, which is why the length is tested too.
    if (word.size() > 1 && word[0] == '-') return "unexpected option '" + word + "'";
    return "unexpected argument '" + word + "'";
}

// The verb whose line this is: the subcommand parsed, if any.
const CLI::App* parsedVerb(const CLI::App& root) {
    // get_subcommands without a filter gives the subcommands found on the line, not those defined.
    // define allows at most one, so the first is the verb.
    const auto subs = root.get_subcommands();
    return subs.empty() ? nullptr : subs.front();
}

// The option a "NAME: 1 required TYPE missing" from CLI11 is about.
const CLI::Option* missingValueOption(const Definition& d, const std::string& what) {
    // From "--from: 1 required ... missing" this leaves "--from", the form get_name gives as well.
    const std::string name = what.substr(0, what.find(':'));
    // The program and a verb can both define a name, such as --today in predict. The phrase is
    // then the same for both, so it does not matter which the loop meets first.
    for (const auto& [option, needs] : d.needs)
        if (option->get_name() == name) return option;
    // Null makes check fall back to CLI11's own message.
    return nullptr;
}

std::string programOf(const std::string& verb) { return verb.empty() ? "selko" : "selko " + verb; }

// What is wrong with the line ("" when nothing is), or help when it asks
// for help. `verb` receives the verb parsed.
// The words as CLI11 is to see them: "--name=" gives the empty value, as
// "--name ''" does (CLI11 would take the next word instead).
std::vector<std::string> wordsToParse(int argc, const char* const* argv) {
    std::vector<std::string> split;
    for (int i = 0; i < argc; ++i) {
        const std::string w = argv[i];
        // The program's name at 0 is left alone. The first '=' must also be the last character:
        // "--from=" becomes "--from" and "", while "--name=a=" stays whole, as its first '=' comes
        // earlier and CLI11 splits it properly.
        if (i > 0 && w.size() > 3 && w.rfind("--", 0) == 0 && w.find('=') == w.size() - 1) {
            split.push_back(w.substr(0, w.size() - 1));
            split.emplace_back();
        } else {
            split.push_back(w);
        }
    }
    return split;
}

// Pointers into `words`, as CLI11's parse takes them.
std::vector<const char*> pointersTo(const std::vector<std::string>& words) {
    // The result owns nothing: `words` must outlive it and not change meanwhile, which is why
    // check holds both as locals during the parse.
    std::vector<const char*> out;
    for (const std::string& w : words) out.push_back(w.c_str());
    return out;
}

// Returns the error as one line, or "" with `help` telling whether help was asked for. Parse
// errors come first, then words left over, then the dialogue's options beside a verb. line.verb is
// set only after the first two tests pass, so after an earlier error the verb has to come from
// parsedVerb, as in parseWith.
std::string check(Definition& d, int argc, const char* const* argv, CommandLine& line, bool& help) {
    CLI::App& root = *d.app;
    help = false;
    const std::vector<std::string> split = wordsToParse(argc, argv);
    const std::vector<const char*> words = pointersTo(split);
    // From here on both count the split words: "--name=" has become two, and the last word looked
    // up below must be the one CLI11 saw.
    argc = static_cast<int>(words.size());
    argv = words.data();
    // CallForHelp and ArgumentMismatch both derive from ParseError, so their handlers have to
    // stand before the general one or they would never be reached.
    try {
        root.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        help = true;
        return {};
    } catch (const CLI::ArgumentMismatch& e) {
        const CLI::Option* o = missingValueOption(d, e.what());
        // Without a known option, or with nothing on the line but the program's name, there is no
        // typed word to quote.
        if (!o || argc < 2) return e.what();
        // The option as typed: the line's last word (a value can only be
        // missing at the end).
        std::string typed = argv[argc - 1];
        if (typed.rfind("--", 0) == 0) typed = typed.substr(0, typed.find('='));
        // When the last word is empty or no option, the option's own name serves instead of a
        // misleading quotation.
        if (typed.empty() || typed[0] != '-') typed = o->get_name();
        // at cannot fail: missingValueOption took the option from this same map.
        return typed + " needs " + d.needs.at(o);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    // CLI11 keeps the "--" that ends the options among the words left over.
    for (const std::string& w : root.remaining(true))
        if (w != "--") return leftOver(w);
    const CLI::App* v = parsedVerb(root);
    // The test that follows counts only the root's options. An option the verb does not define
    // falls through to the root and is refused; predict's own --today and --nodal are counted in
    // predict and pass, but the same options typed before the verb do not.
    line.verb = v ? v->get_name() : "";
    // The dialogue's options go with no verb.
    if (v)
        for (const char* o : {"--headless", "--trace", "--today", "--exact-steps", "--nodal"})
            if (root.count(o) > 0) return "unexpected option '" + std::string(o) + "'";
    return {};
}

// As check, with the help or the error written; -1 to go on.
int parseWith(Definition& d, const std::string& program, int argc, const char* const* argv, CommandLine& line) {
    // Three outcomes: 0 after help was printed, 2 from usageError after a wrong line, -1 when the
    // line is good and nothing was written.
    bool help = false;
    const std::string wrong = check(d, argc, argv, line, help);
    if (help) {
        // Called on the root, help goes on to the verb that was parsed, so `selko predict --help`
        // lists predict's options.
        std::fputs(d.app->help().c_str(), stdout);
        return 0;
    }
    if (wrong.empty()) return -1;
    // The parsed verb is asked for rather than line.verb, which is still unset after most errors.
    // A `program` given by the caller takes precedence over the name built from it.
    const CLI::App* v = parsedVerb(*d.app);
    return usageError(program.empty() ? programOf(v ? v->get_name() : "") : program, wrong);
}

std::vector<const char*> wordsAfter(const std::string& verb, int argc, const char* const* argv) {
    // Word 0 stands for the program's name, which CLI11 skips. The vector points into `verb` and
    // argv, so both must live as long as it is used.
    std::vector<const char*> words{"selko", verb.c_str()};
    words.insert(words.end(), argv, argv + argc);
    return words;
}

}  // namespace

Definition define(CommandLine& line, const std::optional<std::string>& onlyVerb) {
    // No onlyVerb means each verb in full. An empty string equals no verb's name, so then none
    // gets its options.
    const auto full = [&onlyVerb](const char* name) { return !onlyVerb || *onlyVerb == name; };
    Definition d;
    d.app = std::make_unique<CLI::App>("", "selko");
    CLI::App& root = *d.app;
    // Set before any verb is made, because a subcommand copies its parent's formatter when it is
    // added.
    root.formatter(std::make_shared<Formatter>());
    // Extra words are let through so that check can report them in selko's own style. No verb at
    // all is the dialogue. The maximum of 1 also stops CLI11 from taking a later word for a second
    // verb: in `selko help predict` the word predict becomes the VERB of help.
    root.allow_extras()->require_subcommand(0, 1);
    root.set_help_flag("-h,--help", "print this help and exit");
    // The program's own options.
    value(d, root, "--dir", line.dir, "DIR", "a folder",
          "work in the station folder DIR (default: the current folder); paths typed on the line stay where you "
          "stand");
    // The five options --headless, --trace, --today, --exact-steps and --nodal belong to the
    // dialogue. check holds the same names in its list of options refused with a verb, so a new
    // one here needs adding there.
    DialogueArgs& g = line.dialogue;
    flag(root, "--headless", g.headless,
         "keys from standard input (one byte a key), final screen to standard output; for scripts and tests");
    flag(root, "--trace", g.trace, "with --headless: also write the screen at every blocking read");
    addToday(d, root, g.today);
    flag(root, "--exact-steps", g.exactSteps,
         "hourly table and plot: a sine and cosine per constituent at every step instead of rotations (slower, "
         "same output)");
    addNodal(d, root, g.nodal, "interval");
    // The version is written here and again in parse, which prints it: change both together.
    flag(root, "-V,--version", line.version, "print the version (selko 2.0.0)");

    // The verb is added even when its options are not wanted, so that its name is still recognized
    // on the line; the test below decides on the costly part. The other verbs follow the same
    // pattern.
    CLI::App* predict = verb(root, "predict", "predictions without the dialogue: events, levels, series or values",
                             "Times are the station's clock time (--time); the events are those of menu A.");
    if (full("predict")) {
        PredictArgs& p = line.predict;
        // STATION is not marked as required: with --all, or with nothing at all, the line still
        // parses, and p.station stays empty.
        positional(*predict, "STATION", p.station, nullptr,
                   "a station file name, an id (NOS, TICON, the database's), or a text that names one station of "
                   "STALIST.T&C (its name first)");
        flag(*predict, "--all", p.all, "every station of STALIST.T&C, with a station column");
        addInterval(d, *predict, p.from, p.to, "480");
        addToday(d, *predict, p.today);
        flag(*predict, "--events", p.events, "highs and lows, or floods, ebbs and slack waters (the default)");
        value(d, *predict, "--level", p.level, "H", "a number", "the times the water rises or falls through H");
        value(d, *predict, "--every", p.every, "MINUTES", "a whole number of minutes from 1 to 1440",
              "the value and its rate every MINUTES minutes");
        // Made directly instead of through value, because --at collects a list where value keeps
        // the last one. The plain words after it, up to the next option, count as further times.
        // Its phrase in `needs` therefore has to be entered by hand below.
        CLI::Option* at = predict->add_option("--at", p.at,
                                              "value, rate and acceleration at the given times (YYYY-MM-DD HH:MM[:SS], "
                                              "one or more)");
        at->type_name("\"YYYY-MM-DD HH:MM\"")->expected(1, CLI::detail::expected_max_vector_size);
        d.needs[at] = "a date and time YYYY-MM-DD HH:MM";
        addFormat(d, *predict, p.format, "text|csv|json|ics|png|svg|pdf", "text, csv, json, ics, png, svg or pdf",
                  "text (the default), csv, json or ics; png, svg or pdf: a picture, as selko graph draws it");
        addTime(d, *predict, p.time);
        addUnits(d, *predict, p.units);
        addKind(d, *predict, p.kind, "tide or current: only stations of that kind answer to a name");
        addNodal(d, *predict, p.nodal, "year");
        addSunMoon(*predict, p.sunMoon, "with --events: sunrise, sunset and moon phases too");
        addPicture(d, *predict, p.picture);
    }

    CLI::App* graph = verb(root, "graph", "a picture of a station's tides or currents (png, svg or pdf)",
                           "Nights and the moon's phases are drawn; the title names the clock of --time.");
    if (full("graph")) {
        GraphArgs& a = line.graph;
        positional(*graph, "STATION", a.station, nullptr, "a station file, an id or a name, as for selko predict");
        addInterval(d, *graph, a.from, a.to, "366");
        addToday(d, *graph, a.today);
        // Two verbs have a --format, each with its own words. The error phrase therefore depends
        // on which verb's options were defined, one reason the verb is found out first.
        addFormat(d, *graph, a.format, "png|svg|pdf", "png, svg or pdf",
                  "png, svg or pdf (default: from the -o name, else png)");
        addPicture(d, *graph, a.picture);
        addTime(d, *graph, a.time);
        addUnits(d, *graph, a.units);
        addKind(d, *graph, a.kind, "tide or current: only stations of that kind answer to a name");
        addNodal(d, *graph, a.nodal, "year");
        addSunMoon(*graph, a.sunMoon,
                   "each day's sunrise and sunset written under its name (nights and the moon's phases are always "
                   "drawn)");
    }

    CLI::App* stations = verb(root, "stations", "the station list's lines that name TEXT, or the nearest to a position",
                              "Searches STALIST.T&C in the current folder (or --dir DIR), else the installed "
                              "catalogue.");
    if (full("stations")) {
        StationsArgs& s = line.stations;
        // Neither TEXT nor --near is required here, since each does without the other; runStations
        // refuses a line with both or with neither.
        positional(*stations, "TEXT", s.text, &s.textGiven,
                   "the stations whose line (name, position, file) or, for stations of the Neaps tide database, "
                   "full name, locality, region, country or aliases contain it, ignoring case and accents");
        value(d, *stations, "--near", s.near, "LAT,LON", "LAT,LON in degrees, e.g. 47.6,-122.3",
              "the nearest stations to a position in decimal degrees (north and east positive), with their "
              "distance in nautical miles");
        // The 10 shown is only text. The number really used is the starting value of `count` in
        // runStations, and the two must stay equal.
        value(d, *stations, "--count", s.count, "N", "a whole number from 1 to 100000", "how many with --near")
            ->default_str("10");
    }

    CLI::App* serve = verb(root, "serve", "a web page and a JSON API of the predictions over HTTP",
                           "Answers read-only HTTP GETs: a web page at / and a JSON API under /api/stations. "
                           "Stations: those of STALIST.T&C in the working folder (or --dir DIR), else the "
                           "installed catalogue; each named by its id.");
    if (full("serve")) {
        // The address, port and number of threads are stored as typed; the ranges named below
        // serve the messages and the help.
        ServeArgs& s = line.serve;
        value(d, *serve, "--bind", s.bind, "ADDR", "an address",
              "the address to listen on (127.0.0.1: this machine only; 0.0.0.0 or :: to be reached from others)")
            ->default_str("127.0.0.1");
        value(d, *serve, "--port", s.port, "N", "a port number", "the port (0: any free port, printed)")
            ->default_str("8080");
        value(d, *serve, "--threads", s.threads, "N", "a whole number from 1 to 256", "requests served at once")
            ->default_str("64");
    }

    CLI::App* init = verb(root, "init", "make a folder a station folder with every installed station",
                          "Makes DIR a station folder: STALIST.T&C with every station of the installed catalogue, "
                          "DEFAULT.TID (Boston) and a copy of each station file. Station files already in DIR are "
                          "kept. Run it once before the first start.");
    if (full("init")) {
        InitArgs& i = line.init;
        // An unset dir means the current folder, so it is a Value and not a plain string.
        positional(d, *init, "DIR", i.dir, "the folder (default: the current folder)");
        addForce(*init, i.force, "replace an existing STALIST.T&C and DEFAULT.TID");
    }

    CLI::App* noaa = verb(root, "import-noaa", "make a station file from NOAA harmonic constants",
                          "Reads harcon.json, datums.json and station.json in DIR and writes <station id>.TID "
                          "(a current: <id><bin>.CUR in knots) in the current folder, adding the station to "
                          "STALIST.T&C.");
    if (full("import-noaa")) {
        // The folder is optional to the parser: a line without DIR passes and leaves n.dir unset.
        ImportNoaaArgs& n = line.importNoaa;
        positional(d, *noaa, "DIR", n.dir, "the folder of harcon.json, datums.json and station.json");
        value(d, *noaa, "--datum", n.datum, "NAME", "a datum name (MLLW, MSL, ...)",
              "the datum heights are measured from")
            ->default_str("MLLW");
        addForce(*noaa, n.force, "replace a station file of the same name, or import constants that look wrong");
        value(d, *noaa, "--bin", n.bin, "N", "a whole number from 1 to 1000", "for a current: the depth bin");
    }

    CLI::App* tcd = verb(root, "import-tcd", "make station files from a harmonics database (.tcd)",
                         "Writes a station file and a STALIST.T&C line in the current folder for every station "
                         "of a libtcd harmonics database. Subordinate stations are converted from their offsets "
                         "like menu H's differences; stations that cannot be converted soundly are refused with "
                         "their reason, and the counts are printed at the end.");
    if (full("import-tcd")) {
        ImportTcdArgs& t = line.importTcd;
        positional(d, *tcd, "FILE.tcd", t.file, "the database (default: Debian's xtide-data)");
        value(d, *tcd, "--name", t.name, "TEXT", "a text",
              "only stations whose name or NOS id contains TEXT, in any case");
        // The filters go into a part of the arguments shared in type with import-neaps, so one
        // function and one check serve both verbs.
        addImportFilters(d, *tcd, t.filters);
    }

    CLI::App* neaps = verb(root, "import-neaps", "make station files from the Neaps tide database",
                           "Writes a station file and a STALIST.T&C line in the current folder for every accepted "
                           "station of the Neaps tide database (npm @neaps/tide-database), read with node through "
                           "the package's own API. Subordinates and refusals as for import-tcd.");
    if (full("import-neaps")) {
        ImportNeapsArgs& n = line.importNeaps;
        positional(d, *neaps, "DIR", n.dir, "the folder of @neaps/tide-database (default: the one built beside selko)");
        value(d, *neaps, "--source", n.source, "noaa|ticon|chs|kartverket", "noaa, ticon, chs or kartverket",
              "only stations from this source");
        value(d, *neaps, "--country", n.country, "CC", "a two-letter country code", "only stations of this country");
        flag(*neaps, "--commercial-only", n.commercialOnly, "only stations whose licence allows commercial use");
        addImportFilters(d, *neaps, n.filters);
    }

    CLI::App* help = verb(root, "help", "the help of selko or of a verb");
    // `selko help` alone leaves helpVerb unset, which parse takes as the wish for the program's
    // own help.
    if (full("help")) positional(d, *help, "VERB", line.helpVerb, "the verb whose options to list");
    // Set last: a verb takes its parent's footer when it is made.
    root.footer(
        "Without a verb, selko is the dialogue on the terminal.\n"
        "'selko help VERB' (or selko VERB --help) lists a verb's options.");
    // The App lives on the heap, so moving the Definition leaves it where it is and the option
    // pointers that key `needs` stay valid.
    return d;
}

const std::vector<std::string>& verbs() {
    // "help" is left out, and parse allows for it separately. A new verb needs its name here, its
    // options in define and its usage in synopses.
    static const std::vector<std::string> v = {"predict", "graph",       "stations",   "serve",
                                               "init",    "import-noaa", "import-tcd", "import-neaps"};
    return v;
}

std::string wrongValue(const std::string& option, const std::string& value, const std::string& what) {
    // For example: --count: "0" is not a whole number from 1 to 100000.
    return option + ": \"" + value + "\" is not " + what;
}

std::string notOneOf(const std::string& option, const std::string& value, const std::vector<std::string>& words) {
    // An empty result means the value is good. The comparison is exact, so "Tide" does not pass
    // for "tide".
    if (std::find(words.begin(), words.end(), value) != words.end()) return {};
    std::string list;
    // The separator stands before each word but the first, and the last gets " or ": two words
    // give "tide or current", three give "noaa, ticon or chs".
    for (size_t i = 0; i < words.size(); ++i) list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return wrongValue(option, value, list);
}

std::string wrongFilters(const ImportFilters& f) {
    // Filters not given pass. Only the first wrong one is reported, --kind before --type.
    std::string wrong;
    if (f.kind) wrong = notOneOf("--kind", *f.kind, {"tide", "current"});
    if (wrong.empty() && f.type) wrong = notOneOf("--type", *f.type, {"reference", "subordinate"});
    return wrong;
}

int usageError(const std::string& program, const std::string& message) {
    // "selko predict" gives "predict", cutting the six characters of "selko ". Any other program
    // name gives "", and with it the program's own synopsis.
    std::string verb = program.rfind("selko ", 0) == 0 ? program.substr(6) : "";
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    // predict's refusals are one line (they are also the web API's).
    if (verb != "predict") std::fputs(synopsis(verb).c_str(), stderr);
    // The status for a wrong line is returned so that a caller can write the message and leave in
    // one statement.
    return 2;
}

namespace {

// The verb of a whole line ("" for the dialogue), found with every verb
// known by name only; nullopt when even that parse fails (the whole
// definition then says what is wrong).
std::optional<std::string> verbOfLine(int argc, const char* const* argv) {
    // The values of this first parse land in a throwaway CommandLine, so the caller's is touched
    // only by the second, full one. It is declared before `names`, whose callbacks refer to it,
    // and so outlives them.
    CommandLine probe;
    Definition names = define(probe, "");
    // Split just as check does it, so that both parses see the same words.
    const std::vector<std::string> split = wordsToParse(argc, argv);
    const std::vector<const char*> words = pointersTo(split);
    try {
        names.app->parse(static_cast<int>(words.size()), words.data());
    } catch (const CLI::ParseError&) {
        // A request for help ends here too, since CLI11 reports it by an exception derived from
        // ParseError; the whole definition then answers it.
        return std::nullopt;
    }
    const CLI::App* v = parsedVerb(*names.app);
    return v ? v->get_name() : "";
}

}  // namespace

int parse(int argc, const char* const* argv, CommandLine& line) {
    // Two passes: a cheap one finds the verb, then a definition with that verb's options alone
    // reads the line. Unknown options do not stop the first pass, as they are merely left over
    // there.
    Definition d = define(line, verbOfLine(argc, argv));
    int status = parseWith(d, "", argc, argv, line);
    if (status >= 0) return status;
    // Reached only when the whole line was accepted, so --version beside a wrong word is an error
    // and prints no version.
    if (line.version) {
        std::puts("selko 2.0.0");
        return 0;
    }
    if (line.verb == "help") {
        if (!line.helpVerb) {
            // The program's own help, not that of the verb help.
            std::fputs(d.app->get_formatter()->make_help(d.app.get(), "selko", CLI::AppFormatMode::Normal).c_str(),
                       stdout);
            return 0;
        }
        const auto& known = verbs();
        // "help" is tested by itself because verbs() does not hold it. Refusing unknown names here
        // is also what keeps help() from asking CLI11 for a subcommand that does not exist.
        if (*line.helpVerb != "help" && std::find(known.begin(), known.end(), *line.helpVerb) == known.end()) {
            std::fprintf(stderr, "selko help: no command named '%s'\n", line.helpVerb->c_str());
            std::fputs(synopsis("").c_str(), stderr);
            return 2;
        }
        // help makes a new definition for the verb asked about: the one at hand was made for the
        // verb help and has no options of the others.
        std::fputs(help(*line.helpVerb).c_str(), stdout);
        return 0;
    }
    // Nothing was printed and `line` is filled: the caller is to run the verb, or the dialogue
    // when line.verb is empty.
    return -1;
}

int parseVerb(const std::string& verb, const std::string& program, int argc, const char* const* argv,
              CommandLine& line) {
    // Here argv starts after the verb, so the program's name and the verb are put back in front
    // before parsing. `program` names the command in errors; left empty, the name is built from
    // the verb.
    Definition d = define(line, verb);
    const std::vector<const char*> words = wordsAfter(verb, argc, argv);
    return parseWith(d, program, static_cast<int>(words.size()), words.data(), line);
}

std::string checkVerb(const std::string& verb, int argc, const char* const* argv, CommandLine& line) {
    // Made once per thread and verb, then cleared before each line: making
    // the definition costs some fifty times what parsing a request does, and
    // the web API checks one line per request (BM_serveEventsRequest). The
    // values start from their defaults every time
    // (tests/test_cli.cpp, CheckVerbForgetsTheLineBefore).
    struct Made {
        // Held by pointer because the option callbacks refer to this object's members: a Made is
        // moved into the map below, and the CommandLine must not change its address with it.
        std::unique_ptr<CommandLine> line = std::make_unique<CommandLine>();
        Definition definition;
    };
    // One set per thread, so requests on different threads never parse with the same definition
    // and no lock is needed.
    thread_local std::map<std::string, Made> made;
    auto it = made.find(verb);
    if (it == made.end()) {
        Made m;
        m.definition = define(*m.line, verb);
        it = made.emplace(verb, std::move(m)).first;
    }
    // The reset below assigns to the existing object. Putting a new one in its place would leave
    // the callbacks writing to freed memory.
    Made& m = it->second;
    *m.line = CommandLine{};
    // Both resets are needed: clear forgets the words and the verb CLI11 has parsed, but not the
    // values already handed to the CommandLine.
    m.definition.app->clear();
    const std::vector<const char*> words = wordsAfter(verb, argc, argv);
    bool help = false;
    const std::string wrong = check(m.definition, static_cast<int>(words.size()), words.data(), *m.line, help);
    // The caller gets a copy, since the kept object is reused by the next line. It is copied after
    // an error too, when it may be only partly filled.
    line = *m.line;
    // check returns no error for help, so it is turned into one here: this caller wants an answer
    // about the line, not a printed help. The message says --help even when -h was typed.
    if (help) return "unexpected option '--help'";
    return wrong;
}

std::string help(const std::string& verb) {
    CommandLine line;
    Definition d = define(line, verb);
    if (verb.empty()) return d.app->help();
    // get_subcommand throws for a name that is not defined, so `verb` must be empty or a known
    // verb; parse tests that before calling.
    return d.app->get_subcommand(verb)->help("selko");
}

namespace {

void word(std::vector<std::string>& words, const char* name, const Value& v) {
    // Name and value form one word, "--width=800", so a value that begins with a minus cannot be
    // taken for an option. A value that is set but empty gives "--width=", which wordsToParse
    // splits again into name and empty value.
    if (v) words.push_back(std::string(name) + "=" + *v);
}

}  // namespace

std::vector<std::string> wordsOf(const GraphArgs& a) {
    // The reverse of parsing: reading these words again as a graph line gives back the same
    // arguments. Values not set are left out and stay unset. A new option of graph has to be added
    // here as well or it is lost on the way.
    std::vector<std::string> w;
    word(w, "--from", a.from);
    word(w, "--to", a.to);
    word(w, "--today", a.today);
    word(w, "--format", a.format);
    word(w, "--time", a.time);
    word(w, "--units", a.units);
    word(w, "--kind", a.kind);
    word(w, "--nodal", a.nodal);
    word(w, "--width", a.picture.width);
    word(w, "--height", a.picture.height);
    word(w, "--output", a.picture.output);
    if (a.sunMoon) w.push_back("--sun-moon");
    // Last, after "--": a station may begin with a minus.
    if (!a.station.empty()) {
        // check passes over this "--" when it looks for words left over, so it does not count as
        // an argument too many.
        w.push_back("--");
        w.push_back(a.station);
    }
    return w;
}

std::vector<std::string> wordsOf(const ServeArgs& a) {
    std::vector<std::string> w;
    // As for graph, only values that were set become words, so the defaults for the rest are still
    // left to the code that reads them.
    word(w, "--bind", a.bind);
    word(w, "--port", a.port);
    word(w, "--threads", a.threads);
    return w;
}

}  // namespace selko::cli
