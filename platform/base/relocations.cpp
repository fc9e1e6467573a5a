#include "platform/base/relocations.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace plat {

std::vector<AddressRange> WholePagesOf(std::vector<AddressRange> ranges, AddressRange within, uintptr_t pageSize)
{
    std::vector<AddressRange> pages;
    if (pageSize == 0 || (pageSize & (pageSize - 1)) != 0)
        return pages;
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [&](const AddressRange& r) {
                                    return r.end <= r.begin || r.begin < within.begin || r.end > within.end;
                                }),
                 ranges.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.begin < b.begin; });
    std::vector<AddressRange> merged;
    for (const AddressRange& r : ranges) {
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    for (const AddressRange& r : merged) {
        const uintptr_t first = (r.begin + pageSize - 1) & ~(pageSize - 1);
        const uintptr_t last = r.end & ~(pageSize - 1);
        if (last > first)
            pages.push_back({first, last});
    }
    return pages;
}

namespace {

struct Program {
    uintptr_t bias = 0;
    const ElfW(Phdr)* headers = nullptr;
    size_t count = 0;
};

// The first object the loader lists is the program itself.
int TakeFirst(dl_phdr_info* info, size_t, void* data)
{
    auto* program = static_cast<Program*>(data);
    program->bias = info->dlpi_addr;
    program->headers = info->dlpi_phdr;
    program->count = info->dlpi_phnum;
    return 1;
}

// The loader may have moved some of the dynamic section's addresses by the
// load address already and left others as linked; one still as linked lies
// below it.
uintptr_t Placed(uintptr_t address, uintptr_t bias) { return address < bias ? address + bias : address; }

}  // namespace

size_t ReleaseRelocationTables()
{
    Program program;
    if (dl_iterate_phdr(&TakeFirst, &program) == 0 || program.headers == nullptr)
        return 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (size_t i = 0; i < program.count; ++i) {
        if (program.headers[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(program.bias + program.headers[i].p_vaddr);
    }
    if (dynamic == nullptr)
        return 0;

    // The relocations are read once, as the loader links the program; the
    // lazy binding of a function at its first call reads only its own table
    // and the symbols, which stay.
    uintptr_t rela = 0, relaSize = 0, rel = 0, relSize = 0, relr = 0, relrSize = 0;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        const uintptr_t v = d->d_un.d_val;
        switch (d->d_tag) {
        case DT_RELA: rela = Placed(v, program.bias); break;
        case DT_RELASZ: relaSize = v; break;
        case DT_REL: rel = Placed(v, program.bias); break;
        case DT_RELSZ: relSize = v; break;
        case DT_RELR: relr = Placed(v, program.bias); break;
        case DT_RELRSZ: relrSize = v; break;
        default: break;
        }
    }
    const std::vector<AddressRange> tables{{rela, rela + relaSize}, {rel, rel + relSize}, {relr, relr + relrSize}};

    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    size_t released = 0;
    for (size_t i = 0; i < program.count; ++i) {
        const ElfW(Phdr)& h = program.headers[i];
        // Pages of a writable segment, or of one the file does not wholly
        // give, would come back as other bytes than the loader left there.
        if (h.p_type != PT_LOAD || (h.p_flags & PF_W) != 0 || h.p_filesz != h.p_memsz)
            continue;
        const AddressRange segment{program.bias + h.p_vaddr, program.bias + h.p_vaddr + h.p_memsz};
        for (const AddressRange& pages : WholePagesOf(tables, segment, pageSize)) {
            if (madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_DONTNEED) == 0)
                released += pages.end - pages.begin;
        }
    }
    return released;
}

}  // namespace plat
