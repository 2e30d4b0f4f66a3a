// A fuzz target's corpus replayed as an ordinary test (the FuzzCorpus tests
// of CMakeLists.txt): the target (fuzz/fuzz_*.cpp), built with the normal
// compiler and without libFuzzer, gets every file of the folders named on
// the command line once, in name order, as libFuzzer would give it: in a
// heap block of exactly its size, after LLVMFuzzerInitialize when the target
// has one. A target aborts on a fault, which fails the test; an empty or
// unreadable corpus fails it too.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        // Absolute: a target may change its folder in LLVMFuzzerInitialize.
        const fs::path corpus = fs::absolute(argv[i]);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(corpus, ec))
            if (e.is_regular_file()) inputs.push_back(e.path());
        if (ec) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s: %s\n", corpus.c_str(), ec.message().c_str());
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs\n");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("fuzz_replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        const auto data = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(data.get(), bytes.data(), bytes.size());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("fuzz_replay: %zu inputs, no fault\n", inputs.size());
    return 0;
}
