// selko-graph: the pictures of `selko graph` and `selko predict --format
// png|svg|pdf`, started by selko (graph/launch.h) with the verb typed as its
// program name ("selko predict"); started directly it is `selko graph`.
#include <cstring>
#include <string>

#include "graph/graph.h"

int main(int argc, char** argv) {
    const bool named = argc > 0 && std::strncmp(argv[0], "selko ", 6) == 0;
    return selko::graph::runGraph(named ? argv[0] : "selko graph", argc - 1, argv + 1);
}
