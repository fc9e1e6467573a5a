// Data exchange and validation through the dialog runner: values reach the
// controls and come back, and a bad value is reported with the focus left
// on its control.
#include <memory>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"

namespace {

// Runs a small dialog with ScopedModalRunner in the user's place: its lambda is called within
// DoModal, reads or fills the controls and returns the button to act on. BuildControls creates the
// controls under these ids and DoDataExchange pairs them with members, so a value goes from member
// to control on opening and from control to member on IDOK. The fixture's recording sink catches
// message boxes, so their text, title and type can be compared. The number parsers are also tested
// alone, without a dialog.
enum : int {
    IDC_COUNT = 1001,
    IDC_FACTOR = 1002,
    IDC_NAME = 1003,
    IDC_BORDER = 1004,
    IDC_GLOW = 1005,
    IDC_JUMP = 1006,
    IDC_DARKEN = 1007,
    IDC_SMALL = 1008,
    IDC_LARGE = 1009,
    IDC_ALIGN = 1010,
    IDC_NOTES = 1011,
};

class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(200, 120, "Exchange") {}
    int m_nCount = 5;
    double m_dFactor = 2.5;
    std::string m_strName = "Oslo";
    BOOL m_bBorder = TRUE;
    // Position within the radio group that starts at IDC_GLOW, counted from 0: 1 is Jump, and
    // checking Darken brings back 2.
    int m_nEffect = 1;
    // -1 means that no button of the group is checked, so neither Small nor Large is on at
    // opening.
    int m_nSize = -1;
    int m_nAlign = 2;
    // Lines are parted by CR LF here and by a single newline in the edit, so the exchange converts
    // both ways.
    std::string m_strNotes = "one\r\ntwo";

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        t.Add(IDC_COUNT, 7, 7, 40, 14, new QLineEdit);
        t.Add(IDC_FACTOR, 7, 25, 40, 14, new QLineEdit);
        t.Add(IDC_NAME, 7, 43, 80, 14, new QLineEdit);
        t.Add(IDC_BORDER, 100, 7, 50, 10, new QCheckBox("Border"));
        t.Add(IDC_GLOW, 100, 20, 50, 10, new QRadioButton("Glow"));
        t.Add(IDC_JUMP, 100, 32, 50, 10, new QRadioButton("Jump"));
        t.Add(IDC_DARKEN, 100, 44, 50, 10, new QRadioButton("Darken"));
        // Small and Large get a group of their own. Without the break all five radio buttons would
        // exclude each other, and checking Large would clear Darken.
        t.NewGroup();
        t.Add(IDC_SMALL, 150, 20, 40, 10, new QRadioButton("Small"));
        t.Add(IDC_LARGE, 150, 32, 40, 10, new QRadioButton("Large"));
        auto* align = t.Add(IDC_ALIGN, 7, 61, 60, 40, new QComboBox);
        align->addItems({"Left", "Centered", "Right"});
        t.Add(IDC_NOTES, 7, 79, 80, 30, new QPlainTextEdit);
        t.Add(IDOK, 143, 80, 50, 14, new QPushButton("OK"));
        t.Add(IDCANCEL, 143, 98, 50, 14, new QPushButton("Cancel"));
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The order matters: the exchange ends at the first bad value. Count and factor come
        // before the name, so a fault in either leaves m_strName as it was.
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        // Has to follow the DDX_Text of the same member, because it is given no id and the control
        // to report is the one exchanged last. Both limits are allowed: 100 passes, 0 and 101 do
        // not.
        DDV_MinMaxInt(pDX, m_nCount, 1, 100);
        DDX_Text(pDX, IDC_FACTOR, m_dFactor);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Check(pDX, IDC_BORDER, m_bBorder);
        DDX_Radio(pDX, IDC_GLOW, m_nEffect);
        DDX_Radio(pDX, IDC_SMALL, m_nSize);
        DDX_CBIndex(pDX, IDC_ALIGN, m_nAlign);
        DDX_Text(pDX, IDC_NOTES, m_strNotes);
    }
};

class DataExchange : public ::testing::Test {
protected:
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    // Declared after sink because members are initialised in order and this one is built from it.
    plat::ScopedMessageSink scopedSink{sink};
};

