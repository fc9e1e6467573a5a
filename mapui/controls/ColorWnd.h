// A colour swatch: a small child window filled with one colour and framed
// in another. Pages create it over an empty static placeholder and, after
// a colour choice, set its colour and invalidate it.
//
//   m_wndFill.CreateOver(GetDlgItem(1026), m_crFill);   // the placeholder's place and id
//   ... m_wndFill.m_crColor = chosen; m_wndFill.Invalidate(FALSE);
#pragma once

#include "platform/ui/wnd/wnd.h"

class CColorWnd : public CWnd {
    Q_OBJECT
public:
    CColorWnd();

    // A child of the parent at the rectangle (parent pixels), filed under
    // the id; its window text is "ColorWnd".
    BOOL Create(const RECT& rc, QWidget* parent, int id);
    // Over a placeholder control (its parent, rectangle and id), in the
    // colour. FALSE when there is none.
    BOOL CreateOver(QWidget* placeholder, COLORREF colour);
    // Sets the colour and repaints.
    void SetColor(COLORREF colour);

    COLORREF m_crColor = 0xFFFFFF;
    COLORREF m_crBorder = 0;

protected:
    void OnPaint() override;
};

// The colour chooser started on the colour, without a parent, as the
// object pages open it. With OK the colour, and the swatch when one is
// given, take the choice and TRUE comes back; Cancel changes nothing.
BOOL ChooseSwatchColor(COLORREF& colour, CColorWnd* swatch = nullptr);
