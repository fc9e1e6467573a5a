// The bottom layer of the world map: the day picture where the sun is up,
// the night picture where it is down, and a soft band between them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "mapengine/MapLayer.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "mapengine/layers/TimeShadeProjected.h"
#include "platform/base/background.h"
#include "timecore/TimePoint.h"

// Decoded world picture as the decoder gives it (BGRX, rows top-down), read
// bottom-up like the engine's off-screen image.
struct WorldPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    // Row 0 the southern edge.
    BottomUpRows Rows()
    {
        const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
        return BottomUpRows{pixels.data() + stride * (height - 1), -stride};
    }
};
using WorldPicturePair = std::pair<std::unique_ptr<WorldPicture>, std::unique_ptr<WorldPicture>>;

// The day and night pictures rescaled to one size, stored bottom-up. The
// day picture is held coded where it is opaque and that takes less than its
// three bytes a pixel, else in three bytes a pixel where it is opaque, else
// plain; the night picture, mostly of one dark colour, packed where that
// takes less than half its plain size, else plain.
struct ShadePixels {
    std::unique_ptr<uint32_t[]> day;
    RgbRows rgbDay;
    CodedRgbRows codedDay;
    std::unique_ptr<uint32_t[]> night;
    PackedRows packedNight;
    bool Held() const { return day || rgbDay.Rows() > 0 || codedDay.Rows() > 0; }
};

// What the rescaling ahead of the first draw leaves: the full-size pictures,
// and the rescaled ones at the last size asked for.
struct ShadePicturesAhead {
    WorldPicturePair pictures;
    ShadePixels pixels;
    int width = 0;  // of the pixels
    int height = 0;
    int rescales = 0;
};

class CTimeShadeLayer : public CMapLayer {
    DECLARE_SERIAL(CTimeShadeLayer)

public:
    // Resource ids (type 100) of the two world pictures.
    static constexpr int kDayImageId = 209;
    static constexpr int kNightImageId = 219;

    CTimeShadeLayer();

    // Starts decoding the world pictures on helper threads before any layer
    // is made (at program start), for the first layer made to take. Call
    // from the thread that makes the layers.
    static void DecodeAhead();

    void Serialize(CArchive& ar) override;
    BOOL Attach(const std::string& name) override;
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override;
    void OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y) override;

    // Starts rescaling the pictures for the first draw on helper threads, at
    // the drawing size the map has now, so that the draw finds them ready.
    // Does nothing once the layer has drawn: the draw rescales at a new size.
    void PrepareAhead(int w, int h);

    // A fixed instant (UTC) to show, or null for the present. The owner
    // feeds it from its display clock.
    void SetTime(const CTimePoint* utc);

    // False when the world pictures could not be decoded or differ in size:
    // the creator reports it, and the layer then draws nothing.
    bool IsLoaded() const { return m_bLoaded; }
    CTimePoint m_FixedTime;
    uint8_t m_bFixedTime = 0;
    double m_dDayOffset = 0.0;   // days added to the shown instant
    double m_dDayStep = 0.0625;  // days added per Ctrl+click
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nPixelsWidth = 0;
    int m_nPixelsHeight = 0;
    // Times the pictures were rescaled, for tests of the size cache.
    int m_nRescaleCount = 0;
    // Times a projected view's pixels were placed, for tests of its cache.
    int m_nProjectedBuilds = 0;
    // Whether the last placing went through the projection's inverse.
    bool m_bProjectedInverted = false;

    // Writes the shading for the Julian day jd into rows, w x h pixels,
    // through the engine's transform; the pictures must be prepared.
    void Shade(const BottomUpRows& rows, int w, int h, double jd);

private:
    bool LoadImages();
    bool TakePictures(WorldPicturePair pair);
    bool PrepareImages(int w, int h);
    // Takes rescaled pictures of w x h as the ones in use; the full-size
    // pictures go.
    void AdoptPixels(ShadePixels pixels, int w, int h);
    // The projected view's pixels, made again when the view changed.
    const ProjectedShade& Projected(int w, int h);

    bool m_bLoaded = false;
    // The day and night pictures being decoded on a helper thread since the
    // layer was made; the first draw takes them.
    plat::BackgroundValue<WorldPicturePair> m_decoding;
    // The first draw's pictures being rescaled (PrepareAhead).
    plat::BackgroundValue<ShadePicturesAhead> m_preparing;
    int m_nAheadWidth = 0;
    int m_nAheadHeight = 0;
    std::unique_ptr<WorldPicture> m_pDayImage;
    std::unique_ptr<WorldPicture> m_pNightImage;
    ShadePixels m_Pixels;
    ProjectedShade m_Projected;
    ProjectedShadeKey m_ProjectedKey;
};

// Decodes a world picture resource (type 100); false when it is missing or
// cannot be decoded. Safe on any thread: it reads only the resources.
bool DecodeWorldPicture(int id, WorldPicture& out);
