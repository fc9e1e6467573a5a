/*
 * Copies the engine's feature codes and period mask into the page, lets the user change the
 * copies, and previews the records they let through. OnInitDialog points m_Filter at
 * m_SelectedCodes, so a tick changes the set in place and FillFeatureList has only to rebuild the
 * filter and add the rows again. The period boxes change the filter's own mask instead. The engine
 * stays untouched until OnOK, which writes the mask; the codes wait in m_SelectedCodes.
 * m_pMapEngine and m_OfferedCodes have to be set before InitSelectedCodes runs.
 */
#include "mapui/features/PPGPlaceSelector.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "mapengine/FeatureRecordFile.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapui/controls/PageControls.h"
#include "mapui/features/PPGTimeSelector.h"
#include "platform/base/codepage.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr int kCodeRole = Qt::UserRole;
constexpr int kStateImages = 140;
constexpr COLORREF kImageKey = RGB(255, 0, 255);
constexpr int kGlyphColumn = 20;

// A box of three states that a click turns checked, and a checked one
// clear: some of the periods become all of them, and all become none.
class CThreeStateBox : public QCheckBox {
public:
    explicit CThreeStateBox(const char* text) : QCheckBox(QString::fromUtf8(text)) { setTristate(true); }

protected:
    // Qt's own cycle would stop at the partial state too; with this override only the page can set
    // it, never a click.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// 1 when every one of the periods is in the mask, 2 when some are, else 0.
BOOL GroupState(DWORD mask, DWORD periods)
{
    // For the New Testament periods, 0x140000, a mask of 0x140010 gives 1, 0x40010 gives 2 and
    // 0x10 gives 0.
    if ((mask & periods) == periods)
        return 1;
    return (mask & periods) ? 2 : 0;
}

// Case-insensitive order on the stored form: <0, 0 or >0.
int CompareFolded(const std::string& aUtf8, const std::string& bUtf8)
{
    // One byte per letter lets the loop compare by index. The casts to unsigned char keep accented
    // letters, above 0x7F, from turning negative and sorting before "a".
    const std::string a = plat::Utf8ToCp1252(aUtf8);
    const std::string b = plat::Utf8ToCp1252(bUtf8);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int x = plat::Cp1252ToLower(static_cast<unsigned char>(a[i]));
        const int y = plat::Cp1252ToLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    // One text is the start of the other, so the shorter comes first: "Dan" against "Dana" gives 3
    // - 4 = -1.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace

CPPGPlaceSelector::CPPGPlaceSelector(const std::string& title)
    : CPropertyPage(300, 156, title), m_strTitle(title)
{
}

void CPPGPlaceSelector::BuildControls(plat::DialogTemplate& t)
{
    m_FeatureList = t.Add(IDC_FEATURE_LIST, 7, 7, 180, 120, new CFeatureListCtrl);
    QLineEdit* search = mapui::AddEdit(t, IDC_FEATURE_SEARCH, 36, 135, 151, 14);
    mapui::AddLabel(t, -1, 7, 137, 26, 8, "&Search:", search, true);
    mapui::AddLabel(t, -1, 194, 8, 36, 8, "Categories:");
    m_CodeList = t.Add(IDC_FEATURE_CODES, 194, 17, 99, 110, new QListWidget);
    auto* ot = t.Add(IDC_PLACE_OT, 194, 137, 25, 10, new CThreeStateBox("&OT"));
    auto* nt = t.Add(IDC_PLACE_NT, 224, 137, 26, 10, new CThreeStateBox("&NT"));
    mapui::AddCheck(t, IDC_PLACE_MODERN, 255, 137, 40, 10, "&Modern", [this] { OnModern(); });

    QObject::connect(search, &QLineEdit::textChanged, this, [this] { plat::Guarded([this] { OnSearchUpdate(); }); });
    QObject::connect(m_CodeList, &QListWidget::itemChanged, this,
                     [this] { plat::Guarded([this] { OnCodeListSelChange(); }); });
    // clicked comes from the user alone, so the UpdateData(FALSE) in OnPeriodBox does not call the
    // handler again.
    QObject::connect(ot, &QCheckBox::clicked, this, [this] { plat::Guarded([this] { OnOT(); }); });
    QObject::connect(nt, &QCheckBox::clicked, this, [this] { plat::Guarded([this] { OnNT(); }); });
}

void CPPGPlaceSelector::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_FEATURE_SEARCH, m_strSearch);
    DDX_Check(pDX, IDC_PLACE_MODERN, m_nModern);
    DDX_Check(pDX, IDC_PLACE_NT, m_nNT);
    DDX_Check(pDX, IDC_PLACE_OT, m_nOT);
}

