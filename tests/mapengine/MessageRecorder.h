// Records the message boxes shown during a test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"

// Keeps a recording sink installed for its own lifetime, so that a test can read the boxes shown
// meanwhile from Boxes.
class MessageRecorder {
public:
    MessageRecorder() : m_sink(std::make_shared<plat::RecordingSink>()), m_scope(m_sink) {}

    const std::vector<plat::RecordingSink::Box>& Boxes() const { return m_sink->boxes; }

private:
    // Must precede m_scope, which is constructed from it.
    std::shared_ptr<plat::RecordingSink> m_sink;
    plat::ScopedMessageSink m_scope;
};
