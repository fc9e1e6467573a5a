/*
 * Routes message boxes and beeps to one shared sink, which is a real QMessageBox or a recorder
 * with scripted answers. AfxMessageBox and ReportException both end in plat::MessageBox, which
 * settles the mouse capture and the ending program before it asks the sink. The button table of
 * ButtonsOf ties the Windows box types to Qt's buttons and also decides the default button and the
 * answer of a box closed without one.
 */
#include "platform/ui/messagebox.h"

#include <new>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/base/exceptions.h"
#include "platform/base/resources.h"
#include "platform/ui/modalloop.h"
#include "platform/ui/wnd/wnd.h"

namespace plat {

namespace {

// The slot is never empty: it starts with a Qt sink, and SetMessageSink puts a new one in place of
// nullptr. Callers therefore dereference it unchecked.
std::shared_ptr<MessageSink>& SinkSlot()
{
    static std::shared_ptr<MessageSink> sink = std::make_shared<QtMessageSink>();
    return sink;
}

const char kUnknownError[] = "An unknown error has occurred.";

struct Button {
    QMessageBox::StandardButton qt;
    int id;
};

// The order matters: the default-button number counts along this list, and FirstButton must name
// its first entry. A type without a case gets a single OK.
std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

}  // namespace

int FirstButton(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int CancelAnswer(UINT type)
{
    const std::vector<Button> buttons = ButtonsOf(type);
    for (const Button& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    // MB_OK has one button and gives IDOK; MB_YESNO has two and no Cancel, so it gives IDNO.
    return buttons.size() == 1 ? buttons[0].id : IDNO;
}

int QtMessageSink::Show(QWidget* owner, const std::string& text, const std::string& title, UINT type)
{
    QMessageBox box(owner);
    // Qt would otherwise guess the format and could render text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const std::vector<Button> buttons = ButtonsOf(type);
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    // Turns the flag into an index: MB_YESNO | MB_DEFBUTTON2 is 0x104, which gives 1, the No
    // button. An index past the list leaves the choice to Qt.
    const size_t def = (type & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].qt);
    bool ended = false;
    // Destroyed before box and ended, which its callback uses. The 0 given to done matches no
    // button, and ended skips the lookup anyway.
    const ModalLoopScope loop([&box, &ended] {
        ended = true;
        box.done(0);
    });
    const int pressed = box.exec();
    if (!ended)
        for (const Button& b : buttons)
            if (pressed == b.qt)
                return b.id;
    return CancelAnswer(type);
}

void QtMessageSink::Beep(UINT) { QApplication::beep(); }

int RecordingSink::Show(QWidget*, const std::string& text, const std::string& title, UINT type)
{
    // Recorded before answering, so the handler below can be given the stored box. A scripted id
    // is returned as it is, without a check that the box has such a button.
    boxes.push_back(Box{title, text, type});
    if (!answers.empty()) {
        const int id = answers.front();
        answers.pop_front();
        return id;
    }
    if (onUnexpected)
        onUnexpected(boxes.back());
    return FirstButton(type);
}

std::shared_ptr<MessageSink> SetMessageSink(std::shared_ptr<MessageSink> sink)
{
    // The old sink is held before the slot is overwritten, so it survives for the caller to put
    // back.
    std::shared_ptr<MessageSink> old = SinkSlot();
    SinkSlot() = sink ? std::move(sink) : std::make_shared<QtMessageSink>();
    return old;
}

MessageSink& CurrentMessageSink() { return *SinkSlot(); }

// The capture is released before the ending check, so a grab is dropped even when no box appears.
int MessageBox(QWidget* owner, const std::string& text, const std::string& title, UINT type)
{
    // A box disables its owner, which gives up the mouse capture: a window
    // that kept its grab would take the clicks meant for the box.
    CWnd::ReleaseCapture();
    // An ending program asks nothing more: the box is answered unseen.
    if (ProgramEnding())
        return CancelAnswer(type);
    // Keep the sink alive even if a handler swaps it while the box is up.
    std::shared_ptr<MessageSink> sink = SinkSlot();
    return sink->Show(owner, text, title, type);
}

std::string ExceptionText(std::exception_ptr e)
{
    if (!e)
        return kUnknownError;
    // Rethrowing is the way to learn the type behind an exception_ptr. A standard exception other
    // than bad_alloc, such as std::runtime_error, falls to the last handler and its what() text is
    // not shown.
    try {
        std::rethrow_exception(e);
    } catch (const CException& ex) {
        const std::string text = ex.GetErrorMessage();
        return text.empty() ? kUnknownError : text;
    } catch (const std::bad_alloc&) {
        return "Out of memory.";
    } catch (...) {
        return kUnknownError;
    }
}

void ReportException(std::exception_ptr e)
{
    // Building the text is inside the try as well, since it can throw too. Guarded is noexcept and
    // calls this from its handler, so an exception leaving here would terminate the program.
    try {
        AfxMessageBox(ExceptionText(e), MB_OK);
    } catch (...) {
        // A failing report must not take the event loop down.
    }
}

}  // namespace plat

int AfxMessageBox(const std::string& text, UINT type)
{
    // With no active window the owner is null and the box has no parent.
    return plat::MessageBox(QApplication::activeWindow(), text, "Chronovista", type);
}

int AfxMessageBox(UINT stringId, UINT type) { return AfxMessageBox(plat::LoadString(stringId), type); }

BOOL MessageBeep(UINT type)
{
    // Asks the sink, so a recording sink notes the type instead of sounding; the Qt sink plays the
    // same beep for every type.
    plat::CurrentMessageSink().Beep(type);
    return TRUE;
}
