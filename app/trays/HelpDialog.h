// A small resizable dialog that shows a rich-text page: the built-in help
// and the extra information of the About tray.
#pragma once

#include <string>

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include "platform/base/wintypes.h"

constexpr int IDC_HELP_TEXT = 249;

class CHelpDialog : public QDialog {
public:
    CHelpDialog();
    ~CHelpDialog() override;

    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }
    // The page, RTF (or plain 1252 text), taken byte for byte.
    void SetText(std::string text) { m_strText = std::move(text); }
    const std::string& GetText() const { return m_strText; }

    // Title, margins and the page into the text control.
    BOOL OnInitDialog();
    int DoModal();

    QTextEdit* TextControl() const { return m_pText; }
    QPushButton* CloseButton() const { return m_pClose; }
    // Left, top, right and bottom distances of the text control from the
    // client edges, as measured when the dialog opened.
    const RECT& Margins() const { return m_margins; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnSize(int cx, int cy);

    QPointer<QTextEdit> m_pText;
    QPointer<QPushButton> m_pClose;
    std::string m_strTitle = "Chronovista Help";
    std::string m_strText;
    RECT m_margins{10, 10, 10, 10};
    int m_nCloseRight = 0;
    int m_nCloseBottom = 0;
    bool m_bMeasured = false;
};
