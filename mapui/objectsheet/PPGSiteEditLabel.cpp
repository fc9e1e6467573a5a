/*
 * Lets the user restyle a site and drag its symbol and label about in a live preview. Handlers
 * write straight into m_Site and ask for a repaint, and Paint draws from that same object, so the
 * preview shows what the page holds. A drag works on m_rcDrag until the button is released. The
 * label's place is kept twice, as the rectangle m_rcLabel in pixels and as an offset from the
 * symbol's centre in twips: UpdateLabelPreview goes from offset to rectangle and StoreLabelOffset
 * goes back.
 */
#include "mapui/objectsheet/PPGSiteEditLabel.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "mapengine/draw/GOUtility.h"
#include "mapui/controls/DialogCanvas.h"
#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/BitmapSymbolDialog.h"
#include "mapui/objectsheet/TrueTypeSymbolDialog.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/messagebox.h"

namespace {

// Whether the drag under way moves the symbol (else the label); one for
// all pages, as only one mouse drags at a time.
bool g_bDragSymbol = false;

RECT Offset(const RECT& rc, int dx, int dy) { return RECT{rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy}; }

}  // namespace

void CPPGSiteEditLabel::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    AddLabel(t, -1, 7, 7, 28, 8, "Preview:");
    auto* frame = t.Add(IDC_APPEARANCE_PREVIEW, 7, 16, 124, 100, new QFrame);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The drags in the preview go to the painted area beneath.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    t.Add(-1, 139, 12, 124, 50, new QGroupBox("Object Type:"));
    t.Add(-1, 139, 67, 124, 49, new QGroupBox("Symbol:"));
    t.NewGroup();
    auto* labeled = mapui::AddRadio(t, IDC_APPEARANCE_LABELED, 146, 24, 41, 10, "&Labeled");
    auto* symbolOnly = mapui::AddRadio(t, IDC_APPEARANCE_SYMBOL_ONLY, 146, 35, 55, 10, "Symbol &Only");
    AddButton(t, IDC_APPEARANCE_FONT, 202, 23, 55, 14, "&Font...", [this] { OnLabelFont(); });
    AddButton(t, IDC_APPEARANCE_FONT_COLOR, 202, 40, 55, 14, "Font &Color...", [this] { OnLabelColor(); });
    t.NewGroup();
    auto* standard = mapui::AddRadio(t, IDC_APPEARANCE_STANDARD, 146, 79, 45, 10, "Sta&ndard");
    auto* bitmap = mapui::AddRadio(t, IDC_APPEARANCE_BITMAP, 146, 90, 37, 10, "&Bitmap");
    auto* truetype = mapui::AddRadio(t, IDC_APPEARANCE_TRUETYPE, 146, 101, 47, 10, "&TrueType");
    AddButton(t, IDC_APPEARANCE_BITMAP_PICKER, 202, 78, 55, 14, "Bit&map...", [this] { OnBitmapSymbol(); });
    AddButton(t, IDC_APPEARANCE_SYMBOL_PICKER, 202, 95, 55, 14, "&Symbol...", [this] { OnTrueTypeSymbol(); });
    // clicked reports the user's clicks and not a button set by the program, so UpdateData(FALSE)
    // does not run these handlers and mark the site as changed.
    QObject::connect(labeled, &QRadioButton::clicked, this, [this] { OnLabelShown(TRUE); });
    QObject::connect(symbolOnly, &QRadioButton::clicked, this, [this] { OnLabelShown(FALSE); });
    QObject::connect(standard, &QRadioButton::clicked, this, [this] { OnSymbolKind(0); });
    QObject::connect(bitmap, &QRadioButton::clicked, this, [this] { OnSymbolKind(1); });
    QObject::connect(truetype, &QRadioButton::clicked, this, [this] { OnSymbolKind(2); });
}

void CPPGSiteEditLabel::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_APPEARANCE_STANDARD, m_nSymbolKindRadio);
    DDX_Radio(pDX, IDC_APPEARANCE_LABELED, m_nLabelRadio);
}

