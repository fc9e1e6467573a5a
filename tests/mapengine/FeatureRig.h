// A window-less engine over the region of the generated feature database
// (tools/gen_feature_data.py): 30 to 40 degrees east, 28 to 36 north, on a
// client of 1000 x 800, 100 pixels a degree. The database is a copy in the
// test's own folder, opened read/write as the engine opens it.
#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "mapengine/FeatureRecordFile.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/ui/gdi/dc.h"
#include "tests/mapengine/SiteRig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedXdgDirs.h"

namespace featurerig {

// Fixed records of the generated file.
constexpr uint32_t kJerusalem = 0;
constexpr uint32_t kJericho = 1;
constexpr uint32_t kCapernaum = 2;
constexpr uint32_t kTelAviv = 3;
constexpr uint32_t kJordan = 4;
constexpr uint32_t kDeadSea = 5;
constexpr uint32_t kMountHermon = 6;     // a bare block, not a point list
constexpr uint32_t kNamelessRuin = 7;    // no block
constexpr uint32_t kTwentyByteName = 8;  // 20 name bytes, no terminator
constexpr uint32_t kNowhen = 9;          // period mask 0
constexpr uint32_t kOddtime = 10;        // period mask 0x20

inline std::string DataFile(const char* name)
{
    return std::string(CV_SOURCE_DIR) + "/tests/mapengine/data/" + name;
}

// Every record of the generated file, decoded.
inline std::vector<FeatureRecord> AllRecords()
{
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(DataFile("features.rec"));
    std::vector<FeatureRecord> out;
    for (size_t at = 0; at + FeatureRecord::kSize <= bytes.size(); at += FeatureRecord::kSize)
        out.push_back(FeatureRecord::Decode(bytes.data() + at));
    return out;
}

struct FeatureRig {
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    QImage surface{1000, 800, QImage::Format_RGB32};
    CDC dc{&surface};
    CSiteMapLayer* layer = nullptr;

    // withLayer: the site layer is made after the database opened, so that
    // its Attach takes the database.
    explicit FeatureRig(bool withLayer = true)
    {
        ShowLinearView(engine, CGeoRect(30, 36, 40, 28), 1000, 800);
        surface.fill(0xFF0000FFu);
        const std::string records = dirs.Root() + "/features.rec";
        const std::string blocks = dirs.Root() + "/features.blk";
        testsupport::WriteFileBytes(records, testsupport::ReadFileBytes(DataFile("features.rec")));
        testsupport::WriteFileBytes(blocks, testsupport::ReadFileBytes(DataFile("features.blk")));
        engine.OpenFeatureDatabase(records, blocks);
        if (withLayer)
            layer = engine.AddSiteLayer();
    }

    // One full layout of the site layer against a fresh mask.
    void Layout()
    {
        layer->m_dwFlags |= SLF_REBUILD;
        if (!engine.CreateMaskBitmap())
            return;
        layer->Draw(&dc, nullptr, reinterpret_cast<uint32_t*>(surface.bits()));
        engine.DeleteMaskBitmap();
    }

    // The labels of the last layout.
    std::vector<CGraphicObject*> Transients() const
    {
        std::vector<CGraphicObject*> out;
        for (const auto& o : engine.m_GraphicObjectArray)
            if (o->m_dwFlags & GOF_TRANSIENT)
                out.push_back(o.get());
        return out;
    }

    CGraphicObject* TransientFor(uint32_t record) const
    {
        for (CGraphicObject* o : Transients())
            if (static_cast<uint32_t>(o->m_lObjectID) == record)
                return o;
        return nullptr;
    }
};

}  // namespace featurerig
