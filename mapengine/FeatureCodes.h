// Feature codes: every named feature carries a 16-bit code that belongs to
// one of nine categories (powers of two, so that categories combine into
// masks), and the set of codes the map shows. The filter that picks the
// records of the feature file to draw is in mapengine/FeatureFilter.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/SymbolStrip.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

enum FeatureCategory : int {
    FCAT_ADMINISTRATIVE = 1,
    FCAT_HYDROGRAPHIC = 2,
    FCAT_AREA = 4,
    FCAT_POPULATED_PLACE = 8,
    FCAT_SPOT = 16,
    FCAT_ROAD_RAILROAD = 32,
    FCAT_HYPSOGRAPHIC = 64,
    FCAT_UNDERSEA = 128,
    FCAT_VEGETATION = 256,
};

// String-table bases of the display names.
constexpr uint32_t kFeatureCodeNameBase = 41000;
constexpr uint32_t kFeatureCategoryNameBase = 42000;

// The ten period bits; a record shows when it shares one with the filter.
constexpr DWORD kAllPeriodsMask = 0x555550;

class CFeatureCodeInfo {
public:
    // The symbol cell a code is drawn with, -1 when it has none.
    static int GetSymbolIndex(int code);
    static void GetCategoryName(std::string& out, int bit);
    static void GetCodeName(std::string& out, int code);
    // Inclusive code range of a category bit; false for any other value.
    static bool GetCategoryRange(int bit, int& first, int& last);
    // The category bit of a code, 0 when it belongs to none.
    static int GetCategory(int code);
};

class CFeatureCodeSet : public CObject {
public:
    int GetCount() const { return static_cast<int>(m_Codes.size()); }
    int GetAt(int i) const { return m_Codes.at(static_cast<size_t>(i)); }

    void Add(int code);
    void Remove(int code);
    BOOL Contains(int code) const;
    void RemoveAll() { m_Codes.clear(); }
    // No duplicate test: appending a set onto itself doubles every code.
    void Append(const CFeatureCodeSet& other);
    void Copy(const CFeatureCodeSet& other);
    void RemoveCategory(int bit);
    void AddCategory(int bit);

    // Insertion order.
    std::vector<uint16_t> m_Codes;
};
