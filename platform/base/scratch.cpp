/*
 * Maps anonymous pages for the life of a block; zero bytes, a length mmap refuses, leave a null
 * pointer that the destructor skips.
 */
#include "platform/base/scratch.h"

#include <new>

#include <sys/mman.h>

namespace plat {

ScratchBlock::ScratchBlock(size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(p);
}

ScratchBlock::~ScratchBlock()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

}  // namespace plat