QString EditText(QDialog& d, int id)
{
    // The cast holds only while the runner is handed an ExchangeDialog, and the id must be that of
    // a QLineEdit, since the result is used without a null check.
    return static_cast<ExchangeDialog&>(d).GetDlgItemAs<QLineEdit>(id)->text();
}

TEST_F(DataExchange, MembersAreShownWhenTheDialogOpens)
{
    ExchangeDialog dlg;
    dlg.m_nCount = -3;  // shown as it is; only saving validates
    plat::ScopedModalRunner runner([&](QDialog& d) {
        EXPECT_EQ(EditText(d, IDC_COUNT), "-3");
        EXPECT_EQ(EditText(d, IDC_FACTOR), "2.5");
        EXPECT_EQ(EditText(d, IDC_NAME), "Oslo");
        EXPECT_TRUE(dlg.GetDlgItemAs<QCheckBox>(IDC_BORDER)->isChecked());
        EXPECT_FALSE(dlg.GetDlgItemAs<QRadioButton>(IDC_GLOW)->isChecked());
        EXPECT_TRUE(dlg.GetDlgItemAs<QRadioButton>(IDC_JUMP)->isChecked());
        // The second group shows none, and the first keeps its choice.
        EXPECT_FALSE(dlg.GetDlgItemAs<QRadioButton>(IDC_SMALL)->isChecked());
        EXPECT_FALSE(dlg.GetDlgItemAs<QRadioButton>(IDC_LARGE)->isChecked());
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(IDC_ALIGN)->currentIndex(), 2);
        EXPECT_EQ(dlg.GetDlgItemAs<QPlainTextEdit>(IDC_NOTES)->toPlainText(), "one\ntwo");
        // Leaving by Cancel keeps -3 from being validated, so no message box may appear.
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(sink->boxes.empty());
}

TEST_F(DataExchange, ControlsComeBackIntoTheMembersOnOk)
{
    ExchangeDialog dlg;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // Blanks around the number and a leading plus are accepted: this reads as 42.
        dlg.GetDlgItemAs<QLineEdit>(IDC_COUNT)->setText("  +42 ");
        dlg.GetDlgItemAs<QLineEdit>(IDC_FACTOR)->setText("-0.125");
        // The two escaped bytes are one letter in UTF-8, and the member must get the same bytes
        // back.
        dlg.GetDlgItemAs<QLineEdit>(IDC_NAME)->setText("S\xc3\xa3o Paulo");
        dlg.GetDlgItemAs<QCheckBox>(IDC_BORDER)->setChecked(false);
        dlg.GetDlgItemAs<QRadioButton>(IDC_DARKEN)->setChecked(true);
        dlg.GetDlgItemAs<QRadioButton>(IDC_LARGE)->setChecked(true);
        dlg.GetDlgItemAs<QComboBox>(IDC_ALIGN)->setCurrentIndex(0);
        dlg.GetDlgItemAs<QPlainTextEdit>(IDC_NOTES)->setPlainText("a\nb\nc");
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nCount, 42);
    EXPECT_DOUBLE_EQ(dlg.m_dFactor, -0.125);
    EXPECT_EQ(dlg.m_strName, "S\xc3\xa3o Paulo");
    EXPECT_EQ(dlg.m_bBorder, FALSE);
    EXPECT_EQ(dlg.m_nEffect, 2);
    EXPECT_EQ(dlg.m_nSize, 1);
    EXPECT_EQ(dlg.m_nAlign, 0);
    EXPECT_EQ(dlg.m_strNotes, "a\r\nb\r\nc");
    EXPECT_TRUE(sink->boxes.empty());
}

