/*
 * Lets the user pick one character of a font, with its size, border and colours, for use as a site
 * symbol. Two hidden frames only reserve space: OnInitDialog turns their geometry into the grid
 * and preview rectangles, and a single canvas paints both and reports clicks in the same client
 * pixels. The handlers write the members first and then invalidate the rectangle that shows them,
 * so painting works from the members and not from the controls. Combo sizes are in twips, 20 to a
 * point, while m_nPointSize is in whole points.
 */
#include "mapui/objectsheet/TrueTypeSymbolDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "mapengine/objects/SiteObject.h"
#include "mapui/controls/DialogCanvas.h"
#include "mapui/controls/FontCombos.h"
#include "mapui/controls/PageControls.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

// 32 columns by 7 rows starting at 32 cover the codes 32 to 255, so every cell's code fits in a
// BYTE.
constexpr int kColumns = 32;
constexpr int kRows = 7;
constexpr int kFirstCharacter = 32;

bool IsFontSize(int twips) { return twips >= kMinSymbolTwips && twips <= kMaxSymbolTwips; }

// A rectangle of a control in the dialog's client pixels, its right and
// bottom edges moved in by the sunken frame drawn round it.
RECT InnerRect(const QWidget* control)
{
    // An empty rectangle makes the painting return early and can't be hit by a click.
    if (!control)
        return RECT{0, 0, 0, 0};
    return plat::FromQRect(control->geometry().adjusted(0, 0, -4, -4));
}

}  // namespace

CTrueTypeSymbolDialog::CTrueTypeSymbolDialog(QWidget* parent) : CDialog(334, 191, "Choose TrueType Symbol", parent)
{
    m_Font = LOGFONTA{};
    // This height is not used for drawing here: the grid and the preview each set their own on a
    // copy, and the chosen size is held in m_nPointSize.
    m_Font.lfHeight = 14;
    m_Font.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_Font, "Arial");
}

