// A link on a tray: an underlined text, or a text-less hot area laid over a
// drawing, that opens its address when clicked. It shows the hand cursor,
// link colours and, when asked, a tool tip with the address.
#pragma once

#include <functional>
#include <string>

#include <QLabel>

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/gdiobjects.h"

class CTrayLinkLabel : public QLabel {
public:
    static constexpr COLORREF kLinkColour = RGB(0, 0, 238);
    static constexpr COLORREF kVisitedColour = RGB(85, 26, 139);

    // Opens an address and gives a result code, above 32 for success.
    using Opener = std::function<int(const std::string& url)>;
    // Replaces how addresses open (an empty one restores ours); gives the
    // previous one.
    static Opener SetOpener(Opener opener);

    CTrayLinkLabel();
    ~CTrayLinkLabel() override;

    void SetLink(const std::string& url) { m_strUrl = url; }
    const std::string& GetLink() const { return m_strUrl; }
    void SetBaseFont(const CFont& font)
    {
        m_baseFont = font;
        m_bHasBaseFont = true;
    }
    void SetHotArea(bool on) { m_bHotArea = on; }
    bool IsHotArea() const { return m_bHotArea; }

    // A child of parent at rect (parent's client coordinates), with the
    // text (the address when empty), shown when visible.
    BOOL Create(const std::string& text, bool visible, const RECT& rect, QWidget* parent, UINT id);
    UINT GetId() const { return m_nId; }
    // nullptr: the tip shows the address.
    void SetTipText(const std::string* text);
    // The underlined font and the size of the text; a hot area keeps its
    // rectangle and has no text.
    void ApplyStyle();

    bool IsVisited() const { return m_bVisited; }
    bool IsHovering() const { return m_bHovering; }
    COLORREF TextColour() const;
    // What a click does: opens the address, marks the link visited, or
    // beeps and says why it could not.
    void OnClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void UpdateColour();

    UINT m_nId = 0;
    std::string m_strUrl;
    CFont m_baseFont;
    bool m_bHasBaseFont = false;
    bool m_bHotArea = false;
    bool m_bVisited = false;
    bool m_bHovering = false;
};
