#include "platform/ui/links.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/ui/messagebox.h"

namespace plat {

namespace {

LinkOpener& Opener()
{
    static LinkOpener opener;
    return opener;
}

bool Open(const QUrl& url)
{
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

QUrl ToUrl(const std::string& text)
{
    const QString s = QString::fromStdString(text).trimmed();
    // A bare absolute path names a local file.
    if (s.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(s);
    QUrl url(s, QUrl::StrictMode);
    // So does a text without a scheme, from the working folder: as it
    // stands, the desktop's opener gives it to the browser as an argument of
    // its own, where "--x" is one of the browser's options.
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(s));
    return url;
}

}  // namespace

bool IsWebAddress(const std::string& url)
{
    const QUrl u = ToUrl(url);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme();  // QUrl keeps schemes in lower case
    if (scheme == QLatin1String("mailto"))
        return !u.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

int OpenLink(const std::string& url)
{
    if (QString::fromStdString(url).trimmed().isEmpty())
        return kLinkNotFound;
    if (!IsWebAddress(url)) {
        const std::string question = "Open \"" + url + "\"?\n\nIt is not a web address.";
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return kLinkDeclined;
    }
    return Open(ToUrl(url)) ? kLinkOpened : kLinkNoHandler;
}

LinkOpener SetLinkOpener(LinkOpener opener)
{
    LinkOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

}  // namespace plat
