// A counted handle on an open settings key. Copies share one key; the last
// copy closes it when the handle owns it. Every failure is kept as the last
// error of the key the operation went through and is otherwise silent.
#pragma once

#include "app/registry/RegistryValue.h"
#include "platform/base/settings.h"

struct CRegistryKeyData;

// Passed as the access of OpenSubKey and CreateSubKey: use the parent's.
constexpr REGSAM REGISTRY_INHERIT_ACCESS = static_cast<REGSAM>(-1);

class CRegistryKey {
public:
    // A handle without a key.
    CRegistryKey();
    // The program wraps HKEY_CURRENT_USER with owns FALSE.
    CRegistryKey(HKEY key, REGSAM access, BOOL owns);

    CRegistryKey(const CRegistryKey& other);
    CRegistryKey& operator=(const CRegistryKey& other);
    ~CRegistryKey();

    // Drops this handle's share; the last share closes an owned key.
    // The handle has no key afterwards.
    void Release();

    BOOL IsOpen() const;
    HKEY GetKey() const;
    REGSAM GetAccess() const;
    LONG GetLastError() const;

    // An existing key below this one. On failure the result has no key and
    // carries the error, which also becomes this key's last error.
    CRegistryKey OpenSubKey(const char* name, REGSAM access = REGISTRY_INHERIT_ACCESS) const;
    // Opens the key below this one, creating it and the keys above it.
    CRegistryKey CreateSubKey(const char* name, REGSAM access = REGISTRY_INHERIT_ACCESS,
                              const char* className = nullptr, DWORD* disposition = nullptr) const;

    // The named value (null or "" for the key's default value); empty when
    // it cannot be read.
    CRegistryValue QueryValue(const char* name) const;
    BOOL SetValue(const char* name, const CRegistryValue& value) const;
    // True when the value is gone, or was not there.
    BOOL DeleteValue(const char* name) const;

private:
    void SetLastError(LONG error) const;

    CRegistryKeyData* m_pData;
};

// The store calls the handles make. Tests swap them to watch opens and
// closes; the program keeps the store's own.
struct RegistryCalls {
    LONG (*openKey)(HKEY, const char*, DWORD, REGSAM, HKEY*);
    LONG (*createKey)(HKEY, const char*, DWORD, const char*, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY*, DWORD*);
    LONG (*queryValue)(HKEY, const char*, DWORD*, DWORD*, BYTE*, DWORD*);
    LONG (*setValue)(HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD);
    LONG (*closeKey)(HKEY);
};
// Returns the calls in use before.
RegistryCalls SetRegistryCalls(const RegistryCalls& calls);
