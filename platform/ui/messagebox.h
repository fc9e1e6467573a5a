// The one reporter: every message box of the program goes through a
// replaceable sink, so tests can record and answer them.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

class QWidget;

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace plat {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Gives the button pressed (IDOK, IDCANCEL, IDYES, ...).
    virtual int Show(QWidget* owner, const std::string& text, const std::string& title, UINT type) = 0;
    virtual void Beep(UINT type) = 0;
};

// A plain-text QMessageBox; the beep is QApplication::beep.
class QtMessageSink : public MessageSink {
public:
    int Show(QWidget* owner, const std::string& text, const std::string& title, UINT type) override;
    void Beep(UINT type) override;
};

// Records every box and answers from a script. With the script used up it
// answers the first button and calls the unexpected-box handler, if any.
class RecordingSink : public MessageSink {
public:
    struct Box {
        std::string title;
        std::string text;
        UINT type = 0;
    };
    int Show(QWidget* owner, const std::string& text, const std::string& title, UINT type) override;
    void Beep(UINT type) override { beeps.push_back(type); }
    void Answer(int id) { answers.push_back(id); }
    void Clear()
    {
        boxes.clear();
        answers.clear();
        beeps.clear();
    }

    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<UINT> beeps;
    std::function<void(const Box&)> onUnexpected;
};

// The first button of a box type: IDOK, IDABORT, IDYES or IDRETRY.
int FirstButton(UINT type);
// The answer of a box closed without a button: IDCANCEL where the box has
// it, else IDNO, else its only button.
int CancelAnswer(UINT type);

// Installs a sink (nullptr restores the Qt one); gives the previous sink.
std::shared_ptr<MessageSink> SetMessageSink(std::shared_ptr<MessageSink> sink);
MessageSink& CurrentMessageSink();

// Swaps a sink in for one scope.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(std::shared_ptr<MessageSink> sink) : m_old(SetMessageSink(std::move(sink))) {}
    ~ScopedMessageSink() { SetMessageSink(m_old); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    std::shared_ptr<MessageSink> m_old;
};

// Once the program is ending (see modalloop.h) shows nothing and gives
// CancelAnswer(type); a box shown then closes with that answer.
int MessageBox(QWidget* owner, const std::string& text, const std::string& title, UINT type = MB_OK);

// The text a report of the exception shows: a CException's own message (or
// the unknown-error text when it has none), "Out of memory." for an
// allocation failure, the unknown-error text for anything else.
std::string ExceptionText(std::exception_ptr e);
// Shows that text (MB_OK). For the catch (...) of every Qt handler.
void ReportException(std::exception_ptr e = std::current_exception());

// Runs fn; whatever it throws is reported, never passed on to Qt.
template <class Fn>
void Guarded(Fn&& fn) noexcept
{
    try {
        fn();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

}  // namespace plat

// A box titled with the program's name.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// The same with a string-table text.
int AfxMessageBox(UINT stringId, UINT type);
BOOL MessageBeep(UINT type);
