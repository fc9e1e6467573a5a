// The main window's control in the program: the world-clock control. Kept
// in its own file so that code using only IMainControl does not need the
// control's implementation linked in.
#include <new>

#include "app/control/ChronovistaCtrl.h"
#include "app/shell/MainControl.h"
#include "platform/ui/messages.h"

namespace {

class MainControlAdapter : public IMainControl {
public:
    ~MainControlAdapter() override
    {
        // Destroying the window first lets the control save its settings
        // while its parent still exists.
        if (m_ctrl && m_ctrl->IsCreated())
            m_ctrl->DestroyWindow();
    }

    BOOL Create(const RECT& rect, CWnd* parent, UINT id) override
    {
        m_ctrl.reset(new (std::nothrow) CChronovistaCtrl());
        if (!m_ctrl)
            return FALSE;
        if (!m_ctrl->Create(rect, parent, id)) {
            m_ctrl.reset();
            return FALSE;
        }
        return TRUE;
    }
    CWnd* Window() const override { return m_ctrl.get(); }
    void Hide() override { m_ctrl->Hide(); }
    void Show() override { m_ctrl->Show(); }
    void ShowAbout() override { m_ctrl->ShowAbout(); }
    void SetAboutInfo(const std::string& text, const std::string& buttonLabel,
                      const std::string& dialogTitle) override
    {
        m_ctrl->SetAboutInfo(text, buttonLabel, dialogTitle);
    }
    void SuspendMapDrawing(BOOL suspend) override { m_ctrl->SuspendMapDrawing(suspend); }
    void SetDrawOuterBorder(BOOL draw) override { m_ctrl->SetDrawOuterBorder(draw); }
    void SetBorderWidth(int width) override { m_ctrl->SetBorderWidth(width); }
    void SaveSettings() override
    {
        // A control whose clocks never loaded has nothing of its own to save.
        if (m_ctrl->IsLoaded())
            m_ctrl->SaveSettings();
    }
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return plat::SendMessage(m_ctrl.get(), msg, wParam, lParam);
    }

private:
    std::unique_ptr<CChronovistaCtrl> m_ctrl;
};

}  // namespace

std::unique_ptr<IMainControl> MakeChronovistaControl()
{
    return std::unique_ptr<IMainControl>(new (std::nothrow) MainControlAdapter());
}
