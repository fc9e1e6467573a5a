/*
 * Turns a stored site, a symbol and a name at a longitude and latitude, into pixels, and handles
 * its mouse input, archive record and property sheet. Draw projects the position into m_ptAnchor;
 * DrawSymbol and DrawLabel then leave the areas they cover in m_rcSymbol and m_rcLabel and join
 * them in m_rcBounds. Hit testing and the selection outline read those rectangles, so they answer
 * for the site as last drawn. Picture files are loaded when a record is read or an edit is taken,
 * icons at their first drawing. Sheet edits go through a scratch site and CopyFrom.
 */
#include "mapengine/objects/SiteObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <QFontMetrics>
#include <QTransform>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureRecordFile.h"
#include "mapengine/draw/GOUtility.h"
#include "mapengine/MapView.h"
#include "platform/base/codepage.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/gdi/sysmetrics.h"

IMPLEMENT_SERIAL(CSiteObject, CGraphicObject, 1)

namespace {

constexpr int kTestSiteCode = 211;
// Cells are numbered from 0, so 22 is the last of 23. Serialize clamps loaded cells to it and
// DrawStripCell draws nothing beyond it.
constexpr int kLastStripCell = 22;
// Keyed blits leave out pixels of this colour. WithKeyForAlpha and DrawMask write and compare the
// same colour as a literal, so all of them have to change together.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Lower-cases the characters of s but not those of ext, so ext must be given in lower case:
// "A.PNG" matches ".png" and nothing matches ".PNG".
bool EndsWithNoCase(const std::string& s, const char* ext)
{
    const size_t n = std::strlen(ext);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[s.size() - n + i];
        if (std::tolower(static_cast<unsigned char>(c)) != ext[i])
            return false;
    }
    return true;
}

// Chooses the decoder by the first bytes, not by the file name. Data that is neither BMP nor PNG
// gives a null image, which ReloadPicture treats as no picture.
QImage DecodePicture(const std::vector<uint8_t>& bytes)
{
    constexpr size_t kFileHeader = 14;
    // A BMP file is a 14-byte file header followed by a packed DIB, so the decoder is given the
    // bytes after that header.
    if (bytes.size() > kFileHeader && bytes[0] == 'B' && bytes[1] == 'M')
        return plat::PackedDibToImage(bytes.data() + kFileHeader, bytes.size() - kFileHeader);
    QImage image;
    if (bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P')
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return image;
}


void BlitImage(CDC* dc, const QImage& image, int x, int y, bool keyed)
{
    CBitmap bitmap;
    if (!bitmap.Attach(image))
        return;
    CDC mem;
    mem.SelectObject(&bitmap);
    if (keyed)
        dc->TransparentBlit(x, y, image.width(), image.height(), &mem, 0, 0, kKey);
    else
        dc->BitBlt(x, y, image.width(), image.height(), &mem, 0, 0, SRCCOPY);
    // Takes the bitmap out of the memory DC before either of them is destroyed at the end of the
    // function.
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Lets DrawSymbol and DrawLabel be called without a region: Draw passes null because it needs just
// the rectangles.
void SetRegion(CRgn* rgn, const RECT& rc)
{
    if (rgn)
        rgn->CreateRectRgnIndirect(rc);
}

}  // namespace

POINT AnchorOf(const CMapView& engine, double longitude, double latitude)
{
    POINT p;
    engine.GeoToClient(longitude, latitude, &p);
    // A point the projection cannot take lands at the edge of int.
    return POINT{plat::ClampCoord(p.x), plat::ClampCoord(p.y)};
}

// Opens first and then examines the open descriptor, so the file whose type and size are checked
// is the one that is read. Every failure leaves out empty, whatever it held before.
bool ReadSmallRegularFile(const std::string& utf8Path, std::vector<uint8_t>& out)
{
    out.clear();
    if (utf8Path.empty())
        return false;
    // Non-blocking, so that a pipe or device named here never waits.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    // The size must be above 0 and below the cap before anything is allocated. An empty file
    // counts as a failure, so callers never decode a zero-length buffer.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < kMaxSitePictureFile;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // read may return fewer bytes than asked for, so it is repeated until the buffer is full.
        // If the file ends early, the buffer shrinks to what arrived, and a single byte is enough
        // to succeed.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
        ok = got > 0;
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

// The 60 bytes are five 4-byte numbers, eight single bytes and the 32-byte face name. Both
// branches name the fields in the same order; changing one alone would shift everything after it
// in the archive.
void ArchiveLogFont(CArchive& ar, LOGFONTA& lf)
{
    if (ar.IsStoring()) {
        ar << lf.lfHeight << lf.lfWidth << lf.lfEscapement << lf.lfOrientation << lf.lfWeight;
        ar << lf.lfItalic << lf.lfUnderline << lf.lfStrikeOut << lf.lfCharSet << lf.lfOutPrecision
           << lf.lfClipPrecision << lf.lfQuality << lf.lfPitchAndFamily;
        ar.Write(lf.lfFaceName, sizeof lf.lfFaceName);
        return;
    }
    ar >> lf.lfHeight >> lf.lfWidth >> lf.lfEscapement >> lf.lfOrientation >> lf.lfWeight;
    ar >> lf.lfItalic >> lf.lfUnderline >> lf.lfStrikeOut >> lf.lfCharSet >> lf.lfOutPrecision >>
        lf.lfClipPrecision >> lf.lfQuality >> lf.lfPitchAndFamily;
    ar.Read(lf.lfFaceName, sizeof lf.lfFaceName);
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
}

CSiteObject::CSiteObject()
{
    m_nKind = GOK_SITE;
    m_dwFlags = GOF_AUTOSIZE | GOF_MASK;
    m_nPointSize = 20;
    m_nMinSize = 7;
    m_nMaxSize = 72;
    // Empty text is how BeginCreate recognises a site that still has to be placed by a click.
    m_strText.clear();
    m_LabelFont.lfHeight = 120;
    m_LabelFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_LabelFont, "Arial");
    // GlyphPath measures the glyph at this height and scales the result, so the size on the map
    // comes from m_nPointSize and not from here.
    m_GlyphFont.lfHeight = -200;
    m_GlyphFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_GlyphFont, "Sitemark Symbols");
}

