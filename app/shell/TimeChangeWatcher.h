// Notices a change of the system clock (set by hand, by a time service or
// by this program) and posts WM_TIMECHANGE to a window.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

class CWnd;
class QSocketNotifier;

class CTimeChangeWatcher : public QObject {
    Q_OBJECT
public:
    explicit CTimeChangeWatcher(CWnd* target);
    ~CTimeChangeWatcher() override;

    // False when the kernel offers no clock-change timer; nothing is posted
    // then except through Raise.
    bool IsWatching() const { return m_fd >= 0; }
    // Posts WM_TIMECHANGE to the target now.
    void Raise();
    // Raises it on every watcher alive (for stand-ins of the clock setter).
    static void RaiseAll();

private:
    bool Arm();
    void OnReadable();

    QPointer<CWnd> m_target;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