void CTrueTypeSymbolDialog::BuildControls(plat::DialogTemplate& t)
{
    m_pFonts = t.Add(IDC_SYMBOL_FONT, 27, 7, 150, 14, new CFontNameCombo);
    mapui::AddLabel(t, -1, 8, 10, 17, 8, "&Font:", m_pFonts, true);
    m_pSizes = t.Add(IDC_SYMBOL_SIZE, 204, 7, 30, 14, new CFontSizeCombo);
    mapui::AddLabel(t, -1, 185, 10, 16, 8, "&Size:", m_pSizes, true);
    auto* symbolOnly = mapui::AddCheck(t, IDC_SYMBOL_SYMBOL_ONLY, 244, 9, 74, 10, "S&ymbol Fonts Only");
    auto* grid = t.Add(IDC_SYMBOL_GRID, 7, 25, 320, 98, new QFrame);
    // The frame stays hidden because the canvas paints this area; only its geometry is needed.
    grid->hide();
    mapui::AddLabel(t, -1, 7, 127, 110, 8, "Click a preview image, or click OK:");
    auto* preview = t.Add(IDC_SYMBOL_PREVIEW, 7, 136, 151, 48, new QFrame);
    preview->hide();
    auto* border = mapui::AddCheck(t, IDC_SYMBOL_BORDER, 195, 134, 37, 10, "&Border");
    auto* width = mapui::AddEdit(t, IDC_SYMBOL_BORDER_WIDTH, 210, 147, 22, 14);
    mapui::AddLabel(t, -1, 165, 151, 44, 8, "Border &Width:", width, true);
    auto* borderColor = t.Add(IDC_SYMBOL_BORDER_COLOR, 239, 131, 50, 14, new QPushButton("B&order Color..."));
    auto* fillColor = t.Add(IDC_SYMBOL_FILL_COLOR, 239, 148, 50, 14, new QPushButton("F&ill Color..."));
    t.Add(IDOK, 165, 170, 50, 14, new QPushButton("OK"));
    t.Add(IDCANCEL, 221, 170, 50, 14, new QPushButton("Cancel"));
    // Help has no topic of its own here; the button stays for its place.
    t.Add(IDC_SYMBOL_HELP, 277, 170, 50, 14, new QPushButton("&Help"));

    // activated and textEdited are emitted for the user's actions only, so filling or selecting in
    // code does not run these handlers.
    QObject::connect(m_pFonts, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int) { plat::Guarded([this] { OnFontChange(); }); });
    QObject::connect(m_pSizes, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int) { plat::Guarded([this] { OnSizeChange(); }); });
    QObject::connect(m_pSizes->lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString&) { plat::Guarded([this] { OnSizeChange(); }); });
    m_pSizes->m_onDropDown = [this] { OnSizeDropDown(); };
    QObject::connect(border, &QCheckBox::clicked, this, [this, borderColor, width] {
        // The member is toggled rather than read from the box, which relies on the first data
        // exchange having made the two equal.
        m_bBorder = !m_bBorder;
        borderColor->setEnabled(m_bBorder);
        width->setEnabled(m_bBorder);
        InvalidatePreview();
    });
    QObject::connect(width, &QLineEdit::textEdited, this, [this](const QString&) {
        plat::Guarded([this] {
            // Brings the width just typed into m_nBorderWidth before the preview is painted from
            // it.
            UpdateData(TRUE);
            InvalidatePreview();
        });
    });
    QObject::connect(symbolOnly, &QCheckBox::clicked, this, [this] {
        plat::Guarded([this] {
            m_bSymbolFontsOnly = !m_bSymbolFontsOnly;
            // The combo has its own copy of the flag, which has to be set before the list is
            // filled again.
            m_pFonts->m_bSymbolOnly = m_bSymbolFontsOnly;
            m_pFonts->FillFonts(DEFAULT_CHARSET_VALUE);
        });
    });
    // The colour is passed by reference, so ChooseColor can change the member itself.
    QObject::connect(borderColor, &QPushButton::clicked, this, [this] { ChooseColor(m_crBorder); });
    QObject::connect(fillColor, &QPushButton::clicked, this, [this] { ChooseColor(m_crFill); });
}

void CTrueTypeSymbolDialog::DoDataExchange(CDataExchange* pDX)
{
    // Only these three values are exchanged. Font, size, character and colours are written by
    // their handlers at once, so they have already changed when the user presses Cancel.
    DDX_Text(pDX, IDC_SYMBOL_BORDER_WIDTH, m_nBorderWidth);
    DDX_Check(pDX, IDC_SYMBOL_BORDER, m_bBorder);
    DDX_Check(pDX, IDC_SYMBOL_SYMBOL_ONLY, m_bSymbolFontsOnly);
}

BOOL CTrueTypeSymbolDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pFonts->lineEdit()->setMaxLength(32);
    m_pFonts->setFixedHeight(m_pSizes->height());
    // The filters have to be set before FillFonts builds the list.
    m_pFonts->m_bTrueTypeOnly = TRUE;
    m_pFonts->m_bSymbolOnly = m_bSymbolFontsOnly;
    m_pFonts->FillFonts(DEFAULT_CHARSET_VALUE);
    const QString face = QString::fromStdString(plat::FaceName(m_Font));
    int row = m_pFonts->findText(face, Qt::MatchExactly);
    // A face that is not listed falls back to the first row. With an empty list the row stays -1
    // and the face is shown as plain text.
    if (row < 0 && m_pFonts->count() > 0)
        row = 0;
    {
        const QSignalBlocker quiet(m_pFonts);
        m_pFonts->setCurrentIndex(row);
        if (row < 0)
            m_pFonts->setEditText(face);
    }
    const FontEntry* entry = m_pFonts->Entry(row);
    // Without a list entry the sizes are filled for the face held in m_Font.
    m_pSizes->FillSizes(entry ? entry->face : plat::FaceName(m_Font));
    SelectSizeItem(m_nPointSize);
    // If the current size is not listed, the first row is selected for now; SetSize then receives
    // the real size in twips, for example 280 for 14 points.
    if (m_pSizes->currentIndex() < 0 && m_pSizes->count() > 0) {
        const QSignalBlocker quiet(m_pSizes);
        m_pSizes->setCurrentIndex(0);
    }
    m_pSizes->SetSize(m_nPointSize * 20);
    // Both rectangles have to be known before the canvas paints or takes a click.
    m_rcGrid = InnerRect(GetDlgItem(IDC_SYMBOL_GRID));
    m_rcPreview = InnerRect(GetDlgItem(IDC_SYMBOL_PREVIEW));
    // The canvas is made once and kept if the dialog is initialised again.
    if (!m_pCanvas)
        m_pCanvas = new CDialogCanvas(
            this, [this](CDC& dc) { Paint(dc); },
            [this](UINT msg, UINT, POINT pt) {
                if (msg == WM_LBUTTONDOWN)
                    OnLButtonDown(pt);
            });
    m_pCanvas->Invalidate();
    return TRUE;
}

