/*
 * Shows the yearly sunrise and sunset chart for a clock's city, with a colour legend, a key to the
 * moon marks and up to two lines on the changes of time. OnInitDialog fills m_Chart with its place
 * and site time before StartPainting. OnPaint then draws the chart and takes the legend's colours,
 * the layout and the site time from that same object. DaylightLine and StandardLine share
 * ChangeLine for their wording.
 */
#include "app/moreinfo/AnnualChartDialog.h"

#include "app/clocks/Clock.h"
#include "app/clocks/SiteTimeForDialogs.h"
#include "app/moreinfo/LunarPanel.h"
#include "app/moreinfo/StripIcons.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/cnum.h"
#include "platform/ui/gdi/dc.h"
#include "timecore/City.h"

namespace {

// One line on a change of time: its abbreviation, whether it is still to
// come at the site time's instant, and when it happens.
std::string ChangeLine(const char* format, const CSiteTime& site, const std::string& abbreviation,
                       const CTimePoint& instant)
{
    std::string date;
    CLunarPanel::FormatChangeDate(date, site, instant, EVENT_DATE_WEEKDAY_SHORT);
    // The comparison is strict: at the very instant of the change the line still says "begins".
    const char* when = site.GetUTCTime() > instant ? "began" : "begins";
    // The format must take three strings in this order: abbreviation, verb, date.
    return plat::FormatC(format, abbreviation.c_str(), when, date.c_str());
}

}  // namespace

CAnnualChartDialog::CAnnualChartDialog(QWidget* parent) : CPaintedInfoDialog(274, 214, "", parent, 217, 193) {}

CAnnualChartDialog::~CAnnualChartDialog() = default;

std::string CAnnualChartDialog::DaylightLine(const CSiteTime& site)
{
    CTimePoint daylightStart, standardStart;
    // The call yields both instants though one is used here; when it fails, the empty string makes
    // OnPaint leave the line out.
    if (!CSunChart::GetChangeInstants(site, &daylightStart, &standardStart))
        return std::string();
    return ChangeLine("Daylight Savings Time (%s) %s: %s", site, site.GetTimeZone()->m_strDaylightName, daylightStart);
}

std::string CAnnualChartDialog::StandardLine(const CSiteTime& site)
{
    CTimePoint daylightStart, standardStart;
    if (!CSunChart::GetChangeInstants(site, &daylightStart, &standardStart))
        return std::string();
    return ChangeLine("Standard Time (%s) %s: %s", site, site.GetTimeZone()->m_strStandardName, standardStart);
}

BOOL CAnnualChartDialog::OnInitDialog()
{
    CPaintedInfoDialog::OnInitDialog();
    const POINT corner = ContentCorner();
    m_Chart.SetRect(RECT{corner.x, corner.y, corner.x + kSunChartWidth, corner.y + kSunChartHeight});
    m_Chart.m_SiteTime = SiteTimeForDialogs(m_pClock);
    // Without a clock or a city the title simply ends after "For".
    const CCity* city = m_pClock ? m_pClock->GetCity() : nullptr;
    setWindowTitle(QString::fromStdString(
        plat::FormatC("Annual Sunrise/Sunset Chart For %s", city ? city->GetName().c_str() : "")));
    if (m_bmStrip.IsNull())
        m_bmStrip = LoadClockStrip();
    StartPainting();
    return TRUE;
}

void CAnnualChartDialog::OnPaint(CDC& dc)
{
    m_Chart.Draw(&dc);
    const RECT& chart = m_Chart.m_rcChart;
    RECT client;
    PaintArea()->GetClientRect(&client);

    const CFont oldFont = dc.SelectObject(trays::ArialFont(&dc, 9));
    const int oldMode = dc.SetBkMode(TRANSPARENT);

    const struct {
        COLORREF colour;
        const char* text;
    } legend[4] = {{m_Chart.m_crAstronomical, "Astronomical Twilight"},
                   {m_Chart.m_crNautical, "Nautical Twilight"},
                   {m_Chart.m_crCivil, "Civil Twilight"},
                   {m_Chart.m_crDaylight, "Daylight"}};
    const int legendTop = chart.bottom + 14;
    for (int i = 0; i < 4; ++i) {
        const int y = legendTop + 16 * i;
        // Rows are 16 apart but swatches 18 high, so each later one covers the last two pixel rows
        // of the one above. The mask drops the colour's top byte.
        dc.FillSolidRect(chart.left, y, 30, 18, legend[i].colour & 0xFFFFFF);
        RECT text{chart.left + 40, y, client.right, y + 18};
        dc.DrawText(legend[i].text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    // The moon key starts at the chart's middle, beside the first two legend rows: edges 10 and
    // 210 give 110.
    const int moonX = chart.left + (chart.right - chart.left) / 2;
    DrawStripIcon(&dc, m_bmStrip, kStripLightDotX, moonX, legendTop);
    RECT full{moonX + 21, legendTop, client.right, legendTop + kStripCell};
    dc.DrawText("Full moon", &full, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawStripIcon(&dc, m_bmStrip, kStripDarkDotX, moonX, legendTop + 16);
    RECT fresh{moonX + 21, legendTop + 16, client.right, legendTop + 16 + kStripCell};
    dc.DrawText("New moon", &fresh, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

    const std::string lines[2] = {DaylightLine(m_Chart.m_SiteTime), StandardLine(m_Chart.m_SiteTime)};
    for (int i = 0; i < 2; ++i) {
        if (lines[i].empty())
            continue;
        // The last legend row ends at bottom + 14 + 48 + 18 = bottom + 80, so these lines start 12
        // below it. The row follows i: a missing first line leaves its gap.
        const int y = chart.bottom + 92 + 16 * i;
        RECT rc{chart.left, y, client.right - 40, y + 18};
        dc.DrawText(lines[i], &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}
