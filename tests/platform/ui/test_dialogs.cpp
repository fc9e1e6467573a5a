// Dialog units, templates placed in code and the modal runner seam.
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/menu.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalloop.h"

namespace {

// Checks how dialog units become pixels, how DialogTemplate places, finds and focuses controls,
// and what modal loops return under a test runner or while the program is ending. FakeDialog
// supplies the init and ok hooks that RunModal calls before and after the runner's lambda.
// Controls are added in a deliberate order, because a group box letter goes by what was added
// after the box. The ending state is shared by the whole process, so its test resets it at both
// ends.
TEST(DialogUnits, BaseSixByThirteen)
{
    // A unit is 6/4 pixel across and 13/8 down, rounded to the nearest: 338 down is 549.25 and
    // gives 549, 1 across is 1.5 and gives 2. Negative values mirror the positive ones.
    struct Case {
        int x, y, px, py;
    } cases[] = {{504, 338, 756, 549}, {4, 8, 6, 13}, {1, 1, 2, 2}, {0, 0, 0, 0}, {-4, -8, -6, -13}};
    for (const Case& k : cases) {
        EXPECT_EQ(plat::DialogUnitsToPixelsX(k.x), k.px) << k.x;
        EXPECT_EQ(plat::DialogUnitsToPixelsY(k.y), k.py) << k.y;
    }
}

TEST(DialogTemplate, PlacesControlsByRectangleAndId)
{
    QDialog dlg;
    plat::DialogTemplate t(&dlg, 160, 50, "Find City");
    // 160 * 6 / 4 is 240, and 50 * 13 / 8 is 81.25, cut to 81.
    EXPECT_EQ(dlg.size(), QSize(240, 81));
    EXPECT_EQ(t.ExtraWidth(), 0);
    EXPECT_EQ(dlg.windowTitle(), QString("Find City"));
    EXPECT_EQ(dlg.font().pixelSize(), 11);
    auto* edit = t.Add(1001, 10, 20, 40, 12, new QLineEdit);
    auto* ok = t.Add(1, 60, 30, 30, 14, new QPushButton("OK"));
    EXPECT_EQ(edit->parentWidget(), &dlg);
    // Each of the four numbers is converted by itself: 10 to 15, 20 to 32.5 and so 33, 40 to 60,
    // 12 to 19.5 and so 20.
    EXPECT_EQ(edit->geometry(), QRect(15, 33, 60, 20));
    EXPECT_EQ(t.Item(1001), edit);
    EXPECT_EQ(t.ItemAs<QPushButton>(1), ok);
    // An id that exists but belongs to another control type gives null, just as an unknown id
    // does.
    EXPECT_EQ(t.ItemAs<QLineEdit>(1), nullptr);
    EXPECT_EQ(t.Item(999), nullptr);
    EXPECT_EQ(t.IdOf(ok), 1);
    EXPECT_EQ(t.Controls().size(), 2u);
    EXPECT_EQ(t.Controls()[0], edit);
}

// Alt and a letter, given to the window's shortcuts as a key press from the
// keyboard is before any control sees it.
void PressAlt(QWidget* window, Qt::Key key, const char* letter)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, QString::fromLatin1(letter));
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier, QString::fromLatin1(letter));
    QApplication::sendEvent(window, &release);
}

