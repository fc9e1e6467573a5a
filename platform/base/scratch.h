// Memory for a buffer sized for the worst case and mostly left unused: the
// system maps it apart from the heap, makes only the pages written, and
// takes all of it back when the block goes, so that it leaves nothing
// behind in the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

class ScratchBlock {
public:
    // Zeroed bytes; throws std::bad_alloc when the system has none to give.
    explicit ScratchBlock(size_t bytes);
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    ~ScratchBlock();

    uint8_t* data() { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace plat
