// "Choose TrueType Symbol": a character of a font as a site's symbol, with
// its size, border and colours. The characters 32 to 255 of the font lie on
// a 32 x 7 grid; below it the site object itself draws the symbol at three
// sizes, and a click on the smaller or larger sample takes that size.
//
//   CTrueTypeSymbolDialog dlg(this);
//   dlg.m_chCharacter = site.m_chGlyph;  dlg.m_Font = site.m_GlyphFont;  ...
//   if (dlg.DoModal() == IDOK) take dlg.m_chCharacter, m_nPointSize, ...
#pragma once

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/fontmap.h"

class CDC;
class CDialogCanvas;
class CFontNameCombo;
class CFontSizeCombo;

constexpr int IDC_SYMBOL_FONT = 1047;
constexpr int IDC_SYMBOL_SIZE = 1048;
constexpr int IDC_SYMBOL_SYMBOL_ONLY = 1069;
constexpr int IDC_SYMBOL_GRID = 1056;
constexpr int IDC_SYMBOL_PREVIEW = 1057;
constexpr int IDC_SYMBOL_BORDER = 1066;
constexpr int IDC_SYMBOL_BORDER_WIDTH = 1013;
constexpr int IDC_SYMBOL_BORDER_COLOR = 1078;
constexpr int IDC_SYMBOL_FILL_COLOR = 1077;
constexpr int IDC_SYMBOL_HELP = 57670;

// Typed sizes outside 20 .. 32760 twips are no font size.
constexpr int kMinSymbolTwips = 20;
constexpr int kMaxSymbolTwips = 32760;

class CTrueTypeSymbolDialog : public CDialog {
public:
    explicit CTrueTypeSymbolDialog(QWidget* parent = nullptr);

    int m_nBorderWidth = 1;
    BOOL m_bBorder = TRUE;
    BOOL m_bSymbolFontsOnly = TRUE;
    COLORREF m_crFill = 0xFFFF00;
    COLORREF m_crBorder = 0;
    LOGFONTA m_Font;
    RECT m_rcGrid{0, 0, 0, 0};
    RECT m_rcPreview{0, 0, 0, 0};
    BYTE m_chCharacter = 0x45;
    int m_nPointSize = 12;

    BOOL OnInitDialog() override;

    // The character of the grid cell under a point; -1 outside the grid.
    int CharacterAt(POINT pt) const;
    // The mouse press of the dialog: a character from the grid, or a size
    // from the preview's outer thirds.
    void OnLButtonDown(POINT pt);
    // The size list is about to open: a bad typed size is refused and the
    // remembered one shown.
    void OnSizeDropDown();
    // The size combo's text changed (chosen or typed).
    void OnSizeChange();
    void OnFontChange();
    void Paint(CDC& dc);

    CFontSizeCombo* SizeCombo() const { return m_pSizes; }
    CDialogCanvas* Canvas() const { return m_pCanvas; }

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void PaintGrid(CDC& dc);
    void PaintPreview(CDC& dc);
    void InvalidatePreview();
    void InvalidateGrid();
    void SelectSizeItem(int points);
    void ChooseColor(COLORREF& colour);

    CFontNameCombo* m_pFonts = nullptr;
    CFontSizeCombo* m_pSizes = nullptr;
    CDialogCanvas* m_pCanvas = nullptr;
};
