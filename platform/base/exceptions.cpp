/*
 * Turns error causes into the sentences shown to the user. The file and archive exceptions build
 * their text once in the constructor and store it in the base class, where what() finds it; a
 * system error number is first reduced to a cause by CauseFromErrno.
 */
#include "platform/base/exceptions.h"

#include <cerrno>
#include <cstring>

// The pointer belongs to the exception object, so it must not outlive it.
const char* CException::what() const noexcept
{
    return m_strMessage.empty() ? "An unknown error has occurred." : m_strMessage.c_str();
}

CFileException::CFileException(int cause, int osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
    // Runs after the members are set, because the text is made from them. Changing m_cause later
    // alters GetErrorMessage() but not the text that what() returns.
    m_strMessage = GetErrorMessage();
}

// Several errno values share a cause, so the exact one survives only in m_lOsError. Values not
// listed, EINVAL among them, become genericException.
int CFileException::CauseFromErrno(int err)
{
    switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY:
    case EBUSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

// Builds the sentence afresh on each call: fileNotFound with the name a.txt gives: The file
// "a.txt" was not found. Without a name the quoted part is left out.
std::string CFileException::GetErrorMessage() const
{
    const char* what = nullptr;
    switch (m_cause) {
    case fileNotFound: what = "was not found"; break;
    case badPath: what = "has an invalid path"; break;
    case tooManyOpenFiles: what = "could not be opened because too many files are open"; break;
    case accessDenied: what = "could not be accessed"; break;
    case invalidFile: what = "is not a valid open file"; break;
    case badSeek: what = "could not be positioned"; break;
    case hardIO: what = "had a hardware error"; break;
    case sharingViolation: what = "is in use"; break;
    case lockViolation: what = "is locked"; break;
    case diskFull: what = "could not be written because the disk is full"; break;
    case endOfFile: what = "ended unexpectedly"; break;
    // Also covers none, removeCurrentDir and directoryFull.
    default: what = "could not be used"; break;
    }
    std::string text = "The file";
    if (!m_strFileName.empty())
        text += " \"" + m_strFileName + "\"";
    text += " ";
    text += what;
    text += ".";
    return text;
}

CArchiveException::CArchiveException(int cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName))
{
    m_strMessage = GetErrorMessage();
}

// Same scheme as for files, with the name as an "of" phrase: badIndex without a name gives "The
// data has an invalid object reference."
std::string CArchiveException::GetErrorMessage() const
{
    const char* what = nullptr;
    switch (m_cause) {
    case readOnly: what = "cannot be written: it is open for reading"; break;
    case endOfFile: what = "ends before its data is complete"; break;
    case writeOnly: what = "cannot be read: it is open for writing"; break;
    case badIndex: what = "has an invalid object reference"; break;
    case badClass: what = "holds an object of an unexpected kind"; break;
    case badSchema: what = "holds an object of an unknown version"; break;
    default: what = "could not be read"; break;
    }
    std::string text = "The data";
    if (!m_strFileName.empty())
        text += " of \"" + m_strFileName + "\"";
    return text + " " + what + ".";
}
