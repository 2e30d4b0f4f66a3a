// Internal to the platform layer: the headless front end's pieces, also
// used by the tests that drive the console model directly.
#pragma once
#include <deque>

#include "platform/platform.h"

namespace selko {

class HeadlessKeys : public KeySource {
public:
    explicit HeadlessKeys(int fd);
    std::string readKey() override;
    std::string pollKey() override;

private:
    bool fill(size_t n, bool wait);
    int take();
    std::string decode(bool wait);
    int fd_;
    std::deque<char> buffer_;
    bool eof_ = false;
};

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(const Screen& screen, bool trace) : screen_(screen), trace_(trace) {}
    void changed() override {}
    void beforeBlockingRead() override;
    void finish();

private:
    const Screen& screen_;
    bool trace_;
    int snapshots_ = 0;
};

}  // namespace selko