BOOL CPPGSiteEditLabel::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_bDragging = FALSE;
    const QRect frame = GetDlgItem(IDC_APPEARANCE_PREVIEW)->geometry();
    m_rcPreview = plat::FromQRect(frame.adjusted(0, 0, -4, -4));
    // Saved before UpdateLabelPreview, which starts from these copies each time.
    m_rcLabelAtOpen = m_Site.m_rcLabel;
    m_rcSymbolAtOpen = m_Site.m_rcSymbol;
    m_ptAnchorAtOpen = m_Site.m_ptAnchor;
    if (m_Site.m_nSymbolKind == SITE_SYMBOL_PICTURE && m_Site.m_nPictureKind == SITE_PICTURE_FILE)
        m_Site.ReloadPicture();
    UpdateLabelPreview();
    m_nSymbolKindRadio = m_Site.m_nSymbolKind;
    EnableSymbolButtons(m_Site.m_nSymbolKind);
    m_nLabelRadio = m_Site.m_bShowLabel ? 0 : 1;
    GetDlgItem(IDC_APPEARANCE_FONT)->setEnabled(m_nLabelRadio == 0);
    GetDlgItem(IDC_APPEARANCE_FONT_COLOR)->setEnabled(m_nLabelRadio == 0);
    // The base call has already run an exchange, with the radio values from before; this second
    // one shows those just set.
    UpdateData(FALSE);
    // Made once and late, since painting and the mouse handler need the preview rectangle set
    // above.
    if (!m_pCanvas)
        m_pCanvas = new CDialogCanvas(
            this, [this](CDC& dc) { Paint(dc); },
            [this](UINT msg, UINT flags, POINT pt) { plat::Guarded([&] { OnMouse(msg, flags, pt); }); });
    InvalidatePreview();
    return TRUE;
}

void CPPGSiteEditLabel::EnableSymbolButtons(int kind)
{
    // Kind 0 leaves both pickers off, 1 turns on the bitmap one, and other kinds the symbol one.
    GetDlgItem(IDC_APPEARANCE_BITMAP_PICKER)->setEnabled(kind == 1);
    GetDlgItem(IDC_APPEARANCE_SYMBOL_PICKER)->setEnabled(kind != 0 && kind != 1);
}

void CPPGSiteEditLabel::UpdateLabelPreview()
{
    // Starting again from the opening values keeps repeated calls, such as the one after Apply,
    // from adding up their shifts.
    m_Site.m_rcLabel = m_rcLabelAtOpen;
    m_Site.m_rcSymbol = m_rcSymbolAtOpen;
    m_Site.m_ptAnchor = m_ptAnchorAtOpen;
    const RECT& p = m_rcPreview;
    const RECT& s = m_Site.m_rcSymbol;
    const int symbolWidth = s.right - s.left;
    const int symbolHeight = s.bottom - s.top;
    // Shifts the anchor by the way the symbol would have to go to sit in the middle. With a
    // preview from 0 to 200 and a symbol from 50 to 66, its left edge belongs at 100 - 8 = 92, so
    // an anchor at 58 moves by 42 to 100.
    m_Site.m_ptAnchor.x += (p.left + ((p.right - p.left) / 2 - symbolWidth / 2)) - s.left;
    m_Site.m_ptAnchor.y += (p.top + ((p.bottom - p.top) / 2 - symbolHeight / 2)) - s.top;
    const int dx = CGOUtility::TwipsToPixelsX(m_Site.m_nLabelOffsetX);
    const int dy = CGOUtility::TwipsToPixelsY(m_Site.m_nLabelOffsetY);
    const RECT& l = m_rcLabelAtOpen;
    const int x = m_Site.m_ptAnchor.x + dx;
    const int y = m_Site.m_ptAnchor.y + dy;
    // The label keeps its opening size. An offset of 10 pixels puts its left edge at 110 in the
    // example above.
    m_Site.m_rcLabel = RECT{x, y, x + (l.right - l.left), y + (l.bottom - l.top)};
}

void CPPGSiteEditLabel::StoreLabelOffset()
{
    const RECT& l = m_Site.m_rcLabel;
    const RECT& s = m_Site.m_rcSymbol;
    // Rectangles the map never filled (a site not drawn yet) say nothing
    // about where the label is: the stored offset stays.
    if (IsRectEmpty(l) || IsRectEmpty(s))
        return;
    // The reverse of UpdateLabelPreview: a symbol from 92 to 108 and a label starting at 110 give
    // 110 - 8 - 92 = 10 pixels, stored as twips. Both rectangles have to be in the same
    // coordinates.
    m_Site.m_nLabelOffsetX = CGOUtility::PixelsToTwipsX(l.left - (s.right - s.left) / 2 - s.left);
    m_Site.m_nLabelOffsetY = CGOUtility::PixelsToTwipsY(l.top - (s.bottom - s.top) / 2 - s.top);
}

void CPPGSiteEditLabel::RecordChange()
{
    // As the objects mark themselves after their sheet closes: the user's
    // own now, no longer a passing one.
    m_Site.m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_Site.m_dwFlags |= GOF_USER;
    SetModified(TRUE);
}

