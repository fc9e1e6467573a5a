/*
 * Shows cities as rows of a four-column tree widget and orders them by whichever column header is
 * clicked. InsertCity puts ready-made texts in the cells and the city's address in the first
 * cell's user data; CityAt, FindCity, GetSelectedCity and Sort reach the city through that
 * address. Sorting compares the cities themselves, not the cell texts, so dates and times order by
 * value. SetUpColumns has to come before FitColumnsToTexts, which starts from the widths the
 * columns already have.
 */
#include "app/cities/CityListCtrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QHeaderView>
#include <QSignalBlocker>

#include "platform/base/codepage.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlist.h"
#include "timecore/City.h"
#include "timecore/DisplayClock.h"
#include "timecore/TimeZone.h"

namespace {

constexpr int kCityRole = Qt::UserRole;

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Byte by byte, as unsigned characters, on the stored (1252) form.
int CompareBytes(const std::string& a, const std::string& b)
{
    const std::string x = plat::Utf8ToCp1252(a), y = plat::Utf8ToCp1252(b);
    // Only the common length is compared here. "York" and "Yorkton" agree over 4 bytes, so the
    // lengths decide below and the shorter name comes first.
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return Sign(c);
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

std::string AbbreviationAt(const CCity* city, const CTimePoint& utc)
{
    const CTimeZone* zone = city->GetTimeZone();
    // A city without a zone gives an empty text, which sorts before all others.
    return zone ? zone->GetAbbreviation(utc) : std::string();
}

}  // namespace

CCityListCtrl::CCityListCtrl()
{
    plat::SetUpReportList(this);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { plat::Guarded([this, column] { OnColumnClick(column); }); });
}

void CCityListCtrl::SetUpColumns()
{
    const int usable = width() - GetSystemMetrics(SM_CXVSCROLL) - 4;
    // Whole tenths: 407 usable pixels give w = 40 and columns of 160, 80, 80 and 80, with 7 pixels
    // left over.
    const int w = usable / 10;
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("City"), QStringLiteral("Zone"), QStringLiteral("Date"), QStringLiteral("Time")});
    const int widths[] = {4 * w, 2 * w, 2 * w, 2 * w};
    for (int c = 0; c < 4; ++c) {
        header()->resizeSection(c, widths[c]);
        headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void CCityListCtrl::FitColumnsToTexts()
{
    int shortfall = 0;
    for (int c = 1; c < 4; ++c) {
        const int need = NeededWidth(c);
        if (need > header()->sectionSize(c)) {
            shortfall += need - header()->sectionSize(c);
            header()->resizeSection(c, need);
        }
    }
    // If the other columns grew by 30 in all and "City" has 20 to spare, it gives up those 20 and
    // the columns together become 10 wider.
    const int spare = std::max(0, header()->sectionSize(0) - NeededWidth(0));
    header()->resizeSection(0, header()->sectionSize(0) - std::min(spare, shortfall));
}

int CCityListCtrl::NeededWidth(int column) const
{
    return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
}

int CCityListCtrl::InsertCity(int row, CCity* city, const RowTexts& texts)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(texts.name));
    item->setText(1, QString::fromStdString(texts.zone));
    item->setText(2, QString::fromStdString(texts.date));
    item->setText(3, QString::fromStdString(texts.time));
    // The row holds a bare address and owns nothing, so the city must outlive it.
    item->setData(0, kCityRole, QVariant::fromValue(reinterpret_cast<quintptr>(city)));
    // A row past the end is appended: 9 in a list of 3 becomes 3, and the caller gets 3 back.
    row = std::clamp(row, 0, topLevelItemCount());
    insertTopLevelItem(row, item);
    return row;
}

CCity* CCityListCtrl::CityAt(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? reinterpret_cast<CCity*>(item->data(0, kCityRole).value<quintptr>()) : nullptr;
}

int CCityListCtrl::FindCity(const CCity* city) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (CityAt(row) == city)
            return row;
    return -1;
}

int CCityListCtrl::GetSelectedCity(CCity** city) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) {
            if (city)
                *city = CityAt(row);
            return row;
        }
    }
    if (city)
        *city = nullptr;
    return -1;
}

int CCityListCtrl::CompareCities(const CCity* a, const CCity* b, int column, const CTimePoint& utc)
{
    switch (column) {
    case 0: return CompareBytes(a->m_strName, b->m_strName);
    case 1: return CompareBytes(AbbreviationAt(a, utc), AbbreviationAt(b, utc));
    case 2:
    // Both columns compare the full local time, so rows of the same date are still ordered by
    // time.
    case 3: return CTimeZone::CompareValues(a->m_SiteTime.GetLocalTime().m_nTime, b->m_SiteTime.GetLocalTime().m_nTime);
    default: return 0;
    }
}

void CCityListCtrl::Sort(BOOL ascending, int column)
{
    const CTimePoint utc = CDisplayClock::Present();
    auto cityOf = [](const QTreeWidgetItem* item) {
        return reinterpret_cast<const CCity*>(item->data(0, kCityRole).value<quintptr>());
    };
    plat::SortReportRows(this, [&](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        const int c = CompareCities(cityOf(x), cityOf(y), column, utc);
        // Equal cities must answer false in both directions; a negated "c < 0" for descending
        // would break the strict ordering that sorting needs.
        return ascending ? c < 0 : c > 0;
    });
}

void CCityListCtrl::OnColumnClick(int column)
{
    const bool ascending = plat::NextSortAscending(m_nSortColumn, column);
    Sort(ascending ? TRUE : FALSE, column);
}
