// The 60-byte font record and Qt fonts.
#pragma once

#include <string>

#include <QFont>

#include "platform/base/wintypes.h"

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;

namespace plat {

// Height of a font of t tenths of a point at 96 DPI (negative: a pixel size).
int PointTenthsToHeight(int tenths);

// The record's face name in UTF-8; byte 31 counts as the terminator.
std::string FaceName(const LOGFONTA& lf);
// Stores a UTF-8 face name as 1252, cut to 31 bytes.
void SetFaceName(LOGFONTA& lf, const std::string& utf8);
// The two records hold the same bytes, face name included.
bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b);

// The family that stands in for a face: Arial and Courier New go to their
// metric twins, the old bitmap faces to the sans-serif, and a face the
// system lacks to the application font.
QString MapFaceName(const std::string& utf8Face);

// A negative height is a pixel size, a positive one the cell height, 0 is
// 12 px; weight 0 is normal. Escapement is not part of a QFont.
QFont ToQFont(const LOGFONTA& lf);
// The record of a Qt font: negative pixel height, weight, style flags and the
// family name.
LOGFONTA FromQFont(const QFont& font);

}  // namespace plat
