/*
 * Puts the fake in place of the program's clock reading and setting functions, and keeps the
 * previous ones for the destructor, so nested fakes must end in reverse order.
 */
#include "tests/support/FakeNow.h"

namespace testsupport {

FakeNow::FakeNow(int64_t instant) : m_now(instant)
{
    m_previousNow = plat::SetNowOverride([this] { return m_now.load(); });
    m_previousSet = plat::SetSystemTimeOverride([this](int64_t count) {
        ++m_sets;
        m_lastSet = count;
        if (m_allowSets)
            m_now = count;
        return m_allowSets ? plat::ClockSetResult::kSet : m_refusal;
    });
}

FakeNow::~FakeNow()
{
    plat::SetNowOverride(std::move(m_previousNow));
    plat::SetSystemTimeOverride(std::move(m_previousSet));
}

}  // namespace testsupport
