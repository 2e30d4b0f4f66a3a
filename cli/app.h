// The CLI11 definition of selko's command line (cli/cli.h), for cli.cpp
// and for the tests that hold the man page and the README against it
// (tests/test_cli.cpp).
#pragma once
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli.h"

namespace selko::cli {

struct Definition {
    std::unique_ptr<CLI::App> app;
    // What a missing value of each option should have been ("a date
    // YYYY-MM-DD"): `OPTION needs ...`.
    std::map<const CLI::Option*, std::string> needs;
};

// The whole command line; parsing it fills `line`, which must outlive the
// definition. With `onlyVerb` only that verb gets its options and
// positionals ("": none, the dialogue's line): every verb is still known by
// name, and a line is parsed as with the whole definition, at a fraction of
// the cost of making it (a start of selko, a request to the web API).
Definition define(CommandLine& line, const std::optional<std::string>& onlyVerb = std::nullopt);

}  // namespace selko::cli
