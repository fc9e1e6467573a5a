#include "app/clocks/ClockOptionsDialog.h"

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "mapengine/draw/GOUtility.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/wnd/wnd.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
// Room round the preview clock, and what a digital time needs above it
// for its marker strip.
constexpr int kPreviewMargin = 10;
constexpr int kEdgeOutside = 4;
constexpr int kPictureEdge = 2;

RECT Inflated(const RECT& r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

RECT TopLeftSquare(const RECT& r, int side) { return RECT{r.left, r.top, r.left + side, r.top + side}; }

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// The dialog's own client surface: it lies under the controls, paints what
// the dialog draws and takes the presses that no control takes.
class CClockOptionsDialog::Canvas : public CWnd {
public:
    explicit Canvas(CClockOptionsDialog& dialog) : CWnd(&dialog), m_dialog(dialog)
    {
        SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    }

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        m_dialog.OnPaint(&dc);
    }
    void OnLButtonDown(UINT flags, POINT pt) override { m_dialog.OnLButtonDown(flags, pt); }
    void OnTimer(UINT_PTR id) override { m_dialog.OnTimer(id); }

private:
    CClockOptionsDialog& m_dialog;
};

CClockOptionsDialog::CClockOptionsDialog(QWidget* parent) : CDialog(240, 234, "Clock Options", parent)
{
    m_bmLargeFace.LoadBitmap(static_cast<int>(IDB_DIAL_LARGE));
    m_bmSmallFace.LoadBitmap(static_cast<int>(IDB_DIAL_SMALL));
}

CClockOptionsDialog::~CClockOptionsDialog() = default;

// 25 units wider than the template, with the labels widened to match:
// the system's sans-serif needs that much more than the template's font.
void CClockOptionsDialog::BuildControls(plat::DialogTemplate& t)
{
    auto hidden = [](QWidget* w) {
        w->hide();
        return w;
    };
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    t.Add(IDC_CLOCKOPT_PREVIEW, 7, 7, 226, 88, hidden(frame));
    // The group box only frames; presses inside it reach the dial pictures.
    auto* group = t.Add(-1, 7, 98, 226, 96, new QGroupBox(QStringLiteral("Clock Type:")));
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The two type buttons are placed one after the other, so that they form
    // one group; the pictures between them on screen are placed after them.
    auto* analog = t.Add(IDC_CLOCKOPT_ANALOG, 15, 111, 40, 10, new QRadioButton(QStringLiteral("&Analog")));
    auto* digital = t.Add(IDC_CLOCKOPT_DIGITAL, 15, 162, 42, 10, new QRadioButton(QStringLiteral("&Digital")));
    t.Add(IDC_CLOCKOPT_LARGE_FACE, 59, 110, 45, 41, hidden(new QLabel));
    t.Add(IDC_CLOCKOPT_SMALL_FACE, 116, 110, 31, 29, hidden(new QLabel));
    auto* font = t.Add(IDC_CLOCKOPT_FONT, 58, 160, 56, 14, new QPushButton(QStringLiteral("Change Font...")));
    // The swatch is painted by the dialog; its hidden button is what the
    // label's key presses, so the colour can be chosen without a mouse too.
    auto* swatch = t.Add(IDC_CLOCKOPT_SWATCH, 119, 161, 20, 12, new QPushButton);
    swatch->setFocusPolicy(Qt::NoFocus);
    swatch->hide();
    t.Add(-1, 142, 163, 86, 8, new QLabel(QStringLiteral("&Background Color")))->setBuddy(swatch);
    auto* sunken = t.Add(IDC_CLOCKOPT_SUNKEN, 58, 178, 80, 10, new QCheckBox(QStringLiteral("&Sunken Border")));
    auto* seconds =
        t.Add(IDC_CLOCKOPT_SECONDS, 7, 198, 104, 10, new QCheckBox(QStringLiteral("Display Seconds in &Time")));
    t.Add(IDC_CLOCKOPT_APPLY_ALL, 112, 198, 121, 10, new QCheckBox(QStringLiteral("Apply Changes to All Cl&ocks")));
    auto* defaults =
        t.Add(IDC_CLOCKOPT_DEFAULTS, 7, 213, 60, 14, new QPushButton(QStringLiteral("D&efault Settings")));
    t.Add(IDOK, 129, 213, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 183, 213, 50, 14, new QPushButton(QStringLiteral("Cancel")));

    for (QAbstractButton* b : {static_cast<QAbstractButton*>(analog), static_cast<QAbstractButton*>(digital),
                               static_cast<QAbstractButton*>(sunken), static_cast<QAbstractButton*>(seconds)})
        connect(b, &QAbstractButton::clicked, this, [this] { plat::Guarded([this] { OnOptionClicked(); }); });
    connect(font, &QAbstractButton::clicked, this, [this] { plat::Guarded([this] { OnChangeFont(); }); });
    connect(swatch, &QAbstractButton::clicked, this, [this] { plat::Guarded([this] { OnBackgroundColor(); }); });
    connect(defaults, &QAbstractButton::clicked, this, [this] { plat::Guarded([this] { OnDefaultSettings(); }); });

    m_pCanvas = new Canvas(*this);
    m_pCanvas->Create(RECT{0, 0, width(), height()});
    m_pCanvas->lower();
}

void CClockOptionsDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_CLOCKOPT_ANALOG, m_nClockType);
    DDX_Check(pDX, IDC_CLOCKOPT_SUNKEN, m_bSunken);
    DDX_Check(pDX, IDC_CLOCKOPT_APPLY_ALL, m_bApplyToAll);
    DDX_Check(pDX, IDC_CLOCKOPT_SECONDS, m_bSeconds);
}

BOOL CClockOptionsDialog::OnInitDialog()
{
    const CClockFace& face = m_PreviewClock.GetFace();
    if (m_dwFlags & CLOCKFACE_ANALOG) {
        m_nClockType = 0;
    } else {
        m_nClockType = 1;
        m_bSunken = (m_dwFlags & CLOCKFACE_SUNKEN) ? TRUE : FALSE;
    }
    m_bSeconds = (m_dwFlags & CLOCKFACE_SECONDS) ? TRUE : FALSE;
    // The dial of the edited clock; its size follows the picture, so that
    // a stored pair that does not match still gives a whole dial.
    if (face.IsAnalog() && face.GetFaceBitmapId() == IDB_DIAL_SMALL) {
        m_nFaceBitmapId = IDB_DIAL_SMALL;
        m_nDiameter = DIAL_SMALL_DIAMETER;
    } else {
        m_nFaceBitmapId = IDB_DIAL_LARGE;
        m_nDiameter = DIAL_LARGE_DIAMETER;
    }
    CDialog::OnInitDialog();  // shows the members

    m_PreviewClock.Create(m_pCanvas, IDC_CLOCKOPT_PREVIEW_CLOCK, static_cast<UINT>(m_nFaceBitmapId), m_nDiameter,
                          m_dwFlags);
    // The first paint shows the time of now, not that of the first tick.
    m_PreviewClock.GetFace().SetTime(m_PreviewClock.GetClockTime());
    UpdatePreview();
    m_nTimerId = m_pCanvas->SetTimer(kClockOptionsTimerId, 1000) ? kClockOptionsTimerId : 0;
    return TRUE;
}

void CClockOptionsDialog::OnOK()
{
    CDialog::OnOK();
    if (EndResult() == IDOK)
        StopPreview();
}

void CClockOptionsDialog::OnCancel()
{
    StopPreview();
    CDialog::OnCancel();
}

void CClockOptionsDialog::StopPreview()
{
    if (m_pCanvas && m_nTimerId)
        m_pCanvas->KillTimer(m_nTimerId);
    m_nTimerId = 0;
}

ClockFaceSettings CClockOptionsDialog::ChosenSettings() const
{
    ClockFaceSettings s;
    m_PreviewClock.GetFace().GetSettings(&s);
    s.dwFlags = m_dwFlags;
    s.nFaceBitmapId = static_cast<UINT>(m_nFaceBitmapId);
    s.nDiameter = m_nDiameter;
    // The font chooser also chooses the text colour.
    s.bTextColorSet = m_bFontChanged;
    s.bBackgroundSet = m_bColorChanged;
    return s;
}

