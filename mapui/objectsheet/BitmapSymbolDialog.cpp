/*
 * Lets the user pick a site symbol from a built-in strip, a bitmap file or an icon file, with a
 * live preview. The members hold the choice on entry and receive it again through DoDataExchange
 * and the browse handlers. Changes of type, size, row or file lead to RedrawPreview, which only
 * invalidates the area; PaintPreview then draws from the controls as they stand, not from the
 * members, so no exchange is needed first. The bitmap's open file and its image are kept in m_File
 * and m_pImage, both replaced by OpenBitmapFile.
 */
#include "mapui/objectsheet/BitmapSymbolDialog.h"

#include <sys/stat.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "mapengine/draw/GOUtility.h"
#include "mapui/controls/PageControls.h"
#include "mapui/controls/SymbolListBoxes.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/dialogs/paintarea.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"

namespace {

// Side of one square symbol in the strip, in pixels. LoadStrip and PaintPreview both cut the strip
// by it, so they agree on which cell a row means.
constexpr int kStripCell = 11;
constexpr COLORREF kStripKey = RGB(255, 0, 255);

}  // namespace

CBitmapSymbolDialog::CBitmapSymbolDialog(QWidget* parent) : CDialog(400, 205, "Choose Bitmap Symbol", parent) {}

CBitmapSymbolDialog::~CBitmapSymbolDialog() = default;

void CBitmapSymbolDialog::BuildControls(plat::DialogTemplate& t)
{
    t.Add(-1, 7, 7, 73, 53, new QGroupBox("Type"));
    t.Add(-1, 7, 64, 73, 116, new QGroupBox("Preview"));
    t.Add(-1, 88, 7, 150, 93, new QGroupBox("Internal Bitmap"));
    t.Add(-1, 242, 7, 151, 93, new QGroupBox("External Bitmap"));
    t.Add(-1, 88, 100, 305, 80, new QGroupBox("Icon"));
    t.NewGroup();
    // The order of the three radios gives the type its number, 0 to 2, and CheckedType also needs
    // their ids to be consecutive.
    auto* internal = mapui::AddRadio(t, IDC_BITMAP_TYPE_INTERNAL, 12, 20, 63, 10, "&Internal Bitmap");
    auto* external = mapui::AddRadio(t, IDC_BITMAP_TYPE_EXTERNAL, 12, 32, 64, 10, "&External Bitmap");
    auto* icon = mapui::AddRadio(t, IDC_BITMAP_TYPE_ICON, 12, 44, 30, 10, "I&con");
    t.Add(IDC_BITMAP_PREVIEW, 16, 76, 60, 96, new QLabel);
    mapui::AddLabel(t, IDC_BITMAP_CHOOSE_LABEL, 93, 20, 63, 8, "Choose bitmap:");
    m_pStrip = t.Add(IDC_BITMAP_STRIP, 93, 29, 141, 67, new CBitmapStripListBox);
    auto* browseBitmap = t.Add(IDC_BITMAP_BROWSE, 246, 20, 50, 14, new QPushButton("&Browse..."));
    auto* bitmapName = t.Add(IDC_BITMAP_FILE_NAME, 246, 37, 142, 59, new QLabel);
    bitmapName->setWordWrap(true);
    bitmapName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* browseIcon = t.Add(IDC_ICON_BROWSE, 93, 112, 50, 14, new QPushButton("B&rowse..."));
    t.Add(IDC_ICON_FILE_NAME, 152, 116, 196, 8, new QLabel);
    mapui::AddLabel(t, IDC_ICON_SIZE_LABEL, 352, 108, 20, 8, "Size:");
    // Starts a second radio group; without it the sizes and the types would exclude each other.
    t.NewGroup();
    auto* small = mapui::AddRadio(t, IDC_ICON_SMALL, 352, 118, 33, 10, "Small");
    auto* large = mapui::AddRadio(t, IDC_ICON_LARGE, 352, 128, 34, 10, "Large");
    mapui::AddLabel(t, IDC_ICON_CHOOSE_LABEL, 93, 132, 48, 8, "Choose Icon:");
    m_pIcons = t.Add(IDC_ICON_LIST, 93, 140, 295, 37, new CIconListBox);
    t.Add(IDOK, 285, 184, 52, 14, new QPushButton("OK"));
    t.Add(IDCANCEL, 341, 184, 52, 14, new QPushButton("Cancel"));

    for (QRadioButton* type : {internal, external, icon})
        QObject::connect(type, &QRadioButton::clicked, this, [this] { EnableByType(); });
    for (QRadioButton* size : {small, large})
        QObject::connect(size, &QRadioButton::clicked, this, [this, small] {
            // Both size radios share this handler, so it asks the small one for its state instead
            // of relying on which was clicked.
            m_pIcons->SetLarge(!small->isChecked());
            RedrawPreview();
        });
    QObject::connect(browseIcon, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnBrowseIcon(); }); });
    QObject::connect(browseBitmap, &QPushButton::clicked, this,
                     [this] { plat::Guarded([this] { OnBrowseBitmap(); }); });
    // The casts give both lists one type, which the braced list needs. The signal also comes from
    // setCurrentRow in OnInitDialog, before m_pArea exists; RedrawPreview lets that pass.
    for (QListWidget* list : {static_cast<QListWidget*>(m_pStrip), static_cast<QListWidget*>(m_pIcons)})
        QObject::connect(list, &QListWidget::currentRowChanged, this, [this](int) { RedrawPreview(); });
}

void CBitmapSymbolDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_ICON_SMALL, m_nSizeRadio);
    DDX_Radio(pDX, IDC_BITMAP_TYPE_INTERNAL, m_nTypeRadio);
    // The lists are read here but filled in OnInitDialog, since a row can be chosen only after its
    // file is loaded. A list without a current row gives -1.
    if (pDX->m_bSaveAndValidate) {
        m_nIconIndex = m_pIcons->currentRow();
        m_nStripCell = m_pStrip->currentRow();
    }
}

BOOL CBitmapSymbolDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Room for one row of icons with the frame and a scroll bar below: a 32-pixel icon, 2-pixel
    // edges and a 17-pixel bar make 32 + 4 + 17 = 53.
    const int height = GetSystemMetrics(SM_CYICON) + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYHSCROLL);
    m_pIcons->resize(m_pIcons->width(), height);
    // Loading comes before setCurrentRow, which can only choose a row that exists.
    m_pIcons->LoadFile(m_strIconFile);
    m_pIcons->SetLarge(m_nSizeRadio != 0);
    m_pIcons->setCurrentRow(m_nIconIndex);
    GetDlgItemAs<QLabel>(IDC_ICON_FILE_NAME)->setText(QString::fromStdString(m_strIconFile));
    GetDlgItemAs<QLabel>(IDC_BITMAP_FILE_NAME)->setText(QString::fromStdString(m_strBitmapFile));
    m_pStrip->LoadStrip(kSiteStripBitmap, kStripCell, kStripCell, kStripKey);
    m_pStrip->setCurrentRow(m_nStripCell);
    // The picture the site shows now, so that its preview is there at once;
    // a file gone since is no error here.
    struct stat info {};
    if (!m_strBitmapFile.empty() && ::stat(m_strBitmapFile.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        OpenBitmapFile(m_strBitmapFile);
    if (!m_pArea)
        m_pArea = new CDialogPaintArea(this, [this](CDC& dc) { PaintPreview(dc); });
    // Comes last, so that the area is there for the first redraw and the radios already show
    // m_nTypeRadio.
    EnableByType();
    return TRUE;
}

int CBitmapSymbolDialog::CheckedType() const
{
    for (int type = 0; type < 3; ++type) {
        const auto* radio = GetDlgItemAs<QRadioButton>(IDC_BITMAP_TYPE_INTERNAL + type);
        if (radio && radio->isChecked())
            return type;
    }
    // With no type checked, EnableByType disables all three sets of controls and the preview stays
    // empty.
    return -1;
}

void CBitmapSymbolDialog::EnableByType()
{
    const int type = CheckedType();
    for (int id : {IDC_BITMAP_CHOOSE_LABEL, IDC_BITMAP_STRIP})
        GetDlgItem(id)->setEnabled(type == 0);
    for (int id : {IDC_BITMAP_BROWSE, IDC_BITMAP_FILE_NAME})
        GetDlgItem(id)->setEnabled(type == 1);
    for (int id : {IDC_ICON_CHOOSE_LABEL, IDC_ICON_BROWSE, IDC_ICON_FILE_NAME, IDC_ICON_LIST, IDC_ICON_SIZE_LABEL,
                   IDC_ICON_SMALL, IDC_ICON_LARGE})
        GetDlgItem(id)->setEnabled(type == 2);
    RedrawPreview();
}

void CBitmapSymbolDialog::OnBrowseIcon()
{
    CFileDialog dlg(TRUE, "*.ico", m_strIconFile, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                    "Icon Files|*.ico;*.dll;*.exe|Programs|*.exe|Libraries|*.dll|Icons|*.ico|All Files|*.*||",
                    this);
    // Cancelling leaves the file name, the list and the preview as they were.
    if (dlg.DoModal() != IDOK)
        return;
    m_strIconFile = dlg.GetPathName();
    GetDlgItemAs<QLabel>(IDC_ICON_FILE_NAME)->setText(QString::fromStdString(m_strIconFile));
    m_pIcons->LoadFile(m_strIconFile);
    m_pIcons->setFocus();
    m_pIcons->setCurrentRow(0);
    // currentRowChanged comes only when the row number changes, so a new file whose row equals the
    // old one needs this call.
    RedrawPreview();
}

void CBitmapSymbolDialog::OnBrowseBitmap()
{
    CFileDialog dlg(TRUE, "*.bmp", m_strBitmapFile, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                    "Bitmap Files|*.bmp|All Files|*.*||", this);
    if (dlg.DoModal() != IDOK)
        return;
    // The name is taken before the file is opened. If it cannot be read, the label still shows it
    // and the preview is empty.
    m_strBitmapFile = dlg.GetPathName();
    GetDlgItemAs<QLabel>(IDC_BITMAP_FILE_NAME)->setText(QString::fromStdString(m_strBitmapFile));
    OpenBitmapFile(m_strBitmapFile);
    RedrawPreview();
}

void CBitmapSymbolDialog::OpenBitmapFile(const std::string& path)
{
    // The old image and file go first, so that a failing open leaves
    // nothing behind that is freed twice.
    m_pImage.reset();
    m_File.Abort();
    plat::Guarded([&] {
        // Only a regular file: opening a pipe or device for reading could
        // wait for ever.
        struct stat info {};
        // A path that stat cannot find passes this test, and the CFile constructor below reports
        // the failure.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            throw CFileException(CFileException::accessDenied, -1, path);
        m_File = CFile(path, CFile::modeRead | CFile::shareDenyWrite);
        // The image is handed to m_pImage only after a successful Read, so PaintPreview finds
        // either a complete image or none.
        auto image = std::make_unique<CTmxDIB>();
        if (image->Read(&m_File))
            m_pImage = std::move(image);
    });
    RedrawPreview();
}

RECT CBitmapSymbolDialog::PreviewRect() const
{
    const QWidget* preview = GetDlgItem(IDC_BITMAP_PREVIEW);
    if (!preview)
        return RECT{0, 0, 0, 0};
    // geometry() is relative to the parent, the same coordinates the dialog's paint area uses.
    return plat::FromQRect(preview->geometry());
}

void CBitmapSymbolDialog::RedrawPreview()
{
    if (!m_pArea)
        return;
    const RECT rc = PreviewRect();
    m_pArea->InvalidateRect(&rc);
}

void CBitmapSymbolDialog::PaintPreview(CDC& dc)
{
    const RECT rc = PreviewRect();
    // Wipes the former symbol first, as a smaller one would not cover it.
    dc.FillRect(rc, GetSysColorBrush(COLOR_BTNFACE));
    dc.SaveDC();
    // A bitmap larger than the preview is centred and cut on both sides: 300 pixels wide between
    // 20 and 120, it starts at (140 - 300) / 2 = -80. The clip keeps it off the other controls
    // until RestoreDC lifts it.
    dc.IntersectClipRect(rc);
    switch (CheckedType()) {
    case 0: {
        const CBitmap& strip = m_pStrip->Strip();
        // A strip 121 pixels wide has 11 columns, so cell 25 lies in column 3 of row 2 and is
        // copied from (33, 22). Zero columns, for a missing or too narrow strip, must not reach
        // the division below.
        const int columns = strip.IsNull() ? 0 : strip.GetSize().cx / kStripCell;
        const int cell = m_pStrip->currentRow();
        if (columns > 0 && cell >= 0) {
            CDC mem;
            mem.SelectObject(&strip);
            CGOUtility::DrawTransparent(&dc, (rc.left + rc.right - kStripCell) / 2, (rc.top + rc.bottom - kStripCell) / 2,
                                        kStripCell, kStripCell, &mem, (cell % columns) * kStripCell,
                                        (cell / columns) * kStripCell, kStripKey);
            // The strip belongs to the list box, so it is taken out of the memory DC before that
            // goes.
            mem.SelectObject(static_cast<CBitmap*>(nullptr));
        }
        break;
    }
    case 1:
        if (m_pImage)
            m_pImage->Draw(&dc, (rc.left + rc.right - m_pImage->GetWidth()) / 2,
                           (rc.top + rc.bottom - m_pImage->GetHeight()) / 2);
        break;
    case 2: {
        const auto* small = GetDlgItemAs<QRadioButton>(IDC_ICON_SMALL);
        // Counts as large unless Small is checked, also when neither radio is.
        const bool large = !(small && small->isChecked());
        const QImage icon = m_pIcons->Icon(m_pIcons->currentRow(), large);
        // Icons are centred across the preview but stand at its top edge, unlike the other two
        // kinds.
        if (!icon.isNull())
            DrawIconImage(&dc, icon, (rc.left + rc.right - icon.width()) / 2, rc.top);
        break;
    }
    default:
        break;
    }
    dc.RestoreDC(-1);
}