CSiteObject::~CSiteObject() = default;

// Writes and reads the fields in one fixed order with no tags between them. A field added or moved
// in one branch must be matched in the other, or old and new values land in the wrong members.
void CSiteObject::Serialize(CArchive& ar)
{
    CGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_nPictureKind) << m_strIconFile << static_cast<int32_t>(m_nIconIndex)
           << static_cast<int32_t>(m_bSmallIcon ? 1 : 0) << m_strPictureFile << static_cast<int32_t>(m_nPictureCell)
           << m_crHalo << m_crLabel << m_dLongitude << m_dLatitude;
        ArchiveLogFont(ar, m_LabelFont);
        ar << static_cast<int32_t>(m_nLabelPointSize) << static_cast<int32_t>(m_nReserved)
           << static_cast<int32_t>(m_nLabelOffsetX) << static_cast<int32_t>(m_nLabelOffsetY) << m_strText
           << static_cast<int32_t>(m_bShowLabel) << static_cast<int32_t>(m_nSymbolKind) << m_crGlyphFill
           << m_crGlyphOutline << static_cast<int32_t>(m_nGlyphOutlineWidth)
           << static_cast<uint8_t>(m_chGlyph);
        ArchiveLogFont(ar, m_GlyphFont);
        ar << static_cast<int32_t>(m_nSymbolCell);
        return;
    }
    // Integers and flags are read into 32-bit locals, the width the storing branch casts to, and
    // are clamped or turned into TRUE and FALSE before the members take them.
    int32_t pictureKind = 0, iconIndex = 0, smallIcon = 0, pictureCell = 0;
    ar >> pictureKind >> m_strIconFile >> iconIndex >> smallIcon >> m_strPictureFile >> pictureCell >> m_crHalo >>
        m_crLabel >> m_dLongitude >> m_dLatitude;
    ArchiveLogFont(ar, m_LabelFont);
    int32_t labelSize = 0, reserved = 0, dx = 0, dy = 0, showLabel = 0, symbolKind = 0, outline = 0, cell = 0;
    uint8_t glyph = 0;
    ar >> labelSize >> reserved >> dx >> dy >> m_strText >> showLabel >> symbolKind >> m_crGlyphFill >>
        m_crGlyphOutline >> outline >> glyph;
    ArchiveLogFont(ar, m_GlyphFont);
    ar >> cell;
    m_nPictureKind = pictureKind;
    m_nIconIndex = iconIndex;
    m_bSmallIcon = smallIcon ? TRUE : FALSE;
    // Cells become blit offsets into the strip.
    m_nPictureCell = ClampInt(pictureCell, 0, kLastStripCell);
    // Here -1 is allowed and means no symbol, since DrawStripCell ignores negative cells. A
    // picture cell has no such value and starts at 0.
    m_nSymbolCell = ClampInt(cell, -1, kLastStripCell);
    m_nLabelPointSize = labelSize;
    m_nReserved = reserved;
    m_nLabelOffsetX = dx;
    m_nLabelOffsetY = dy;
    m_bShowLabel = showLabel ? TRUE : FALSE;
    m_nSymbolKind = symbolKind;
    m_nGlyphOutlineWidth = ClampInt(outline, 0, 64);
    m_chGlyph = static_cast<char>(glyph);
    // The image itself is not archived, only its path. The old one is dropped even when the loaded
    // record uses another picture kind, so HasPicture cannot report a leftover.
    m_Picture = QImage();
    if (m_nPictureKind == SITE_PICTURE_FILE)
        ReloadPicture();
}

