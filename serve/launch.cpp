// `selko serve` becomes selko-serve (serve/serve.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graph/launch.h"
#include "serve/serve.h"

namespace selko::serve {

// Finds the helper program, turns the parsed options back into words and passes them to execv;
// every return gives 1.
int execServeProgram(const cli::ServeArgs& serveArgs) {
    std::string lookedFor;
    const std::string program = graph::helperProgram("selko-serve", lookedFor);
    if (program.empty()) {
        std::fprintf(stderr, "selko: serve needs the program selko-serve, which is not installed (looked for %s)\n",
                     lookedFor.c_str());
        return 1;
    }
    std::string name = "selko-serve";
    std::vector<char*> args{name.data()};
    // args holds bare pointers into these strings, so words must stay alive and unchanged until
    // execv.
    std::vector<std::string> words = cli::wordsOf(serveArgs);
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    // A successful execv discards this process's stdio buffers, so output still held in them would
    // be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), args.data());
    std::fprintf(stderr, "selko: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace selko::serve