TEST(DialogTemplate, AGroupBoxLetterFocusesTheFirstControlAfterIt)
{
    struct Case {
        const char* what;
        // After the group box "&Position", in this order: 'e' an edit, 'l' a
        // static text, 'd' a disabled edit, 'r' / 'R' a radio button
        // (checked), 'b' a button; '|' starts a new radio group.
        const char* after;
        int focused;  // index in after of the control that gets the focus
    };
    const Case cases[] = {
        {"an edit right after it", "ee", 0},
        {"a static text is passed over", "lee", 1},
        {"a disabled control is passed over", "dle", 2},
        {"a radio group: its checked button", "rRr", 1},
        {"a radio group with none checked: its first", "rrr", 0},
        {"only the first control's group counts", "r|rR", 0},
        {"a push button", "lb", 1},
    };
    for (const Case& c : cases) {
        QDialog dlg;
        plat::DialogTemplate t(&dlg, 200, 100, "Letters");
        // Stands before the group box and holds the focus first, so that a move made by the letter
        // can be seen.
        auto* before = t.Add(10, 4, 4, 40, 12, new QLineEdit);
        t.Add(-1, 4, 20, 150, 70, new QGroupBox(QStringLiteral("&Position")));
        std::vector<QWidget*> after;
        int y = 30;
        for (const char* k = c.after; *k; ++k) {
            QWidget* w = nullptr;
            switch (*k) {
            case 'e': w = new QLineEdit; break;
            case 'd': w = new QLineEdit; w->setEnabled(false); break;
            case 'l': w = new QLabel(QStringLiteral("D")); break;
            case 'b': w = new QPushButton(QStringLiteral("Go")); break;
            case 'r':
            case 'R': {
                auto* radio = new QRadioButton(QStringLiteral("N"));
                radio->setChecked(*k == 'R');
                w = radio;
                break;
            }
            // The marker makes no control and takes no id. In "r|rR" the radio buttons are 100,
            // 101 and 102, and 100 is expected although 102 is checked, because 102 belongs to the
            // next group.
            case '|': t.NewGroup(); continue;
            }
            // Ids run on from 100 in the order of adding, so the id of the focused control tells
            // its index.
            after.push_back(t.Add(100 + static_cast<int>(after.size()), 10, y, 40, 10, w));
            y += 12;
        }
        dlg.show();
        // The application's focus widget belongs to the active window; without this the check on
        // the next lines would find none.
        QApplication::setActiveWindow(&dlg);
        before->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), before) << c.what;
        PressAlt(&dlg, Qt::Key_P, "p");
        EXPECT_EQ(t.IdOf(QApplication::focusWidget()), 100 + c.focused) << c.what;
        // A letter nothing carries leaves the focus where it is.
        before->setFocus();
        PressAlt(&dlg, Qt::Key_Q, "q");
        EXPECT_EQ(QApplication::focusWidget(), before) << c.what;
    }
}

// A dialog reduced to what RunModal needs: the ok hook copies value into committed, or returns
// false when refuse is set. The hooks hold this pointer, so the object must outlive the run.
struct FakeDialog {
    QDialog dialog;
    int value = 0;
    bool initialised = false;
    int committed = 0;
    bool refuse = false;
    plat::ModalHooks Hooks()
    {
        plat::ModalHooks h;
        h.init = [this] { initialised = true; };
        h.ok = [this] {
            if (refuse)
                return false;
            committed = value;
            return true;
        };
        return h;
    }
};

TEST(DialogTemplate, ADialogIsMadeWideEnoughForItsCaptionButAPageIsNot)
{
    const std::string caption = "Synchronize PC Clock to Atomic Time";
    // Measured in dialog units, like the template's width, so the two can be subtracted directly.
    const int needed = plat::CaptionWidthDlu(caption);
    EXPECT_GT(needed, plat::CaptionWidthDlu("Font"));
    QDialog narrow;
    plat::DialogTemplate t(&narrow, 100, 50, caption);
    EXPECT_EQ(t.ExtraWidth(), needed - 100);
    // The window takes the whole needed width, that is the 100 units asked for plus ExtraWidth.
    EXPECT_EQ(narrow.width(), plat::DialogUnitsToPixelsX(needed));
    QDialog wide;
    plat::DialogTemplate w(&wide, needed + 20, 50, caption);
    EXPECT_EQ(w.ExtraWidth(), 0);
    // A page's caption is its tab's, no title bar.
    QWidget page;
    plat::DialogTemplate p(&page, 100, 50, caption);
    EXPECT_EQ(p.ExtraWidth(), 0);
    // 100 units are 150 pixels: the page keeps the width it was given.
    EXPECT_EQ(page.width(), 150);
}