void CPPGSiteEditLabel::InvalidatePreview()
{
    if (m_pCanvas)
        m_pCanvas->InvalidateRect(&m_rcPreview);
}

void CPPGSiteEditLabel::Paint(CDC& dc)
{
    dc.SaveDC();
    dc.IntersectClipRect(m_rcPreview);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(m_rcPreview, CBrush(RGB(255, 255, 255)));
    // The preview draws as the map does, but it is no part of the map's mask.
    const DWORD flags = m_Site.m_dwFlags;
    // The symbol is drawn first so that the label lies over it where they meet.
    m_Site.DrawSymbol(&dc, nullptr);
    if (m_Site.m_bShowLabel)
        m_Site.DrawLabel(&dc, nullptr);
    m_Site.m_dwFlags = flags;
    dc.RestoreDC(-1);
}

void CPPGSiteEditLabel::DrawOutline(const RECT& rc)
{
    if (!m_pCanvas)
        return;
    CClientDC dc(m_pCanvas);
    dc.IntersectClipRect(m_rcPreview);
    // Inverting makes a second call with the same rectangle undo the first, so OnMouse can take an
    // outline away without a repaint.
    dc.SetROP2(R2_NOT);
    dc.SelectObject(CPen(PS_SOLID, 1, 0));
    const POINT corners[] = {{rc.left, rc.top}, {rc.right, rc.top}, {rc.right, rc.bottom}, {rc.left, rc.bottom},
                             {rc.left, rc.top}};
    dc.MoveTo(corners[0].x, corners[0].y);
    for (int i = 1; i < 5; ++i)
        dc.LineTo(corners[i].x, corners[i].y);
}

void CPPGSiteEditLabel::OnMouse(UINT msg, UINT, POINT pt)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        // A press outside the symbol picks up the label, even when it does not hit the label
        // itself.
        g_bDragSymbol = PtInRect(m_Site.m_rcSymbol, pt) != FALSE;
        m_rcDrag = g_bDragSymbol ? m_Site.m_rcSymbol : m_Site.m_rcLabel;
        m_bDragging = TRUE;
        m_ptDragStart = pt;
        break;
    case WM_MOUSEMOVE: {
        if (!m_bDragging)
            break;
        // The pointer is held inside the preview, the rectangle is not. With a preview from 0 to
        // 200 and a drag begun at 150, a pointer at 230 counts as 199 and the shift is 49.
        const POINT clamped{std::max(m_rcPreview.left, std::min<LONG>(pt.x, m_rcPreview.right - 1)),
                            std::max(m_rcPreview.top, std::min<LONG>(pt.y, m_rcPreview.bottom - 1))};
        // The rectangle in m_Site stays put during the drag, so each shift is measured from the
        // start.
        const RECT& from = g_bDragSymbol ? m_Site.m_rcSymbol : m_Site.m_rcLabel;
        const RECT outline = Offset(from, clamped.x - m_ptDragStart.x, clamped.y - m_ptDragStart.y);
        DrawOutline(m_rcDrag);
        DrawOutline(outline);
        m_rcDrag = outline;
        SetModified(TRUE);
        break;
    }
    case WM_LBUTTONUP:
        if (!m_bDragging)
            break;
        m_bDragging = FALSE;
        if (g_bDragSymbol) {
            m_Site.m_rcSymbol = m_rcDrag;
            // The anchor becomes the symbol's centre. The label stays where it is, so its offset
            // changes with the symbol's move.
            m_Site.m_ptAnchor = POINT{m_rcDrag.left + (m_rcDrag.right - m_rcDrag.left) / 2,
                                      m_rcDrag.top + (m_rcDrag.bottom - m_rcDrag.top) / 2};
        } else {
            m_Site.m_rcLabel = m_rcDrag;
        }
        InvalidatePreview();
        // Comes after the new rectangle is in m_Site, since the offset is worked out from there.
        StoreLabelOffset();
        RecordChange();
        break;
    default:
        break;
    }
}

void CPPGSiteEditLabel::OnLabelFont()
{
    CFontDialog dlg(&m_Site.m_LabelFont, CF_SCREENFONTS, this);
    if (dlg.DoModal() != IDOK)
        return;
    LOGFONTA chosen;
    dlg.GetCurrentFont(&chosen);
    const CFont font(chosen);
    // The choice is the site's label font from now on.
    m_Site.m_LabelFont = chosen;
    {
        CDC dc;
        dc.SelectObject(font);
        const SIZE extent = dc.GetTextExtent(m_Site.m_strText);
        m_Site.m_rcLabel.right = m_Site.m_rcLabel.left + extent.cx;
        m_Site.m_rcLabel.bottom = m_Site.m_rcLabel.top + extent.cy;
    }
    // The next paint lays the label out anew.
    m_Site.m_rcLabel = RECT{0, 0, 0, 0};
    // GetSize gives tenths of a point: 120 is stored as 12. Until a paint fills the emptied label
    // rectangle, StoreLabelOffset keeps the stored offset.
    m_Site.m_nLabelPointSize = dlg.GetSize() / 10;
    InvalidatePreview();
    RecordChange();
}