void CTrueTypeSymbolDialog::SelectSizeItem(int points)
{
    const int row = m_pSizes->findText(QString::number(points), Qt::MatchExactly);
    // A size with no row of its own leaves the combo as it is; m_nPointSize still holds the size
    // in use.
    if (row >= 0) {
        const QSignalBlocker quiet(m_pSizes);
        m_pSizes->setCurrentIndex(row);
    }
}

void CTrueTypeSymbolDialog::OnFontChange()
{
    const FontEntry* entry = m_pFonts->Entry(m_pFonts->currentIndex());
    // Text that matches no list entry leaves the font unchanged.
    if (!entry)
        return;
    plat::SetFaceName(m_Font, entry->face);
    // The character set and pitch go with the face, because font matching uses them too; a symbol
    // font asked for with another character set may be replaced.
    m_Font.lfCharSet = entry->charSet;
    m_Font.lfPitchAndFamily = entry->pitchAndFamily;
    InvalidateGrid();
}

void CTrueTypeSymbolDialog::OnSizeChange()
{
    // A size being typed ("", "1", "abc") is not taken until it is one:
    // the symbol keeps the last size that was.
    const int twips = m_pSizes->GetSize();
    if (IsFontSize(twips))
        m_nPointSize = twips / 20;
    InvalidatePreview();
}

void CTrueTypeSymbolDialog::OnSizeDropDown()
{
    const FontEntry* entry = nullptr;
    // The face is looked up by the text shown, which may have been typed and not picked from the
    // list.
    const int row = m_pFonts->findText(m_pFonts->currentText(), Qt::MatchExactly);
    entry = m_pFonts->Entry(row);
    // The size is read before FillSizes rebuilds the list and is put back after it. A rejected
    // entry is replaced by the remembered size; a negative result other than -2 gets no message
    // and is handed back unchanged.
    int twips = m_pSizes->GetSize();
    if (twips == -2) {
        AfxMessageBox("Invalid number", MB_OK | MB_ICONINFORMATION);
        twips = m_pSizes->RememberedSize();
    } else if ((twips >= 0 && twips < kMinSymbolTwips) || twips > kMaxSymbolTwips) {
        AfxMessageBox("Invalid font size", MB_OK | MB_ICONINFORMATION);
        twips = m_pSizes->RememberedSize();
    }
    m_pSizes->FillSizes(entry ? entry->face : std::string());
    m_pSizes->SetSize(twips);
}

void CTrueTypeSymbolDialog::ChooseColor(COLORREF& colour)
{
    // The colour is written only after OK, so cancelling the chooser leaves it and the preview
    // alone.
    plat::Guarded([&] {
        CColorDialog dlg(colour, 0, this);
        if (dlg.DoModal() == IDOK) {
            colour = dlg.GetColor();
            InvalidatePreview();
        }
    });
}

