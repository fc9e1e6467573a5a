// The font chooser: face, style and size, each a box over a list kept
// open, and with CF_EFFECTS strikeout, underline and a text colour from the
// sixteen basic colours. It runs through the dialog runner like every
// CDialog.
//
// How a dialog uses it:
//
//   CFontDialog dlg(&m_lf, CF_SCREENFONTS | CF_EFFECTS, this);
//   dlg.m_crColor = m_crText;                 // with CF_EFFECTS
//   if (dlg.DoModal() == IDOK) {
//       dlg.GetCurrentFont(&m_lf);            // face, weight, italic, effects, height
//       m_crText = dlg.GetColor();
//       int tenths = dlg.GetSize();           // point size in tenths
//   }
//
// HideSizeBox() leaves the size out (the record then keeps its height).
// CF_TTONLY lists only scalable faces; CF_FORCEFONTEXIST refuses a typed
// face the system lacks ("There is no font with that name."). A colour that
// is none of the sixteen is offered as "Custom", so it survives an OK.
// Under a test runner, set the controls (ids below) or call the Select...
// helpers, then answer IDOK; Cancel leaves the record and colour untouched.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/fontmap.h"

class QComboBox;
class QLabel;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_TTONLY = 0x00040000;

// Control ids, as in the system's font dialog.
constexpr int IDC_FONT_FACE = 1136;
constexpr int IDC_FONT_STYLE = 1137;
constexpr int IDC_FONT_SIZE = 1138;
constexpr int IDC_FONT_STRIKEOUT = 1040;
constexpr int IDC_FONT_UNDERLINE = 1041;
constexpr int IDC_FONT_COLOR = 1139;
constexpr int IDC_FONT_SAMPLE = 1092;
// The open lists under the face, style and size boxes.
constexpr int IDC_FONT_FACE_LIST = 1141;
constexpr int IDC_FONT_STYLE_LIST = 1142;
constexpr int IDC_FONT_SIZE_LIST = 1143;

class CFontDialog : public CDialog {
public:
    explicit CFontDialog(const LOGFONTA* initial = nullptr, DWORD flags = CF_SCREENFONTS | CF_EFFECTS,
                         QWidget* parent = nullptr);
    ~CFontDialog() override;

    void HideSizeBox() { m_bSizeShown = false; }

    void GetCurrentFont(LOGFONTA* lf) const { *lf = m_lf; }
    COLORREF GetColor() const { return m_crColor; }
    int GetSize() const { return m_nPointTenths; }

    // Test and code helpers on the open dialog's controls.
    void SelectFace(const std::string& face);
    // 0 Regular, 1 Italic, 2 Bold, 3 Bold Italic.
    void SelectStyle(int index);
    void SelectSize(const std::string& points);
    void SelectColor(COLORREF color);

    LOGFONTA m_lf;
    COLORREF m_crColor = 0;
    DWORD m_dwFlags;

    // The sixteen colours of the colour box, in order.
    static const COLORREF kBasicColors[16];

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void BuildControls(plat::DialogTemplate& t) override;

private:
    bool FaceExists(const QString& face) const;
    // The record the controls describe now.
    LOGFONTA ControlsFont(int tenths) const;
    void UpdateSample();

    bool m_bSizeShown = true;
    int m_nPointTenths = 0;
    QComboBox* m_pFace = nullptr;
    QComboBox* m_pStyle = nullptr;
    QComboBox* m_pSize = nullptr;
    QComboBox* m_pColor = nullptr;
    QLabel* m_pSample = nullptr;
};
