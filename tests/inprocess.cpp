// The tests labelled `unit` run in process (CMakeLists.txt runs them with
// SELKO_TEST_IN_PROCESS set): such a test fails when it ran any other
// program, the binary or a shell, so that `ctest -L unit` stays the quick
// round. A test that needs the binary goes on CMakeLists.txt's list of
// binary tests.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class InProcess : public ::testing::Environment {
public:
    void TearDown() override {
        if (!std::getenv("SELKO_TEST_IN_PROCESS")) return;
        rusage children{};
        ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
        // The largest ended child's resident size: 0 while no child has ended.
        EXPECT_EQ(children.ru_maxrss, 0)
            << "a test labelled unit ran another program: list it among the binary tests in CMakeLists.txt";
    }
};

[[maybe_unused]] ::testing::Environment* const kInProcess = ::testing::AddGlobalTestEnvironment(new InProcess);

}  // namespace
