// Dialog data exchange: moving values between a dialog's members and its
// controls, in both directions, with the checks and messages users know.
//
// How a dialog or page uses it: override DoDataExchange and list one call
// per control, by the id the control was placed under (DialogTemplate):
//
//   void CMyPage::DoDataExchange(CDataExchange* pDX)
//   {
//       DDX_Text(pDX, IDC_WIDTH, m_nWidth);        // int: "Please enter an integer."
//       DDV_MinMaxInt(pDX, m_nWidth, 1, 100);      // right after its DDX_Text
//       DDX_Check(pDX, IDC_TRANSPARENT, m_bTransparent);
//       DDX_Radio(pDX, IDC_FIRST_RADIO, m_nKind);  // first button of the group
//       DDX_Text(pDX, IDC_NAME, m_strName);        // std::string, UTF-8
//   }
//
// UpdateData(FALSE) shows the members in the controls, UpdateData(TRUE)
// takes them back and validates. A failed check shows its message (titled
// "Chronovista"), puts the focus on the control (an edit gets its text
// selected), stops the exchange and makes UpdateData give FALSE; members
// exchanged before the failing check keep their new values (a range check
// fails after its value was stored).
//
// Values set in code fire only what Windows would send: a single-line edit
// whose text changes reports its change (textChanged, i.e. EN_CHANGE);
// buttons, combos, list boxes and multi-line edits report nothing.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

class QWidget;

// Exchange messages, as users of the platform's dialogs know them.
extern const char* const kDdxIntegerText;        // "Please enter an integer."
extern const char* const kDdxNumberText;         // "Please enter a number."
extern const char* const kDdxIntegerRangeText;   // "... between %1 and %2."

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, BOOL bSaveAndValidate);

    // TRUE: controls to members, with validation; FALSE: members to controls.
    BOOL m_bSaveAndValidate;
    QWidget* m_pDlgWnd;

    // Finds the control of the id and remembers it as the one a failure
    // puts the focus on. A missing control throws (a programming error,
    // reported like any other).
    QWidget* PrepareCtrl(int id);
    QWidget* PrepareEditCtrl(int id);
    // Focus to the last prepared control, then ends the exchange.
    [[noreturn]] void Fail();

private:
    QWidget* m_pLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// The first control placed under the id in the dialog or page, or nullptr.
QWidget* FindDialogItem(QWidget* dialog, int id);

// Edits (single- and multi-line; multi-line text is CR LF in the member),
// editable combos (their edit text), drop-down lists (the item of that text),
// statics and buttons (their text).
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// An integer is blanks, a sign and digits, then blanks ("12abc" fails, as
// does a value outside the int range).
void DDX_Text(CDataExchange* pDX, int id, int& value);
// A number in the C locale ("%.15g" when shown); not a finite number fails.
void DDX_Text(CDataExchange* pDX, int id, double& value);
// Check boxes: 0 clear, 1 checked, 2 indeterminate (tri-state boxes).
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
// Radio group starting at the id: index in creation order, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Combo box selection index, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);

// Range checks on the value just exchanged; they act only when saving.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

namespace plat {
// The integer and number rules of the exchange, for code that reads texts
// the same way. False for text that is not one.
bool ParseDialogInt(const std::string& text, int& value);
bool ParseDialogDouble(const std::string& text, double& value);
}  // namespace plat