void CPPGPlaceSelector::InitSelectedCodes()
{
    m_SelectedCodes.RemoveAll();
    if (!m_pMapEngine)
        return;
    // Codes the engine shows but this page does not offer are passed over. A second call drops the
    // ticks made since the first.
    for (uint16_t code : m_OfferedCodes.m_Codes)
        if (m_pMapEngine->Document().m_FeatureCodes.Contains(code))
            m_SelectedCodes.Add(code);
}

void CPPGPlaceSelector::InitPeriodChecks()
{
    const DWORD mask = m_pMapEngine ? m_pMapEngine->m_dwPeriodMask : 0;
    if ((mask & kAllPeriodsMask) == kAllPeriodsMask) {
        m_nModern = m_nNT = m_nOT = 1;
        return;
    }
    // A mask of 0x400010 checks Modern, puts OT in its partial state (2) and leaves NT clear.
    m_nModern = (mask & kModernPeriod) ? 1 : 0;
    m_nOT = GroupState(mask, kOldTestamentPeriods);
    m_nNT = GroupState(mask, kNewTestamentPeriods);
}

BOOL CPPGPlaceSelector::OnInitDialog()
{
    m_ImageList.Create(kStateImages, 16, kImageKey);
    m_FeatureList->SetImageList(&m_ImageList);
    m_FeatureList->SetMapEngine(m_pMapEngine);
    m_Filter.m_pRecordFile = m_pMapEngine ? &m_pMapEngine->Document().m_FeatureRecords : nullptr;
    m_Filter.m_pCodeSet = &m_SelectedCodes;
    m_Filter.m_dwPeriodMask = m_pMapEngine ? m_pMapEngine->m_dwPeriodMask : 0;
    // Both have to precede the base call, which moves the members into the boxes, and
    // FillFeatureList, which filters by the selected codes.
    InitSelectedCodes();
    InitPeriodChecks();
    CPropertyPage::OnInitDialog();
    FillCodeList();
    FillFeatureList(true);
    return TRUE;
}

