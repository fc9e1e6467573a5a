// The program reads documents with every kind of map object, although it
// makes none of them itself: their classes must be part of it. (This test
// folder names no object class, as the program does not.)
#include <string>

#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "tests/support/ScopedXdgDirs.h"

TEST(MapDocuments, CurvedTextArrowsAndTextBlocksRead)
{
    testsupport::ScopedXdgDirs dirs;
    CMapEngine engine;
    ASSERT_TRUE(engine.ReadDocumentFile(CV_SOURCE_DIR "/fuzz/corpus/document/curve-objects.cvmap"));
    ASSERT_EQ(engine.GetObjectCount(), 4);
    const char* kinds[] = {"CBezierText", "CBezierArrow", "CTextBlock", "CTextBlock"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(engine.GetObject(i)->GetRuntimeClass()->m_lpszClassName), kinds[i]);
        EXPECT_EQ(engine.GetObject(i)->m_pMapEngine, &engine);
    }
}
