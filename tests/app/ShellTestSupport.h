// Stand-ins for the shell tests: a main control that records what the main
// window asks of it, and a notification area that records the icon.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>

#include "app/shell/MainControl.h"
#include "app/shell/TrayNotifyIcon.h"
#include "platform/base/cnum.h"
#include "platform/ui/wnd/wnd.h"

namespace shelltest {

struct ControlLog {
    std::vector<std::string> calls;
    bool failCreate = false;
    CWnd* window = nullptr;
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

class FakeControl : public IMainControl {
public:
    explicit FakeControl(std::shared_ptr<ControlLog> log) : m_log(std::move(log)) {}
    ~FakeControl() override
    {
        m_log->calls.push_back("Destroyed");
        m_log->window = nullptr;
    }
    BOOL Create(const RECT& rect, CWnd* parent, UINT id) override
    {
        m_log->calls.push_back("Create " + std::to_string(id));
        if (m_log->failCreate)
            return FALSE;
        m_wnd = std::make_unique<CWnd>(parent);
        m_wnd->setFocusPolicy(Qt::StrongFocus);
        m_wnd->Create(rect);
        m_log->window = m_wnd.get();
        return TRUE;
    }
    CWnd* Window() const override { return m_wnd.get(); }
    void Hide() override { m_log->calls.push_back("Hide"); }
    void Show() override { m_log->calls.push_back("Show"); }
    void ShowAbout() override { m_log->calls.push_back("ShowAbout"); }
    void SetAboutInfo(const std::string& text, const std::string& buttonLabel,
                      const std::string& dialogTitle) override
    {
        m_log->calls.push_back("SetAboutInfo " + buttonLabel + "|" + dialogTitle + "|" + text);
    }
    void SuspendMapDrawing(BOOL suspend) override { m_log->calls.push_back(suspend ? "Suspend" : "Resume"); }
    void SetDrawOuterBorder(BOOL draw) override { m_log->calls.push_back(draw ? "OuterBorder" : "NoOuterBorder"); }
    void SetBorderWidth(int width) override { m_log->calls.push_back("BorderWidth " + std::to_string(width)); }
    void SaveSettings() override { m_log->calls.push_back("SaveSettings"); }
    LRESULT Send(UINT msg, WPARAM, LPARAM) override
    {
        m_log->calls.push_back(plat::FormatC("Send 0x%X", msg));
        return 0;
    }

private:
    std::shared_ptr<ControlLog> m_log;
    std::unique_ptr<CWnd> m_wnd;
};

inline MainControlFactory FakeFactory(const std::shared_ptr<ControlLog>& log)
{
    return [log] { return std::unique_ptr<IMainControl>(new FakeControl(log)); };
}

struct TrayLog {
    bool available = true;
    bool addResult = true;
    // A host that asks the desktop, as the program's own does.
    bool asksDesktop = false;
    int asked = 0;
    int adds = 0;
    int removes = 0;
    std::string tip;
    CMenu menu;
    CMenu popup;
    CTrayIconHost* host = nullptr;
};

class FakeTrayHost : public CTrayIconHost {
public:
    explicit FakeTrayHost(std::shared_ptr<TrayLog> log) : m_log(std::move(log)) { m_log->host = this; }
    ~FakeTrayHost() override
    {
        if (m_log->host == this)
            m_log->host = nullptr;
    }
    bool IsAvailable() const override
    {
        ++m_log->asked;
        return m_log->available;
    }
    bool AsksTheDesktop() const override { return m_log->asksDesktop; }
    bool Add(const QIcon&, const std::string& tip, const CMenu& menu) override
    {
        ++m_log->adds;
        m_log->tip = tip;
        m_log->menu = menu;
        return m_log->addResult;
    }
    void Remove() override { ++m_log->removes; }
    void PopupMenu(const CMenu& menu) override { m_log->popup = menu; }

private:
    std::shared_ptr<TrayLog> m_log;
};

// The program's own host where the desktop has no notification area, as
// under the tests: it says there is one and that the icon went up, so its
// menu and clicks can be driven as a desktop would drive them.
class DesktopTrayStandIn : public CDesktopTrayHost {
public:
    explicit DesktopTrayStandIn(CDesktopTrayHost** made) { *made = this; }
    bool IsAvailable() const override { return true; }
    bool AsksTheDesktop() const override { return false; }
    bool Add(const QIcon& icon, const std::string& tip, const CMenu& menu) override
    {
        CDesktopTrayHost::Add(icon, tip, menu);
        return true;
    }
};

// The menu items the desktop shows, without separators.
inline std::vector<QAction*> TrayMenuItems(const CDesktopTrayHost& host)
{
    std::vector<QAction*> items;
    if (host.Menu())
        for (QAction* a : host.Menu()->actions())
            if (!a->isSeparator())
                items.push_back(a);
    return items;
}

// Puts the fake notification area in place for one scope.
class ScopedFakeTray {
public:
    ScopedFakeTray() : log(std::make_shared<TrayLog>())
    {
        auto l = log;
        m_old = SetTrayHostFactory([l] { return std::unique_ptr<CTrayIconHost>(new FakeTrayHost(l)); });
    }
    ~ScopedFakeTray() { SetTrayHostFactory(std::move(m_old)); }
    ScopedFakeTray(const ScopedFakeTray&) = delete;
    ScopedFakeTray& operator=(const ScopedFakeTray&) = delete;

    std::shared_ptr<TrayLog> log;

private:
    TrayHostFactory m_old;
};

// Runs what is queued (posted messages, socket notices) a few rounds.
inline void Drain(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

}  // namespace shelltest
