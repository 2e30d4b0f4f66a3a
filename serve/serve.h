// `selko serve`: tide predictions over HTTP for people (a web page) and
// programs (a JSON API), read-only. It runs in a program of its own,
// selko-serve (installed in libexec/selko beside selko-graph), so that the
// HTTP library and the TLS libraries it brings are loaded only by the
// server, never by the dialogue or the other verbs.
// Tests: tests/test_serve.cpp, tests/browser/ (a real headless browser).
#pragma once
#include "cli/cli.h"

namespace selko::serve {

// selko-serve's command line (the words after "serve", read with the
// command line's own definition of serve, cli/cli.h); returns the exit
// status: 0 after SIGTERM or SIGINT, 1 when it cannot listen, 2 for a
// wrong command line or no stations.
int runServe(int argc, char** argv);

// `selko serve ...`: replaces the running program with selko-serve (the
// same process, so a service manager's signals reach the server). Returns
// only when it could not.
int execServeProgram(const cli::ServeArgs& args);

}  // namespace selko::serve