// Clears the picture first, so each early return leaves none. The RGB32 copy has no transparency,
// which suits DrawPicture: it blits a picture file without the key colour.
void CSiteObject::ReloadPicture()
{
    m_Picture = QImage();
    std::vector<uint8_t> bytes;
    if (!ReadSmallRegularFile(m_strPictureFile, bytes))
        return;
    const QImage image = DecodePicture(bytes);
    if (!image.isNull())
        m_Picture = image.convertToFormat(QImage::Format_RGB32);
}

// A loaded site needs only its label offset and GOF_COMPLETE, which stops DrawLabel from resetting
// that offset. For a new one the label font is chosen by code, and empty text makes it a test site
// waiting for a click.
BOOL CSiteObject::BeginCreate(BOOL loaded)
{
    if (loaded) {
        m_nLabelOffsetX = 90;
        m_nLabelOffsetY = 0;
        m_dwFlags |= GOF_COMPLETE;
        return TRUE;
    }
    int points = 7;
    LONG weight = FW_NORMAL;
    // Codes 201 and 204 get 9 points bold, 202, 205 and -1 get 9 points normal, 203 and 206 get 8,
    // and the others keep 7.
    switch (m_nCode) {
    case 201:
    case 204:
        points = 9;
        weight = FW_BOLD;
        break;
    case 202:
    case 205:
    case -1:
        points = 9;
        break;
    case 203:
    case 206:
        points = 8;
        break;
    default:
        break;
    }
    m_nLabelPointSize = points;
    m_LabelFont.lfWeight = weight;
    plat::SetFaceName(m_LabelFont, "Arial");
    // An inch is 1440 twips, so converting that many gives the pixels per inch. At 96, a 9-point
    // label becomes -(9 * 96 / 72) = -12; the negative sign asks for character height rather than
    // cell height. Without a usable resolution -12 is taken directly.
    const int dpi = CGOUtility::TwipsToPixelsY(1440);
    m_LabelFont.lfHeight = dpi > 0 ? -(points * dpi / 72) : -12;
    m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_dwFlags |= GOF_USER;
    // GOF_PLACING makes the next OnLButtonDown put the site where the click falls. The symbol cell
    // is looked up from the code here because nothing later in this method derives it.
    if (m_strText.empty()) {
        m_dwFlags |= GOF_SHOWN | GOF_PLACING;
        m_dwPeriods = 0x555550;
        m_strText = "Test";
        m_nCode = kTestSiteCode;
        m_nSymbolCell = CFeatureCodeInfo::GetSymbolIndex(kTestSiteCode);
    }
    return TRUE;
}

// Projects the site again at each drawing, so a moved or zoomed map needs no separate update.
// Nothing happens without a DC or without GOF_SHOWN, and the rectangles then keep their earlier
// values.
void CSiteObject::Draw(CDC* dc, const RECT* clip)
{
    if (!dc || !(m_dwFlags & GOF_SHOWN))
        return;
    if (clip) {
        dc->SaveDC();
        dc->IntersectClipRect(*clip);
    }
    // Without an engine there is no projection, and the anchor set earlier is used as it stands.
    if (m_pMapEngine)
        m_ptAnchor = AnchorOf(*m_pMapEngine, m_dLongitude, m_dLatitude);
    // Emptied first because DrawSymbol and DrawLabel each add their rectangle to it; otherwise the
    // bounds would keep growing over every place the site has been.
    m_rcBounds = RECT{0, 0, 0, 0};
    DrawSymbol(dc, nullptr);
    const bool label = IsLabelDrawn();
    if (label)
        DrawLabel(dc, nullptr);
    // The mask is left alone during a drag or a refresh. It is painted after symbol and label
    // because it uses the rectangles they have just set.
    if ((m_dwFlags & GOF_MASK) && !(m_dwFlags & (GOF_REFRESH | GOF_DRAGGING)) && m_pMapEngine &&
        m_pMapEngine->Canvas().GetMaskDC())
        PaintMask(m_pMapEngine->Canvas().GetMaskDC());
    if ((m_dwFlags & GOF_SELECTED) && InDesignMode()) {
        // One outline round symbol and label: where they overlap, neither's
        // inner edge is drawn. Made only here, not at every site's drawing.
        CRgn outline, labelArea;
        outline.CreateRectRgnIndirect(m_rcSymbol);
        if (label) {
            labelArea.CreateRectRgnIndirect(m_rcLabel);
            outline.CombineRgn(outline, labelArea, RGN_OR);
        }
        dc->FrameRgn(outline, CBrush(RGB(0, 0, 0)), 1, 1);
    }
    // Matches the SaveDC above, which was made only when there was a clip; an unpaired restore
    // would undo the caller's state.
    if (clip)
        dc->RestoreDC(-1);
}

