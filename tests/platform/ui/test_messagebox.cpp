// The reporter: the recording sink, box titles and types, exception texts.
#include <new>
#include <stdexcept>

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include "platform/base/exceptions.h"
#include "platform/ui/messagebox.h"

namespace {

TEST(MessageBoxSink, RecordsAndAnswersFromTheScript)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    // One answer is scripted and the first box uses it up. The second box finds none left and gets
    // IDOK, the one button of MB_OK.
    sink->Answer(IDNO);
    EXPECT_EQ(AfxMessageBox("Delete the city?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(plat::MessageBox(nullptr, "Saved.", "Clocks", MB_OK), IDOK);
    ASSERT_EQ(sink->boxes.size(), 2u);
    // AfxMessageBox takes no title, so the box carries the program's own.
    EXPECT_EQ(sink->boxes[0].title, "Chronovista");
    EXPECT_EQ(sink->boxes[0].text, "Delete the city?");
    EXPECT_EQ(sink->boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(sink->boxes[1].title, "Clocks");
    // Beeps go to the sink in a list of their own and leave the count of boxes alone.
    MessageBeep(MB_ICONEXCLAMATION);
    ASSERT_EQ(sink->beeps.size(), 1u);
    EXPECT_EQ(sink->beeps[0], MB_ICONEXCLAMATION);
}

TEST(MessageBoxSink, UnscriptedBoxesGetTheFirstButtonAndAreFlagged)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    int unexpected = 0;
    // Called for each box that has no scripted answer; the box is still answered, with the first
    // button of its type: Yes, OK or Retry.
    sink->onUnexpected = [&](const plat::RecordingSink::Box&) { ++unexpected; };
    plat::ScopedMessageSink scoped(sink);
    EXPECT_EQ(AfxMessageBox("a", MB_YESNO), IDYES);
    EXPECT_EQ(AfxMessageBox("b", MB_OKCANCEL), IDOK);
    EXPECT_EQ(AfxMessageBox("c", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(unexpected, 3);
}

TEST(MessageBoxSink, ScopedSinkRestoresThePreviousOne)
{
    // Compares addresses, so the test shows that the very same sink object is back and not an
    // equal one.
    plat::MessageSink* before = &plat::CurrentMessageSink();
    {
        plat::ScopedMessageSink scoped(std::make_shared<plat::RecordingSink>());
        EXPECT_NE(&plat::CurrentMessageSink(), before);
    }
    EXPECT_EQ(&plat::CurrentMessageSink(), before);
}

TEST(ExceptionNet, TextsOfEachKind)
{
    // The text has to be taken inside the handler, since std::current_exception gives null outside
    // one. Both returns need the same type for the lambda's result to be deduced, hence the
    // explicit std::string at the end.
    auto text = [](auto&& thrower) {
        try {
            thrower();
        } catch (...) {
            return plat::ExceptionText(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(text([] { throw CException("Could not read the map."); }), "Could not read the map.");
    EXPECT_EQ(text([] { throw CException(); }), "An unknown error has occurred.");
    EXPECT_EQ(text([] { throw CMemoryException(); }), "Out of memory.");
    EXPECT_EQ(text([] { throw std::bad_alloc(); }), "Out of memory.");
    // The what() text of a standard exception is not shown; the user gets the general text, as for
    // a thrown int or a null pointer.
    EXPECT_EQ(text([] { throw std::runtime_error("x"); }), "An unknown error has occurred.");
    EXPECT_EQ(text([] { throw 7; }), "An unknown error has occurred.");
    EXPECT_EQ(plat::ExceptionText(nullptr), "An unknown error has occurred.");
}

TEST(ExceptionNet, GuardedReportsOnce)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    // The exception ends inside Guarded and becomes one box. The second call throws nothing and
    // adds none.
    plat::Guarded([] { throw std::bad_alloc(); });
    plat::Guarded([] {});
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(sink->boxes[0].text, "Out of memory.");
    EXPECT_EQ(sink->boxes[0].title, "Chronovista");
}

}  // namespace

namespace {

// Throws out of an event handler, for the user event alone; other events go to QObject as usual.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw CException("The clock list is damaged.");
        return QObject::event(e);
    }
};

TEST(ExceptionNet, TheApplicationIsTheLastNet)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    Thrower t;
    QEvent e(QEvent::User);
    // sendEvent passes through the application object's notify, where the exception is caught and
    // reported. The caller sees FALSE, as for an event that was not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(sink->boxes[0].text, "The clock list is damaged.");
}

}  // namespace
