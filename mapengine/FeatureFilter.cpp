/*
 * Rebuild tests each record of the open file with Passes and keeps the matching indices, a
 * snapshot that later changes to the mask or code set leave as it is.
 */
#include "mapengine/FeatureFilter.h"

#include "mapengine/FeatureRecordFile.h"

BOOL CFeatureFilter::Passes(const FeatureRecord& record) const
{
    if ((record.dwPeriodMask & m_dwPeriodMask & kAllPeriodsMask) == 0)
        return FALSE;
    if (!m_pCodeSet)
        return FALSE;
    // Only the low 16 bits count: 0x10005 is looked up as 5.
    return m_pCodeSet->Contains(static_cast<uint16_t>(record.nCode));
}

BOOL CFeatureFilter::Rebuild()
{
    RemoveAll();
    if (!m_pRecordFile || !m_pRecordFile->IsOpen())
        return TRUE;
    const uint32_t count = m_pRecordFile->GetRecordCount();
    FeatureRecord record;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_pRecordFile->GetRecord(i, record) && Passes(record))
            m_Indices.push_back(i);
    }
    return TRUE;
}
