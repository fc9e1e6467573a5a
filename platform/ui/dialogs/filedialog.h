// The file chooser (open or save), run through the dialog runner.
//
// How a dialog uses it:
//
//   CFileDialog dlg(TRUE, "*.bmp", m_strFile, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
//                   "Bitmap Files|*.bmp|All Files|*.*||", this);
//   if (dlg.DoModal() == IDOK) m_strFile = dlg.GetPathName();
//
// The filter is the classic "name|patterns|name|patterns||" text (patterns
// separated by ';'; "*.*" is every file). The default extension ("bmp" or
// "*.bmp") is added to a typed name without one. Open with
// OFN_FILEMUSTEXIST accepts only an existing file. Under a test runner,
// cast the QDialog& to CFileDialog and call selectFile(path), then answer
// IDOK.
#pragma once

#include <string>

#include <QFileDialog>
#include <QStringList>

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog : public QFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const std::string& defaultExt = std::string(),
                const std::string& fileName = std::string(), DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const std::string& filter = std::string(), QWidget* parent = nullptr);
    int DoModal();
    // The chosen file (full path).
    std::string GetPathName() const { return m_strPath; }

    // "Bitmap Files|*.bmp|All Files|*.*||" -> "Bitmap Files (*.bmp)", "All Files (*)";
    // "Map File (*.sdf)|*.sdf||" -> "Map File (*.sdf)".
    static QStringList NameFilters(const std::string& filter);

private:
    bool m_bOpen;
    DWORD m_dwFlags;
    std::string m_strPath;
};