void CTrueTypeSymbolDialog::InvalidatePreview()
{
    // The controls are connected before OnInitDialog creates the canvas, so it may still be null.
    if (m_pCanvas)
        m_pCanvas->InvalidateRect(&m_rcPreview);
}

void CTrueTypeSymbolDialog::InvalidateGrid()
{
    if (m_pCanvas)
        m_pCanvas->InvalidateRect(&m_rcGrid);
}

int CTrueTypeSymbolDialog::CharacterAt(POINT pt) const
{
    if (!PtInRect(m_rcGrid, pt))
        return -1;
    // The division is between integers, so cells are whole pixels: a width of 650 gives 20, not
    // 20.3. A grid with fewer pixels than cells gives 0 and no hit.
    const double cellWidth = (m_rcGrid.right - m_rcGrid.left) / kColumns;
    const double cellHeight = (m_rcGrid.bottom - m_rcGrid.top) / kRows;
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return -1;
    // The clamps assign the leftover pixels to the last row and column: at width 650, offset 645
    // gives 32 and becomes 31.
    const int row = std::min(kRows - 1, static_cast<int>((pt.y - m_rcGrid.top) / cellHeight));
    const int column = std::min(kColumns - 1, static_cast<int>((pt.x - m_rcGrid.left) / cellWidth));
    // Row 1, column 1 gives 32 + 32 + 1 = 65, the letter A.
    return kFirstCharacter + kColumns * row + column;
}

void CTrueTypeSymbolDialog::OnLButtonDown(POINT pt)
{
    // The grid is tried first; -1 means the click was outside it and may belong to the preview.
    const int character = CharacterAt(pt);
    if (character >= 0) {
        m_chCharacter = static_cast<BYTE>(character);
        InvalidatePreview();
        return;
    }
    // The outer thirds of the preview act as buttons and the middle third does nothing. The steps
    // match the sizes PaintPreview draws there: from 16 points, left gives 12 and right gives 20.
    // Below 4 points the quarter is 0 and the size stays.
    const int third = (m_rcPreview.right - m_rcPreview.left) / 3;
    if (pt.y < m_rcPreview.top || pt.y >= m_rcPreview.bottom)
        return;
    if (pt.x >= m_rcPreview.left && pt.x < m_rcPreview.left + third)
        m_nPointSize -= m_nPointSize / 4;
    else if (pt.x >= m_rcPreview.right - third && pt.x < m_rcPreview.right)
        m_nPointSize += m_nPointSize / 4;
    else
        return;
    // Keeps the size between 1 point and the largest symbol size, converted from twips.
    m_nPointSize = std::max(1, std::min(m_nPointSize, kMaxSymbolTwips / 20));
    SelectSizeItem(m_nPointSize);
    InvalidatePreview();
}

void CTrueTypeSymbolDialog::Paint(CDC& dc)
{
    PaintGrid(dc);
    PaintPreview(dc);
}

