// The arithmetic of the day-and-night shading: curves of equal sun altitude
// over the rows of the map (TimeShadeCurves.cpp) and the banded blend of the
// day and night pictures (TimeShadeBlend.cpp), whose inner loops are in
// TimeShadeLanes.h. The sun comes from timecore/SolarCoordinates.h. Pure
// functions, so that the layer and the tests share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/wintypes.h"

// One row of a shading curve, in client x: (-1, -1) the whole row lies on
// the night side; (x, x) none of it; left < right the pixels left..right-1;
// left > right the pixels from left to the row's end and from 0 to right-1.
struct ShadeSpan {
    int32_t left = -1;
    int32_t right = -1;
};
using ShadeCurve = std::vector<ShadeSpan>;
// Converts n (longitude, latitude) pairs to client points at once.
using GeoArrayToClientFn = std::function<void(const double* lonLatPairs, POINT* out, int n)>;

bool IsOnNightSide(const ShadeSpan& span, int32_t x);

// The curve at an angular distance of 90 degrees + angle from the sub-solar
// point, over rows 0..rows-1 (top down) of a map `width` pixels wide.
// linearMap: the transform's row depends on the latitude alone and its
// column on the longitude alone, each monotonically (a map that is not
// projected). The curve is then worked out with far fewer asin and atan2
// calls, and it is the same either way.
void ComputeTerminator(ShadeCurve& curve, int rows, int width, double angleRadians,
                       double declinationDegrees, double subSolarLongitudeDegrees,
                       const GeoArrayToClientFn& toClient, bool linearMap = false);

// A quick atan2 (radians) whose error stays below 5e-8 radians; the curves
// trust a pixel found with it only when it is the same this many degrees
// either side.
double ApproximateAtan2(double y, double x);
constexpr double kApproximationMarginDegrees = 2e-5;

constexpr int kShadeCurveCount = 20;
constexpr int kShadeBandCount = kShadeCurveCount - 2;  // blended steps

// Sun altitude angle of curve k, radians: the curve lies where the sun
// stands (0.125 k - 0.8333333) degrees high.
double ShadeCurveAngle(int k);

// The kShadeCurveCount curves of one render, curve k at ShadeCurveAngle(k);
// each the same as ComputeTerminator gives, with less work shared.
void ComputeShadeCurves(ShadeCurve (&curves)[kShadeCurveCount], int rows, int width, double declinationDegrees,
                        double subSolarLongitudeDegrees, const GeoArrayToClientFn& toClient, bool linearMap = false);

// Rows of 32-bit BGRX pixels counted from the bottom, as the engine's
// off-screen image has them.
struct BottomUpRows {
    uint8_t* base = nullptr;  // row 0, the southern edge
    ptrdiff_t stride = 0;     // bytes from one row to the next, may be negative
    uint32_t* Row(int r) const { return reinterpret_cast<uint32_t*>(base + stride * r); }
};

// Rows of 32-bit pixels held in blocks of kBlock: a block whose pixels are
// all the picture's common pixel is a bit, any other is kept whole. A
// picture with wide areas of one colour (the night picture's unlit land and
// sea) takes a small part of its plain size, and a span of a row comes back
// with a fixed copy a block, whichever kind it is, so that unpacking it
// costs no branch that the picture decides.
class PackedRows {
public:
    static constexpr int kBlock = 16;
    PackedRows() = default;
    PackedRows(int width, uint32_t common);
    int Width() const { return m_width; }
    int Rows() const { return static_cast<int>(m_rowFirst.size()); }
    // Pixels a row buffer for Unpack holds: the width in whole blocks.
    size_t RowBufferSize() const { return static_cast<size_t>(m_blocks) * kBlock; }
    size_t Bytes() const;
    // The blocks a row of Width() pixels keeps whole, and the bytes rows
    // keeping that many take.
    size_t BlocksToKeep(const uint32_t* pixels) const;
    size_t BytesFor(size_t rows, size_t keptBlocks) const;
    // Makes room for that many, so that adding them takes no more.
    void Reserve(size_t rows, size_t keptBlocks);
    // Appends the next row, Width() pixels.
    void AddRow(const uint32_t* pixels);
    // Writes the blocks that hold pixels from..to-1 of row r into buffer
    // (RowBufferSize() pixels), pixel x at buffer[x]; 0 <= from, to <= Width().
    void Unpack(int r, uint32_t* buffer, int from, int to) const;
    // Writes pixels from..to-1 of row r to out[from..to) alone: the blocks
    // wholly inside straight there, the ends through buffer (as above).
    void UnpackExactly(int r, uint32_t* out, int from, int to, uint32_t* buffer) const;

private:
    bool IsCommon(const uint32_t* pixels, int block) const;

