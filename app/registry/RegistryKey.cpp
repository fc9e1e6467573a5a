/*
 * Wraps the settings store's keys in counted handles. An operation first checks that the handle
 * has a key, then calls the store and records the outcome in the shared body; without a key it
 * records ERROR_BADKEY and calls nothing. Opening and creating return a new handle with a body of
 * its own, so calls can be chained and checked once at the end.
 */
#include "app/registry/RegistryKey.h"

#include <atomic>
#include <memory>

#include "app/registry/SharedBody.h"

// Shared by all copies of a handle, so an error recorded through one copy is seen through the
// others. Only the count is atomic.
struct CRegistryKeyData {
    HKEY key;
    REGSAM access;
    LONG lastError;
    BOOL owns;
    std::atomic<LONG> refs;
};

namespace {

constexpr RegistryCalls kStoreCalls{plat::RegOpenKeyEx, plat::RegCreateKeyEx, plat::RegQueryValueEx,
                                    plat::RegSetValueEx, plat::RegCloseKey};

// Constant-initialised, so handles made during static start-up see it too.
RegistryCalls g_calls = kStoreCalls;

}  // namespace

// A key is closed through the calls in force when its last share goes, not those that opened it.
RegistryCalls SetRegistryCalls(const RegistryCalls& calls)
{
    const RegistryCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

// Has a body with a null key, so it can still record errors; after Release there is no body and
// GetLastError gives ERROR_BADKEY.
CRegistryKey::CRegistryKey() : CRegistryKey(nullptr, 0, FALSE) {}

CRegistryKey::CRegistryKey(HKEY key, REGSAM access, BOOL owns)
    : m_pData(new CRegistryKeyData{key, access, 0, owns, {1}})
{
}

CRegistryKey::CRegistryKey(const CRegistryKey& other) : m_pData(registry_detail::AddShare(other.m_pData)) {}

CRegistryKey& CRegistryKey::operator=(const CRegistryKey& other)
{
    return registry_detail::AssignShare(*this, m_pData, other.m_pData);
}

CRegistryKey::~CRegistryKey() { Release(); }

void CRegistryKey::Release()
{
    registry_detail::DropShare(m_pData, [](CRegistryKeyData& body) {
        if (body.key && body.owns)
            g_calls.closeKey(body.key);
    });
}

BOOL CRegistryKey::IsOpen() const { return m_pData && m_pData->key; }

HKEY CRegistryKey::GetKey() const { return m_pData ? m_pData->key : nullptr; }

REGSAM CRegistryKey::GetAccess() const { return m_pData ? m_pData->access : 0; }

LONG CRegistryKey::GetLastError() const { return m_pData ? m_pData->lastError : ERROR_BADKEY; }

// Can be const because it changes the shared body, not the handle.
void CRegistryKey::SetLastError(LONG error) const
{
    if (m_pData)
        m_pData->lastError = error;
}

CRegistryKey CRegistryKey::OpenSubKey(const char* name, REGSAM access) const
{
    // Resolved before the call, so the new handle stores the real access and can pass it on in
    // turn.
    if (access == REGISTRY_INHERIT_ACCESS)
        access = GetAccess();
    HKEY opened = nullptr;
    const LONG rc = IsOpen() ? g_calls.openKey(m_pData->key, name, 0, access, &opened) : ERROR_BADKEY;
    SetLastError(rc);
    // The result owns its key only on success. In a chain, a missing first key makes the second
    // step fail with ERROR_BADKEY, so the end result does not show the first error.
    CRegistryKey result(rc == ERROR_SUCCESS ? opened : nullptr, access, rc == ERROR_SUCCESS);
    result.SetLastError(rc);
    return result;
}

CRegistryKey CRegistryKey::CreateSubKey(const char* name, REGSAM access, const char* className,
                                        DWORD* disposition) const
{
    if (access == REGISTRY_INHERIT_ACCESS)
        access = GetAccess();
    HKEY created = nullptr;
    const LONG rc = IsOpen() ? g_calls.createKey(m_pData->key, name, 0, className, 0, access, nullptr, &created,
                                                 disposition)
                             : ERROR_BADKEY;
    SetLastError(rc);
    CRegistryKey result(rc == ERROR_SUCCESS ? created : nullptr, access, rc == ERROR_SUCCESS);
    result.SetLastError(rc);
    return result;
}

CRegistryValue CRegistryKey::QueryValue(const char* name) const
{
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        return CRegistryValue();
    }
    DWORD size = 0;
    // Asks for the size only; the bytes follow in a second call.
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
    // On success bufferSize becomes the size really read, so the spare byte is not counted: 3
    // stored bytes use a buffer of 4 and give a value of size 3. A value that has outgrown the
    // buffer since the first call fails here.
    rc = g_calls.queryValue(m_pData->key, name, nullptr, &type, buffer.get(), &bufferSize);
    SetLastError(rc);
    if (rc != ERROR_SUCCESS)
        return CRegistryValue();
    CRegistryValue value(buffer.get(), bufferSize, type, TRUE);
    // Let go only once value owns the bytes; had its constructor thrown, buffer would still free
    // them.
    buffer.release();
    return value;
}

BOOL CRegistryKey::DeleteValue(const char* name) const
{
    if (!IsOpen()) {
        SetLastError(ERROR_BADKEY);
        return FALSE;
    }
    // Goes straight to the store, so calls swapped in by SetRegistryCalls do not see deletions.
    const LONG rc = plat::RegDeleteValue(m_pData->key, name);
    SetLastError(rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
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
