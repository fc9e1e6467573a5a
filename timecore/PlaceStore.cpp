#include "timecore/PlaceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/files.h"

namespace {

// Far more than any user adds (a city record is about 40 bytes).
constexpr off_t kMaxUserCityFileBytes = 16 * 1024 * 1024;

// True when path is a plain file holding exactly bytes. Every save of the
// settings saves the user's cities, which mostly have not changed, and a
// write costs two fsyncs.
bool FileHolds(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const int fd = plat::OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == bytes.size();
    if (same) {
        std::vector<uint8_t> held(bytes.size() + 1);
        size_t got = 0;
        // One byte more than expected is asked for, so a file that grew
        // since the fstat is not taken for the same.
        while (got < held.size()) {
            const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        same = got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin());
    }
    ::close(fd);
    return same;
}

}  // namespace

bool CPlaceStore::LoadShipped()
{
    return m_TimeZones.LoadFromResource("TZDB", 101) && m_Countries.LoadFromResource("CITYDAT", 215) &&
           m_States.LoadFromResource("CITYDAT", 216) &&
           m_Cities.LoadFromResource("CITYDAT", 208, [this](CCity& city) { Adopt(city); });
}

void CPlaceStore::TakeTables(CPlaceStore& from)
{
    if (&from == this)
        return;
    m_TimeZones = std::exchange(from.m_TimeZones, CTimeZoneTable());
    m_Countries = std::exchange(from.m_Countries, CCountryTable());
    m_States = std::exchange(from.m_States, CStateTable());
    m_Cities = std::exchange(from.m_Cities, CCityTable());
    for (const auto& [id, city] : m_Cities.GetMap())
        Adopt(*city);
}

bool CPlaceStore::LoadUserCities(const std::string& path)
{
    plat::RemoveStaleTemporaries(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Something that is not a plain file of a sane size is not read: a
    // pipe would block and a huge file would be read whole.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxUserCityFileBytes)
        throw CFileException(CFileException::invalidFile, 0, path);
    CArchive ar = CArchive::FromFile(path);
    ReadUserCities(ar);
    // The program writes nothing after the last city: bytes there (a count
    // damaged to less than the records) make the file damaged, so that a
    // save does not drop them unseen.
    if (ar.Remaining() != 0)
        throw CArchiveException(CArchiveException::genericException, path);
    return true;
}

void CPlaceStore::ReadUserCities(CArchive& ar)
{
    const int32_t before = m_Cities.m_nNextId;
    auto neverDown = [&] { m_Cities.m_nNextId = std::max({m_Cities.m_nNextId, before, m_Cities.GetHighestId()}); };
    // No record goes while the file is read: one search serves it all.
    FreeIdSearch search;
    try {
        m_Cities.ReadRecords(ar, [&](std::unique_ptr<CCity> city) {
            // One without an id, or with the id of another of the user's
            // cities, takes a free id as a new city does, so that neither
            // is lost at the next save; a shipped city gives way.
            const CCity* held = m_Cities.Lookup(city->m_nId);
            if (city->m_nId != 0 && !(held && held->m_bUserDefined)) {
                city->m_bUserDefined = 1;
                AddCity(std::move(city));
            } else if (!AddUserCity(std::move(city), search)) {
                throw CArchiveException(CArchiveException::genericException, ar.GetFileName());
            }
        });
    } catch (...) {
        neverDown();
        throw;
    }
    neverDown();
}

size_t CPlaceStore::UserCityCount() const
{
    const auto& map = m_Cities.GetMap();
    return static_cast<size_t>(
        std::count_if(map.begin(), map.end(), [](const auto& entry) { return entry.second->m_bUserDefined != 0; }));
}

void CPlaceStore::StoreUserCities(CArchive& ar) const { m_Cities.StoreWithUserFlag(ar, 1); }

bool CPlaceStore::SaveUserCities(const std::string& path) const
{
    if (!HasUserCities())
        return false;
    CArchive ar;
    StoreUserCities(ar);
    if (!FileHolds(path, ar.GetBuffer()))
        plat::AtomicWriteFile(path, ar.GetBuffer());
    return true;
}

int32_t CPlaceStore::FreeCityId(FreeIdSearch& search) const
{
    // Each search ends at the first id not taken and starts past what the
    // ones before it found held, so a run of them reads the table once.
    const int64_t next = std::max(m_Cities.m_nNextId, 0);
    if (!search.aboveHeld) {
        for (int64_t id = next + 1; id <= INT32_MAX; ++id)
            if (!m_Cities.Lookup(static_cast<int32_t>(id)))
                return static_cast<int32_t>(id);
        search.aboveHeld = true;
    }
    for (int64_t id = std::max<int64_t>(search.lowFrom, 1); id <= next; ++id) {
        if (!m_Cities.Lookup(static_cast<int32_t>(id))) {
            search.lowFrom = id + 1;
            return static_cast<int32_t>(id);
        }
    }
    search.lowFrom = next + 1;
    return 0;
}

CCity* CPlaceStore::AddUserCity(std::unique_ptr<CCity> city)
{
    FreeIdSearch search;
    return AddUserCity(std::move(city), search);
}

CCity* CPlaceStore::AddUserCity(std::unique_ptr<CCity> city, FreeIdSearch& search)
{
    const int32_t id = FreeCityId(search);
    if (id == 0)
        return nullptr;
    city->m_nId = id;
    city->m_bUserDefined = 1;
    // A free id found below the next id leaves it as it is: it never goes
    // down.
    m_Cities.m_nNextId = std::max(m_Cities.m_nNextId, id);
    return AddCity(std::move(city));
}

CCity* CPlaceStore::AddCity(std::unique_ptr<CCity> city)
{
    Adopt(*city);
    return m_Cities.Add(std::move(city));
}