    int m_width = 0;
    int m_blocks = 0;
    int m_wordsPerRow = 0;
    uint32_t m_common[kBlock] = {};
    std::vector<uint64_t> m_kept;       // a bit a block, set for a block kept whole
    std::vector<uint32_t> m_rowFirst;   // each row's first kept block in m_pixels
    std::vector<uint32_t> m_pixels;     // the kept blocks
};

// The pixel a picture holds most often, found from a sample of its rows.
uint32_t CommonPixel(const BottomUpRows& rows, int width, int height);

// Rows of opaque 32-bit pixels (top byte 0xFF) held as their three colour
// bytes: a picture of many colours (the day picture) in three quarters of
// its plain size.
class RgbRows {
public:
    RgbRows() = default;
    explicit RgbRows(int width);
    int Width() const { return m_width; }
    int Rows() const { return m_rows; }
    size_t Bytes() const { return m_bytes.size(); }
    // Makes room for that many rows, so that adding them takes no more.
    void Reserve(size_t rows);
    // Appends the next row, Width() pixels, each of them opaque.
    void AddRow(const uint32_t* pixels);
    // Writes pixels from..to-1 of row r to out[from..to) alone;
    // 0 <= from, to <= Width().
    void Expand(int r, uint32_t* out, int from, int to) const;
    // Where the bytes of pixel x of row r start, for reading ahead.
    const uint8_t* At(int r, int x) const
    {
        return m_bytes.data() + (static_cast<size_t>(r) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 3;
    }

private:
    // Bytes after the last pixel, so that pixels are read four bytes a
    // pixel and sixteen bytes four pixels.
    static constexpr size_t kSpare = 4;
    int m_width = 0;
    int m_rows = 0;
    std::vector<uint8_t> m_bytes;
};

// Rows of opaque 32-bit pixels coded without loss: per colour (green, blue
// less green, red less green) the difference from the pixel below, sixteen
// pixels' differences in as few bits as the largest of them needs. A
// picture of smooth colours (the day picture) takes about half its three
// bytes a pixel; the rows come back in turn, a whole row at a few
// instructions a pixel, into one row buffer.
class CodedRgbRows {
public:
    CodedRgbRows() = default;
    explicit CodedRgbRows(int width);
    int Width() const { return m_width; }
    int Rows() const { return static_cast<int>(m_rowStart.size()); }
    size_t Bytes() const { return m_bytes.size() + m_rowStart.size() * sizeof(uint32_t); }
    // Pixels a row buffer for Decode holds: the width in whole groups.
    size_t RowBufferSize() const;
    // The bytes a row of Width() pixels takes coded over the row below
    // (null for the first row).
    size_t CodedBytes(const uint32_t* pixels, const uint32_t* below) const;
    // Appends the next row, Width() pixels, each of them opaque, over the
    // row added before it (null for the first).
    void AddRow(const uint32_t* pixels, const uint32_t* below);
    // Turns buffer (RowBufferSize() pixels), holding row r - 1 as Decode
    // left it, into row r, pixel x at buffer[x]; for row 0 it may hold
    // anything. Those past the width are of no use.
    void Decode(int r, uint32_t* buffer) const;
    // Where row r's bytes start, for reading ahead.
    const uint8_t* RowData(int r) const { return m_bytes.data() + m_rowStart[static_cast<size_t>(r)]; }

private:
    friend bool RescaleCoded(const BottomUpRows& src, int srcWidth, int srcHeight, CodedRgbRows& out, int width,
                             int height, size_t maxBytes, bool halfBeside);
    // Each colour's differences of one row from the row below, in whole
    // groups, and their widths; returns the row's pixels anded together.
    uint32_t Differences(const uint32_t* pixels, const uint32_t* below, std::vector<int8_t>& out,
                         std::vector<uint8_t>& widths) const;
    // The most bytes a row takes coded.
    size_t MostRowBytes() const;
    // Writes the row coded at `at`, which has room for MostRowBytes() (or
    // for the bytes the row takes and 8 more), and returns the bytes it
    // takes; all of its pixels anded together go to all.
    size_t CodeRow(const uint32_t* pixels, const uint32_t* below, uint8_t* at, uint32_t* all = nullptr) const;

