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

int execServeProgram(int argc, char** argv) {
    std::string lookedFor;
    const std::string program = graph::helperProgram("selko-serve", lookedFor);
    if (program.empty()) {
        std::fprintf(stderr, "selko: serve needs the program selko-serve, which is not installed (looked for %s)\n",
                     lookedFor.c_str());
        return 1;
    }
    std::string name = "selko-serve";
    std::vector<char*> args{name.data()};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), args.data());
    std::fprintf(stderr, "selko: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace selko::serve
