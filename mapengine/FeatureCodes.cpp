/*
 * Maps feature codes to categories, symbol cells and display names, and edits the list of codes a
 * set holds. Two constant tables drive the lookups by linear search, and names come from string
 * resources at a base plus the code or bit. The set's category edits take their bounds from the
 * same range table, so lookup and editing agree on where a category ends.
 */
#include "mapengine/FeatureCodes.h"

#include <algorithm>

#include "platform/base/resources.h"

namespace {

struct CategoryRange {
    int bit;
    int first;
    int last;
};

// The ranges are inclusive and adjoin without gaps from 1 to 718, so code 208 falls in 199 to 214
// and gives FCAT_POPULATED_PLACE, while 0 and 719 match nothing.
constexpr CategoryRange kCategoryRanges[] = {
    {FCAT_ADMINISTRATIVE, 1, 17},   {FCAT_HYDROGRAPHIC, 18, 150}, {FCAT_AREA, 151, 198},
    {FCAT_POPULATED_PLACE, 199, 214}, {FCAT_SPOT, 215, 438},      {FCAT_ROAD_RAILROAD, 439, 462},
    {FCAT_HYPSOGRAPHIC, 463, 630},  {FCAT_UNDERSEA, 631, 701},    {FCAT_VEGETATION, 702, 718},
};

struct CodeCell {
    int code;
    int cell;
};

// Searched in this order; codes 254 and 208 share a cell, as do the four
// water points.
constexpr CodeCell kCodeCells[] = {
    {211, 0},  {201, 1},  {202, 2},  {203, 3},  {204, 4},  {205, 5},  {206, 6},
    {207, 7},  {208, 8},  {254, 8},  {231, 9},  {230, 10}, {229, 11}, {393, 12},
    {147, 13}, {279, 14}, {99, 14},  {103, 14}, {145, 14}, {519, 15}, {552, 16},
    {553, 17}, {554, 18}, {337, 19}, {536, 20}, {437, 21}, {506, 22},
};

std::string StringOrEmpty(int64_t id)
{
    // The sum arrives in 64 bits, so a negative code cannot wrap into a valid id: code -41001
    // gives -1 and an empty name.
    if (id < 0 || id > 0xFFFFFFFFLL)
        return {};
    return plat::LoadString(static_cast<uint32_t>(id));
}

}  // namespace

int CFeatureCodeInfo::GetSymbolIndex(int code)
{
    for (const CodeCell& c : kCodeCells)
        if (c.code == code)
            return c.cell;
    return -1;
}

void CFeatureCodeInfo::GetCategoryName(std::string& out, int bit)
{
    out = StringOrEmpty(int64_t{kFeatureCategoryNameBase} + bit);
}

void CFeatureCodeInfo::GetCodeName(std::string& out, int code)
{
    out = StringOrEmpty(int64_t{kFeatureCodeNameBase} + code);
}

// Matches one bit exactly; a combined mask such as 3 fails and leaves first and last untouched.
bool CFeatureCodeInfo::GetCategoryRange(int bit, int& first, int& last)
{
    for (const CategoryRange& r : kCategoryRanges) {
        if (r.bit == bit) {
            first = r.first;
            last = r.last;
            return true;
        }
    }
    return false;
}

int CFeatureCodeInfo::GetCategory(int code)
{
    for (const CategoryRange& r : kCategoryRanges)
        if (code >= r.first && code <= r.last)
            return r.bit;
    return 0;
}

void CFeatureCodeSet::Add(int code)
{
    if (!Contains(code))
        m_Codes.push_back(static_cast<uint16_t>(code));
}

void CFeatureCodeSet::Remove(int code)
{
    // Erases the first match only, so a code that Append has doubled stays in the set once.
    auto it = std::find(m_Codes.begin(), m_Codes.end(), static_cast<uint16_t>(code));
    if (it != m_Codes.end())
        m_Codes.erase(it);
}

BOOL CFeatureCodeSet::Contains(int code) const
{
    return std::find(m_Codes.begin(), m_Codes.end(), static_cast<uint16_t>(code)) != m_Codes.end();
}

void CFeatureCodeSet::Append(const CFeatureCodeSet& other)
{
    // Copy first: other may be this set.
    const std::vector<uint16_t> codes = other.m_Codes;
    m_Codes.insert(m_Codes.end(), codes.begin(), codes.end());
}

void CFeatureCodeSet::Copy(const CFeatureCodeSet& other)
{
    // Without this test, copying a set onto itself would clear it before Append reads it.
    if (&other == this)
        return;
    RemoveAll();
    Append(other);
}

void CFeatureCodeSet::RemoveCategory(int bit)
{
    int first = 0;
    int last = 0;
    if (!CFeatureCodeInfo::GetCategoryRange(bit, first, last))
        return;
    m_Codes.erase(std::remove_if(m_Codes.begin(), m_Codes.end(),
                                 [&](uint16_t c) { return c >= first && c <= last; }),
                  m_Codes.end());
}

void CFeatureCodeSet::AddCategory(int bit)
{
    int first = 0;
    int last = 0;
    if (!CFeatureCodeInfo::GetCategoryRange(bit, first, last))
        return;
    // Dropping the category first prevents duplicates; its codes then stand at the end in
    // ascending order.
    RemoveCategory(bit);
    for (int code = first; code <= last; ++code)
        m_Codes.push_back(static_cast<uint16_t>(code));
}
