// The up-down control's position rules and its edit.
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/updown.h"

namespace {

// The parent is declared first because members are built in order and the other two are handed its
// address. The edit is its child and is deleted with it.
struct SpinFixture {
    QWidget parent;
    QLineEdit* edit = new QLineEdit(&parent);
    CUpDownCtl* spin = new CUpDownCtl(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, &parent);
    SpinFixture()
    {
        // Both sizes are set before SetBuddy, since the two widgets are fitted together from them.
        edit->setGeometry(40, 30, 60, 20);
        spin->resize(16, 20);
        spin->SetBuddy(edit);
        spin->SetRange(1, 20);
    }
};

TEST(UpDown, SetPosClampsAndShowsThePosition)
{
    struct Case {
        int set, pos;
        const char* text;
    } cases[] = {{5, 5, "5"}, {0, 1, "1"}, {50, 20, "20"}, {-7, 1, "1"}, {20, 20, "20"}};
    SpinFixture f;
    for (const Case& k : cases) {
        f.spin->SetPos(k.set);
        EXPECT_EQ(f.spin->GetPos(), k.pos) << k.set;
        EXPECT_EQ(f.edit->text(), k.text) << k.set;
    }
}

TEST(UpDown, ATypedValueIsTakenOnlyWhenItFitsTheRange)
{
    // The rows share one control and depend on their order: a refused text leaves the last good
    // position, so 12 carries through the four failing rows.
    struct Case {
        const char* typed;
        int pos;
        BOOL failed;
    } cases[] = {{"7", 7, FALSE}, {" 12 ", 12, FALSE}, {"50", 12, TRUE}, {"abc", 12, TRUE}, {"", 12, TRUE},
                 {"0", 12, TRUE}, {"3", 3, FALSE}};
    SpinFixture f;
    for (const Case& k : cases) {
        f.edit->setText(k.typed);
        // Neither TRUE nor FALSE, so the check below also shows that GetPos wrote the flag.
        BOOL failed = -1;
        EXPECT_EQ(f.spin->GetPos(&failed), k.pos) << k.typed;
        EXPECT_EQ(failed, k.failed) << k.typed;
    }
}

TEST(UpDown, StepsReadTheEditAskFirstAndStayInRange)
{
    SpinFixture f;
    f.spin->SetPos(19);
    int changes = 0;
    // Connected after SetPos(19), so it counts the steps alone: 19 to 20 changes the text, the
    // step at the limit does not.
    QObject::connect(f.edit, &QLineEdit::textChanged, [&] { ++changes; });
    f.spin->Step(1);
    EXPECT_EQ(f.edit->text(), "20");
    f.spin->Step(1);
    EXPECT_EQ(f.spin->GetPos(), 20);
    EXPECT_EQ(changes, 1);
    f.edit->setText("4");
    // Steps from the typed 4, not from the stored 20.
    f.spin->Step(-1);
    EXPECT_EQ(f.edit->text(), "3");
    int asked = 0;
    f.spin->onDeltaPos = [&](int pos, int delta) {
        ++asked;
        EXPECT_EQ(pos, 3);
        EXPECT_EQ(delta, 1);
        return TRUE;  // refused
    };
    f.spin->Step(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.spin->GetPos(), 3);
}

TEST(UpDown, TakesTheRightEndOfItsEdit)
{
    SpinFixture f;
    // The edit ended at 40 + 60 = 100; a control 16 wide starts at 84 and leaves the edit 44.
    EXPECT_EQ(f.spin->geometry(), QRect(84, 30, 16, 20));
    EXPECT_EQ(f.edit->geometry(), QRect(40, 30, 44, 20));
}

TEST(UpDown, ThousandsAreGroupedUnlessAsked)
{
    SpinFixture f;
    // The fixture's limit of 20 would clamp 12345.
    f.spin->SetRange(0, 100000);
    f.spin->SetPos(12345);
    EXPECT_EQ(f.edit->text(), "12,345");
    f.edit->setText("1,500");
    EXPECT_EQ(f.spin->GetPos(), 1500);
}

}  // namespace
