// What the main window needs of the control it holds: the world-clock
// control in the program, a stand-in in tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/wintypes.h"

class CWnd;

class IMainControl {
public:
    virtual ~IMainControl() = default;
    // Creates the control's window as a child of parent; FALSE on failure.
    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id) = 0;
    // The control's window once created (null before).
    virtual CWnd* Window() const = 0;
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual void ShowAbout() = 0;
    // The About tray's info button: its label, its dialog's title and the
    // text that dialog shows (from the banner configuration).
    virtual void SetAboutInfo(const std::string& text, const std::string& buttonLabel,
                              const std::string& dialogTitle) = 0;
    virtual void SuspendMapDrawing(BOOL suspend) = 0;
    virtual void SetDrawOuterBorder(BOOL draw) = 0;
    virtual void SetBorderWidth(int width) = 0;
    // Writes the control's settings and the user's cities now.
    virtual void SaveSettings() = 0;
    // Passes a message on to the control's window (WM_TIMECHANGE).
    virtual LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Makes the control; null when it cannot be allocated.
using MainControlFactory = std::function<std::unique_ptr<IMainControl>()>;

// The world-clock control of the program.
std::unique_ptr<IMainControl> MakeChronovistaControl();
