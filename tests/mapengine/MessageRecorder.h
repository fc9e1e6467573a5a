// Records the map engine's message boxes for the length of a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapMessages.h"

class MessageRecorder {
public:
    MessageRecorder()
    {
        m_previous = mapmsg::SetSink(
            [this](const std::string& text, UINT style) { m_boxes.emplace_back(text, style); });
    }
    ~MessageRecorder() { mapmsg::SetSink(std::move(m_previous)); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<std::pair<std::string, UINT>>& Boxes() const { return m_boxes; }

private:
    mapmsg::Sink m_previous;
    std::vector<std::pair<std::string, UINT>> m_boxes;
};