// Cells run left to right, then down, so in a strip 12 columns wide cell 14 is column 2 of row 1.
// A cell outside the strip is skipped rather than read from beyond its edge.
void CSiteObject::DrawStripCell(CDC* dc, int cell, int x, int y)
{
    if (!m_pMapEngine || cell < 0 || cell > kLastStripCell)
        return;
    CBitmap& strip = m_pMapEngine->Canvas().SymbolStrip();
    if (strip.IsNull())
        return;
    const SIZE size = strip.GetSize();
    const int columns = size.cx / kSymbolCellSize;
    const int rows = size.cy / kSymbolCellSize;
    // A missing or too narrow strip has no cells at all.
    if (columns <= 0 || rows <= 0 || cell >= columns * rows)
        return;
    CDC mem;
    mem.SelectObject(&strip);
    // Shifting by 5 pixels puts the cell's upper left corner there, so that x and y name its
    // middle.
    CGOUtility::DrawTransparent(dc, x - 5, y - 5, kSymbolCellSize, kSymbolCellSize, &mem,
                                (cell % columns) * kSymbolCellSize, (cell / columns) * kSymbolCellSize, kKey);
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
}

// Draws the symbol for its kind and records where it lies. The union with m_rcBounds relies on
// Draw having emptied that rectangle and works the same before or after the label's.
void CSiteObject::DrawSymbol(CDC* dc, CRgn* outRegion)
{
    const int x = m_ptAnchor.x;
    const int y = m_ptAnchor.y;
    switch (m_nSymbolKind) {
    case SITE_SYMBOL_CELL:
        dc->SetBkMode(TRANSPARENT);
        DrawStripCell(dc, m_nSymbolCell, x, y);
        m_rcSymbol = RECT{x - 5, y - 5, x + 5, y + 5};
        break;
    case SITE_SYMBOL_PICTURE:
        DrawPicture(dc);
        break;
    case SITE_SYMBOL_GLYPH:
        DrawGlyph(dc, false);
        break;
    default:
        break;
    }
    RECT both;
    UnionRect(both, m_rcBounds, m_rcSymbol);
    m_rcBounds = both;
    SetRegion(outRegion, m_rcSymbol);
}

// Returns the icon at system icon size, with transparent pixels in the key colour. Only index 0
// can be loaded; another index gives a null image, which DrawPicture skips.
QImage CSiteObject::LoadIcon() const
{
    if (m_nIconIndex != 0)
        return QImage();
    // The size is part of the key, so switching between small and large reads the file again. The
    // suffix also means a key is never empty and cannot match the initial cache.
    const std::string key = m_strIconFile + (m_bSmallIcon ? "\n16" : "\n32");
    if (key == m_strIconKey)
        return m_Icon;
    // Stored before the file is read, so that a missing or undecodable file is remembered as a
    // null icon and not tried again at every repaint. A file changed on disk under the same path
    // is not noticed either.
    m_strIconKey = key;
    m_Icon = QImage();
    std::vector<uint8_t> bytes;
    if (!ReadSmallRegularFile(m_strIconFile, bytes))
        return QImage();
    const int cx = GetSystemMetrics(m_bSmallIcon ? SM_CXSMICON : SM_CXICON);
    const int cy = GetSystemMetrics(m_bSmallIcon ? SM_CYSMICON : SM_CYICON);
    QImage image;
    if (EndsWithNoCase(m_strIconFile, ".ico")) {
        const QIcon icon = plat::IconFromIcoBytes(bytes.data(), bytes.size());
        if (!icon.isNull())
            image = icon.pixmap(cx, cy).toImage();
    } else if (EndsWithNoCase(m_strIconFile, ".png")) {
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    }
    if (image.isNull())
        return QImage();
    // A PNG has its own size and QIcon may deliver less than was asked for, so both are brought to
    // the system size here.
    if (image.width() != cx || image.height() != cy)
        image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_Icon = WithKeyForAlpha(image);
    return m_Icon;
}

