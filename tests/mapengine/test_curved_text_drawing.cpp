// Curved texts are drawn fast without moving a pixel: a table of texts
// (fitted by Auto Hide or at a fixed size, steep, reversed, bold italic,
// hidden, projected, zoomed, through dirty rectangles, into the mask) is
// drawn over a patterned map and its pixels checked against fingerprints
// taken from the straightforward drawing; a redraw after the text, font, colour, curve,
// size range or view changed must match a text drawn for the first time.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QImage>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/objects/BezierText.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/fontmap.h"
#include "tests/mapengine/DrawingFingerprint.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 180;

struct TextLook {
    std::string text = "Mississippi";
    // Control points in degrees.
    double points[4][2] = {{-60, 10}, {-40, 25}, {-20, -5}, {0, 10}};
    bool autoHide = true;
    int pointSize = 12;
    int minSize = 7;
    int maxSize = 24;
    int weight = FW_NORMAL;
    bool italic = false;
    std::string face = "Arial";
    COLORREF colour = RGB(20, 20, 20);
    bool projected = false;
    double zoom = 1.0;
    bool dirty = false;
    bool mask = false;  // the engine has its mask, which the text is drawn into as well
};

void SetView(CMapEngine& engine, const TextLook& look)
{
    ShowWorldPart(engine, kWidth, kHeight, look.projected, look.zoom);
}

// Gives the text what the look holds; what a page or a drag would set.
void Apply(CBezierText& t, const TextLook& look)
{
    t.m_strText = look.text;
    for (int i = 0; i < 4; ++i) {
        t.m_GeoPoints[i][0] = look.points[i][0];
        t.m_GeoPoints[i][1] = look.points[i][1];
    }
    t.m_nPoints = 4;
    if (look.autoHide)
        t.m_dwFlags |= GOF_AUTOHIDE;
    else
        t.m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOHIDE);
    t.m_nPointSize = look.pointSize;
    t.m_nMinSize = look.minSize;
    t.m_nMaxSize = look.maxSize;
    t.m_LogFont.lfWeight = look.weight;
    t.m_LogFont.lfItalic = look.italic ? 1 : 0;
    plat::SetFaceName(t.m_LogFont, look.face.c_str());
    t.m_crText = look.colour;
}

QImage Map() { return PatternedMap(kWidth, kHeight); }

struct Scene {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    CBezierText* text = nullptr;
    explicit Scene(const TextLook& look)
    {
        SetView(engine, look);
        auto object = GraphicObjectPtr(new CBezierText);
        text = static_cast<CBezierText*>(engine.InsertObject(engine.GetObjectCount(), std::move(object)));
        text->m_pMapEngine = &engine;
        text->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;
        Apply(*text, look);
    }
    // The whole map, or a repaint of two overlapping dirty rectangles.
    QImage Draw(const TextLook& look)
    {
        QImage surface = Map();
        CDC dc(&surface);
        if (look.mask)
            engine.CreateMaskBitmap();
        if (look.dirty) {
            const DirtyRectList rects{RECT{100, 50, 140, 75}, RECT{130, 62, 170, 100}};
            // A full paint before has laid the text out and set its bounds.
            QImage before = Map();
            CDC whole(&before);
            text->Draw(&whole);
            DrawObjectsOnce(&dc, engine, &rects, [](const CGraphicObject&) { return true; });
        } else {
            text->Draw(&dc);
        }
        if (!look.mask)
            return surface;
        // The map above, the mask below.
        QImage both(kWidth, 2 * kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(both.scanLine(y), surface.constScanLine(y), kWidth * sizeof(QRgb));
            std::memcpy(both.scanLine(kHeight + y), engine.m_pMaskBitmap->Image()->constScanLine(y),
                        kWidth * sizeof(QRgb));
        }
        engine.DeleteMaskBitmap();
        return both;
    }
};

struct TextCase {
    const char* name;
    std::function<void(TextLook&)> make;
    uint64_t fingerprint;
};

const TextCase kTextCases[] = {
    {"Fitted", [](TextLook&) {}, 0x23a89ad623ff8fd2ull},
    {"Steep",
     [](TextLook& l) {
         l.text = "Danube";
         const double p[4][2] = {{20, -40}, {35, -20}, {45, 0}, {60, 30}};
         std::memcpy(l.points, p, sizeof p);
     },
     0x4dffe81692523d6cull},
    {"Reversed",
     [](TextLook& l) {
         l.text = "Yangtze River";
         const double p[4][2] = {{150, -20}, {110, 0}, {80, -45}, {40, -30}};
         std::memcpy(l.points, p, sizeof p);
     },
     0x6f547fcdbe76a104ull},
    {"FixedSize",
     [](TextLook& l) {
         l.text = "Rhine";
         l.autoHide = false;
         l.pointSize = 14;
     },
     0x72750bf83a88594cull},
    {"BoldItalicRed",
     [](TextLook& l) {
         l.text = "Volga";
         l.weight = FW_BOLD;
         l.italic = true;
         l.colour = RGB(230, 30, 30);
     },
     0xb9cf0606e10cb153ull},
    {"SmallRange",
     [](TextLook& l) {
         l.text = "Rhine";
         l.minSize = 9;
         l.maxSize = 11;
     },
     0xc95df326c1531248ull},
    {"Hidden", [](TextLook& l) { l.text = "A name far too long for so short a curve as this"; }, 0xee02747c78cc1653ull},
    {"Projected", [](TextLook& l) { l.projected = true; }, 0xac163a14a30daf0cull},
    {"ZoomedOffTheMap",
     [](TextLook& l) {
         l.zoom = 3.0;
         l.text = "Orinoco";
     },
     0xffde4498144d6e0aull},
    {"DirtyRectangles", [](TextLook& l) { l.dirty = true; }, 0x700132197581b2c0ull},
    {"WithMask", [](TextLook& l) { l.mask = true; }, 0x4d2be8f4c0e12e1aull},
    {"DirtyRectanglesWithMask",
     [](TextLook& l) {
         l.dirty = true;
         l.mask = true;
     },
     0xa4c8b2a085ab2008ull},
    {"Empty", [](TextLook& l) { l.text.clear(); }, 0xee02747c78cc1653ull},
};