void CPPGPlaceSelector::FillCodeList()
{
    // An itemChanged let through here would run OnCodeListSelChange on a half-filled list and
    // rebuild the preview.
    const QSignalBlocker block(m_CodeList);
    m_CodeList->clear();
    // In the offered order: the list sorts nothing.
    for (uint16_t code : m_OfferedCodes.m_Codes) {
        std::string name;
        CFeatureCodeInfo::GetCodeName(name, code);
        // A code without a name gets no row. OnCodeListSelChange walks the rows, so such a code
        // keeps the state InitSelectedCodes gave it.
        if (name.empty())
            continue;
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        // The row number cannot stand for the code, since skipped codes shift the rows against
        // m_OfferedCodes.
        item->setData(kCodeRole, static_cast<int>(code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool shown = m_pMapEngine && m_pMapEngine->Document().m_FeatureCodes.Contains(code);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        m_CodeList->addItem(item);
    }
}

void CPPGPlaceSelector::FillFeatureList(bool withColumns)
{
    if (withColumns) {
        // Inside the list's frame, which a Windows list's width leaves out.
        const int usable =
            m_FeatureList->width() - 2 * m_FeatureList->frameWidth() - GetSystemMetrics(SM_CXVSCROLL) - 4;
        m_FeatureList->setHeaderLabels(
            {QStringLiteral("V"), QStringLiteral("U"), QStringLiteral("Feature Name"), QStringLiteral("Time")});
        // The name column takes what the others leave: of 300 usable pixels, 20 + 20 go to the
        // glyphs, 220 to the name and 40 to the time.
        const int name = usable - 4 * kGlyphColumn;
        const int widths[kFeatureListColumns] = {kGlyphColumn, kGlyphColumn, name,
                                                 usable - 2 * kGlyphColumn - name};
        m_FeatureList->SetColumnWidths(widths);
    }
    m_FeatureList->clear();
    m_Filter.Rebuild();
    for (uint32_t index : m_Filter.m_Indices)
        m_FeatureList->AddRecordRow(index);
}

void CPPGPlaceSelector::RefillFeatureList() { FillFeatureList(false); }

void CPPGPlaceSelector::OnCodeListSelChange()
{
    // The signal's item is not passed on, so every row is read again; adding or removing by its
    // check brings the set in step whichever row changed.
    for (int i = 0; i < m_CodeList->count(); ++i) {
        const QListWidgetItem* item = m_CodeList->item(i);
        const int code = item->data(kCodeRole).toInt();
        if (item->checkState() == Qt::Checked)
            m_SelectedCodes.Add(code);
        else
            m_SelectedCodes.Remove(code);
    }
    RefillFeatureList();
}

void CPPGPlaceSelector::OnPeriodBox(BOOL& box, DWORD periods, bool threeStates)
{
    // box refers to one of the page's own members, so this call changes its value before the test
    // below.
    UpdateData(TRUE);
    if (box == 1) {
        // Checking NT turns 0x400010 into 0x540010; clearing it gives 0x400010 back. Periods
        // outside the group are not touched.
        m_Filter.m_dwPeriodMask |= periods;
    } else {
        m_Filter.m_dwPeriodMask &= ~periods;
        // Some of the periods are none of them now.
        if (threeStates && box != 0) {
            box = 0;
            UpdateData(FALSE);
        }
    }
    RefillFeatureList();
}

void CPPGPlaceSelector::OnModern() { OnPeriodBox(m_nModern, kModernPeriod, false); }

void CPPGPlaceSelector::OnNT() { OnPeriodBox(m_nNT, kNewTestamentPeriods, true); }

void CPPGPlaceSelector::OnOT() { OnPeriodBox(m_nOT, kOldTestamentPeriods, true); }

void CPPGPlaceSelector::OnSearchUpdate()
{
    if (!m_FeatureList || !m_pMapEngine)
        return;
    const auto* edit = GetDlgItemAs<QLineEdit>(IDC_FEATURE_SEARCH);
    const std::string text = edit ? edit->text().toStdString() : std::string();
    // Takes the first row in list order that is not before the text, which is the nearest name
    // only while the rows are sorted as CompareFolded sorts. Over "Ai", "Bethel" and "Dan", typing
    // "c" shows "Dan"; an empty text shows the first row, and a text after all names leaves the
    // list where it is.
    for (int row = 0; row < m_FeatureList->topLevelItemCount(); ++row) {
        FeatureRecord record;
        if (!m_pMapEngine->Document().m_FeatureRecords.GetRecord(m_FeatureList->RecordIndexOf(row), record))
            continue;
        if (CompareFolded(record.strName, text) >= 0) {
            m_FeatureList->scrollToItem(m_FeatureList->topLevelItem(row), QAbstractItemView::EnsureVisible);
            return;
        }
    }
}

void CPPGPlaceSelector::OnOK()
{
    // The time page decides the engine's periods after this.
    if (m_pMapEngine && m_Filter.m_dwPeriodMask != m_pMapEngine->m_dwPeriodMask)
        m_pMapEngine->m_dwPeriodMask = m_Filter.m_dwPeriodMask;
    CPropertyPage::OnOK();
}
