// The exception family: each is caught at the operation that started the
// work and reported there in a message box with its own text.
#pragma once

#include <exception>
#include <string>

class CException : public std::exception {
public:
    CException() = default;
    explicit CException(std::string message) : m_strMessage(std::move(message)) {}
    const char* what() const noexcept override;
    // The text a report shows; empty when the exception carries none.
    virtual std::string GetErrorMessage() const { return m_strMessage; }

protected:
    std::string m_strMessage;
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException("Out of memory.") {}
};

class CUserException : public CException {
public:
    using CException::CException;
};

class CResourceException : public CException {
public:
    using CException::CException;
};

class CImageException : public CException {
public:
    using CException::CException;
};

class CInternetException : public CException {
public:
    explicit CInternetException(int error, std::string message = {})
        : CException(std::move(message)), m_dwError(error) {}
    int m_dwError;
};

// Failure of the HTTP getter: 1 a failed request, 2 a redirection.
class CHttpGetException : public CException {
public:
    explicit CHttpGetException(int code, std::string message = {})
        : CException(std::move(message)), m_nCode(code) {}
    int m_nCode;
};

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };
    CFileException(int cause, int osError, std::string fileName);
    std::string GetErrorMessage() const override;
    // The cause that an errno value stands for.
    static int CauseFromErrno(int err);

    int m_cause;
    int m_lOsError;
    std::string m_strFileName;
};

class CArchiveException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause, std::string fileName = {});
    std::string GetErrorMessage() const override;

    int m_cause;
    std::string m_strFileName;
};
