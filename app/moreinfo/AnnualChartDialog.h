// "Annual Sunrise/Sunset Chart For <city>": the year's chart of sunrise,
// sunset and the twilights for the city of one clock, its legend and, for
// a zone with daylight saving time, the dates on which it begins and ends.
// The chart is of the present or, while a display time is chosen, of that
// time's year; it does not follow the clock while open.
#pragma once

#include <string>

#include "app/moreinfo/PaintedInfoDialog.h"
#include "app/moreinfo/SunChart.h"

constexpr int IDD_ANNUAL_CHART = 207;

class CAnnualChartDialog : public CPaintedInfoDialog {
public:
    explicit CAnnualChartDialog(QWidget* parent = nullptr);
    ~CAnnualChartDialog() override;

    BOOL OnInitDialog() override;

    // The two lines below the legend: "begins" or "began" and the date of
    // each change, in the place's time; empty without daylight saving time.
    static std::string DaylightLine(const CSiteTime& site);
    static std::string StandardLine(const CSiteTime& site);

    CSunChart m_Chart;

protected:
    void OnPaint(CDC& dc) override;

private:
    CBitmap m_bmStrip;
};
