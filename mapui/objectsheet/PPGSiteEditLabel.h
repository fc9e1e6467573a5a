// The "Appearance" page of a site's sheet: a complete copy of the site,
// which the page draws in its preview with the site's own drawing, and
// edits: the label font and colour, label or symbol only, the symbol kind
// and its two pickers, and the label (or the symbol) dragged in the
// preview to set the label offset.
//
// The sheet fills the copy before it opens (SetSite) and reads it after OK
// (GetSite, after StoreLabelOffset when the page was shown).
#pragma once

#include "mapengine/objects/SiteObject.h"
#include "platform/ui/dialogs/propertysheet.h"

class CDC;
class CDialogCanvas;

constexpr int IDC_APPEARANCE_PREVIEW = 1037;
constexpr int IDC_APPEARANCE_LABELED = 1046;
constexpr int IDC_APPEARANCE_SYMBOL_ONLY = 1059;
constexpr int IDC_APPEARANCE_FONT = 149;
constexpr int IDC_APPEARANCE_FONT_COLOR = 150;
constexpr int IDC_APPEARANCE_STANDARD = 1045;
constexpr int IDC_APPEARANCE_BITMAP = 1054;
constexpr int IDC_APPEARANCE_TRUETYPE = 1055;
constexpr int IDC_APPEARANCE_BITMAP_PICKER = 152;
constexpr int IDC_APPEARANCE_SYMBOL_PICKER = 151;

class CPPGSiteEditLabel : public CPropertyPage {
public:
    CPPGSiteEditLabel() : CPropertyPage(270, 124, "Appearance") {}

    RECT m_rcPreview{0, 0, 0, 0};
    // The copy's rectangles and anchor as the map last drew it; all zero
    // for a site not drawn yet.
    RECT m_rcLabelAtOpen{0, 0, 0, 0};
    POINT m_ptAnchorAtOpen{0, 0};
    RECT m_rcSymbolAtOpen{0, 0, 0, 0};
    CSiteObject m_Site;
    POINT m_ptDragStart{0, 0};
    RECT m_rcDrag{0, 0, 0, 0};
    BOOL m_bDragging = FALSE;
    int m_nSymbolKindRadio = 0;
    int m_nLabelRadio = 0;

    BOOL OnInitDialog() override;

    // Centres the copy's symbol in the preview and puts the label at its
    // offset from it.
    void UpdateLabelPreview();
    // The label's place in the preview back as the label offset (twips
    // from the symbol's centre); kept while either rectangle is empty.
    void StoreLabelOffset();

    void OnMouse(UINT msg, UINT flags, POINT pt);
    void OnLabelFont();
    void OnLabelColor();
    void OnSymbolKind(int kind);
    void OnLabelShown(BOOL shown);
    void OnTrueTypeSymbol();
    void OnBitmapSymbol();
    void Paint(CDC& dc);

    CDialogCanvas* Canvas() const { return m_pCanvas; }

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void RecordChange();
    void InvalidatePreview();
    void EnableSymbolButtons(int kind);
    void DrawOutline(const RECT& rc);

    CDialogCanvas* m_pCanvas = nullptr;
};