TEST_F(DataExchange, BadValuesAreReportedAndKeepTheFocusOnTheirControl)
{
    struct Case {
        int id;
        const char* text;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {IDC_COUNT, "17", nullptr},
        {IDC_COUNT, "100", nullptr},
        {IDC_COUNT, "101", "Please enter an integer between 1 and 100."},
        {IDC_COUNT, "0", "Please enter an integer between 1 and 100."},
        {IDC_COUNT, "12abc", "Please enter an integer."},
        {IDC_COUNT, "", "Please enter an integer."},
        {IDC_COUNT, "1.5", "Please enter an integer."},
        {IDC_COUNT, "99999999999", "Please enter an integer."},
        {IDC_FACTOR, "1e3", nullptr},
        {IDC_FACTOR, "", "Please enter a number."},
        {IDC_FACTOR, "2,5", "Please enter a number."},
        {IDC_FACTOR, "nan", "Please enter a number."},
        {IDC_FACTOR, "inf", "Please enter a number."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text));
        // The sink serves all cases, so boxes left from the previous one would spoil the count
        // below.
        sink->Clear();
        // A new dialog for each case keeps the other fields at valid defaults, so a box can only
        // come from the text under test.
        ExchangeDialog dlg;
        QWidget* focused = nullptr;
        plat::ScopedModalRunner runner([&](QDialog&) {
            dlg.GetDlgItemAs<QLineEdit>(k.id)->setText(k.text);
            // Puts the focus on a control that is not under test, so finding it on the bad one
            // afterwards shows that the failed exchange moved it.
            dlg.GetDlgItem(IDC_NAME)->setFocus();
            return IDOK;
        });
        const int result = dlg.DoModal();
        // Asks the dialog for its own focus child, which it remembers even when it is not the
        // active window.
        focused = dlg.focusWidget();
        if (!k.message) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(sink->boxes.empty());
            continue;
        }
        // The runner answered IDOK, but the refused exchange did not let the dialog close with it,
        // and the run ends as cancelled.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, k.message);
        EXPECT_EQ(sink->boxes[0].title, "Chronovista");
        EXPECT_EQ(sink->boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(focused, dlg.GetDlgItem(k.id));
        // The exchange stopped at the bad control: later members are untouched.
        EXPECT_EQ(dlg.m_strName, "Oslo");
    }
}

TEST_F(DataExchange, CancelLeavesTheMembersAsTheyWere)
{
    ExchangeDialog dlg;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // 77 lies within the range, so only the cancel can explain why the member stays 5.
        dlg.GetDlgItemAs<QLineEdit>(IDC_COUNT)->setText("77");
        dlg.GetDlgItemAs<QLineEdit>(IDC_NAME)->setText("Bergen");
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nCount, 5);
    EXPECT_EQ(dlg.m_strName, "Oslo");
}

TEST_F(DataExchange, ShowingAnUnchangedTextSendsNoChangeNotice)
{
    ExchangeDialog dlg;
    int changes = 0;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // Connected once the dialog is filled, so the first showing of the values is not counted.
        QObject::connect(dlg.GetDlgItemAs<QLineEdit>(IDC_NAME), &QLineEdit::textChanged, [&] { ++changes; });
        // FALSE sends members to controls. The edit already shows Oslo, so nothing may be
        // signalled; after the change to Rome the same call signals once.
        dlg.UpdateData(FALSE);
        EXPECT_EQ(changes, 0);
        dlg.m_strName = "Rome";
        dlg.UpdateData(FALSE);
        EXPECT_EQ(changes, 1);
        return IDCANCEL;
    });
    dlg.DoModal();
}

TEST(DialogNumbers, IntegerAndNumberRules)
{
    struct Case {
        // The lowest int is written as a subtraction because 2147483648 is too large for an int
        // literal. One step beyond either the digits or the plain decimal form is refused:
        // 2147483648, a lone sign, an inner blank, a hex prefix.
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"0", true, 0},           {" -7\t", true, -7},  {"+3", true, 3},        {"2147483647", true, 2147483647},
                {"-2147483648", true, -2147483647 - 1},         {"2147483648", false, 0}, {"-", false, 0},
                {"1 2", false, 0},        {"0x10", false, 0}};
    for (const Case& k : ints) {
        int v = 0;
        EXPECT_EQ(plat::ParseDialogInt(k.text, v), k.ok) << k.text;
        // The value is compared only for accepted text; what a refused parse leaves in v is left
        // open.
        if (k.ok) {
            EXPECT_EQ(v, k.value) << k.text;
        }
    }
    double d = 0;
    EXPECT_TRUE(plat::ParseDialogDouble(" 12.5 ", d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_FALSE(plat::ParseDialogDouble("12.5x", d));
    // Well formed but beyond the range of a double, so it is refused and not turned into infinity.
    EXPECT_FALSE(plat::ParseDialogDouble("1e999", d));
}

}  // namespace
