// A text label (or a text-less hot area over a picture) that opens its
// address when clicked: link colours, an underlined font, a hand cursor and
// an optional tool tip with the address. Its background is left to the
// parent, so a hot area is invisible over the picture it covers.
#pragma once

#include <string>

#include <QWidget>

#include "platform/base/wintypes.h"

class CFont;

class CLinkLabel : public QWidget {
    Q_OBJECT
public:
    // Static-control styles the label knows.
    static constexpr DWORD kStyleLeft = 0x0000;
    static constexpr DWORD kStyleCenter = 0x0001;
    static constexpr DWORD kStyleRight = 0x0002;
    static constexpr DWORD kStyleAlignMask = 0x001F;
    static constexpr DWORD kStyleNotify = 0x0100;
    static constexpr DWORD kStyleCenterImage = 0x0200;

    static constexpr COLORREF kLinkColor = RGB(0, 0, 238);
    static constexpr COLORREF kVisitedColor = RGB(85, 26, 139);
    static constexpr int kShowNormal = 5;  // the show command links open with

    explicit CLinkLabel(QWidget* parent = nullptr);
    ~CLinkLabel() override;

    // Set before Create (or before a later ApplyStyle).
    void SetBaseFont(const CFont* font) { m_pBaseFont = font; }
    void SetUnderline(BOOL underline) { m_bUnderline = underline; }
    void SetAdjustToFit(BOOL adjust) { m_bAdjustToFit = adjust; }
    void SetHotArea(BOOL hotArea) { m_bHotArea = hotArea; }

    // Makes the label a child of parent at rect (parent's client
    // coordinates), takes text and URL from each other when one is empty,
    // and applies the style.
    BOOL Create(const std::string& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    // Link font, size fitted to the text, hand cursor; a hot area loses its
    // text. The users call it again after changing the font or the flags.
    void ApplyStyle();
    void SetLink(const std::string& url);
    // The tip shows text, or the address when text is null.
    void SetTipText(const std::string* text);
    void SetVisited(BOOL visited);
    void SetWindowText(const std::string& text);

    // What a click does: open the address; on failure beep and report.
    void OnClicked();
    // Opens the address; above 32 is success (plat::OpenLink's results).
    static int GotoURL(const std::string& url, int showCommand);
    // The explanation of a failure code, and the box that shows it.
    static std::string ErrorText(int code);
    static void ReportError(int code);

    // The label's state, which the tests read.
    const std::string& Url() const { return m_url; }
    const std::string& WindowText() const { return m_text; }
    const std::string& TipText() const { return m_tipText; }
    UINT GetDlgCtrlID() const { return m_id; }
    BOOL IsHovering() const { return m_bHovering; }
    BOOL IsVisited() const { return m_bVisited; }
    BOOL IsTipActive() const { return m_bTipActive; }
    bool HasHandCursor() const { return m_bHandCursor; }
    // The colour the text is drawn in now.
    COLORREF TextColor() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    void PreSubclassWindow();
    void PositionWindow();
    void SetDefaultCursor();

    COLORREF m_crLink = kLinkColor;
    COLORREF m_crVisited = kVisitedColor;
    COLORREF m_crHover;
    BOOL m_bHovering = FALSE;
    BOOL m_bVisited = FALSE;
    BOOL m_bUnderline = TRUE;
    BOOL m_bAdjustToFit = TRUE;
    BOOL m_bHotArea = FALSE;
    std::string m_url;
    std::string m_tipText;
    std::string m_text;
    const CFont* m_pBaseFont = nullptr;
    bool m_bHandCursor = false;
    BOOL m_bTipActive = FALSE;
    DWORD m_style = 0;
    UINT m_id = 0;
    bool m_created = false;
};
