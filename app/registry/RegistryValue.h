// A counted handle on one registry value: its bytes, size and type.
#pragma once

#include <string>

#include "platform/base/settings.h"

struct CRegistryValueData;

class CRegistryValue {
public:
    // An empty value: no type, no data.
    CRegistryValue();
    // Takes data as it is, only reading it; with owns the value frees it
    // (data from new BYTE[]), else data must outlive every handle on it.
    CRegistryValue(const void* data, DWORD size, DWORD type, BOOL owns);
    // Four bytes holding value (the program passes REG_DWORD).
    CRegistryValue(DWORD value, DWORD type);
    // The text and its terminating NUL.
    CRegistryValue(const std::string& text, DWORD type);

    CRegistryValue(const CRegistryValue& other);
    CRegistryValue& operator=(const CRegistryValue& other);
    ~CRegistryValue();

    // Drops this handle's share; the handle is empty afterwards.
    void Release();

    BOOL IsEmpty() const;
    DWORD GetType() const;
    const void* GetData() const;
    DWORD GetSize() const;

    // The first four bytes of a REG_DWORD of at least four bytes, else 0.
    DWORD GetDword() const;
    // The text of a REG_SZ or REG_EXPAND_SZ up to its first NUL, never past
    // the data's size; empty for any other type.
    std::string GetString() const;

private:
    CRegistryValueData* m_pData;
};
