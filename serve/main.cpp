// selko-serve: `selko serve`, started by selko (serve/serve.h) in the
// station folder it chose.
#include "serve/serve.h"

int main(int argc, char** argv) { return selko::serve::runServe(argc - 1, argv + 1); }
