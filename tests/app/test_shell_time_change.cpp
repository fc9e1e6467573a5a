// The clock-change watcher arms its kernel timer and posts WM_TIMECHANGE.
#include <gtest/gtest.h>

#include "app/shell/TimeChangeWatcher.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/app/ShellTestSupport.h"

namespace {

class CountingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_TIMECHANGE)
            ++changes;
        return CWnd::WindowProc(msg, w, l);
    }
    int changes = 0;
};

}  // namespace

TEST(TimeChangeWatcher, WatchesTheClockAndPostsToItsWindow)
{
    CountingWnd target;
    auto watcher = std::make_unique<CTimeChangeWatcher>(&target);
    EXPECT_TRUE(watcher->IsWatching());
    shelltest::Drain();
    EXPECT_EQ(target.changes, 0);  // nothing without a change

    CTimeChangeWatcher::RaiseAll();
    EXPECT_EQ(target.changes, 0);  // posted, not sent
    shelltest::Drain();
    EXPECT_EQ(target.changes, 1);

    // A gone watcher is not raised; a gone target gets nothing.
    watcher.reset();
    CTimeChangeWatcher::RaiseAll();
    shelltest::Drain();
    EXPECT_EQ(target.changes, 1);
    {
        auto orphan = std::make_unique<CountingWnd>();
        CTimeChangeWatcher w(orphan.get());
        orphan.reset();
        w.Raise();
        shelltest::Drain();
    }
}
