/*
 * Keeps a stack of the running nested loops and holds back the program's exit until that stack is
 * empty. EndProgram stores the exit path and closes the open loops; the last ModalLoopScope to be
 * destroyed, or EndProgram itself if none is left, queues the exit on the application object. All
 * of it shares one unlocked state, so it belongs on a single thread.
 */
#include "platform/ui/modalloop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

namespace plat {

namespace {

struct EndingState {
    std::vector<ModalLoopScope*> loops;  // outermost first
    bool ending = false;
    bool exitQueued = false;
    bool exitRan = false;
    std::function<void()> exitPath;
};

EndingState& State()
{
    static EndingState state;
    return state;
}

void RunExitWhenOutermost();

void QueueExit()
{
    EndingState& st = State();
    // Keeps a single exit pending, however many callers find the stack empty.
    if (st.exitQueued || st.exitRan || !st.exitPath)
        return;
    st.exitQueued = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        RunExitWhenOutermost();
        return;
    }
    QMetaObject::invokeMethod(app, [] { RunExitWhenOutermost(); }, Qt::QueuedConnection);
}

void RunExitWhenOutermost()
{
    EndingState& st = State();
    // Cleared before the checks, so that if a loop is still open its scope can queue the exit
    // again.
    st.exitQueued = false;
    if (!st.ending || st.exitRan)
        return;
    // A loop still unwinding hands the exit on when it returns.
    if (!st.loops.empty())
        return;
    st.exitRan = true;
    // Moved out before the call, so the shared state no longer holds the function while it runs.
    const std::function<void()> exitPath = std::move(st.exitPath);
    st.exitPath = nullptr;
    if (exitPath)
        exitPath();
}

}  // namespace

ModalLoopScope::ModalLoopScope(std::function<void()> close) : m_close(std::move(close))
{
    State().loops.push_back(this);
}

ModalLoopScope::~ModalLoopScope()
{
    EndingState& st = State();
    // Removed by value, not popped, so scopes may end in any order.
    st.loops.erase(std::remove(st.loops.begin(), st.loops.end(), this), st.loops.end());
    if (st.ending && st.loops.empty())
        QueueExit();
}

bool ProgramEnding() { return State().ending; }

int ModalLoopDepth() { return static_cast<int>(State().loops.size()); }

void EndProgram(std::function<void()> exitPath)
{
    EndingState& st = State();
    if (st.ending)
        return;
    st.ending = true;
    st.exitPath = std::move(exitPath);
    // A closer may run code that opens or ends loops: work on a copy and
    // skip the ones gone meanwhile.
    const std::vector<ModalLoopScope*> open = st.loops;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        ModalLoopScope* loop = *it;
        if (std::find(st.loops.begin(), st.loops.end(), loop) == st.loops.end() || loop->m_closed)
            continue;
        // Marked before the call, since the closer may re-enter this code.
        loop->m_closed = true;
        if (loop->m_close)
            loop->m_close();
    }
    if (st.loops.empty())
        QueueExit();
}

void ResetProgramEnding()
{
    EndingState& st = State();
    st.ending = false;
    st.exitQueued = false;
    st.exitRan = false;
    st.exitPath = nullptr;
}

}  // namespace plat