RECT CClockOptionsDialog::ItemRect(int id) const
{
    const QWidget* w = GetDlgItem(id);
    if (!w)
        return RECT{};
    const QRect g = w->geometry();
    return RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

CWnd* CClockOptionsDialog::Surface() const { return m_pCanvas; }

RECT CClockOptionsDialog::PreviewArea() const { return ItemRect(IDC_CLOCKOPT_PREVIEW); }

void CClockOptionsDialog::UpdatePreview()
{
    if (m_nClockType == 0) {
        m_dwFlags = (m_dwFlags & ~CLOCKFACE_DIGITAL) | CLOCKFACE_ANALOG;
    } else {
        m_dwFlags = (m_dwFlags & ~CLOCKFACE_ANALOG) | CLOCKFACE_DIGITAL;
        if (m_bSunken)
            m_dwFlags |= CLOCKFACE_SUNKEN;
        else
            m_dwFlags &= ~CLOCKFACE_SUNKEN;
    }
    if (m_bSeconds)
        m_dwFlags |= CLOCKFACE_SECONDS;
    else
        m_dwFlags &= ~CLOCKFACE_SECONDS;
    CClockFace& face = m_PreviewClock.GetFace();
    face.ReplaceFlags(m_dwFlags);
    if (m_nClockType == 0)
        face.SetFaceBitmap(static_cast<UINT>(m_nFaceBitmapId), m_nDiameter);

    // Measuring sets the clock's rectangle to its size at the origin, so the
    // place it was shown at is taken first.
    const RECT old = m_PreviewClock.GetRect();
    CDC measure;
    RECT size{};
    m_PreviewClock.CalcSize(&measure, &size);
    const LONG w = size.right - size.left + kPreviewMargin;
    const LONG h = size.bottom - size.top + (m_nClockType == 0 ? 0 : CClockFace::kMarkerStrip) + kPreviewMargin;
    const RECT area = PreviewArea();
    const LONG left = area.left + (area.right - area.left - w) / 2;
    const LONG top = area.top + (area.bottom - area.top - h) / 2;
    const RECT placed{left, top, left + w, top + h};
    m_PreviewClock.SetRect(placed);
    if (!m_pCanvas)
        return;
    // A clock larger than the area leaves nothing behind either.
    for (const RECT& r : {area, old, placed}) {
        if (IsEmptyRect(r))
            continue;
        const RECT grown = Inflated(r, kEdgeOutside);
        m_pCanvas->InvalidateRect(&grown, TRUE);
    }
}

void CClockOptionsDialog::OnOptionClicked()
{
    UpdateData(TRUE);
    UpdatePreview();
}

void CClockOptionsDialog::ChooseFace(int faceBitmapId, int diameter)
{
    m_nFaceBitmapId = faceBitmapId;
    m_nDiameter = diameter;
    UpdatePreview();
}

BOOL CClockOptionsDialog::OnLButtonDown(UINT, POINT pt)
{
    UpdateData(TRUE);
    if (m_nClockType == 0) {
        if (PtInRect(TopLeftSquare(ItemRect(IDC_CLOCKOPT_LARGE_FACE), DIAL_LARGE_DIAMETER), pt)) {
            ChooseFace(IDB_DIAL_LARGE, DIAL_LARGE_DIAMETER);
            return TRUE;
        }
        if (PtInRect(TopLeftSquare(ItemRect(IDC_CLOCKOPT_SMALL_FACE), DIAL_SMALL_DIAMETER), pt)) {
            ChooseFace(IDB_DIAL_SMALL, DIAL_SMALL_DIAMETER);
            return TRUE;
        }
    }
    if (PtInRect(ItemRect(IDC_CLOCKOPT_SWATCH), pt)) {
        OnBackgroundColor();
        return TRUE;
    }
    return FALSE;
}

void CClockOptionsDialog::OnBackgroundColor()
{
    CClockFace& face = m_PreviewClock.GetFace();
    CColorDialog dlg(face.GetBackgroundColor(), 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    face.SetBackgroundColor(dlg.GetColor());
    if (m_pCanvas) {
        const RECT swatch = ItemRect(IDC_CLOCKOPT_SWATCH);
        m_pCanvas->InvalidateRect(&swatch, TRUE);
    }
    UpdatePreview();
    m_bColorChanged = TRUE;
}

void CClockOptionsDialog::OnChangeFont()
{
    CClockFace& face = m_PreviewClock.GetFace();
    LOGFONTA lf = face.GetFont();
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS, this);
    dlg.m_crColor = face.GetTextColor();
    if (dlg.DoModal() != IDOK)
        return;
    dlg.GetCurrentFont(&lf);
    // A stored look may not ask for a taller font than this; one that did
    // would be refused at the next start and the clock would lose its look.
    if (std::abs(lf.lfHeight) > ClockFaceSettings::kMaxFontHeight)
        lf.lfHeight = lf.lfHeight < 0 ? -ClockFaceSettings::kMaxFontHeight : ClockFaceSettings::kMaxFontHeight;
    face.SetFont(lf);
    face.SetTextColor(dlg.GetColor());
    m_bFontChanged = TRUE;
    UpdatePreview();
}

void CClockOptionsDialog::OnDefaultSettings()
{
    m_nClockType = 0;
    m_bSunken = TRUE;
    m_bApplyToAll = FALSE;
    m_bSeconds = TRUE;
    m_nFaceBitmapId = IDB_DIAL_LARGE;
    m_nDiameter = DIAL_LARGE_DIAMETER;
    // The markers are the tray's to give; the defaults leave them.
    m_dwFlags = CLOCKFACE_DEFAULT_FLAGS | (m_dwFlags & CLOCKFACE_MARKERS);
    m_bFontChanged = FALSE;
    m_bColorChanged = FALSE;
    CClockFace& face = m_PreviewClock.GetFace();
    face.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    face.SetBackgroundColor(GetSysColor(COLOR_BTNSHADOW));
    UpdateData(FALSE);
    if (m_pCanvas) {
        const RECT swatch = ItemRect(IDC_CLOCKOPT_SWATCH);
        m_pCanvas->InvalidateRect(&swatch, TRUE);
    }
    UpdatePreview();
}

void CClockOptionsDialog::OnTimer(UINT_PTR id)
{
    if (id != kClockOptionsTimerId || !m_pCanvas)
        return;
    CClientDC dc(m_pCanvas);
    m_PreviewClock.OnTick(&dc, 0, 0);
}

void CClockOptionsDialog::OnPaint(CDC* dc)
{
    if (!dc)
        return;
    if (m_nTimerId || m_PreviewClock.GetCity())
        m_PreviewClock.Draw(dc);

    const COLORREF background = m_PreviewClock.GetFace().GetBackgroundColor();
    RECT swatch = ItemRect(IDC_CLOCKOPT_SWATCH);
    const CBrush oldBrush = dc->SelectObject(CBrush(background));
    const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, background));
    dc->Rectangle(swatch);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    dc->DrawEdge(&swatch, EDGE_SUNKEN, BF_RECT);

    RECT clock = Inflated(m_PreviewClock.GetRect(), kEdgeOutside);
    if (!IsEmptyRect(m_PreviewClock.GetRect()))
        dc->DrawEdge(&clock, EDGE_RAISED, BF_RECT);

    struct Picture {
        const CBitmap* bitmap;
        int id;
        int side;
    };
    const Picture pictures[] = {{&m_bmLargeFace, IDC_CLOCKOPT_LARGE_FACE, DIAL_LARGE_DIAMETER},
                                {&m_bmSmallFace, IDC_CLOCKOPT_SMALL_FACE, DIAL_SMALL_DIAMETER}};
    CDC src;
    src.CreateCompatibleDC(dc);
    for (const Picture& p : pictures) {
        const RECT at = TopLeftSquare(ItemRect(p.id), p.side);
        if (!p.bitmap->IsNull()) {
            src.SelectObject(p.bitmap);
            CGOUtility::DrawTransparent(dc, at.left, at.top, p.side, p.side, &src, 0, 0, kKey);
        }
        RECT edge = Inflated(at, kPictureEdge);
        dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    }
}
