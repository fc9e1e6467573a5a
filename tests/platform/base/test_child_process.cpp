// The test rig's child process: a child that will not end, or output that
// never finishes a line, must not hold a test past its timeout.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

namespace {

using testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<ChildProcess> Shell(const char* script)
{
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", script}, true);
}

TEST(ChildProcessTest, AChildThatIgnoresTerminationIsKilled)
{
    // The empty trap makes the shell ignore SIGTERM, and an ignored signal stays ignored across
    // exec, so sleep ignores it too. "ready" shows that the trap is set.
    std::unique_ptr<ChildProcess> child = Shell("trap '' TERM; echo ready; exec sleep 120");
    ASSERT_EQ(child->ReadLine(), "ready");
    const Clock::time_point start = Clock::now();
    child.reset();
    // Far below the 120 s of sleep, so waiting the child out would fail.
    EXPECT_LT(SecondsSince(start), ChildProcess::kEndGraceMs / 1000.0 + 10);
}

TEST(ChildProcessTest, ReadLineKeepsItsBoundWhileOutputTrickles)
{
    std::unique_ptr<ChildProcess> child = Shell("echo first; while :; do printf x; sleep 0.05; done");
    EXPECT_EQ(child->ReadLine(), "first");
    const Clock::time_point start = Clock::now();
    // An x arrives about every 50 ms and never a newline, so a limit restarted by new output would
    // never run out.
    EXPECT_EQ(child->ReadLine(300), "");
    EXPECT_LT(SecondsSince(start), 5);
}

TEST(ChildProcessTest, AChildThatEndsOnTerminationIsReapedAtOnce)
{
    std::unique_ptr<ChildProcess> child = Shell("echo ready; exec sleep 120");
    ASSERT_EQ(child->ReadLine(), "ready");
    const Clock::time_point start = Clock::now();
    child.reset();
    // No allowance on top of the grace period: SIGTERM ends this child, so reset() must not sit
    // the period out.
    EXPECT_LT(SecondsSince(start), ChildProcess::kEndGraceMs / 1000.0);
}

}  // namespace
