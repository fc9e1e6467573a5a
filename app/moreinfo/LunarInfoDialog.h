// "Lunar Information": the moon as seen from the city of one clock, for
// the present or, while a display time is chosen, for that time.
#pragma once

#include <QPointer>

#include "app/moreinfo/LunarPanel.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/paintarea.h"

class CClock;

constexpr int IDD_LUNAR_INFO = 214;
// The hidden frame whose corner places the panel.
constexpr int IDC_INFO_PANEL_CORNER = 205;

class CLunarInfoDialog : public CDialog {
public:
    explicit CLunarInfoDialog(QWidget* parent = nullptr);
    ~CLunarInfoDialog() override;

    BOOL OnInitDialog() override;
    // The dialog's drawing; null before the dialog opened.
    CDialogPaintArea* PaintArea() const { return m_pArea; }

    // Set by the opener; its city is described.
    CClock* m_pClock = nullptr;
    CLunarPanel m_Panel;

protected:
    void BuildControls(plat::DialogTemplate& t) override;

private:
    void OnPaint(CDC& dc);

    QPointer<CDialogPaintArea> m_pArea;
};
