// A drop-down list of the map's line styles, each row drawn as a line of
// that style with the map's own dashed-line routine. The styles are the
// offered entries of the dash table (0 solid, 1 no line, 2 to 7 dashes);
// each row carries its style index as item data.
//
//   auto* combo = t.Add(1021, 28, 4, 108, 64, new CLineStyleCombo);
//   combo->FillStyles();                        // eight rows, row 0 selected
//   combo->setCurrentIndex(style);              // ... currentData().toInt() gives it back
#pragma once

#include <QComboBox>

#include "platform/ui/gdi/gdiconst.h"

class CDC;

class CLineStyleCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CLineStyleCombo(QWidget* parent = nullptr);

    // One row per offered style, in order, and row 0 selected.
    void FillStyles();

    // Height of every row, in pixels.
    static constexpr int kItemHeight = 10;
    // Draws one row: nothing for a style that is not offered; else the
    // row's background and a 2-pixel line of the style across its middle,
    // and the focus frame.
    static void DrawItem(CDC* dc, const RECT& rc, int style, UINT state);
    // Orders rows by the low 16 bits of their data: -1, 0 or 1.
    static int CompareItems(uintptr_t data1, uintptr_t data2);

protected:
    void paintEvent(QPaintEvent* e) override;
};