// Each kind sets m_rcSymbol itself, because only here is the size of what was drawn known.
void CSiteObject::DrawPicture(CDC* dc)
{
    const int x = m_ptAnchor.x;
    const int y = m_ptAnchor.y;
    switch (m_nPictureKind) {
    case SITE_PICTURE_CELL:
        DrawStripCell(dc, m_nPictureCell, x, y);
        m_rcSymbol = RECT{x - 5, y - 5, x + 6, y + 6};
        break;
    case SITE_PICTURE_FILE:
        if (!m_Picture.isNull()) {
            const int w = m_Picture.width();
            const int h = m_Picture.height();
            // Centred on the anchor: a 40 by 20 picture at (100, 80) takes (80, 70) to (120, 90).
            m_rcSymbol = RECT{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
            BlitImage(dc, m_Picture, m_rcSymbol.left, m_rcSymbol.top, false);
        }
        break;
    case SITE_PICTURE_ICON: {
        if (m_nIconIndex < 0)
            break;
        const QImage icon = LoadIcon();
        if (icon.isNull())
            break;
        const int cx = icon.width();
        const int cy = icon.height();
        m_rcSymbol = RECT{x - cx / 2, y - cy / 2, x + cx / 2, y + cy / 2};
        // Keyed, because LoadIcon has turned the transparent pixels into the key colour; a plain
        // blit would show them as magenta.
        BlitImage(dc, icon, m_rcSymbol.left, m_rcSymbol.top, true);
        break;
    }
    default:
        break;
    }
}

// Takes the outline at a height of 200 pixels and scales it down, which keeps its shape finer than
// outlining at the small final size. It also sets m_rcSymbol, so DrawGlyph updates the hit area
// even when it draws for a mask.
QPainterPath CSiteObject::GlyphPath()
{
    LOGFONTA lf = m_GlyphFont;
    lf.lfHeight = -200;
    const QFont font = plat::ToQFont(lf);
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdString(plat::Cp1252ToUtf8(std::string(1, m_chGlyph)));
    QPainterPath path;
    path.addText(0, metrics.ascent(), font, text);
    if (path.isEmpty())
        return path;
    const QRectF box = path.boundingRect();
    // The cell is widened to the outline where a glyph reaches past its advance or line height, so
    // that it still ends inside the fitted rectangle.
    const double cx = std::max<double>(metrics.horizontalAdvance(text), box.right());
    const double cy = std::max<double>(metrics.height(), box.bottom());
    // Written as a negated comparison so that a NaN is refused as well as zero; both values are
    // divisors below.
    if (!(cx > 0) || !(cy > 0))
        return QPainterPath();
    const int x = m_ptAnchor.x;
    const int y = m_ptAnchor.y;
    // A point is 20 twips, so size 20 becomes 400 twips. The product is made in 64 bits and
    // clamped, since a very large point size would overflow int.
    const int h = CGOUtility::TwipsToPixelsY(plat::ClampCoord(static_cast<int64_t>(m_nPointSize) * 20));
    RECT rc;
    rc.top = y - h / 2;
    rc.bottom = y + h / 2;
    // Keeps the proportions of the cell: one 100 wide and 200 high in a rectangle 40 pixels high
    // is 20 wide, 10 on either side of the anchor.
    const double width = (rc.bottom - rc.top) * cx / cy;
    rc.left = x - TruncToInt(width * 0.5);
    rc.right = x + TruncToInt(width * 0.5);
    m_rcSymbol = rc;
    QTransform fit;
    // Qt applies the transform added last first, so the outline is scaled at its origin and then
    // moved to the rectangle. The other order would scale the position too.
    fit.translate(rc.left, rc.top);
    fit.scale((rc.right - rc.left) / cx, (rc.bottom - rc.top) / cy);
    return fit.map(path);
}

// Flattens the outline into polygons and draws them in one call, so that the holes in a letter are
// cut by the fill rule. For a mask, fill and outline are white but the shape and pen width stay
// the same.
void CSiteObject::DrawGlyph(CDC* dc, bool mask)
{
    const QPainterPath path = GlyphPath();
    if (path.isEmpty())
        return;
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        // Fewer than three points enclose no area. Such a piece is left out of points and counts
        // alike, because PolyPolygon finds each polygon by adding up the counts before it.
        if (polygon.size() < 3)
            continue;
        for (const QPointF& p : polygon)
            points.push_back(POINT{TruncToInt(p.x()), TruncToInt(p.y())});
        counts.push_back(static_cast<INT>(polygon.size()));
    }
    if (counts.empty())
        return;
    dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetPolyFillMode(WINDING);
    const COLORREF fill = mask ? kWhite : m_crGlyphFill;
    dc->SelectObject(CBrush(fill));
    // Width 0 means no outline. It needs a null pen, since a solid GDI pen of width 0 still draws
    // a line one pixel wide.
    if (m_nGlyphOutlineWidth != 0)
        dc->SelectObject(CPen(PS_SOLID, m_nGlyphOutlineWidth, mask ? kWhite : m_crGlyphOutline));
    else
        dc->SelectObject(CPen(PS_NULL, 1, 0));
    dc->PolyPolygon(points.data(), counts.data(), static_cast<int>(counts.size()));
    dc->RestoreDC(-1);
}

