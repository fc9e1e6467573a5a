// The mnemonic check: which texts carry a key letter, and which controls
// count as shown together.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/mnemonics.h"

// The letter comes back in upper case, so &All and C&ountry give A and O, and a digit counts too.
// A doubled ampersand is a literal one and is skipped, which leaves C for Fish && &Chips. A null
// QChar means that there is no key, as for an ampersand at the very end.
TEST(Mnemonics, TheLetterAfterASingleAmpersand)
{
    struct Case {
        const char* text;
        QChar letter;
    };
    const Case cases[] = {
        {"&All", QChar('A')},          {"C&ountry", QChar('O')}, {"Name && Position", QChar()},
        {"Fish && &Chips", QChar('C')}, {"No letter", QChar()},   {"Trailing &", QChar()},
        {"&1 hour", QChar('1')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::MnemonicOf(QString::fromUtf8(c.text)), c.letter) << c.text;
}

TEST(Mnemonics, ClashesAmongControlsShownTogether)
{
    // The dialog is never shown, so isVisible is false for its controls; the check has to go by
    // whether a control was hidden explicitly. The dialog owns the controls made here.
    QDialog dialog;
    auto* all = new QPushButton(QStringLiteral("&All"), &dialog);
    new QPushButton(QStringLiteral("&Add New City"), &dialog);
    // A label's '&' is a key only with a buddy.
    new QLabel(QStringLiteral("&Alone"), &dialog);
    auto* edit = new QLineEdit(&dialog);
    (new QLabel(QStringLiteral("&Name:"), &dialog))->setBuddy(edit);
    // The title of a group box counts as well and clashes with the label that has a buddy.
    new QGroupBox(QStringLiteral("&Numbers"), &dialog);
    // Hidden on purpose: never shown with the others.
    (new QPushButton(QStringLiteral("&Hidden"), &dialog))->hide();
    // Shares its letter with the hidden button, in the other case. No line for H may appear below,
    // which proves that the hidden button is left out.
    new QPushButton(QStringLiteral("&hide me not"), &dialog);
    // One line for each letter used more than once: the letter, then the full texts that claim it.
    EXPECT_EQ(plat::MnemonicClashes(&dialog),
              (std::vector<std::string>{"A: &All | &Add New City", "N: &Name: | &Numbers"}));
    // Moving the ampersand makes the letter L, so A is left with one user and its line goes.
    all->setText(QStringLiteral("A&ll"));
    EXPECT_EQ(plat::MnemonicClashes(&dialog), (std::vector<std::string>{"N: &Name: | &Numbers"}));
}

TEST(Mnemonics, EachPageOfAStackIsCheckedWithTheControlsRoundIt)
{
    QDialog dialog;
    new QPushButton(QStringLiteral("&Apply"), &dialog);
    auto* stack = new QStackedWidget(&dialog);
    auto* first = new QWidget;
    new QCheckBox(QStringLiteral("&Bold"), first);
    new QCheckBox(QStringLiteral("&Italic"), first);
    auto* second = new QWidget;
    new QCheckBox(QStringLiteral("&Bigger"), second);
    new QCheckBox(QStringLiteral("&Angle"), second);
    // The stack shows its first page and hides the second, yet the second must be checked too: the
    // A clash comes from a page that is not the current one.
    stack->addWidget(first);
    stack->addWidget(second);
    // "&Bold" and "&Bigger" are never shown together; "&Angle" is shown
    // with "&Apply".
    EXPECT_EQ(plat::MnemonicClashes(&dialog), (std::vector<std::string>{"A: &Apply | &Angle"}));
}

TEST(Mnemonics, AnAltChordNoControlTookTypesNothing)
{
    // The key code is Key_F in each case, even for the digit; what varies is the modifiers and the
    // text the event carries, which is what an edit would insert.
    struct Case {
        const char* what;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* typed;
    };
    const Case cases[] = {
        {"plain letter", Qt::NoModifier, "f", "f"},
        {"shifted letter", Qt::ShiftModifier, "F", "F"},
        {"Alt and a letter", Qt::AltModifier, "f", ""},
        {"Alt, Shift and a letter", Qt::AltModifier | Qt::ShiftModifier, "F", ""},
        {"Alt and a digit", Qt::AltModifier, "5", ""},
    };
    for (const Case& c : cases) {
        // New edits for each case, so text typed in one cannot show up in the next.
        QLineEdit line;
        QPlainTextEdit box;
        // The casts give the list one element type, which the compiler could not deduce from two
        // different classes.
        for (QWidget* w : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&box)}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F, c.mods, QString::fromUtf8(c.text));
            QApplication::sendEvent(w, &press);
        }
        EXPECT_EQ(line.text().toStdString(), c.typed) << c.what;
        EXPECT_EQ(box.toPlainText().toStdString(), c.typed) << c.what;
    }
    // Alt with keys that type nothing keeps their use (word moves, ...).
    QLineEdit line(QStringLiteral("one two"));
    line.setCursorPosition(0);
    // This event carries no text, unlike the chords above. The check is that the line comes
    // through unchanged.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::AltModifier);
    QApplication::sendEvent(&line, &end);
    EXPECT_EQ(line.text().toStdString(), "one two");
}
