// Modal dialogs built from a template in code, with data exchange.
//
// How a dialog uses it:
//
//   class CSyncAdvancedDlg : public CDialog {
//   public:
//       CSyncAdvancedDlg(QWidget* parent) : CDialog(160, 70, "Advanced", parent) {}
//       int m_nTries = 5;
//   protected:
//       void BuildControls(plat::DialogTemplate& t) override   // once, before OnInitDialog
//       {
//           t.Add(217, 60, 10, 40, 14, new QLineEdit);
//           t.Add(IDOK, 100, 50, 50, 14, new QPushButton("OK"));
//           t.Add(IDCANCEL, 40, 50, 50, 14, new QPushButton("Cancel"));
//       }
//       void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 217, m_nTries); }
//   };
//   if (dlg.DoModal() == IDOK) use(dlg.m_nTries);
//
// DoModal builds the controls (once), runs OnInitDialog (default: show the
// members, UpdateData(FALSE)) and then the dialog through plat::RunModal, so
// a test runner can set controls or members and answer IDOK or IDCANCEL.
// The buttons placed as IDOK and IDCANCEL call OnOK and OnCancel, and so do
// Enter on the default button, Escape and the close box. OnOK (default:
// UpdateData(TRUE), then EndDialog(IDOK)) may refuse by not ending the
// dialog: a shown dialog stays open, a test runner's IDOK becomes IDCANCEL.
// After a Cancel (or a refused OK under a test runner) OnCancel has run and
// the members are as the dialog last took them.
#pragma once

#include <string>

#include <QDialog>

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"

// What dialogs and property pages share: a template of controls built once,
// and the data exchange over them.
class CDialogHost {
public:
    virtual ~CDialogHost();
    CDialogHost(const CDialogHost&) = delete;
    CDialogHost& operator=(const CDialogHost&) = delete;

    // Runs DoDataExchange; FALSE when a check failed (already reported).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // The control placed under the id, nullptr when there is none.
    QWidget* GetDlgItem(int id) const;
    template <class W>
    W* GetDlgItemAs(int id) const
    {
        return qobject_cast<W*>(GetDlgItem(id));
    }
    plat::DialogTemplate& Template() { return m_template; }
    // TRUE once the controls exist (the window was created).
    bool ControlsBuilt() const { return m_bControlsBuilt; }
    // Builds the controls if that has not happened yet; TRUE when it did now.
    bool EnsureControls();

protected:
    CDialogHost(QWidget* window, int cxDlu, int cyDlu, const std::string& caption);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Places the controls; runs once, before the first OnInitDialog.
    virtual void BuildControls(plat::DialogTemplate& t);

private:
    QWidget* m_pHostWindow;
    plat::DialogTemplate m_template;
    bool m_bControlsBuilt = false;
};

class CDialog : public QDialog, public CDialogHost {
public:
    CDialog(int cxDlu, int cyDlu, const std::string& caption, QWidget* parent = nullptr);
    ~CDialog() override;

    // IDOK or IDCANCEL.
    virtual int DoModal();
    // Ends the dialog with the result (IDOK, IDCANCEL).
    void EndDialog(int result);
    // The result EndDialog was given in this run, 0 while it runs.
    int EndResult() const { return m_nEndResult; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    // Qt's accept and reject (Enter, Escape, close box) take the OK and
    // Cancel paths.
    void accept() override;
    void reject() override;
    // Connects IDOK and IDCANCEL; makes IDOK the default button.
    void ConnectStandardButtons();
    // Runs before each DoModal's OnInitDialog (after the controls exist).
    virtual void PrepareModal();

private:
    int m_nEndResult = 0;
    bool m_bButtonsConnected = false;
};
