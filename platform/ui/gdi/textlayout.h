// Line breaking shared by drawing and measuring text in a rectangle.
#pragma once

#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "platform/base/wintypes.h"

namespace plat {

struct TextLayoutLine {
    QString text;      // without '&' markers
    int width = 0;     // advance, trailing blanks excluded
    int mnemonic = -1; // index of the underlined character
};

// Width of a line, with tab stops every 8 average widths when asked.
int MeasureTextLine(const QFontMetrics& fm, const QString& line, bool expandTabs);

// The same, remembered by font and line on the calling thread: each measure
// shapes the text anew, and the same captions are measured over and over
// (every start measures each clock's twice before it draws them).
int MeasureTextLine(const QFont& font, const QString& line, bool expandTabs);

// The lines DrawText shows for the format flags in a box of the width:
// "\n" ends a line; DT_WORDBREAK breaks after blanks, and a word wider than
// the box stands alone on its line; DT_END_ELLIPSIS shortens an over-wide
// line with "..."; '&' marks a mnemonic unless DT_NOPREFIX ("&&" is '&').
std::vector<TextLayoutLine> LayoutText(const QFontMetrics& fm, const QString& text, int width, UINT format);

// The same lines, measured through the widths remembered for the font.
std::vector<TextLayoutLine> LayoutText(const QFont& font, const QString& text, int width, UINT format);

}  // namespace plat
