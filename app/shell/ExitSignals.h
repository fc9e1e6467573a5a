// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, a service
// manager stopping the program, Ctrl+C in a terminal) into a Qt signal, so
// that the program leaves through its own exit path and saves what it
// holds. The handler only writes the signal's number into a pipe; the event
// loop reads it.
#pragma once

#include <csignal>
#include <memory>

#include <QObject>

class QSocketNotifier;

class CExitSignals : public QObject {
    Q_OBJECT
public:
    // Takes the three signals over for the object's life. Only one object
    // can hold them at a time; a second one watches nothing.
    CExitSignals();
    // Gives the signals back to the handlers they had before.
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    bool IsWatching() const { return m_watching; }

signals:
    void Received(int signalNumber);

private:
    void OnReadable();

    static constexpr int kCount = 3;
    bool m_watching = false;
    struct sigaction m_previous[kCount] = {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
