// Feeds arbitrary bytes to the feature database: the first two bytes give
// how many of the rest form the record file, the others are the point-block
// store. Every record is read and filtered as the feature list does, its
// block chain is followed, and a curved name is made and drawn from it as
// the map does; then the site layer lays the database out. A database
// refused on opening is a pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureFilter.h"
#include "mapengine/FeatureRecordFile.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/BezierText.h"
#include "platform/base/files.h"
#include "platform/ui/gdi/dc.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Records worked per input, and blocks followed along one chain.
constexpr uint32_t kMaxRecords = 64;
constexpr int kMaxChain = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string records = fuzzsupport::ScratchDir() + "/features.sdf";
    const std::string blocks = fuzzsupport::ScratchDir() + "/features.sdx";
    if (!fuzzsupport::WriteTwoFiles(data, size, records, blocks))
        return 0;

    CMapEngine engine;
    testsupport::ShowWholeWorld(engine, 360, 180);
    if (!engine.OpenFeatureDatabase(records, blocks))
        return 0;

    CFeatureCodeSet codes;
    for (int code = 0; code < 1000; code += 7)
        codes.Add(code);
    CFeatureFilter filter;
    filter.m_pRecordFile = &engine.m_FeatureRecords;
    filter.m_pCodeSet = &codes;
    filter.m_dwPeriodMask = 0xFFFFFFFF;
    filter.Rebuild();

    QImage surface(360, 180, QImage::Format_RGB32);
    CDC dc(&surface);
    const uint32_t count = std::min(engine.m_FeatureRecords.GetRecordCount(), kMaxRecords);
    for (uint32_t i = 0; i < count; ++i) {
        FeatureRecord record;
        if (!engine.m_FeatureRecords.GetRecord(i, record))
            __builtin_trap();  // every index below the count is a record
        std::string name;
        CFeatureCodeInfo::GetCodeName(name, record.nCode & 0xFFFF);
        CFeatureCodeInfo::GetCategoryName(name, record.nCategory);
        (void)CFeatureCodeInfo::GetSymbolIndex(record.nCode & 0xFFFF);

        // A chain's later blocks follow on from the read before.
        try {
            for (int n = 0; n < kMaxChain; ++n) {
                int type = 0;
                BOOL more = FALSE;
                engine.m_FeatureRecords.ReadBlock(record.dwBlockPosition, &type, &more);
                if (!more)
                    break;
            }
        } catch (const CFileException&) {
        }
        engine.m_FeatureRecords.m_Blocks.m_nPending = 0;

        CBezierText text;
        text.m_pMapEngine = &engine;
        if (text.CreateFromFeature(record))
            text.Draw(&dc);
    }

    // The layer's Attach shows its categories; every period is on.
    CSiteMapLayer* layer = engine.AddSiteLayer();
    if (layer && engine.CreateMaskBitmap()) {
        layer->Draw(&dc, nullptr, nullptr);
        engine.DeleteMaskBitmap();
    }
    return 0;
}
