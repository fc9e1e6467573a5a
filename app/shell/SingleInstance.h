// One running instance per user. A lock file held with flock marks the
// running instance (the kernel drops it when the process ends), and a local
// socket beside it lets a second start ask that instance to show itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>

class QSocketNotifier;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,       // we hold the lock: run
        HandedOver,  // another instance runs and was asked to show itself
        Starting,    // another instance holds the lock but does not answer yet
    };

    // The folder for the lock and the socket; an empty folder uses
    // DefaultFolder().
    explicit CSingleInstance(std::string folder = std::string());
    ~CSingleInstance() override;

    // $XDG_RUNTIME_DIR/Orvandel-Chronovista, else /tmp/Orvandel-Chronovista-<uid>.
    static std::string DefaultFolder();
    // Where starts whose folder stands in one open to all (/tmp) take turns
    // to choose it: in this user's configuration folder; empty without one.
    static std::string StartTurnPath();
    // Without a configuration folder of this user's own to hold that file
    // in (no home), the turn is this name in the abstract socket space,
    // one per user and folder.
    static std::string StartTurnName(const std::string& folder);

    // Takes the lock, or hands over to the instance that holds it. Where the
    // folder is not this user's (planted by another user), the guard uses
    // this user's own folder beside it, named after it with a random end,
    // where every later start finds the instance running, also once the
    // plant has gone; where no private folder can be had there is no guard
    // at all, and the start runs as the first instance. Anything at the lock's
    // name but this user's own plain file is replaced, and a socket another
    // user listens on is never told anything.
    Role Acquire();
    // The first instance starts answering (the main window calls this first
    // thing). False when the socket could not be set up.
    bool Listen();

    bool HoldsLock() const { return m_lockFd >= 0; }
    bool IsListening() const;
    const std::string& Folder() const { return m_folder; }
    std::string LockPath() const { return m_folder + "/instance.lock"; }
    std::string SocketPath() const { return m_folder + "/instance.socket"; }

    // What a second start sends.
    static constexpr char kActivate[] = "activate";
    // A request is one short line; a longer one is not ours.
    static constexpr size_t kMaxLine = 64;
    // Callers heard at once; more wait in the socket's queue (or are
    // refused by the system), so that idle connections never use up the
    // program's descriptors.
    static constexpr size_t kMaxCallers = 4;
    // A caller that has sent no whole line by then is dropped.
    static constexpr int kLineWaitMs = 2000;
    void SetLineWait(int ms) { m_lineWaitMs = ms; }
    // How long the listener rests when the process is out of descriptors.
    static constexpr int kDescriptorRetryMs = 100;
    // True while callers wait for a descriptor to free before being taken.
    bool IsWaitingForDescriptors() const { return m_waitingForDescriptors; }
    // Takes the next caller from the listening socket: a descriptor, or -1
    // with errno set. Tests put a failing one in place of the system's.
    using AcceptCaller = std::function<int(int listenFd)>;
    void SetAcceptCaller(AcceptCaller accept) { m_accept = std::move(accept); }

    enum class Request { incomplete, activate, refused };
    // Adds what a caller sent to the line read so far and says what it asks
    // for; line never grows past kMaxLine + 1 bytes.
    static Request ReadRequest(std::string& line, const char* data, size_t size);

    size_t CallerCount() const { return m_callers.size(); }

signals:
    // A second start asked us to show the window.
    void Activate();

private:
    // One connection of a second start, until its line has come.
    struct Caller {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string line;
    };

    bool MakePrivateFolder(bool openParent);
    bool SendActivate() const;
    void OnNewConnection();
    void OnReadyRead(int fd);
    void Hangup(int fd);
    void PauseForDescriptors();
    void StopListening();

    std::string m_folder;
    int m_lockFd = -1;
    // A plain Unix socket: the program needs nothing more of a network
    // library, and loading one would cost every start.
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, Caller> m_callers;
    int m_lineWaitMs = kLineWaitMs;
    bool m_waitingForDescriptors = false;
    AcceptCaller m_accept;
};
