// Drives the real program through its headless mode, for screen-level tests.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace selko::test {

struct RunResult {
    std::string screen;  // everything the program wrote to standard output
    int status = -1;     // exit status
    // The final screen's rows 1..25 (UTF-8, trailing blanks removed).
    std::vector<std::string> rows() const {
        std::vector<std::string> r;
        std::string last = screen;
        // the final screen is the last 25 lines
        std::vector<std::string> lines;
        std::istringstream in(last);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        size_t start = lines.size() >= 25 ? lines.size() - 25 : 0;
        r.push_back("");  // index 0 unused: rows are 1-based
        for (size_t i = start; i < lines.size(); ++i) r.push_back(lines[i]);
        while (r.size() < 26) r.push_back("");
        return r;
    }
};

// A fresh, empty working folder for one test.
inline std::filesystem::path makeTempDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto dir = std::filesystem::temp_directory_path() /
               ("selko-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs build/selko --headless [extra args] in `dir` with `keys` on standard
// input. The title and notice screens take the first two keys.
inline RunResult runSelko(const std::filesystem::path& dir, const std::string& keys,
                          const std::vector<std::string>& extraArgs = {"--today", "2026-12-13"},
                          const std::vector<std::string>& env = {}) {
    auto inPath = dir / ".keys.in";
    auto outPath = dir / ".screen.out";
    writeFile(inPath, keys);
    std::string cmd = "cd '" + dir.string() + "' && ";
    for (const auto& e : env) cmd += e + " ";
    cmd += std::string("'") + SELKO_BINARY + "' --headless";
    for (const auto& a : extraArgs) cmd += " '" + a + "'";
    cmd += " < .keys.in > .screen.out 2>/dev/null";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.screen = readFile(outPath);
    std::filesystem::remove(inPath);
    std::filesystem::remove(outPath);
    return r;
}

// The screens of a --trace run, each as rows 1..25 (index 0 unused).
inline std::vector<std::vector<std::string>> traceScreens(const std::string& out) {
    std::vector<std::vector<std::string>> screens;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@@ screen ", 0) == 0) {
            screens.push_back({""});
            continue;
        }
        if (!screens.empty() && screens.back().size() < 26) screens.back().push_back(line);
    }
    return screens;
}

// The two keys that pass the title and the notice screens.
inline const std::string kPassTitle = "  ";

// A small tide station in the 41-line layout (only M2, S2, K1 non-zero).
inline std::string smallTideStation(const std::string& stationLine, const std::string& units = "ENGLISH",
                                    double z0 = 5.0) {
    std::string s = " 0             0 \r\n";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6.3f   0\r\n", z0);
    s += buf;
    for (int i = 1; i <= 37; ++i) {
        if (i == 1) s += " 4.000   100.0\r\n";
        else if (i == 2) s += " 1.000   130.0\r\n";
        else if (i == 4) s += " 0.500   200.0\r\n";
        else s += " 0.000     0.0\r\n";
    }
    s += "\"" + stationLine + "\"\r\n\"" + units + "\"\r\n";
    return s;
}

}  // namespace selko::test