TextLook LookOf(const TextCase& c)
{
    TextLook look;
    c.make(look);
    return look;
}

}  // namespace

TEST(CurvedTextDrawing, EveryPixelIsTheStraightforwardDrawingsOwn)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        const TextLook look = LookOf(c);
        Scene scene(look);
        const QImage first = scene.Draw(look);
        const uint64_t got = Fingerprint(first);
        EXPECT_EQ(got, c.fingerprint) << std::hex << got;
        // Drawn again, on a fresh map, the same.
        EXPECT_TRUE(scene.Draw(look) == first);
    }
}

TEST(CurvedTextDrawing, ARedrawAfterAnyChangeIsAFirstDrawing)
{
    struct Change {
        const char* name;
        std::function<void(TextLook&)> change;
    };
    const Change changes[] = {
        {"text", [](TextLook& l) { l.text = "Amazon"; }},
        {"same length text", [](TextLook& l) { l.text[0] = 'W'; }},
        {"font face", [](TextLook& l) { l.face = "Times New Roman"; }},
        {"font weight", [](TextLook& l) { l.weight = FW_BOLD; }},
        {"italic", [](TextLook& l) { l.italic = !l.italic; }},
        {"colour", [](TextLook& l) { l.colour = RGB(0, 160, 0); }},
        {"curve", [](TextLook& l) { l.points[2][1] += 6.5; }},
        {"curve stretched", [](TextLook& l) { l.points[3][0] += 40; }},
        {"zoom", [](TextLook& l) { l.zoom *= 1.5; }},
        {"projection", [](TextLook& l) { l.projected = !l.projected; }},
        {"size range", [](TextLook& l) { l.maxSize = 9; }},
        {"Auto Hide off",
         [](TextLook& l) {
             l.autoHide = false;
             l.pointSize = 11;
         }},
    };
    for (const TextCase& c : kTextCases) {
        for (const Change& ch : changes) {
            SCOPED_TRACE(std::string(c.name) + ", " + ch.name);
            const TextLook look = LookOf(c);
            TextLook other = look;
            ch.change(other);
            Scene scene(look);
            scene.Draw(look);
            scene.Draw(look);
            SetView(scene.engine, other);
            Apply(*scene.text, other);
            const QImage redrawn = scene.Draw(other);
            Scene fresh(other);
            EXPECT_TRUE(redrawn == fresh.Draw(other));
        }
    }
}

// The letters a text lays in the engine's mask as it draws on the map are
// those a drawing of its own into a mask lays there (white, in the same
// cells), at its first drawing and at a repaint in the same view.
TEST(CurvedTextDrawing, TheMaskTakesTheLettersADrawingOfItsOwnWould)
{
    int lit = 0;
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        TextLook look = LookOf(c);
        look.mask = false;
        look.dirty = false;
        Scene together(look);
        Scene apart(look);
        for (int pass = 0; pass < 2; ++pass) {
            QImage mapTogether = Map();
            CDC dcTogether(&mapTogether);
            ASSERT_TRUE(together.engine.CreateMaskBitmap());
            together.text->Draw(&dcTogether);
            const QImage maskTogether = together.engine.m_pMaskBitmap->Image()->copy();
            together.engine.DeleteMaskBitmap();

            QImage mapApart = Map();
            CDC dcApart(&mapApart);
            apart.text->Draw(&dcApart);
            CBitmap mask;
            ASSERT_TRUE(mask.CreateBitmap(kWidth, kHeight));
            CDC maskDC;
            maskDC.CreateCompatibleDC();
            maskDC.SelectObject(&mask);
            apart.text->DrawMask(&maskDC);
            maskDC.SelectObject(static_cast<CBitmap*>(nullptr));

            EXPECT_TRUE(mapTogether == mapApart) << "pass " << pass;
            EXPECT_TRUE(maskTogether == *mask.Image()) << "pass " << pass;
            QImage black(kWidth, kHeight, QImage::Format_RGB32);
            black.fill(0xFF000000u);
            lit += maskTogether != black;
        }
    }
    // Most of the texts show, and so lie in the mask.
    EXPECT_GE(lit, 12);
}
