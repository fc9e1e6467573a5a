// "Clock Options": how one clock shows its time (a large or small dial, or
// the time as text in a chosen font, colours and border, with or without
// seconds), and whether the change goes to every clock. A preview clock of
// the same city ticks inside the dialog and shows each choice at once.
//
// The opener fills the members and the preview face from the edited clock,
// runs the dialog and, after OK, takes ChosenSettings(); the dialog itself
// stores nothing.
#pragma once

#include "app/clocks/Clock.h"
#include "app/clocks/ClockFaceSettings.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/messages.h"

class CCity;
class CWnd;

constexpr int IDD_CLOCK_OPTIONS = 203;
constexpr int IDC_CLOCKOPT_ANALOG = 201;
constexpr int IDC_CLOCKOPT_DIGITAL = 202;
constexpr int IDC_CLOCKOPT_FONT = 203;
constexpr int IDC_CLOCKOPT_PREVIEW = 205;
constexpr int IDC_CLOCKOPT_LARGE_FACE = 206;
constexpr int IDC_CLOCKOPT_SMALL_FACE = 207;
constexpr int IDC_CLOCKOPT_SWATCH = 208;
constexpr int IDC_CLOCKOPT_SUNKEN = 209;
constexpr int IDC_CLOCKOPT_APPLY_ALL = 210;
constexpr int IDC_CLOCKOPT_SECONDS = 211;
constexpr int IDC_CLOCKOPT_DEFAULTS = 244;
constexpr UINT IDC_CLOCKOPT_PREVIEW_CLOCK = 700;
constexpr UINT kClockOptionsTimerId = 1;

class CClockOptionsDialog : public CDialog {
public:
    explicit CClockOptionsDialog(QWidget* parent = nullptr);
    ~CClockOptionsDialog() override;

    void SetPreviewCity(CCity* city) { m_PreviewClock.SetCity(city); }
    // The look to apply after OK: the preview face's font and colours with
    // the dialog's flags, dial and size, and set words that say which
    // chooser was confirmed in this run.
    ClockFaceSettings ChosenSettings() const;

    BOOL OnInitDialog() override;
    // Both end the preview's ticking.
    void OnOK() override;
    void OnCancel() override;
    void UpdatePreview();
    // Clicks of the type buttons, "Sunken Border" and "Display Seconds".
    void OnOptionClicked();
    void OnChangeFont();
    void OnBackgroundColor();
    void OnDefaultSettings();
    // A press on the dialog's own surface, in its client coordinates: the
    // dial pictures pick the face, the swatch opens the colour chooser.
    // FALSE when it was none of them.
    BOOL OnLButtonDown(UINT flags, POINT pt);
    void OnTimer(UINT_PTR id);
    void OnPaint(CDC* dc);

    // Where a control of the template lies, in client pixels.
    RECT ItemRect(int id) const;
    // The window the dialog paints its preview, swatch and dials on; it lies
    // under every control.
    CWnd* Surface() const;

    CClock m_PreviewClock;
    int m_nFaceBitmapId = IDB_DIAL_LARGE;
    int m_nDiameter = DIAL_LARGE_DIAMETER;
    DWORD m_dwFlags = CLOCKFACE_DEFAULT_FLAGS;
    UINT m_nTimerId = 0;
    int m_nClockType = 0;  // 0 analog, 1 digital
    BOOL m_bSunken = TRUE;
    BOOL m_bApplyToAll = FALSE;
    BOOL m_bSeconds = TRUE;
    BOOL m_bFontChanged = FALSE;
    BOOL m_bColorChanged = FALSE;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    class Canvas;
    void ChooseFace(int faceBitmapId, int diameter);
    void StopPreview();
    RECT PreviewArea() const;

    Canvas* m_pCanvas = nullptr;
    CBitmap m_bmLargeFace;
    CBitmap m_bmSmallFace;
};
