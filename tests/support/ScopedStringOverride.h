// Replaces one built-in string-table entry (the banner configuration) for a
// scope, through the same LoadString the program reads it with.
#pragma once

#include <optional>
#include <string>

#include "platform/base/resources.h"

namespace testsupport {

class ScopedStringOverride {
public:
    ScopedStringOverride(uint32_t id, std::string text) : m_id(id), m_old(plat::SetStringOverride(id, std::move(text)))
    {
    }
    ~ScopedStringOverride() { plat::SetStringOverride(m_id, m_old); }
    ScopedStringOverride(const ScopedStringOverride&) = delete;
    ScopedStringOverride& operator=(const ScopedStringOverride&) = delete;

private:
    uint32_t m_id;
    std::optional<std::string> m_old;
};

}  // namespace testsupport
