// The colour chooser, run through the dialog runner.
//
// How a page uses it:
//
//   CColorDialog dlg(m_crFill);               // initial colour
//   if (dlg.DoModal() == IDOK) { m_crFill = dlg.GetColor(); SetModified(TRUE); }
//
// The 16 custom colours the user defines stay for the rest of the session
// and come back in every colour chooser (not in a file). Under a test
// runner, cast the QDialog& to CColorDialog and call SetCurrentColor, then
// answer IDOK; GetColor gives the chosen colour only after IDOK, else the
// initial one.
#pragma once

#include <array>

#include <QColorDialog>

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CColorDialog : public QColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, QWidget* parent = nullptr);
    int DoModal();
    COLORREF GetColor() const { return m_crResult; }
    void SetCurrentColor(COLORREF color);

    // The session's custom colours (white until the user sets them).
    static std::array<COLORREF, 16>& CustomColors();

private:
    COLORREF m_crResult;
};
