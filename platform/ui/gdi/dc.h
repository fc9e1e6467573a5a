// The device context: Windows drawing rules on an RGB32 image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QRegion>
#include <QString>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiconst.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/gdi/pixelruns.h"
#include "platform/ui/gdi/rowspans.h"

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

// Drawing is never batched, so there is nothing to flush.
inline BOOL GdiFlush() { return TRUE; }

class CDC {
public:
    // A memory DC: it draws into a 1 x 1 black image until a bitmap is
    // selected.
    CDC();
    // Draws into an image the caller keeps alive (a window surface).
    explicit CDC(QImage* target);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Makes this a memory DC again; the argument only names the device.
    BOOL CreateCompatibleDC(CDC* like = nullptr);
    // Gives the previously selected bitmap (nullptr for the DC's own, or
    // for one selected only to copy from).
    CBitmap* SelectObject(CBitmap* bitmap);
    // Selects a bitmap only to copy from (a blit's source), in place: its
    // owner keeps it const, so nothing draws into the DC until another
    // bitmap, or none, is selected.
    void SelectObject(const CBitmap* bitmap);
    // Pens, brushes and fonts are selected by value; the old one is returned.
    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    void SelectStockObject(int object);
    const CPen& GetCurrentPen() const { return m_s.pen; }
    const CBrush& GetCurrentBrush() const { return m_s.brush; }
    const CFont& GetCurrentFont() const { return m_s.font; }

