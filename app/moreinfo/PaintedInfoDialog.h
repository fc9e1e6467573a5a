// What the lunar information and the annual chart share: a dialog about
// the city of one clock that paints its content, placed from the corner of
// a hidden frame (control 205), with a "&Close" button (the OK path).
#pragma once

#include <string>

#include <QPointer>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/paintarea.h"

class CClock;

// The hidden frame whose corner places the painted content.
constexpr int IDC_INFO_PANEL_CORNER = 205;

class CPaintedInfoDialog : public CDialog {
public:
    ~CPaintedInfoDialog() override;

    // The dialog's drawing; null before the dialog opened.
    CDialogPaintArea* PaintArea() const { return m_pArea; }

    // Set by the opener; its city is described.
    CClock* m_pClock = nullptr;

protected:
    // The dialog's size and its Close button's place, in dialog units.
    CPaintedInfoDialog(int cxDlu, int cyDlu, const std::string& caption, QWidget* parent, int closeX, int closeY);

    void BuildControls(plat::DialogTemplate& t) override;
    // The corner frame's top-left, in client coordinates.
    POINT ContentCorner() const;
    // Makes the drawing area on the first opening; paints it all again.
    void StartPainting();
    virtual void OnPaint(CDC& dc) = 0;

private:
    int m_nCloseX;
    int m_nCloseY;
    QPointer<CDialogPaintArea> m_pArea;
};
