/*
 * Turns a '|'-separated filter string, a default extension and open/save flags into settings of
 * Qt's own file dialog, then runs it modally. The constructor does all the setup; DoModal passes
 * RunModal an acceptance check that reads the selection and flags. Only a selection that passes
 * the check is stored in m_strPath, which is otherwise left empty.
 */
#include "platform/ui/dialogs/filedialog.h"

#include <QFileInfo>

#include "platform/ui/dialogs/runmodal.h"

QStringList CFileDialog::NameFilters(const std::string& filter)
{
    QStringList out;
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // Parts come in name and pattern pairs: "Images|*.png;*.jpg||" gives "Images (*.png *.jpg)",
    // and the empty name after it ends the list. A last name with no pattern part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // In Qt's wildcards "*.*" needs a dot in the name, so it would hide files such as
            // "Makefile".
            patterns.push_back(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A name that shows its patterns already keeps them once.
        if (parts[i].trimmed().endsWith(QLatin1Char(')')) && parts[i].contains(QLatin1Char('(')))
            out.push_back(parts[i].trimmed());
        else
            out.push_back(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return out;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const std::string& defaultExt, const std::string& fileName,
                         DWORD flags, const std::string& filter, QWidget* parent)
    : QFileDialog(parent), m_bOpen(bOpenFileDialog != 0), m_dwFlags(flags)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(m_bOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
    setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(m_bOpen && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!(flags & OFN_OVERWRITEPROMPT))
        setOption(QFileDialog::DontConfirmOverwrite);
    // "*.txt", ".txt" and "txt" all give the suffix "txt".
    QString ext = QString::fromStdString(defaultExt);
    if (ext.startsWith(QLatin1String("*.")))
        ext = ext.mid(2);
    else if (ext.startsWith(QLatin1Char('.')))
        ext = ext.mid(1);
    setDefaultSuffix(ext);
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!fileName.empty()) {
        const QFileInfo info(QString::fromStdString(fileName));
        if (info.dir().exists())
            setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
}

int CFileDialog::DoModal()
{
    m_strPath.clear();
    plat::ModalHooks hooks;
    hooks.ok = [this] {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty())
            return false;
        QString path = chosen.front();
        // The suffix goes on before the checks, so they test the final name: with "txt", "notes"
        // becomes "notes.txt", while "notes.v2" stays.
        if (!defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix();
        const QFileInfo info(path);
        if (QFileInfo(path).isDir())
            return false;
        if (m_bOpen && (m_dwFlags & OFN_FILEMUSTEXIST) && !info.isFile())
            return false;
        if ((m_dwFlags & OFN_PATHMUSTEXIST) && !info.dir().exists())
            return false;
        m_strPath = info.absoluteFilePath().toStdString();
        return true;
    };
    return plat::RunModal(*this, hooks);
}