void CSiteObject::DrawHaloText(CDC* dc, int x, int y)
{
    if (m_dwFlags & GOF_HALO)
        dc->HaloTextOut(x, y, m_strText, m_crHalo);
    else
        dc->TextOut(x, y, m_strText);
}

// Draws the name at its offset from the anchor, which Draw or a click must have set before, and
// records the rectangle that hit testing and the masks use.
void CSiteObject::DrawLabel(CDC* dc, CRgn* outRegion)
{
    dc->SetBkMode(TRANSPARENT);
    if (m_bShowLabel) {
        const CFont font(m_LabelFont);
        const CFont oldFont = dc->SelectObject(font);
        const SIZE extent = dc->GetTextExtent(m_strText);
        // Until its first drawing a user's site gets the default offset; GOF_COMPLETE, set at the
        // end of this method, then lets later offsets stand.
        if ((m_dwFlags & GOF_USER) && !(m_dwFlags & GOF_COMPLETE)) {
            m_nLabelOffsetX = 90;
            m_nLabelOffsetY = 0;
        }
        // Offsets are kept in twips so that they look alike at any resolution: 90 twips are 6
        // pixels at 96 per inch.
        const int dx = CGOUtility::TwipsToPixelsX(m_nLabelOffsetX);
        const int dy = CGOUtility::TwipsToPixelsY(m_nLabelOffsetY);
        const int x = m_ptAnchor.x + dx;
        const int y = m_ptAnchor.y + dy;
        m_rcLabel = RECT{x, y, x + extent.cx, y + extent.cy};
        const COLORREF oldColour = dc->SetTextColor(m_crLabel);
        // The box goes down before the text, or it would cover it. It reaches 3 pixels past the
        // text on the left and right, which m_rcLabel does not include.
        if (m_dwFlags & GOF_LABELBOX) {
            const CBrush oldBrush = dc->SelectObject(CBrush(RGB(255, 255, 0)));
            dc->Rectangle(m_rcLabel.left - 3, m_rcLabel.top, m_rcLabel.right + 3, m_rcLabel.bottom);
            dc->SelectObject(oldBrush);
        }
        DrawHaloText(dc, x, y);
        dc->SelectObject(oldFont);
        dc->SetTextColor(oldColour);
    }
    RECT both;
    UnionRect(both, m_rcBounds, m_rcLabel);
    m_rcBounds = both;
    SetRegion(outRegion, m_rcLabel);
    m_dwFlags |= GOF_COMPLETE;
}

void CSiteObject::PaintMask(CDC* dc)
{
    // The engine's mask keeps the whole area a site takes, so that later
    // labels keep off the gaps between its letters too.
    if (m_nSymbolKind == SITE_SYMBOL_GLYPH)
        DrawGlyph(dc, true);
    else
        dc->FillSolidRect(m_rcSymbol, kWhite);
    if (IsLabelDrawn())
        dc->FillSolidRect(m_rcLabel, kWhite);
}

// Works from the anchor and rectangles of the last Draw and projects nothing itself, so the site
// must have been drawn at its present place first.
void CSiteObject::DrawMask(CDC* dc)
{
    if (!dc)
        return;
    // The shape itself: the symbol's drawn pixels and the label's letters.
    switch (m_nSymbolKind) {
    case SITE_SYMBOL_GLYPH:
        DrawGlyph(dc, true);
        break;
    case SITE_SYMBOL_CELL:
    case SITE_SYMBOL_PICTURE: {
        const bool cell = m_nSymbolKind == SITE_SYMBOL_CELL || m_nPictureKind == SITE_PICTURE_CELL;
        // A picture file or icon is masked as its whole rectangle; only strip cells are tested
        // pixel by pixel.
        if (!cell) {
            dc->FillSolidRect(m_rcSymbol, kWhite);
            break;
        }
        const int index = m_nSymbolKind == SITE_SYMBOL_CELL ? m_nSymbolCell : m_nPictureCell;
        CBitmap cellImage;
        if (!cellImage.CreateBitmap(kSymbolCellSize, kSymbolCellSize))
            break;
        // Filled with the key colour beforehand, so that whatever DrawStripCell leaves out can be
        // told from what it draws.
        cellImage.Image()->fill(0xFFFF00FFu);
        CDC cellDC;
        cellDC.SelectObject(&cellImage);
        // DrawStripCell subtracts 5 from both coordinates, so (5, 5) puts the cell at the corner
        // of the small bitmap.
        DrawStripCell(&cellDC, index, 5, 5);
        const POINT at = m_ptAnchor;
        // The bitmap is taken out of its DC before its pixels are read.
        cellDC.SelectObject(static_cast<CBitmap*>(nullptr));
        const QImage& img = *cellImage.Image();
        for (int y = 0; y < kSymbolCellSize; ++y)
            for (int x = 0; x < kSymbolCellSize; ++x)
                if ((img.pixel(x, y) & 0xFFFFFFu) != 0xFF00FFu)
                    dc->SetPixel(at.x - 5 + x, at.y - 5 + y, kWhite);
        break;
    }
    default:
        break;
    }
    if (IsLabelDrawn()) {
        const CFont font(m_LabelFont);
        const CFont oldFont = dc->SelectObject(font);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const COLORREF oldColour = dc->SetTextColor(kWhite);
        dc->TextOut(m_rcLabel.left, m_rcLabel.top, m_strText);
        dc->SetTextColor(oldColour);
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldFont);
    }
}

