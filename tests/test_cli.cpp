// The man page and the README's command-line section held against the
// command line's one definition (cli/app.h): every verb and every option of
// the parser is documented where the verb is, and the man page names no
// option the parser does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"

namespace selko::test {

using namespace selko::cli;
namespace {

namespace fs = std::filesystem;

std::string readSource(const char* path) {
    std::ifstream in(fs::path(SELKO_SOURCE_DIR) / path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// roff without its escapes: "\-\-from" is "--from", fonts dropped.
std::string plainRoff(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The options of a verb (or of the program), as their names: "-o,--output"
// gives {"-o", "--output"}. Help is every verb's and documented once.
std::vector<std::vector<std::string>> optionNames(const CLI::App& app) {
    std::vector<std::vector<std::string>> out;
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_positional() || o == app.get_help_ptr()) continue;
        std::vector<std::string> names;
        for (const std::string& s : o->get_snames()) names.push_back("-" + s);
        for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
        out.push_back(names);
    }
    return out;
}

bool mentions(const std::string& text, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        const std::regex word("(^|[^-A-Za-z0-9])" + n + "($|[^-A-Za-z0-9])");
        if (std::regex_search(text, word)) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ",") + n;
    return s;
}

struct Parser {
    CommandLine line;
    Definition d = define(line);
    std::vector<const CLI::App*> verbs() const {
        const CLI::App& root = *d.app;
        return root.get_subcommands([](const CLI::App*) { return true; });
    }
};

// The man page's text about each verb: its COMMANDS item (from its head to
// the next verb's); the OPTIONS section ("") for the program's own options.
std::map<std::string, std::string> manPageByVerb(const std::vector<std::string>& verbs) {
    const std::vector<std::string> page = lines(plainRoff(readSource("install/selko.1")));
    std::map<std::string, std::string> text;
    std::string section, current;
    const auto verbOfHead = [&](const std::string& l) -> std::string {
        for (const std::string& v : verbs) {
            const std::regex head("^\\.B[IR]? \"?" + v + "( |\"|$)");
            if (std::regex_search(l, head)) return v;
        }
        return {};
    };
    for (size_t i = 0; i < page.size(); ++i) {
        const std::string& l = page[i];
        if (l.rfind(".SH ", 0) == 0) {
            section = l.substr(4);
            current.clear();
            continue;
        }
        if (section == "COMMANDS") {
            if (l == ".TP" && i + 1 < page.size()) {
                const std::string v = verbOfHead(page[i + 1]);
                if (!v.empty()) current = v;
            }
            if (!current.empty()) text[current] += l + "\n";
        } else if (section == "OPTIONS") {
            text[""] += l + "\n";
        }
    }
    return text;
}

TEST(CliDocs, TheManPageDocumentsEveryVerbAndEveryOption) {
    Parser p;
    std::vector<std::string> names;
    for (const CLI::App* v : p.verbs()) names.push_back(v->get_name());
    const auto byVerb = manPageByVerb(names);
    for (const std::string& n : names) EXPECT_TRUE(byVerb.count(n)) << "the man page has no item for " << n;
    for (const auto& option : optionNames(*p.d.app))
        EXPECT_TRUE(byVerb.count("") && mentions(byVerb.at(""), option))
            << "the man page's OPTIONS have no " << joined(option);
    for (const CLI::App* v : p.verbs()) {
        const auto it = byVerb.find(v->get_name());
        if (it == byVerb.end()) continue;
        for (const auto& option : optionNames(*v))
            EXPECT_TRUE(mentions(it->second, option))
                << "the man page says nothing of " << v->get_name() << " " << joined(option);
    }
}

TEST(CliDocs, TheManPageNamesNoOptionTheParserLacks) {
    Parser p;
    std::set<std::string> known{"-h", "--help"};
    for (const auto& option : optionNames(*p.d.app)) known.insert(option.begin(), option.end());
    for (const CLI::App* v : p.verbs())
        for (const auto& option : optionNames(*v)) known.insert(option.begin(), option.end());
    const std::string page = plainRoff(readSource("install/selko.1"));
    // An option: one or two minuses at the start of a word, then a letter.
    const std::regex option(R"((^|[\s\[(|"])(--?[a-z][a-z0-9-]*))");
    std::set<std::string> unknown;
    for (std::sregex_iterator it(page.begin(), page.end(), option), end; it != end; ++it)
        if (!known.count((*it)[2].str())) unknown.insert((*it)[2].str());
    for (const std::string& u : unknown) ADD_FAILURE() << "the man page names " << u << ", which selko does not take";
}