    QImage& Image() { return *m_target; }
    const QImage& Image() const { return *m_target; }
    int GetDeviceCaps(int index) const;
    BOOL IsPrinting() const { return FALSE; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_s.textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_s.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    int SetROP2(int rop);
    int GetROP2() const { return m_s.rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_s.fillMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_s.textAlign; }

    // State stack: SaveDC gives the new depth, RestoreDC(-1) the last.
    int SaveDC();
    BOOL RestoreDC(int saved);

    // Clipping, in device coordinates.
    int SelectClipRgn(const CRgn* rgn);
    // Combines the clip with the region: RGN_AND keeps only their common
    // part; RGN_COPY is SelectClipRgn. ERROR for another mode.
    int ExtSelectClipRgn(const CRgn* rgn, int mode);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT& rc) { return IntersectClipRect(rc.left, rc.top, rc.right, rc.bottom); }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const RECT& rc) { return ExcludeClipRect(rc.left, rc.top, rc.right, rc.bottom); }
    int GetClipBox(RECT* rc) const;
    // The region the DC may draw in at all (the paint region of a window).
    void SetMetaClip(const QRegion& region);

    // Lines.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return m_s.pos; }
    BOOL Polyline(const POINT* points, int count);

    // Areas.
    void FillRect(const RECT& rc, const CBrush& brush);
    void FillSolidRect(const RECT& rc, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT& rc, const CBrush& brush);
    // A dotted frame drawn by inversion: drawing it twice removes it.
    void DrawFocusRect(const RECT& rc);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT& rc) { return Rectangle(rc.left, rc.top, rc.right, rc.bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const RECT& rc) { return Ellipse(rc.left, rc.top, rc.right, rc.bottom); }
    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons);
    // The border of a region, w pixels wide and h high, inside it.
    BOOL FrameRgn(const CRgn& rgn, const CBrush& brush, int w, int h);
    // Draws an icon's image of the size with its top-left at (x, y),
    // blending its transparent pixels.
    BOOL DrawIcon(int x, int y, const QIcon& icon, int cx, int cy);

    // Pixels.
    COLORREF SetPixel(int x, int y, COLORREF color);
    BOOL SetPixelV(int x, int y, COLORREF color);
    // CLR_INVALID outside the image or the clip.
    COLORREF GetPixel(int x, int y) const;

    // Block transfers with ternary raster operations (pattern = brush).
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop);
    // What BitBlt of the whole source with SRCCOPY shows, by sharing the
    // source's pixels until either side draws again rather than copying
    // them: one picture held, not two. FALSE, and nothing done, unless the
    // source has this DC's size and format and nothing clips this DC.
    // Pointers into this DC's pixels taken before it do not follow.
    BOOL SharePicture(CDC* src);
    // Bits laid out as the header says, with the colour table right after
    // the header; ySrc counts rows from the bottom of a bottom-up image.
    // bitsSize, when known, bounds every row read. Gives the number of
    // source rows, 0 on failure.
    int StretchDIBits(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const void* bits,
                      const BITMAPINFOHEADER* info, UINT usage, DWORD rop, size_t bitsSize = SIZE_MAX);
    // Copies the source except where it has the key colour.
    BOOL TransparentBlit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, COLORREF key = RGB(255, 0, 255));
    // Copies the source where the mask is white and keeps the destination
    // where it is black.
    BOOL MaskedBlit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, CDC* mask, int xMask, int yMask);

    // Passes every visible pixel under the lit part (128 and up) of an
    // 8-bit mask whose top-left lies at origin through per-channel tables
    // of 256 entries: a tint, as through coloured glass.
    void MapChannels(const QImage& mask, const QPoint& origin, const BYTE* red, const BYTE* green,
                     const BYTE* blue);
    // The same for the pixels inside polygons (alternate rule) within the
    // area: what MapChannels does through their filled mask, without one.
    void MapChannelsInPolygons(const QRect& area, const POINT* points, const INT* counts, int polygons,
                               const BYTE* red, const BYTE* green, const BYTE* blue);
    // The same for the pixels of runs (of one row each, never overlapping)
    // within the area: a shape filled before, again without its edges.
    void MapChannelsInRuns(const QRect& area, const plat::PixelRuns& runs, const BYTE* red, const BYTE* green,
                           const BYTE* blue);
    // The same with the tables of a multiply by the colour (each channel v
    // becoming v x its component / 255, truncated), worked out in lanes
    // rather than looked up.
    void MultiplyInRuns(const QRect& area, const plat::PixelRuns& runs, COLORREF colour);
    // Sets the visible pixels of the runs to the colour: what a solid
    // one-pixel pen copying its colour does along the lines the runs were
    // taken from (plat::ThinRingRuns).
    void SetPixelRuns(const plat::PixelRuns& runs, COLORREF colour);
    // The same within area only, the clip left as it is: what narrowing
    // the clip to area around SetPixelRuns does, without the clip's
    // rebuilding on the way in and out.
    void SetPixelRunsIn(const QRect& area, const plat::PixelRuns& runs, COLORREF colour);
    // MultiplyInRuns(area, the inside runs, tint) then, given an outline
    // colour, SetPixelRunsIn(area, the outline runs, that colour): the same
    // pixels and touched bounds, in one pass over the rows and without
    // building a region for the area.
    void MultiplyAndSetRows(const QRect& area, const plat::RowSpansView& spans, COLORREF tint, const COLORREF* outline);
    void MultiplyAndSetRows(const QRect& area, const plat::RowSpans& spans, COLORREF tint, const COLORREF* outline)
    {
        MultiplyAndSetRows(area, spans.View(), tint, outline);
    }
    // Asks memory for the picture's pixels of a small area (within the
    // clip's bounds) that a drawing will soon change, changing nothing: a
    // shape's rows lie a picture's line apart, and each would otherwise
    // wait for memory when its turn comes. Nothing for a large area.
    void PrefetchPixels(const QRect& area) const;
    // MultiplyAndSetRows for rows kept as plat::AppendChunkMasks keeps
    // them (tint on the low bits, ink on the high): the same pixels and
    // touched bounds. Every chunk, the last of a row whole, must lie inside
    // the picture and a clip of one rectangle; false, laying nothing, when
    // they do not.
    bool SetChunkRows(const QRect& area, const uint8_t* masks, COLORREF tint, COLORREF ink);

    // Two-ring 3-D borders.
    BOOL DrawEdge(RECT* rc, UINT edge, UINT flags);

    // Text (UTF-8 strings or QString).
    BOOL TextOut(int x, int y, const QString& text);
    BOOL TextOut(int x, int y, const std::string& utf8) { return TextOut(x, y, QString::fromStdString(utf8)); }
    BOOL TextOut(int x, int y, const char* utf8) { return TextOut(x, y, QString::fromUtf8(utf8)); }
    // The text with a one-pixel halo: in the halo colour one pixel above,
    // left of, below and right of the point, then in the text colour at it,
    // as five TextOut calls would draw it, but with one painter.
    BOOL HaloTextOut(int x, int y, const QString& text, COLORREF halo);
    BOOL HaloTextOut(int x, int y, const std::string& utf8, COLORREF halo)
    {
        return HaloTextOut(x, y, QString::fromStdString(utf8), halo);
    }
    // ETO_OPAQUE fills rc with the background colour; ETO_CLIPPED keeps the
    // text inside rc.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, const QString& text);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, const std::string& utf8)
    {
        return ExtTextOut(x, y, options, rc, QString::fromStdString(utf8));
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, const char* utf8)
    {
        return ExtTextOut(x, y, options, rc, QString::fromUtf8(utf8));
    }
    // Several short texts in the current font, each turned by its own
    // escapement (tenths of a degree, counter-clockwise) about its top-left
    // point and drawn as TextOut draws it, but all with one painter: the
    // letters of a curved text.
    struct TurnedText {
        int x = 0;
        int y = 0;
        int escapement = 0;
        QString text;
    };
    BOOL TurnedTextOut(const TurnedText* items, int count);
    // The lit pixels of turned texts drawn transparent, kept by the one who
    // draws them: the same texts in the same font and alignment, through a
    // clip of the same bounds, are drawn again from them (in any colour).
    struct KeptTurnedText {
        bool known = false;
        LOGFONTA font;
        UINT align = 0;
        QRect bounds;
        std::vector<TurnedText> items;
        // The lit pixels, as the outline runs of rows (no inside).
        plat::RowSpans lit;
        QRect touched;
        // Whether each letter lay whole within the bounds: touched is then
        // the letters' whole areas.
        bool within = false;
        bool Holds(const LOGFONTA& lf, UINT textAlign, const QRect& clipBounds, const TurnedText* texts,
                   int count) const;
        // Whether the texts are those kept moved by whole pixels (by), each
        // letter within the bounds before and after.
        bool HoldsMoved(const LOGFONTA& lf, UINT textAlign, const QRect& clipBounds, const TurnedText* texts,
                        int count, QPoint& by) const;
        void Move(const QPoint& by, const TurnedText* texts, int count);
    };
    // TurnedTextOut through what kept holds, or what it then takes.
    BOOL TurnedTextOut(const TurnedText* items, int count, KeptTurnedText& kept);
    // The lit pixels of kept letters set in ink, as TurnedTextOut sets them
    // when kept holds for this picture's clip.
    void SetKeptLetters(const KeptTurnedText& kept, COLORREF ink) { SetLitRows(kept.touched, kept.lit.View(), ink); }
    // The same for lit rows held elsewhere, over their touched area.
    void SetLitRows(const QRect& touched, const plat::RowSpansView& lit, COLORREF ink);
    SIZE GetTextExtent(const QString& text) const;
    SIZE GetTextExtent(const std::string& utf8) const { return GetTextExtent(QString::fromStdString(utf8)); }
    SIZE GetTextExtent(const char* utf8) const { return GetTextExtent(QString::fromUtf8(utf8)); }
    BOOL GetTextMetrics(TEXTMETRICA* tm) const;
    // Draws, measures (DT_CALCRECT) or fits text in a rectangle. Gives the
    // height of the text.
    int DrawText(const QString& text, RECT* rc, UINT format);
    int DrawText(const std::string& utf8, RECT* rc, UINT format)
    {
        return DrawText(QString::fromStdString(utf8), rc, format);
    }
    int DrawText(const char* utf8, RECT* rc, UINT format) { return DrawText(QString::fromUtf8(utf8), rc, format); }

    // The bounding box of what has been drawn since the last call.
    QRect TakeTouchedBounds();