void CSiteObject::OnMouseMove(CDC*, UINT, int, int) {}

// In placing mode the click fixes the site's position, in the design view it selects the site, and
// otherwise the base class handles it. GOF_DRAGGING marks that the press began here, which
// OnLButtonUp asks for.
void CSiteObject::OnLButtonDown(CDC* dc, UINT keys, int x, int y)
{
    m_dwFlags |= GOF_DRAGGING;
    if (m_dwFlags & GOF_PLACING) {
        std::pair<double, double> geo{m_dLongitude, m_dLatitude};
        if (m_pMapEngine) {
            geo = m_pMapEngine->ClientToGeoPoint(POINT{x, y});
            // Off the map the site has no place yet: placing goes on.
            if (!CMapView::HasPlace(geo)) {
                m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
                return;
            }
        }
        // Reached only once the place is known to be on the map, so pixels and degrees change
        // together. Without an engine just the pixel position is taken.
        m_ptAnchor = POINT{x, y};
        if (m_pMapEngine) {
            m_dLongitude = geo.first;
            m_dLatitude = geo.second;
        }
        m_dwFlags &= ~static_cast<DWORD>(GOF_PLACING);
        // GOF_DRAGGING is still set during this drawing, which keeps Draw from painting the
        // engine's mask.
        if (dc)
            Draw(dc, nullptr);
        m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
    } else if (InDesignMode()) {
        // An already selected site reports no change, so repeated clicks cause no further redraw.
        if (!(m_dwFlags & GOF_SELECTED)) {
            m_dwFlags |= GOF_SELECTED;
            ChangedIn(m_rcBounds);
        }
    } else {
        CGraphicObject::OnLButtonDown(dc, keys, x, y);
    }
}

void CSiteObject::OnLButtonUp(CDC* dc, UINT keys, int x, int y)
{
    // Only a release that ends a press on this site is a click: a drag from
    // elsewhere that ends here follows no link.
    const bool pressed = (m_dwFlags & GOF_DRAGGING) != 0;
    m_dwFlags &= ~static_cast<DWORD>(GOF_DRAGGING);
    if (pressed && !InDesignMode() && HitTest(x, y))
        CGraphicObject::OnLButtonUp(dc, keys, x, y);
}

void CSiteObject::OnRButtonDown(CDC*, UINT, int, int) { SelectForMenu(); }

// Uses the rectangles of the last drawing. A label that is switched off, or unplaced and not
// revealed, does not answer to the pointer even though its rectangle still exists.
BOOL CSiteObject::HitTest(int x, int y)
{
    const POINT p{x, y};
    return (PtInRect(m_rcSymbol, p) || (IsLabelDrawn() && PtInRect(m_rcLabel, p))) ? TRUE : FALSE;
}

BOOL CSiteObject::IntersectsRect(const RECT* rc)
{
    if (!rc)
        return FALSE;
    RECT common;
    return (IntersectRect(common, *rc, m_rcSymbol) || (IsLabelDrawn() && IntersectRect(common, *rc, m_rcLabel)))
               ? TRUE
               : FALSE;
}

// The refresh flags are set before the canvas is asked to refresh; while GOF_REFRESH is on, Draw
// leaves the mask alone.
void CSiteObject::Refresh()
{
    Changed();
    m_dwFlags |= GOF_REFRESH | GOF_REFRESH2;
    if (m_pMapEngine)
        m_pMapEngine->Canvas().Refresh();
}

// The sheet belongs to this call. m_pPropertySheet points to it just while it is open, so that
// ApplyProperties can reach it, and is cleared before the sheet is destroyed.
void CSiteObject::ShowProperties()
{
    std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Site Object");
    if (!sheet)
        return;
    sheet->AddSitePages();
    sheet->SetSite(*this);
    GiveLinks(*sheet, *this);
    m_pPropertySheet = sheet.get();
    if (sheet->DoModal() != IDCANCEL)
        TakeProperties(*sheet);
    m_pPropertySheet = nullptr;
}

