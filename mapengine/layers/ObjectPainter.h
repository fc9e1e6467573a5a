// One paint pass over the objects of a layer. A partial repaint draws each
// object once, clipped to the union of the dirty rectangles: drawing it
// once per rectangle would lay a tint twice where rectangles overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapengine/MapLayer.h"
#include "mapengine/objects/GraphicObject.h"

class CDC;
class CMapView;

// Draws, in array order, every object of the engine that the layer owns
// (belongs) and that is shown or asks to be drawn when hidden. Without
// dirty rectangles each draws whole; with them only those whose bounds
// meet a rectangle draw, once each, with the DC clipped to the union and
// the union's bounds as their clip. With escapeStops an Escape press stops
// the pass. afterEach, when given, hears after each of the engine's
// objects, drawn or not, how many have been passed.
void DrawObjectsOnce(CDC* dc, const CMapView& engine, const DirtyRectList* dirtyRects,
                     const std::function<bool(const CGraphicObject&)>& belongs,
                     const std::function<void(int done)>& afterEach = nullptr, bool escapeStops = false);

// What a layer's objects laid at its last whole drawing, when all of it was
// kept pixels, with what they drew from: a repaint of the same scene lays
// it again in the same order without asking a single object. The scene is
// the same while the document's count of changes of the layer's own
// objects, the view, the picture's size and clip and the engine's mask
// are; each is checked once a repaint. Other objects' changes (the site
// layer's labels, a city's highlight) leave it kept.
class CKeptScene {
public:
    // Draws as DrawObjectsOnce does, whole (no dirty rectangles), the
    // objects with any of ownerFlags, or lays again what the last drawing
    // laid when the scene is the same.
    void Draw(CDC* dc, CMapView& view, DWORD ownerFlags, const std::function<void(int done)>& afterEach = nullptr);
    // The next drawing asks the objects again.
    void Forget() { m_bKnown = false; }
    bool Known() const { return m_bKnown; }

private:
    struct Key {
        DWORD flags = 0;
        DWORD options = 0;
        DWORD periods = 0;
        BOOL design = FALSE;
        RECT client{0, 0, 0, 0};
        RECT draw{0, 0, 0, 0};
        int border = 0;
        int printerScale = 1;
        // The extent, scales and the projection's numbers, bit for bit.
        double numbers[14] = {};
        std::string projection;
        int width = 0;
        int height = 0;
        int clipKind = 0;
        RECT clipBox{0, 0, 0, 0};
        int dpiX = 0;
        int dpiY = 0;
        bool mask = false;
        int maskWidth = 0;
        int maskHeight = 0;
        DWORD owner = 0;
        uint64_t generation = 0;
        bool operator==(const Key& other) const;
    };
    static Key KeyOf(const CDC& dc, CMapView& view, DWORD ownerFlags);
    // Lays the kept pixels; false, laying nothing, when the scene changed.
    bool LayAgain(CDC& dc, CMapView& view, const Key& key);

    // Takes what the objects told into the layings and their words, cut
    // into bands of bandRows rows; what lies inside clip (the picture's one
    // clip rectangle, or none) as chunks.
    void Take(const std::vector<KeptLaying>& told, int bandRows, const QRect& clip);
    // The rows of a band for a picture of the given width.
    static int BandRows(int width);

    // One laying's rows within one band, their words in m_Words from words
    // on, or, chunked, their chunks in m_Masks from there: a repaint walks
    // the blocks from first to last, touching no object.
    struct Laying {
        QRect area;
        int left = 0;
        int top = 0;
        int rows = 0;
        uint32_t words = 0;
        COLORREF tint = 0;
        COLORREF ink = 0;
        bool letters = false;
        bool outline = false;
        bool mask = false;
        bool chunked = false;
    };
    bool m_bKnown = false;
    Key m_Key;
    std::vector<KeptLaying> m_Told;
    std::vector<Laying> m_Layings;
    std::vector<uint16_t> m_Words;
    std::vector<uint8_t> m_Masks;
};