private:
    struct State {
        CPen pen;
        CBrush brush;
        CFont font;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int fillMode = ALTERNATE;
        UINT textAlign = TA_LEFT | TA_TOP;
        bool hasClip = false;
        QRegion clip;
        POINT pos;
        int64_t styleStep = 0;
    };


    const QRegion& EffectiveClip() const;
    void ClipChanged() { m_clipValid = false; }
    bool Visible(int x, int y) const;
    void Touch(const QRect& r);
    // fn(first pixel, count) for each visible part of the runs within the
    // area, which is then touched.
    template <class Fn>
    void ForEachVisibleRun(const QRect& area, const plat::PixelRuns& runs, Fn&& fn);
    void Plot(int x, int y, QRgb color, int rop2);
    // Fills the rectangle's visible part from the brush with the raster op.
    void FillArea(const QRect& r, const CBrush& brush, int rop2);
    // Applies colour (or the brush) where the coverage (RGB32 or 8-bit) is lit.
    void ApplyCoverage(const QImage& coverage, const QPoint& origin, QRgb color, const CBrush* brush, int rop2);
    // The visible pixels a QPainter drawing covers inside the bounds.
    template <class Draw>
    QImage Coverage(const QRect& bounds, Draw&& draw) const;
    void WidePolyline(const POINT* points, int count, bool closed);
    void ThinSegment(int x1, int y1, int x2, int y2);
    // One-pixel segments from each point to the next (and the last to the
    // first when closed), the pen's style running on across them.
    void ThinSegments(const POINT* points, int count, bool closed);
    // Sets the runs' pixels within the clip to the colour; gives the
    // bounds of those set (null for none).
    QRect FillRunsInClip(const plat::PixelRuns& runs, QRgb color);
    // The same within the clip's rectangles (a region, or a part of it).
    template <class Rects>
    QRect FillRunsIn(const Rects& clip, const plat::PixelRuns& runs, QRgb color);
    void FillPolygons(const POINT* points, const INT* counts, int polygons);
    void TextLine(int x, int y, const QString& text, const QRegion* clip, bool expandTabs, int tabWidth,
                  int mnemonic);

    QImage* m_target = nullptr;
    std::shared_ptr<QImage> m_own;
    std::shared_ptr<QImage> m_selectedShared;
    CBitmap* m_selected = nullptr;
    State m_s;
    std::vector<State> m_saved;
    QRegion m_meta;
    bool m_hasMeta = false;
    mutable QRegion m_effective;
    mutable bool m_clipValid = false;
    mutable QSize m_effSize;
    QRect m_touched;
};
