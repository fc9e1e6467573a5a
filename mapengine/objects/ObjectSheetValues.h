// What the pages of a graphic object's sheet edit, one plain value per
// page. The object fills each before the sheet opens and takes it whole
// after OK or Apply; the page holds it and its data exchange fills it from
// the controls. The limits a page keeps a value to stand beside it, where
// the objects read them too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/wintypes.h"

// "Size Control" of curved texts, arrows and text blocks: Automatic is
// the object's flag 0x100, Auto Hide 0x8000.
struct SizeControlValues {
    int pointSize = 0;
    int minSize = 0;
    int maxSize = 0;
    BOOL automatic = FALSE;
    BOOL autoHide = TRUE;
};

// "Feature Code" of curved texts and regions.
struct FeatureCodeValues {
    int category = 0;
    int code = 0;
};

// "Text Attributes" of a curved text.
struct BezierTextValues {
    std::string text;
    COLORREF colour = 0;
    LOGFONTA font;
};

// "Arrow" of a curved arrow; the growth factor is held to its range.
constexpr int kMinArrowGrowFactor = 1;
constexpr int kMaxArrowGrowFactor = 100;
struct BezierArrowValues {
    COLORREF start = 0xFFFFFF;
    COLORREF stop = 0xFFFF00;
    COLORREF border = 0;
    int borderWidth = 0;
    BOOL startTransparent = FALSE;
    BOOL stopTransparent = FALSE;
    BOOL grows = FALSE;
    int growFactor = 0;
};

// "Attributes" of a text block.
struct TextBlockValues {
    COLORREF border = 0;
    COLORREF fill = 0xC0C0C0;
    COLORREF text = 0;
    BOOL anchor = FALSE;
    BOOL hasBorder = FALSE;
    BOOL centerVertically = FALSE;
    BOOL transparent = FALSE;
    std::string displayText;
    LOGFONTA font;
    // 0 left, 1 centred, 2 right, -1 none chosen.
    int alignment = 0;
};

// "Region": the fill of the whole region object.
struct RegionFillValues {
    BOOL transparent = FALSE;
    COLORREF fill = 0;
};

// "Line": the clicked segment. The page offers these widths, and drawing
// keeps to them.
constexpr int kMinRegionLineWidth = 1;
constexpr int kMaxRegionLineWidth = 20;
struct RegionLineValues {
    COLORREF colour = 0;
    int lineStyle = 0;
    int width = 0;
    // "Apply to all line segments"; the page opens with it cleared.
    BOOL applyToAll = FALSE;
};

// "Links", besides the links themselves.
struct LinkValues {
    BOOL firstIsDefault = FALSE;
    int32_t objectId = 0;
    // The object's flags word; the page shows its highlight bits as a
    // radio, and only those bits change.
    DWORD flags = 0;
};

// "Point": the clicked vertex, in degrees (the page shows degree texts).
struct RegionPointValues {
    double longitude = 0;
    double latitude = 0;
};
