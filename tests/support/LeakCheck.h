// Fails the test that leaves process-wide state behind, so a leak is reported where it is made,
// not in whichever test happens to run next in the same process. Each test program lists what
// it watches (a function returning the names of what is not as it should be) and installs it
// once, before main.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

using LeakList = std::vector<std::string> (*)();

class LeakCheck : public testing::EmptyTestEventListener {
public:
    explicit LeakCheck(LeakList leaks) : _leaks(leaks) {}
    void OnTestStart(const testing::TestInfo&) override { _before = _leaks(); }
    void OnTestEnd(const testing::TestInfo& info) override {
        for (const std::string& leak : _leaks()) {
            if (std::find(_before.begin(), _before.end(), leak) == _before.end()) {
                ADD_FAILURE() << info.test_suite_name() << "." << info.name()
                              << " left process-wide state behind: " << leak;
            }
        }
    }

private:
    LeakList _leaks;
    std::vector<std::string> _before;
};

// Appends the check to the test run's listeners (gtest owns it from then on).
inline bool InstallLeakCheck(LeakList leaks) {
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck(leaks));
    return true;
}

}  // namespace testsupport
