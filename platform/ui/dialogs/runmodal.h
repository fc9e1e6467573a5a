// Every modal dialog runs through one replaceable runner, so tests can drive
// dialogs without showing them.
#pragma once

#include <functional>

class QDialog;

namespace plat {

struct ModalHooks {
    // Runs before the dialog is shown (or handed to a test runner).
    std::function<void()> init;
    // The OK path (take the values, validate); false keeps a shown dialog
    // open, and makes a test runner's IDOK an IDCANCEL.
    std::function<bool()> ok;
};

// Gives IDOK or IDCANCEL.
using ModalRunner = std::function<int(QDialog& dialog)>;

// Once the program is ending (see modalloop.h) gives IDCANCEL at once,
// without running the hooks; a dialog running then ends as cancelled.
int RunModal(QDialog& dialog, const ModalHooks& hooks = {});
// Installs a runner (an empty one restores exec); gives the previous one.
ModalRunner SetModalRunner(ModalRunner runner);

class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner runner) : m_old(SetModalRunner(std::move(runner))) {}
    ~ScopedModalRunner() { SetModalRunner(std::move(m_old)); }
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

private:
    ModalRunner m_old;
};

}  // namespace plat