// The README's "Command line" section: its synopsis lines (an entry begins
// with "selko", more indented lines continue it) and its table.
TEST(CliDocs, TheReadmeCommandLineDocumentsEveryVerbAndEveryOption) {
    Parser p;
    const std::string readme = readSource("README.md");
    const size_t begin = readme.find("\n## Command line\n");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = readme.find("\n## ", begin + 1);
    const std::string section = readme.substr(begin, end - begin);
    std::map<std::string, std::string> entries;  // a verb's synopsis lines
    std::string current;
    for (const std::string& l : lines(section)) {
        if (l.rfind("    selko", 0) == 0) {
            current.clear();
            for (const CLI::App* v : p.verbs())
                if (std::regex_search(l, std::regex("^    selko( \\[--dir DIR\\])? " + v->get_name() + "( |$)")))
                    current = v->get_name();
            if (current.empty()) current = "selko";
        } else if (l.rfind("     ", 0) != 0) {
            current.clear();
        }
        if (!current.empty()) entries[current] += l + "\n";
    }
    for (const auto& option : optionNames(*p.d.app))
        EXPECT_TRUE(mentions(entries["selko"], option) && mentions(section, option))
            << "the README's command line has no " << joined(option);
    for (const CLI::App* v : p.verbs()) {
        const std::string verb = v->get_name();
        EXPECT_NE(section.find(verb), std::string::npos) << "the README's command line has no " << verb;
        if (verb == "help") continue;
        EXPECT_TRUE(entries.count(verb)) << "the README's command line has no synopsis of " << verb;
        for (const auto& option : optionNames(*v))
            EXPECT_TRUE(mentions(entries[verb], option))
                << "the README's synopsis of " << verb << " has no " << joined(option);
    }
}

// The help of each verb lists the options its parser takes, each with its
// value word, and begins with the verb's synopsis.
TEST(CliDocs, EachVerbsHelpListsItsOptions) {
    Parser p;
    for (const CLI::App* v : p.verbs()) {
        const std::string text = cli::help(v->get_name());
        EXPECT_EQ(text.rfind("usage: selko", 0), 0u) << text;
        for (const auto& option : optionNames(*v))
            EXPECT_TRUE(mentions(text, option)) << v->get_name() << " " << joined(option) << "\n" << text;
    }
}

}  // namespace
}  // namespace selko::test

namespace selko::test {

TEST(Cli, CheckVerbForgetsTheLineBefore) {
    // The web API checks every request with one definition per thread: a
    // line's values never leak into the next one, a refused line leaves
    // nothing behind, and the values are those a fresh parse gives.
    const auto checked = [](std::vector<const char*> words, cli::CommandLine& line) {
        return cli::checkVerb("predict", static_cast<int>(words.size()), words.data(), line);
    };
    cli::CommandLine first;
    ASSERT_EQ(checked({"--all", "--events", "--sun-moon", "--from", "2026-08-15", "--at", "2026-08-15 10:00",
                       "2026-08-15 11:00", "--units", "ft"},
                      first),
              "");
    EXPECT_TRUE(first.predict.all && first.predict.events && first.predict.sunMoon);
    EXPECT_EQ(first.predict.at.size(), 2u);
    EXPECT_EQ(first.predict.units, "ft");

    cli::CommandLine refused;
    EXPECT_EQ(checked({"9414290", "--width"}, refused), "--width needs a whole number from 200 to 8000");

    cli::CommandLine second;
    ASSERT_EQ(checked({"9414290", "--to", "2026-08-20"}, second), "");
    EXPECT_EQ(second.predict.station, "9414290");
    EXPECT_FALSE(second.predict.all || second.predict.events || second.predict.sunMoon);
    EXPECT_TRUE(second.predict.at.empty());
    EXPECT_FALSE(second.predict.from || second.predict.units || second.predict.picture.width);
    EXPECT_EQ(second.predict.to, "2026-08-20");
}

}  // namespace selko::test
