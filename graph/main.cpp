// selko-graph: the pictures of `selko graph` and `selko predict --format
// png|svg|pdf`, started by selko (graph/launch.h) with the verb typed as its
// program name ("selko predict"); started directly it is `selko graph`. It
// reads its words with the command line's own definition of graph.
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "graph/graph.h"

int main(int argc, char** argv) {
    const bool named = argc > 0 && std::strncmp(argv[0], "selko ", 6) == 0;
    const std::string program = named ? argv[0] : "selko graph";
    selko::cli::CommandLine line;
    if (const int status = selko::cli::parseVerb("graph", program, argc - 1, argv + 1, line); status >= 0)
        return status;
    return selko::graph::runGraph(program, line.graph);
}
