// One place on the map: a symbol at a longitude and latitude and its name
// as a label beside it. Clock cities, definition sites and the design
// view's sites are all of this kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QPainterPath>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectPropertySheet.h"

class CRgn;
struct FeatureRecord;

enum SiteSymbolKind : int {
    SITE_SYMBOL_CELL = 0,
    SITE_SYMBOL_PICTURE = 1,
    SITE_SYMBOL_GLYPH = 2,
};

enum SitePictureKind : int {
    SITE_PICTURE_CELL = 0,
    SITE_PICTURE_FILE = 1,
    SITE_PICTURE_ICON = 2,
};

// Picture and icon files named in a record are read only when they are
// regular files below this size.
constexpr int64_t kMaxSitePictureFile = 16 * 1024 * 1024;

class CSiteObject : public CGraphicObject {
    DECLARE_SERIAL(CSiteObject)

public:
    CSiteObject();
    ~CSiteObject() override;

    void Serialize(CArchive& ar) override;
    BOOL BeginCreate(BOOL loaded) override;
    void Draw(CDC* dc, const RECT* clip = nullptr) override;
    void DrawMask(CDC* dc) override;
    void OnMouseMove(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonDown(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonUp(CDC* dc, UINT keys, int x, int y) override;
    void OnRButtonDown(CDC* dc, UINT keys, int x, int y) override;
    BOOL HitTest(int x, int y) override;
    BOOL IntersectsRect(const RECT* rc) override;
    void Refresh() override;
    void ShowProperties() override;
    void ApplyProperties() override;

    void DrawLabel(CDC* dc, CRgn* outRegion);
    void DrawSymbol(CDC* dc, CRgn* outRegion);
    void CopyFrom(const CSiteObject& other);

    // Reads the picture file again (kind 1); a missing or unsuitable file
    // leaves no picture.
    void ReloadPicture();
    bool HasPicture() const { return !m_Picture.isNull(); }

    COLORREF m_crHalo = 0;
    BOOL m_bShowLabel = TRUE;
    POINT m_ptAnchor{0, 0};
    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    int m_nLabelOffsetX = 90;
    int m_nLabelOffsetY = 0;
    RECT m_rcLabel{0, 0, 0, 0};
    // The site layer found no free place for the label: it is left out,
    // so that it never lies on another, and drawn only while revealed
    // (the pointer rests on the city).
    bool m_bLabelUnplaced = false;
    bool m_bLabelRevealed = false;
    bool IsLabelDrawn() const { return m_bShowLabel && (!m_bLabelUnplaced || m_bLabelRevealed); }
    int m_nReserved = 0;
    LOGFONTA m_LabelFont;
    COLORREF m_crLabel = 0;
    int m_nLabelPointSize = 9;
    RECT m_rcSymbol{0, 0, 0, 0};
    int m_nSymbolCell = -1;
    int m_nSymbolKind = SITE_SYMBOL_CELL;
    COLORREF m_crGlyphFill = 0xFFFF00;
    COLORREF m_crGlyphOutline = 0;
    int m_nGlyphOutlineWidth = 1;
    LOGFONTA m_GlyphFont;
    char m_chGlyph = 'P';
    int m_nPictureKind = SITE_PICTURE_CELL;
    // An .ico or .png file; empty draws no icon.
    std::string m_strIconFile;
    int m_nIconIndex = 0;
    BOOL m_bSmallIcon = FALSE;
    std::string m_strPictureFile;
    int m_nPictureCell = 0;
    // The property sheet while it is open (not owned).
    IObjectPropertySheet* m_pPropertySheet = nullptr;

private:
    void DrawPicture(CDC* dc);
    void DrawGlyph(CDC* dc, bool mask);
    // The glyph's outline in client pixels fitted to the symbol rectangle;
    // empty when the font gives no outline.
    QPainterPath GlyphPath();
    void DrawHaloText(CDC* dc, int x, int y);
    void DrawStripCell(CDC* dc, int cell, int x, int y);
    QImage LoadIcon() const;
    // The areas of symbol and label in white, for the engine's mask.
    void PaintMask(CDC* dc);
    // Takes the values of the sheet after OK or Apply, and redraws.
    void TakeProperties(IObjectPropertySheet& sheet);

    QImage m_Picture;
    // The icon last read, so that a repaint does not read its file again.
    mutable std::string m_strIconKey;
    mutable QImage m_Icon;
};

// A site for a feature record: its code, periods, category, word, name,
// position and reserved value.
void TakeFeatureRecord(CSiteObject& site, const FeatureRecord& record);
// The 60-byte font record, field by field; a face name read back always
// ends within its 32 bytes.
void ArchiveLogFont(CArchive& ar, LOGFONTA& lf);
// The client point of a site, pulled in from the edges of int where the
// projection fails.
POINT AnchorOf(const CMapView& engine, double longitude, double latitude);
// The bytes of a regular file below the size cap; false for anything else
// (missing, a device or pipe, too large, unreadable).
bool ReadSmallRegularFile(const std::string& utf8Path, std::vector<uint8_t>& out);
// A picture with its transparent pixels in the key colour, which blits
// skip: how icons and transparent pictures reach our opaque surfaces.
QImage WithKeyForAlpha(const QImage& src);