TEST(RunModal, TestRunnerDrivesTheOkAndCancelPaths)
{
    FakeDialog d;
    {
        // Each runner lives in its own block, so it is gone before the next one is set up.
        plat::ScopedModalRunner runner([&](QDialog& dlg) {
            EXPECT_EQ(&dlg, &d.dialog);
            EXPECT_TRUE(d.initialised);  // members are set after init
            d.value = 17;
            return IDOK;
        });
        EXPECT_EQ(plat::RunModal(d.dialog, d.Hooks()), IDOK);
        EXPECT_EQ(d.committed, 17);
    }
    {
        plat::ScopedModalRunner runner([&](QDialog&) {
            d.value = 99;
            return IDCANCEL;
        });
        EXPECT_EQ(plat::RunModal(d.dialog, d.Hooks()), IDCANCEL);
        // Cancel does not call the ok hook, so 99 is not taken over and the 17 of the first run
        // remains.
        EXPECT_EQ(d.committed, 17);
    }
    {
        d.refuse = true;
        plat::ScopedModalRunner runner([&](QDialog&) { return IDOK; });
        // The ok hook refuses, and the run comes back as IDCANCEL even though the runner said
        // IDOK.
        EXPECT_EQ(plat::RunModal(d.dialog, d.Hooks()), IDCANCEL);
    }
}

}  // namespace

namespace {

// An ending program ends every nested loop open, innermost first, starts
// none after that, and runs its exit once, after the outermost returned.
TEST(ModalLoops, AnEndingProgramClosesEveryLoopAndExitsFromTheOutermost)
{
    // A leftover ending state would keep the loops below from starting as the test expects.
    plat::ResetProgramEnding();
    std::vector<std::string> events;
    auto sink = std::make_shared<plat::RecordingSink>();
    const plat::ScopedMessageSink scopedSink(sink);
    {
        const plat::ModalLoopScope outer([&] { events.push_back("close outer"); });
        {
            const plat::ModalLoopScope inner([&] { events.push_back("close inner"); });
            EXPECT_EQ(plat::ModalLoopDepth(), 2);
            plat::EndProgram([&] { events.push_back("exit"); });
            // Only the first call counts: "second exit" must not show up in the events.
            plat::EndProgram([&] { events.push_back("second exit"); });
            EXPECT_TRUE(plat::ProgramEnding());
        }
        // Loops about to start return at once as cancelled, unseen.
        QDialog dialog;
        bool initRan = false;
        plat::ModalHooks hooks;
        hooks.init = [&] { initRan = true; };
        EXPECT_EQ(plat::RunModal(dialog, hooks), IDCANCEL);
        EXPECT_FALSE(initRan);
        // While ending, a box answers with the choice that does least: Cancel where there is one,
        // No for yes and no, and OK where that is the only button.
        const struct {
            UINT type;
            int answer;
        } boxes[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL},
                     {MB_RETRYCANCEL, IDCANCEL}};
        for (const auto& b : boxes)
            EXPECT_EQ(plat::MessageBox(nullptr, "text", "title", b.type), b.answer) << b.type;
        EXPECT_TRUE(sink->boxes.empty());
        CMenu menu;
        menu.AppendMenu(MF_STRING, 7, "&Seven");
        // With TPM_RETURNCMD the result is the chosen command, so 0 and not 7 means nothing was
        // picked.
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0u);
        // Lets queued work run while the outer scope is still open: both loops have been told to
        // close, but the exit has to hold back.
        QCoreApplication::processEvents();
        EXPECT_EQ(events, (std::vector<std::string>{"close inner", "close outer"}));
    }
    // Queued: it runs from the event loop, never inside a closing loop.
    EXPECT_EQ(events.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"close inner", "close outer", "exit"}));
    // Later tests in the same process need to open loops again.
    plat::ResetProgramEnding();
}

}  // namespace
