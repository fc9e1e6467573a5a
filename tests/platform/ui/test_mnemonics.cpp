// The mnemonic check: which texts carry a key letter, and which controls
// count as shown together.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/mnemonics.h"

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
    QDialog dialog;
    auto* all = new QPushButton(QStringLiteral("&All"), &dialog);
    new QPushButton(QStringLiteral("&Add New City"), &dialog);
    // A label's '&' is a key only with a buddy.
    new QLabel(QStringLiteral("&Alone"), &dialog);
    auto* edit = new QLineEdit(&dialog);
    (new QLabel(QStringLiteral("&Name:"), &dialog))->setBuddy(edit);
    new QGroupBox(QStringLiteral("&Numbers"), &dialog);
    // Hidden on purpose: never shown with the others.
    (new QPushButton(QStringLiteral("&Hidden"), &dialog))->hide();
    new QPushButton(QStringLiteral("&hide me not"), &dialog);
    EXPECT_EQ(plat::MnemonicClashes(&dialog),
              (std::vector<std::string>{"A: &All | &Add New City", "N: &Name: | &Numbers"}));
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
    stack->addWidget(first);
    stack->addWidget(second);
    // "&Bold" and "&Bigger" are never shown together; "&Angle" is shown
    // with "&Apply".
    EXPECT_EQ(plat::MnemonicClashes(&dialog), (std::vector<std::string>{"A: &Apply | &Angle"}));
}
