// Installation: where the installed station catalogue is, and `selko init`,
// which makes a folder a station folder of the user's own.
#pragma once
#include <filesystem>
#include <optional>

#include "cli/cli.h"

namespace selko {

// The read-only station catalogue that comes with the program:
// <prefix>/share/selko/stations beside an installed bin/selko, or the
// catalogue that the build makes next to build/selko. nullopt when neither
// holds a STALIST.T&C.
std::optional<std::filesystem::path> installedCatalogue();

// selko init [DIR] [--force]
int runInit(const cli::InitArgs& args);

}  // namespace selko
