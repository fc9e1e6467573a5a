// An id-keyed table that owns its records, filled from and written to a
// table stream: next id, record count, records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/resources.h"

// Storing with m_bStoreAll 0 keeps only records whose user flag matches;
// only cities carry one, every other record counts as flag 0.
template <class T>
uint8_t UserFlagOf(const T&)
{
    return 0;
}

template <class T>
class CIdTable {
public:
    // Id and record, in ascending id order. A sorted array rather than a
    // tree: the tables are read once, in id order, and then only looked up,
    // and a node per record would cost four times the array's memory.
    using Entry = std::pair<int32_t, std::unique_ptr<T>>;
    using Map = std::vector<Entry>;

    T* Lookup(int32_t id) const
    {
        if (T* found = Find(m_Map, id))
            return found;
        return m_Late.empty() ? nullptr : Find(m_Late, id);
    }
    size_t GetCount() const { return m_Map.size() + m_Late.size(); }
    // While a stream is read, without the records it brought out of order.
    const Map& GetMap() const { return m_Map; }
    int32_t GetHighestId() const { return m_Map.empty() ? 0 : m_Map.back().first; }

    // Adds a record; one with the same id is destroyed and replaced.
    T* Add(std::unique_ptr<T> record)
    {
        const int32_t id = record->m_nId;
        T* added = record.get();
        // The late records' ids all lie below the last one's.
        if (m_Map.empty() || m_Map.back().first < id) {
            m_Map.emplace_back(id, std::move(record));
            return added;
        }
        if (!m_bReading || Find(m_Map, id)) {
            Place(m_Map, id, std::move(record));
            return added;
        }
        // Each placed among all the others would move them all: a stream
        // of ids in falling order took the square of its length.
        Place(m_Late, id, std::move(record));
        if (m_Late.size() >= kMostLate)
            MergeLate();
        return added;
    }
    void RemoveAll()
    {
        m_Map.clear();
        m_Map.shrink_to_fit();
        m_Late.clear();
    }

    // Reads a table stream. Records read before a failure stay; the
    // archive's exception goes to the caller. taken, when given, sees each
    // record just before the table takes it.
    void Read(CArchive& ar, const std::function<void(T&)>& taken = {})
    {
        ReadRecords(ar, [&](std::unique_ptr<T> record) {
            if (record->m_nId == 0) {
                // A free id: a record already held is never replaced by one
                // that came without an id.
                do {
                    // No id is left to give: the table is damaged, not full.
                    if (m_nNextId < 0 || m_nNextId == INT32_MAX)
                        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
                    ++m_nNextId;
                } while (Lookup(m_nNextId));
                record->m_nId = m_nNextId;
            }
            if (taken)
                taken(*record);
            Add(std::move(record));
        });
    }
    // Reads a table stream's next id into the table, then hands over each
    // record as it is read, for take to place.
    void ReadRecords(CArchive& ar, const std::function<void(std::unique_ptr<T>)>& take)
    {
        int32_t nextId = 0;
        int32_t count = 0;
        ar >> nextId >> count;
        m_nNextId = nextId;
        if (count < 0)
            throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
        // Records are read one by one, so a count larger than the stream
        // only reads to its end: room is made up front for no more records
        // than the stream has left, each at least its id.
        m_Map.reserve(m_Map.size() +
                      std::min(static_cast<size_t>(count), ar.Remaining() / sizeof(decltype(T::m_nId))));
        m_bReading = true;
        try {
            for (int32_t i = 0; i < count; ++i) {
                auto record = std::make_unique<T>();
                ar >> *record;
                take(std::move(record));
            }
        } catch (...) {
            m_bReading = false;
            MergeLate();
            // A count past the records read made room for them that the
            // table would hold for its life.
            m_Map.shrink_to_fit();
            throw;
        }
        m_bReading = false;
        MergeLate();
    }

    // Writes a table stream in ascending id order.
    void Store(CArchive& ar) const
    {
        StoreIf(ar, [this](const T& record) { return IsStored(record); });
    }
    // The same with only the records whose user flag is the one given,
    // whatever the table's own store flags say.
    void StoreWithUserFlag(CArchive& ar, uint8_t userFlag) const
    {
        StoreIf(ar, [userFlag](const T& record) { return UserFlagOf(record) == userFlag; });
    }

    // Reads the table stream of a compiled-in resource; false, with the
    // table as it was, when the resource is missing or empty.
    bool LoadFromResource(const std::string& type, int32_t id, const std::function<void(T&)>& taken = {})
    {
        const plat::ResourceSpan span = plat::FindResource(type, id);
        if (span.empty())
            return false;
        CArchive ar(span.data, span.size, type + " " + std::to_string(id));
        Read(ar, taken);
        // Read once, at start.
        plat::ReleaseResource(span);
        return true;
    }

    // Calls fn for each record in ascending id order until it returns false.
    template <class Fn>
    void ForEach(Fn fn, void* user)
    {
        for (auto& [id, record] : m_Map)
            if (!fn(*record, user))
                break;
    }

    int32_t m_nNextId = 0;
    uint8_t m_bStoreAll = 1;
    uint8_t m_bStoreFlag = 0;

private:
    template <class Keep>
    void StoreIf(CArchive& ar, Keep keep) const
    {
        int32_t count = 0;
        for (const auto& [id, record] : m_Map)
            if (keep(*record))
                ++count;
        ar << m_nNextId << count;
        for (const auto& [id, record] : m_Map)
            if (keep(*record))
                ar << *record;
    }
    bool IsStored(const T& record) const
    {
        return m_bStoreAll || UserFlagOf(record) == m_bStoreFlag;
    }

    static typename Map::const_iterator LowerBound(const Map& map, int32_t id)
    {
        return std::lower_bound(map.begin(), map.end(), id,
                                [](const Entry& entry, int32_t key) { return entry.first < key; });
    }
    static T* Find(const Map& map, int32_t id)
    {
        const auto it = LowerBound(map, id);
        return it != map.end() && it->first == id ? it->second.get() : nullptr;
    }
    static void Place(Map& map, int32_t id, std::unique_ptr<T> record)
    {
        auto it = map.begin() + (LowerBound(map, id) - map.cbegin());
        if (it != map.end() && it->first == id)
            it->second = std::move(record);
        else
            map.emplace(it, id, std::move(record));
    }
    // The records a stream brought out of order join the others, a run of
    // them at a time.
    void MergeLate()
    {
        if (m_Late.empty())
            return;
        const auto middle = static_cast<std::ptrdiff_t>(m_Map.size());
        m_Map.insert(m_Map.end(), std::make_move_iterator(m_Late.begin()), std::make_move_iterator(m_Late.end()));
        m_Late.clear();
        std::inplace_merge(m_Map.begin(), m_Map.begin() + middle, m_Map.end(),
                           [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    // A few hundred thousand records out of order read in about a second.
    static constexpr size_t kMostLate = 1024;
    Map m_Map;
    // While a stream is read: the records that came below the last one and
    // are not yet placed, in id order.
    Map m_Late;
    bool m_bReading = false;
};

template <class T>
CArchive& operator>>(CArchive& ar, CIdTable<T>& table)
{
    table.Read(ar);
    return ar;
}

template <class T>
CArchive& operator<<(CArchive& ar, const CIdTable<T>& table)
{
    table.Store(ar);
    return ar;
}