void CSiteObject::ApplyProperties()
{
    if (m_pPropertySheet)
        TakeProperties(*m_pPropertySheet);
}

void CSiteObject::TakeProperties(IObjectPropertySheet& sheet)
{
    // The sheet fills a scratch site, so this one changes only in CopyFrom, which also reloads the
    // picture and marks the site as the user's. The engine is handed over before the sheet fills
    // it in.
    CSiteObject edited;
    edited.m_pMapEngine = m_pMapEngine;
    sheet.GetSite(edited);
    CopyFrom(edited);
    // After the copy, which takes the flags word whole: the highlight chosen
    // on the Links page would otherwise be lost.
    TakeLinks(sheet, *this);
    RedrawEditedObject(*this);
}

// Copies field by field, not by assignment, so a new member that should survive an edit has to be
// added here. The engine and the open sheet stay this object's own.
void CSiteObject::CopyFrom(const CSiteObject& other)
{
    m_nCode = other.m_nCode;
    m_dwFlags = other.m_dwFlags;
    m_dwPeriods = other.m_dwPeriods;
    m_ptAnchor = other.m_ptAnchor;
    m_dLongitude = other.m_dLongitude;
    m_dLatitude = other.m_dLatitude;
    m_nLabelOffsetX = other.m_nLabelOffsetX;
    m_nLabelOffsetY = other.m_nLabelOffsetY;
    m_rcLabel = other.m_rcLabel;
    m_rcSymbol = other.m_rcSymbol;
    m_strText = other.m_strText;
    m_nFeatureWord = other.m_nFeatureWord;
    m_nReserved = other.m_nReserved;
    m_LabelFont = other.m_LabelFont;
    m_crLabel = other.m_crLabel;
    m_nLabelPointSize = other.m_nLabelPointSize;
    m_bShowLabel = other.m_bShowLabel;
    m_bLabelUnplaced = other.m_bLabelUnplaced;
    m_nSymbolKind = other.m_nSymbolKind;
    m_crGlyphFill = other.m_crGlyphFill;
    m_crGlyphOutline = other.m_crGlyphOutline;
    m_chGlyph = other.m_chGlyph;
    m_nPointSize = other.m_nPointSize;
    m_nGlyphOutlineWidth = other.m_nGlyphOutlineWidth;
    m_GlyphFont = other.m_GlyphFont;
    // Puts back the measuring height that GlyphPath uses, whatever height the edited font came
    // with.
    m_GlyphFont.lfHeight = -200;
    m_nPictureKind = other.m_nPictureKind;
    m_strIconFile = other.m_strIconFile;
    m_nIconIndex = other.m_nIconIndex;
    m_bSmallIcon = other.m_bSmallIcon;
    m_strPictureFile = other.m_strPictureFile;
    m_Picture = QImage();
    // The picture is read again from its path and not copied from the other site, so an edit also
    // picks up a file that has changed on disk.
    if (m_nPictureKind == SITE_PICTURE_FILE)
        ReloadPicture();
    m_nPictureCell = other.m_nPictureCell;
    // Follows the copy of the flags word above, which would otherwise overwrite both changes.
    m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    m_dwFlags |= GOF_USER;
}

// Converts to ARGB32 first, where colours are not premultiplied, so a half-transparent pixel that
// is kept shows its full colour and is not darkened.
QImage WithKeyForAlpha(const QImage& src)
{
    QImage argb = src.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Transparency becomes all or nothing: alpha 127 turns into the key colour, alpha 128 into
        // an opaque pixel.
        for (int x = 0; x < argb.width(); ++x)
            o[x] = qAlpha(in[x]) < 128 ? 0xFFFF00FFu : (in[x] | 0xFF000000u);
    }
    return out;
}

// Copies the record's values and leaves the symbol alone: the code is taken over, but no strip
// cell is derived from it here.
void TakeFeatureRecord(CSiteObject& site, const FeatureRecord& record)
{
    site.m_nCode = record.nCode;
    site.m_dwPeriods = record.dwPeriodMask;
    site.m_nCategory = record.nCategory;
    site.m_nFeatureWord = static_cast<int>(record.dwWord);
    site.m_strText = record.strName;
    // The record holds millionths of a degree: 13405000 becomes 13.405.
    site.m_dLongitude = record.nLongitude * 1e-6;
    site.m_dLatitude = record.nLatitude * 1e-6;
    site.m_nReserved = static_cast<int>(record.dwReserved);
}