    int m_width = 0;
    int m_groups = 0;
    std::vector<uint32_t> m_rowStart;
    std::vector<uint8_t> m_bytes;  // the rows, then the bytes a decoder may read beyond them
};

// Writes day where no curve shades, night inside curve 0 and band i between
// curves i and i+1: per colour byte trunc(night (18 - i) / 19) +
// trunc(day (i + 1) / 19). Output row r pairs with curve entry rows-1-r.
void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const BottomUpRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount]);
// The same with the night picture packed (its row r paired with output
// row r), giving the same bits.
void BlendTimeShade(const BottomUpRows& out, const BottomUpRows& day, const PackedRows& night,
                    int width, int rows, const ShadeCurve (&curves)[kShadeCurveCount]);
// The same with the day picture held in three bytes a pixel (its row r
// paired with output row r), giving the same bits.
void BlendTimeShade(const BottomUpRows& out, const RgbRows& day, const BottomUpRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount]);
void BlendTimeShade(const BottomUpRows& out, const RgbRows& day, const PackedRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount]);

// The same with the day picture coded (its row r paired with output row
// r), giving the same bits.
void BlendTimeShade(const BottomUpRows& out, const CodedRgbRows& day, const BottomUpRows& night, int width,
                    int rows, const ShadeCurve (&curves)[kShadeCurveCount]);
void BlendTimeShade(const BottomUpRows& out, const CodedRgbRows& day, const PackedRows& night, int width, int rows,
                    const ShadeCurve (&curves)[kShadeCurveCount]);

// Nearest-neighbour rescale: destination row i takes source row
// trunc(i srcH / H), column j source column trunc(j srcW / W).
void RescaleImage(const BottomUpRows& src, int srcWidth, int srcHeight, const BottomUpRows& dst,
                  int width, int height);
// The same rescale into packed rows, their common pixel the source's; false,
// with out left empty, when they would take more than maxBytes.
bool RescalePacked(const BottomUpRows& src, int srcWidth, int srcHeight, PackedRows& out, int width, int height,
                   size_t maxBytes);
// The same rescale into three-byte rows; false, with out left empty, when a
// pixel it takes is not opaque.
bool RescaleRgb(const BottomUpRows& src, int srcWidth, int srcHeight, RgbRows& out, int width, int height);
// The same rescale into coded rows; false, with out left empty, when a pixel
// it takes is not opaque or the rows would take more than maxBytes. With
// halfBeside, a helper codes the upper half of the rows where one is to be
// had, giving the same rows.
bool RescaleCoded(const BottomUpRows& src, int srcWidth, int srcHeight, CodedRgbRows& out, int width, int height,
                  size_t maxBytes, bool halfBeside = false);
