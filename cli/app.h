// The CLI11 definition of selko's command line (cli/cli.h), for cli.cpp
// and for the tests that hold the man page and the README against it
// (tests/test_cli.cpp).
#pragma once
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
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
// definition.
Definition define(CommandLine& line);

}  // namespace selko::cli
