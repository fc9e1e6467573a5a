#include "app/registry/RegistryKey.h"

#include <atomic>
#include <memory>

struct CRegistryKeyData {
    HKEY key;
    REGSAM access;
    LONG lastError;
    BOOL owns;
    std::atomic<LONG> refs;
};

namespace {

// Constant-initialised, so handles made during static start-up see it too.
RegistryCalls g_calls{plat::RegOpenKeyEx, plat::RegCreateKeyEx, plat::RegQueryValueEx, plat::RegSetValueEx,
                      plat::RegCloseKey};

}  // namespace

RegistryCalls StoreRegistryCalls()
{
    return RegistryCalls{plat::RegOpenKeyEx, plat::RegCreateKeyEx, plat::RegQueryValueEx, plat::RegSetValueEx,
                         plat::RegCloseKey};
}

RegistryCalls SetRegistryCalls(const RegistryCalls& calls)
{
    const RegistryCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

CRegistryKey::CRegistryKey() : CRegistryKey(nullptr, 0, FALSE) {}

CRegistryKey::CRegistryKey(HKEY key, REGSAM access, BOOL owns)
    : m_pData(new CRegistryKeyData{key, access, 0, owns, {1}})
{
}

CRegistryKey::CRegistryKey(const CRegistryKey& other) : m_pData(other.m_pData)
{
    if (m_pData)
        m_pData->refs.fetch_add(1);
}

CRegistryKey& CRegistryKey::operator=(const CRegistryKey& other)
{
    if (other.m_pData != m_pData) {
        if (other.m_pData)
            other.m_pData->refs.fetch_add(1);
        Release();
        m_pData = other.m_pData;
    }
    return *this;
}

CRegistryKey::~CRegistryKey() { Release(); }

void CRegistryKey::Release()
{
    CRegistryKeyData* body = m_pData;
    m_pData = nullptr;
    if (body && body->refs.fetch_sub(1) - 1 <= 0) {
        if (body->key && body->owns)
            g_calls.closeKey(body->key);
        delete body;
    }
}

BOOL CRegistryKey::IsOpen() const { return m_pData && m_pData->key; }

HKEY CRegistryKey::GetKey() const { return m_pData ? m_pData->key : nullptr; }

REGSAM CRegistryKey::GetAccess() const { return m_pData ? m_pData->access : 0; }

LONG CRegistryKey::GetLastError() const { return m_pData ? m_pData->lastError : ERROR_BADKEY; }

void CRegistryKey::SetLastError(LONG error) const
{
    if (m_pData)
        m_pData->lastError = error;
}

CRegistryKey CRegistryKey::OpenSubKey(const char* name, REGSAM access) const
{
    if (access == REGISTRY_INHERIT_ACCESS)
        access = GetAccess();
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        CRegistryKey failed(nullptr, access, FALSE);
        failed.SetLastError(ERROR_BADKEY);
        return failed;
    }
    HKEY opened = nullptr;
    const LONG rc = g_calls.openKey(m_pData->key, name, 0, access, &opened);
    SetLastError(rc);
    if (rc == ERROR_SUCCESS)
        return CRegistryKey(opened, access, TRUE);
    CRegistryKey failed(nullptr, access, FALSE);
    failed.SetLastError(rc);
    return failed;
}

CRegistryKey CRegistryKey::CreateSubKey(const char* name, REGSAM access, const char* className,
                                        DWORD* disposition) const
{
    if (access == REGISTRY_INHERIT_ACCESS)
        access = GetAccess();
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        CRegistryKey failed(nullptr, access, FALSE);
        failed.SetLastError(ERROR_BADKEY);
        return failed;
    }
    HKEY created = nullptr;
    const LONG rc = g_calls.createKey(m_pData->key, name, 0, className, 0, access, nullptr, &created, disposition);
    SetLastError(rc);
    if (rc == ERROR_SUCCESS)
        return CRegistryKey(created, access, TRUE);
    CRegistryKey failed(nullptr, access, FALSE);
    failed.SetLastError(rc);
    return failed;
}

CRegistryValue CRegistryKey::QueryValue(const char* name) const
{
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        return CRegistryValue();
    }
    DWORD size = 0;
    LONG rc = g_calls.queryValue(m_pData->key, name, nullptr, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return CRegistryValue();
    }
    // One byte more than the value, zeroed, so that text without its NUL
    // still ends inside the buffer.
    DWORD bufferSize = size + 1;
    std::unique_ptr<BYTE[]> buffer(new BYTE[bufferSize]());
    DWORD type = REG_NONE;
    rc = g_calls.queryValue(m_pData->key, name, nullptr, &type, buffer.get(), &bufferSize);
    SetLastError(rc);
    if (rc != ERROR_SUCCESS)
        return CRegistryValue();
    CRegistryValue value(buffer.get(), bufferSize, type, TRUE);
    buffer.release();
    return value;
}

BOOL CRegistryKey::SetValue(const char* name, const CRegistryValue& value) const
{
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        return FALSE;
    }
    const LONG rc = g_calls.setValue(m_pData->key, name, 0, value.GetType(),
                                     static_cast<const BYTE*>(value.GetData()), value.GetSize());
    SetLastError(rc);
    return rc == ERROR_SUCCESS;
}