void CTrueTypeSymbolDialog::PaintGrid(CDC& dc)
{
    const RECT& g = m_rcGrid;
    const int width = g.right - g.left;
    const int height = g.bottom - g.top;
    if (width <= 0 || height <= 0)
        return;
    dc.SaveDC();
    dc.IntersectClipRect(g);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(g, CBrush(RGB(255, 255, 255)));
    dc.SelectObject(CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    for (int i = 1; i < kRows; ++i) {
        // Multiplying before dividing spreads the spare pixels over the rows: for a height of 150
        // the lines fall at 21, 42 and 64.
        dc.MoveTo(g.left, g.top + i * height / kRows);
        dc.LineTo(g.right, g.top + i * height / kRows);
    }
    for (int j = 1; j < kColumns; ++j) {
        dc.MoveTo(g.left + j * width / kColumns, g.top);
        dc.LineTo(g.left + j * width / kColumns, g.bottom);
    }
    LOGFONTA lf = m_Font;
    // The grid uses one fixed height, whatever symbol size is chosen, so that the characters suit
    // the cells.
    lf.lfHeight = 14;
    dc.SelectObject(CFont(lf));
    dc.SetTextColor(RGB(0, 0, 0));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const RECT cell{g.left + c * width / kColumns, g.top + r * height / kRows,
                            g.left + (c + 1) * width / kColumns, g.top + (r + 1) * height / kRows};
            // The code is a single Windows-1252 byte and is converted to UTF-8 before it is
            // measured and drawn.
            const std::string text =
                plat::Cp1252ToUtf8(std::string(1, static_cast<char>(kFirstCharacter + kColumns * r + c)));
            const SIZE extent = dc.GetTextExtent(text);
            // Each cell has its own saved state, so a wide glyph is cut at the cell's edge and the
            // grid's clip returns for the next one.
            dc.SaveDC();
            dc.IntersectClipRect(cell);
            dc.TextOut(cell.left + (cell.right - cell.left - extent.cx) / 2,
                       cell.top + (cell.bottom - cell.top - extent.cy) / 2, text);
            dc.RestoreDC(-1);
        }
    dc.RestoreDC(-1);
    // The frame is drawn last, over the fill and lines and outside the saved clip, on a copy
    // because DrawEdge takes a rectangle it may change.
    RECT edge = g;
    dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
}

void CTrueTypeSymbolDialog::PaintPreview(CDC& dc)
{
    const RECT& p = m_rcPreview;
    const int width = p.right - p.left;
    const int height = p.bottom - p.top;
    if (width <= 0 || height <= 0)
        return;
    dc.SaveDC();
    dc.IntersectClipRect(p);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(p, CBrush(RGB(255, 255, 255)));
    // A temporary site draws the samples, so the preview uses the site's own symbol drawing.
    CSiteObject sample;
    sample.m_nSymbolKind = SITE_SYMBOL_GLYPH;
    sample.m_chGlyph = static_cast<char>(m_chCharacter);
    sample.m_GlyphFont = m_Font;
    // The font height is the same for all the samples; the size that differs goes into
    // m_nPointSize in the loop.
    sample.m_GlyphFont.lfHeight = -200;
    sample.m_crGlyphFill = m_crFill;
    sample.m_crGlyphOutline = m_crBorder;
    // Width 0 stands for no border, and m_nBorderWidth keeps its value for when the border is
    // switched on again.
    sample.m_nGlyphOutlineWidth = m_bBorder ? m_nBorderWidth : 0;
    sample.m_bShowLabel = FALSE;
    LOGFONTA dialogFont{};
    dialogFont.lfHeight = -plat::kDialogFontPixels;
    plat::SetFaceName(dialogFont, "MS Sans Serif");
    dc.SelectObject(CFont(dialogFont));
    dc.SetTextColor(RGB(0, 0, 0));
    const int size = m_nPointSize;
    // The chosen size is in the middle, with a quarter less on the left and a quarter more on the
    // right, each side sample half the preview's height in from its edge. For 16 points the
    // captions read 16, 12 and 20.
    const struct {
        int x;
        int points;
    } samples[] = {{p.left + width / 2, size}, {p.left + height / 2, size - size / 4}, {p.right - height / 2, size + size / 4}};
    for (const auto& s : samples) {
        sample.m_nPointSize = s.points;
        sample.m_ptAnchor = POINT{s.x, p.top + height / 2};
        sample.DrawSymbol(&dc, nullptr);
        const std::string caption = plat::FormatC("%d pts", s.points);
        const SIZE extent = dc.GetTextExtent(caption);
        // Captions are centred under their samples, 2 pixels above the bottom edge.
        dc.TextOut(s.x - extent.cx / 2, p.bottom - 2 - extent.cy, caption);
    }
    dc.RestoreDC(-1);
    RECT edge = p;
    dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
}
