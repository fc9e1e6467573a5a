// Feeds arbitrary bytes to the archive reader: first as a table-like
// stream of counted records, then as an object array. Every failure must be
// a CArchiveException, never a crash or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/archive.h"

namespace {

// Every live node, so nested and repeated objects are freed exactly once
// (the archive itself deletes an object whose reading failed).
std::set<CObject*> g_live;

class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    CFuzzNode() { g_live.insert(this); }
    ~CFuzzNode() override { g_live.erase(this); }
    std::string m_strName;
    double m_dValue = 0;
    CObject* m_pChild = nullptr;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            return;
        ar >> m_strName >> m_dValue;
        m_pChild = ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, 1)

void ReadTable(const uint8_t* data, size_t size)
{
    CArchive ar(data, size);
    try {
        int32_t nextId = 0;
        int32_t count = 0;
        ar >> nextId >> count;
        ar.CheckFits(static_cast<uint32_t>(count), 6);
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            std::string name;
            double lat = 0;
            ar >> id >> name >> lat;
        }
    } catch (const CArchiveException&) {
    }
}

void ReadObjects(const uint8_t* data, size_t size)
{
    CArchive ar(data, size);
    try {
        const uint32_t count = ar.ReadCount();
        ar.CheckFits(count, 2);
        for (uint32_t i = 0; i < count; ++i)
            ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    } catch (const CArchiveException&) {
    }
    while (!g_live.empty())
        delete *g_live.begin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTable(data, size);
    ReadObjects(data, size);
    return 0;
}
