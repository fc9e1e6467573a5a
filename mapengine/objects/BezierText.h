// A text laid along a cubic curve on the map: each character sits on its
// own piece of the curve, turned to the curve's direction there. With Auto
// Hide the point size is the largest that fits the curve, and the text is
// hidden when none does.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "mapengine/MapUiFactory.h"
#include "mapengine/objects/BezierObject.h"
#include "platform/ui/gdi/dc.h"

struct FeatureRecord;

// Point sizes a curved text's font can be made at; larger letters than a
// window is high are not drawn.
constexpr int kMinFontPoints = 1;
constexpr int kMaxFontPoints = 300;
// A longer text is far beyond any name a curve carries, and never fits:
// fitting measures the whole text at every size it tries, and the width of
// a text much longer runs past what the font's measures hold.
constexpr int kMaxFittedLetters = 1024;

class CBezierText : public CBezierObject {
    DECLARE_SERIAL(CBezierText)

public:
    CBezierText();
    ~CBezierText() override;

    void Serialize(CArchive& ar) override;
    BOOL BeginCreate(BOOL loaded) override;
    void Draw(CDC* dc, const RECT* clip = nullptr) override;
    void DrawMask(CDC* dc) override;
    void Refresh() override;
    void ShowProperties() override;
    void ApplyProperties() override;
    void AddToFeatureDatabase() override;
    void CopyStyle(const CGraphicObject* other) override;
    // With Auto Hide each drawing fits the size again, hidden or not.
    bool DrawnWhenHidden() const override { return (m_dwFlags & GOF_AUTOHIDE) != 0; }
    bool LastDrawingKept(std::vector<KeptLaying>& layings) const override;

    // Takes name, codes, periods and the four control points of a feature
    // record and its 64-byte point block; FALSE when the block is missing,
    // of another size or holds no finite point.
    BOOL CreateFromFeature(const FeatureRecord& record);

    // The text fits the first two legs of the control polygon at the
    // current point size.
    BOOL TextFits(CDC* dc);

    // What the "Text Attributes" dialog gives a new curved text; the
    // installed user-interface factory asks for it, and without one the
    // creation is cancelled.
    using Attributes = CurvedTextAttributes;

    COLORREF m_crText = 0;
    LOGFONTA m_LogFont;
    int m_nTextLength = 0;
    // Corners of each character cell as last laid out.
    std::vector<std::array<POINT, 4>> m_GlyphQuads;

protected:
    BOOL FlattenCurve(const POINT* points, int count) override;
    bool HitBody(int x, int y) override;
    void Reshape(CDC* dc) override;

private:
    // Lays the characters along the curve, drawing them when draw is set
    // (in white into mask too, when given), and keeps their cells; FALSE
    // when the curve cannot be flattened.
    BOOL LayOutText(CDC* dc, bool draw, CDC* mask = nullptr);
    // The cell of one character between two curve points; gives its
    // origin and escapement.
    CDC::TurnedText LayOutGlyph(SIZE extent, int index, POINT from, POINT to);
    void ComputeBounds();
    // Takes the letters just laid through kept as what the last drawing
    // laid, or marks that drawing as not only kept pixels.
    void TellKeptLetters(const CDC::KeptTurnedText& kept, COLORREF ink, bool mask, size_t letters);
    // The largest size from the maximum down that fits; shown or hidden.
    void FitPointSize(CDC* dc);
    // Fitted with Auto Hide, else shown.
    void FitOrShow(CDC* dc);
    // A hidden text has no cells; its bounds are its control points', so
    // that the design view can still grab, stretch and delete it.
    void LayOutHidden();
    QString Text() const;
    // Takes the values of the sheet after OK or Apply, and redraws.
    void TakeProperties(IObjectPropertySheet& sheet);

    // Width of the whole text by point size, for the text and font they
    // were measured with: the size fitting of every repaint measures nothing
    // twice.
    int TextWidth(CDC* dc, int points);
    // The cells of the characters at one point size, measured once.
    const std::vector<SIZE>& GlyphExtents(const CFont& font, int points);
    void ForgetMeasuresOfOtherText();
    std::vector<int> m_TextWidths;
    std::vector<SIZE> m_GlyphExtents;
    int m_nGlyphExtentsPoints = -1;
    std::string m_strMeasuredText;
    LOGFONTA m_MeasuredFont;
    // The letters of the measured text, as Text() counts them.
    int m_nMeasuredLetters = 0;
    // The font the letters were last laid out in, made again only for
    // another.
    CFont m_LayoutFont;
    bool m_bLayoutFontMade = false;

    bool m_bMaskPass = false;
    // The lit pixels of the letters as last laid out, on the map and in the
    // mask: a repaint in the same view lays them down again.
    CDC::KeptTurnedText m_KeptLetters;
    CDC::KeptTurnedText m_KeptMaskLetters;
    // The last Draw laid nothing but kept letters (on the map, then in the
    // mask), for LastDrawingKept.
    bool m_bLastDrawnKept = false;
    std::vector<KeptLaying> m_LastLayings;
};
