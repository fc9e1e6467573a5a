// The "Text Attributes" dialog a new curved text opens with: its text,
// font and colour. The creator runs it and, after OK, takes the members.
//
//   CTextAttributesDlg dlg(engineWindow);
//   if (dlg.DoModal() == IDOK) use(dlg.m_strText, dlg.m_LogFont, dlg.m_crText);
#pragma once

#include <string>

#include "mapui/controls/ContextHelp.h"
#include "platform/ui/dialogs/dialog.h"

constexpr int IDC_TEXTATTR_TEXT = 1081;
constexpr int IDC_TEXTATTR_LABEL = 1082;
constexpr int IDC_TEXTATTR_FONT = 149;
constexpr int IDC_TEXTATTR_COLOR = 150;

class CTextAttributesDlg : public CDialog {
public:
    explicit CTextAttributesDlg(QWidget* parent = nullptr);

    std::string m_strText;
    LOGFONTA m_LogFont;
    COLORREF m_crText = 0;

    BOOL OnInitDialog() override;

    static const HelpPair kHelp[];

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnFont();
    void OnColor();
};
