/*
 * Holds the bytes of a registry value together with their type and size, shared between copies
 * through a counted body. An empty value has no body at all, and the getters answer it with zero,
 * null or empty text. The typed getters check type and size before they touch the bytes.
 */
#include "app/registry/RegistryValue.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "app/registry/SharedBody.h"

struct CRegistryValueData {
    // Only read: a value lends its bytes to the store, which copies them.
    const BYTE* data;
    // Counts bytes, including the NUL when the value was made from text.
    DWORD size;
    DWORD type;
    BOOL owns;
    std::atomic<LONG> refs;
};

namespace {

CRegistryValueData* NewBody(const BYTE* data, DWORD size, DWORD type, BOOL owns)
{
    return new CRegistryValueData{data, size, type, owns, {1}};
}

}  // namespace

CRegistryValue::CRegistryValue() : m_pData(nullptr) {}

CRegistryValue::CRegistryValue(const void* data, DWORD size, DWORD type, BOOL owns)
    : m_pData(NewBody(static_cast<const BYTE*>(data), size, type, owns))
{
}

CRegistryValue::CRegistryValue(DWORD value, DWORD type) : m_pData(nullptr)
{
    // The unique_ptr keeps the bytes until the body has taken them, so a throwing allocation in
    // NewBody leaks nothing.
    std::unique_ptr<BYTE[]> bytes(new BYTE[sizeof value]);
    std::memcpy(bytes.get(), &value, sizeof value);
    m_pData = NewBody(bytes.get(), sizeof value, type, TRUE);
    bytes.release();
}

CRegistryValue::CRegistryValue(const std::string& text, DWORD type) : m_pData(nullptr)
{
    // "abc" is stored as 4 bytes.
    const auto size = static_cast<DWORD>(text.size() + 1);
    std::unique_ptr<BYTE[]> bytes(new BYTE[size]);
    std::memcpy(bytes.get(), text.c_str(), size);
    m_pData = NewBody(bytes.get(), size, type, TRUE);
    bytes.release();
}

CRegistryValue::CRegistryValue(const CRegistryValue& other) : m_pData(registry_detail::AddShare(other.m_pData))
{
}

CRegistryValue& CRegistryValue::operator=(const CRegistryValue& other)
{
    return registry_detail::AssignShare(*this, m_pData, other.m_pData);
}

CRegistryValue::~CRegistryValue() { Release(); }

void CRegistryValue::Release()
{
    registry_detail::DropShare(m_pData, [](CRegistryValueData& body) {
        // Lent bytes stay with their lender.
        if (body.owns)
            delete[] body.data;
    });
}

// A value of zero length read from the store has a body and so is not empty.
BOOL CRegistryValue::IsEmpty() const { return m_pData == nullptr; }

DWORD CRegistryValue::GetType() const { return m_pData ? m_pData->type : 0; }

const void* CRegistryValue::GetData() const { return m_pData ? m_pData->data : nullptr; }

DWORD CRegistryValue::GetSize() const { return m_pData ? m_pData->size : 0; }

// A wrong type gives the same 0 as a stored 0; callers who must tell them apart check type and
// size first.
DWORD CRegistryValue::GetDword() const
{
    DWORD value = 0;
    if (m_pData && m_pData->type == REG_DWORD && m_pData->data && m_pData->size >= sizeof value)
        std::memcpy(&value, m_pData->data, sizeof value);
    return value;
}

std::string CRegistryValue::GetString() const
{
    if (!m_pData || !m_pData->data || (m_pData->type != REG_SZ && m_pData->type != REG_EXPAND_SZ))
        return {};
    const char* text = reinterpret_cast<const char*>(m_pData->data);
    const void* nul = std::memchr(text, '\0', m_pData->size);
    // Bytes 'a', 'b', NUL, 'c' give "ab"; without a NUL the whole size is taken.
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : m_pData->size;
    return std::string(text, length);
}
