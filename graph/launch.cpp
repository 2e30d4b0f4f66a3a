// Starts selko-graph beside the running program and waits for it.
#include "graph/launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Finds a helper executable from where the running program itself lies, starts it with the user's
// words and waits for it to end. runGraphProgram gets the path from helperProgram, builds the
// argument list, spawns the child and passes on its exit status. A failure at any of these steps
// gives a message on standard error and status 1.
extern char** environ;

namespace selko::graph {

namespace fs = std::filesystem;

std::string helperProgram(const char* name, std::string& lookedFor) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Completes the caller's "looked for %s" when the link cannot be read and there is no path to
    // name.
    lookedFor = "it beside this program";
    if (ec) return {};
    // For /opt/bin/selko: /opt/bin/selko-graph, then /opt/libexec/selko/selko-graph.
    const fs::path candidates[] = {exe.parent_path() / name,
                                   exe.parent_path().parent_path() / "libexec" / "selko" / name};
    lookedFor = candidates[0].string();
    for (const fs::path& c : candidates)
        if (::access(c.c_str(), X_OK) == 0) return c.string();
    return {};
}

int runGraphProgram(const std::string& verb, int argc, char** argv) {
    std::string lookedFor;
    const std::string found = helperProgram("selko-graph", lookedFor);
    if (found.empty()) {
        std::fprintf(stderr, "selko: pictures need the program selko-graph, which is not installed (looked for %s)\n",
                     lookedFor.c_str());
        return 1;
    }
    const fs::path program = found;
    // The program's name is how its messages begin.
    std::string name = "selko " + verb;
    // Points into name's own buffer, so name must stay alive and unchanged until the spawn.
    std::vector<char*> args{name.data()};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    // What this process has buffered goes out before the picture program's
    // own output.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid;
    // posix_spawn returns its error number, hence strerror(spawned) below and not errno.
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (spawned != 0) {
        std::fprintf(stderr, "selko: cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return 1;
    }
    int status = 0;
    // A signal handled here can interrupt the wait (EINTR) while the child still runs; only other
    // errors give up.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            std::fprintf(stderr, "selko: lost %s: %s\n", program.c_str(), std::strerror(errno));
            return 1;
        }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "selko: %s ended by signal %d\n", program.c_str(), WTERMSIG(status));
    return 1;
}

}  // namespace selko::graph
