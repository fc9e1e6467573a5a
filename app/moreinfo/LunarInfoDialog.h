// "Lunar Information": the moon as seen from the city of one clock, for
// the present or, while a display time is chosen, for that time.
#pragma once

#include "app/moreinfo/LunarPanel.h"
#include "app/moreinfo/PaintedInfoDialog.h"

constexpr int IDD_LUNAR_INFO = 214;

class CLunarInfoDialog : public CPaintedInfoDialog {
public:
    explicit CLunarInfoDialog(QWidget* parent = nullptr);
    ~CLunarInfoDialog() override;

    BOOL OnInitDialog() override;

    CLunarPanel m_Panel;

protected:
    void OnPaint(CDC& dc) override;
};
