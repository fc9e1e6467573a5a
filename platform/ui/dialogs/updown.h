// An up-down (spin) control bound to an edit, with the position rules of
// the Windows control.
//
// How a page uses it:
//
//   auto* width = t.Add(1024, 28, 20, 40, 14, new QLineEdit);
//   m_pSpin = t.Add(1023, 68, 20, 11, 14, new CUpDownCtl);   // default style below
//   m_pSpin->SetBuddy(width);      // UDS_ALIGNRIGHT: takes the edit's right end
//   m_pSpin->SetRange(1, 20);
//   m_pSpin->SetPos(m_nWidth);     // clamps; the edit shows the position
//   ...
//   m_nWidth = m_pSpin->GetPos();  // reads the edit first
//
// The position: SetPos clamps to the range. GetPos takes the edit's text
// when it is an integer within the range (blanks and, unless
// UDS_NOTHOUSANDS, thousands commas allowed); any other text leaves the
// previous position, which is what it gives (with *failed set). An arrow
// click or an Up/Down key in the edit (UDS_ARROWKEYS) first reads the edit
// that way, asks onDeltaPos (UDN_DELTAPOS: TRUE cancels), moves one step
// towards the upper or the lower limit (clamped, or wrapped with UDS_WRAP),
// writes the edit (which reports its change like any edit) and calls
// onScroll. SetRange leaves the position alone; the upper limit may be the
// smaller one (the up arrow then counts down).
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "platform/base/wintypes.h"

class QLineEdit;
class QToolButton;

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

class CUpDownCtl : public QWidget {
public:
    explicit CUpDownCtl(DWORD style = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY,
                        QWidget* parent = nullptr);
    ~CUpDownCtl() override;

    void SetBuddy(QLineEdit* buddy);
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const
    {
        lower = m_nLower;
        upper = m_nUpper;
    }
    // Gives the previous position.
    int SetPos(int pos);
    int GetPos(BOOL* failed = nullptr);

    // One step up (+1) or down (-1), as a click on that arrow.
    void Step(int direction);

    // UDN_DELTAPOS: (position, delta) before a step; TRUE cancels it.
    std::function<BOOL(int pos, int delta)> onDeltaPos;
    // After a step changed the position (the WM_VSCROLL of the parent).
    std::function<void(int pos)> onScroll;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int Clamp(int pos) const;
    void WriteBuddy();
    // Takes the buddy's text as the position when it is a valid one.
    bool ReadBuddy();

    DWORD m_dwStyle;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    QPointer<QLineEdit> m_pBuddy;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};
