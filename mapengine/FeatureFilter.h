// The records of the feature file that the map draws: those of a shown
// period whose code the map's code set holds.
#pragma once

#include <cstdint>
#include <vector>

#include "mapengine/FeatureCodes.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CFeatureRecordFile;
struct FeatureRecord;

class CFeatureFilter : public CObject {
public:
    BOOL Passes(const FeatureRecord& record) const;
    // Lists the passing records of the file; the list stays empty unless the
    // file is open.
    BOOL Rebuild();
    void RemoveAll() { m_Indices.clear(); }
    int GetCount() const { return static_cast<int>(m_Indices.size()); }
    uint32_t GetAt(int i) const { return m_Indices.at(static_cast<size_t>(i)); }

    // Indices of the passing records, ascending. 32-bit: files may hold more
    // than 65536 records.
    std::vector<uint32_t> m_Indices;
    DWORD m_dwPeriodMask = 0;
    CFeatureRecordFile* m_pRecordFile = nullptr;  // not owned
    CFeatureCodeSet* m_pCodeSet = nullptr;         // not owned
};
