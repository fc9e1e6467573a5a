// The nested event loops of the program (modal dialogs, popup menus,
// message boxes) and a way out that waits for them.
//
// The exit path destroys windows, and a dialog or menu on the stack of a
// nested loop may have one of them as its Qt parent: running the exit from
// inside that loop frees the dialog twice. So a signal or a session's end
// first ends every open loop as if cancelled (and any loop opened after
// that returns at once, cancelled), and the exit path runs once, from the
// application's own loop, after every nested one has returned.
#pragma once

#include <functional>

namespace plat {

// Registers one nested loop while it runs. close ends the loop as a cancel
// would; EndProgram calls it at most once, from an event inside the loop.
// Callers check ProgramEnding() first and start no loop then.
class ModalLoopScope {
public:
    explicit ModalLoopScope(std::function<void()> close);
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;

private:
    std::function<void()> m_close;
    bool m_closed = false;
    friend void EndProgram(std::function<void()> exitPath);
};

// True once EndProgram was called: a loop about to start returns at once as
// cancelled.
bool ProgramEnding();
// The loops running now.
int ModalLoopDepth();

// Ends every open loop (the innermost first) and runs exitPath once, from
// the application's event loop when no nested loop is left. Later calls
// before or after it ran do nothing more.
void EndProgram(std::function<void()> exitPath);

// For tests: forgets an earlier EndProgram.
void ResetProgramEnding();

}  // namespace plat