void CPPGSiteEditLabel::OnLabelColor()
{
    CColorDialog dlg(m_Site.m_crLabel, 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_Site.m_crLabel = dlg.GetColor();
    InvalidatePreview();
    RecordChange();
}

void CPPGSiteEditLabel::OnSymbolKind(int kind)
{
    EnableSymbolButtons(kind);
    m_Site.m_nSymbolKind = kind;
    if (kind != 0)
        RecordChange();
    InvalidatePreview();
}

void CPPGSiteEditLabel::OnLabelShown(BOOL shown)
{
    GetDlgItem(IDC_APPEARANCE_FONT)->setEnabled(shown);
    GetDlgItem(IDC_APPEARANCE_FONT_COLOR)->setEnabled(shown);
    m_Site.m_bShowLabel = shown;
    if (!shown)
        RecordChange();
    InvalidatePreview();
}

void CPPGSiteEditLabel::OnTrueTypeSymbol()
{
    CTrueTypeSymbolDialog dlg(this);
    // char may be signed: a glyph of code 183 can be stored as -73, and the cast makes it 183
    // again.
    dlg.m_chCharacter = static_cast<BYTE>(m_Site.m_chGlyph);
    dlg.m_nPointSize = m_Site.m_nPointSize;
    // Width 0 stands for no border. The dialog then keeps its own initial width, ready in case the
    // user turns the border on.
    if (m_Site.m_nGlyphOutlineWidth == 0)
        dlg.m_bBorder = FALSE;
    else
        dlg.m_nBorderWidth = m_Site.m_nGlyphOutlineWidth;
    dlg.m_Font = m_Site.m_GlyphFont;
    dlg.m_crFill = m_Site.m_crGlyphFill;
    dlg.m_crBorder = m_Site.m_crGlyphOutline;
    if (dlg.DoModal() != IDOK)
        return;
    m_Site.m_chGlyph = static_cast<char>(dlg.m_chCharacter);
    m_Site.m_nPointSize = dlg.m_nPointSize;
    m_Site.m_GlyphFont = dlg.m_Font;
    // The height from the dialog is dropped for a fixed -200; the chosen size is kept in
    // m_nPointSize.
    m_Site.m_GlyphFont.lfHeight = -200;
    m_Site.m_crGlyphFill = dlg.m_crFill;
    m_Site.m_crGlyphOutline = dlg.m_crBorder;
    m_Site.m_nGlyphOutlineWidth = dlg.m_bBorder ? dlg.m_nBorderWidth : 0;
    InvalidatePreview();
    RecordChange();
}

void CPPGSiteEditLabel::OnBitmapSymbol()
{
    CBitmapSymbolDialog dlg(this);
    dlg.m_nTypeRadio = m_Site.m_nPictureKind;
    dlg.m_strIconFile = m_Site.m_strIconFile;
    dlg.m_nIconIndex = m_Site.m_nIconIndex;
    dlg.m_nSizeRadio = m_Site.m_bSmallIcon ? 0 : 1;
    dlg.m_strBitmapFile = m_Site.m_strPictureFile;
    dlg.m_nStripCell = m_Site.m_nPictureCell;
    if (dlg.DoModal() != IDOK)
        return;
    m_Site.m_nPictureKind = dlg.m_nTypeRadio;
    m_Site.m_strIconFile = dlg.m_strIconFile;
    m_Site.m_nIconIndex = dlg.m_nIconIndex;
    m_Site.m_bSmallIcon = dlg.m_nSizeRadio == 0;
    // Set before ReloadPicture, which takes no argument and so depends on what m_Site holds.
    m_Site.m_strPictureFile = dlg.m_strBitmapFile;
    m_Site.m_nPictureCell = dlg.m_nStripCell;
    // The site keeps its picture as an image read whole from the file; one
    // that cannot be read leaves no picture.
    if (m_Site.m_nPictureKind == SITE_PICTURE_FILE)
        m_Site.ReloadPicture();
    InvalidatePreview();
    RecordChange();
}
