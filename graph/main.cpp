// selko-graph: the pictures of `selko graph` and `selko predict --format
// png|svg|pdf`, started by selko (graph/launch.h).
#include "graph/graph.h"

int main(int argc, char** argv) { return selko::graph::runGraph(argc - 1, argv + 1); }
