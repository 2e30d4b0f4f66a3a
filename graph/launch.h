// `selko graph` and predict's pictures run in a program of their own,
// selko-graph, so that the drawing library and the 20-odd libraries it
// brings are loaded only when a picture is drawn: every other start of
// selko (the dialogue, predict's text formats) stays as quick as without
// pictures. tests/test_graph.cpp drives it through `selko graph` and
// `selko predict --format`.
#pragma once
#include <string>

namespace selko::graph {

// A helper program of selko's (selko-graph, selko-serve): beside the
// running program (a build folder), then in ../libexec/selko from it (an
// installation); never on a path from the environment. "" when neither is
// there; `lookedFor` receives the first place looked at.
std::string helperProgram(const char* name, std::string& lookedFor);

// Runs selko-graph with the arguments of a picture (argv[0] is the first
// one after the verb), standard input, output and error shared, and returns
// its exit status. `verb` ("graph" or "predict") is the word the user typed:
// selko-graph's messages begin with it. selko-graph is found by
// helperProgram.
int runGraphProgram(const std::string& verb, int argc, char** argv);

}  // namespace selko::graph
