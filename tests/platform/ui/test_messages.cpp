// Private messages: sent at once, posted through the queue, dropped with
// their receiver; pointers keep their full width.
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"

namespace {

struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Logs messages from WM_USER up and answers 42, a value the send test can recognise; lower numbers
// go to CWnd. The log is borrowed, so it has to outlive the window.
class Receiver : public CWnd {
public:
    explicit Receiver(std::vector<Received>* log) : m_log(log) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg >= WM_USER) {
            m_log->push_back(Received{msg, wParam, lParam});
            return 42;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }

private:
    std::vector<Received>* m_log;
};

TEST(Messages, NumbersOfThePrivateMessages)
{
    EXPECT_EQ(WM_TIMECHANGE, 0x1Eu);
    EXPECT_EQ(WM_TRAYICON_NOTIFY, 0x402u);
    EXPECT_EQ(WM_GOPROPERTIES_APPLY, 0x46Fu);
    // Two names for one number: a window that handled both could not tell them apart, and a switch
    // with both labels would not compile.
    EXPECT_EQ(WM_TRAYBUTTON_ATTACH, WM_MAPENGINE_CURSORPOS);
    EXPECT_EQ(WM_MAPENGINE_PAINTED, 0x482u);
    EXPECT_EQ(WM_MAPENGINE_PROGRESS_END, 0x486u);
    EXPECT_EQ(WM_CLOCK_TICK, 0x488u);
    EXPECT_EQ(WM_MAPENGINE_MESSAGE_LINK, 0x48Eu);
}

TEST(Messages, SendCallsWindowProcAtOnceWithFullWidthValues)
{
    std::vector<Received> log;
    Receiver r(&log);
    int object = 0;
    // Bit 40 does not fit into 32 bits, so a value cut down anywhere on the way would arrive as 0.
    const WPARAM wide = WPARAM(1) << 40;
    EXPECT_EQ(plat::SendMessage(&r, WM_SHOW_TIME_DIFFERENCE, wide, reinterpret_cast<LPARAM>(&object)), 42);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].wParam, wide);
    EXPECT_EQ(reinterpret_cast<int*>(log[0].lParam), &object);
    // No receiver: the result is 0 and nothing is called.
    EXPECT_EQ(plat::SendMessage(nullptr, WM_CLOCK_TICK), 0);
}

TEST(Messages, PostQueuesUntilTheLoopRuns)
{
    std::vector<Received> log;
    Receiver r(&log);
    EXPECT_TRUE(plat::PostMessage(&r, WM_CLOCK_TICK, 1, -5));
    EXPECT_TRUE(plat::PostMessage(&r, WM_MAPENGINE_PAINTED, 2, 0));
    EXPECT_TRUE(log.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msg, WM_CLOCK_TICK);
    // The negative value shows that lParam keeps its sign in the queue. The two messages arrive in
    // the order of posting.
    EXPECT_EQ(log[0].lParam, -5);
    EXPECT_EQ(log[1].msg, WM_MAPENGINE_PAINTED);
    EXPECT_FALSE(plat::PostMessage(nullptr, WM_CLOCK_TICK));
}

TEST(Messages, PostedMessagesDieWithTheReceiver)
{
    std::vector<Received> log;
    // Held by pointer so that the window can be deleted while its message is still queued; Qt
    // removes the events posted to an object that is destroyed.
    auto r = std::make_unique<Receiver>(&log);
    plat::PostMessage(r.get(), WM_CLOCK_TICK);
    r.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(log.empty());

    // Here the C++ object lives on and the window alone is destroyed, yet the queued message must
    // be dropped all the same.
    Receiver destroyed(&log);
    plat::PostMessage(&destroyed, WM_CLOCK_TICK);
    destroyed.DestroyWindow();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(log.empty());
}

}  // namespace
