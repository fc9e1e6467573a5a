// Cells of the site-symbol strip (bitmap 119): one row of square cells.
#pragma once

constexpr int kSymbolCellCount = 23;
constexpr int kSymbolCellSize = 11;
