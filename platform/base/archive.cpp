/*
 * Stores and loads numbers, strings and graphs of CObjects as one little-endian byte stream, with
 * an archive either storing or loading for its whole life. Everything passes through Write and
 * Read, which check the direction and, when loading, the bytes left. Objects are preceded by a tag
 * that means null, a new class, a known class or an object already seen. Classes and objects share
 * one running index, so the reader must hand out numbers in exactly the writer's order. Registered
 * class names lead back to the factories that create the objects.
 */
#include "platform/base/archive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/base/files.h"

namespace {

// Being a local static, the map is built on first use, so a Register call during static
// initialisation finds it ready.
std::map<std::string, const CRuntimeClass*>& ClassMap()
{
    static std::map<std::string, const CRuntimeClass*> map;
    return map;
}

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
// Keeps indexes clear of the class bit: the highest one handed out is 0x7FFE, and with kClassTag
// it gives 0xFFFE, which cannot be mistaken for kNewClassTag.
constexpr uint32_t kMaxIndex = 0x7FFF;

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

// Compares descriptor addresses, not names, and a class counts as derived from itself. A null base
// gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name)
{
    auto it = ClassMap().find(name);
    return it == ClassMap().end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    // Keeps the pointer, so the descriptor must outlive the map. A second class of the same name
    // replaces the first.
    ClassMap()[cls->m_lpszClassName] = cls;
}

// Borrows the buffer, which must outlive the archive. Null data counts as empty whatever size
// says.
CArchive::CArchive(const uint8_t* data, size_t size, std::string name)
    : m_nMode(load), m_strName(std::move(name)), m_pData(data), m_nSize(data ? size : 0)
{
    m_LoadArray.push_back(nullptr);  // index 0 is the null tag
    m_LoadIsClass.push_back(false);
}

CArchive::CArchive() : m_nMode(store) {}

CArchive::~CArchive() = default;

CArchive CArchive::FromFile(const std::string& path)
{
    const int fd = plat::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        throw CFileException(CFileException::CauseFromErrno(err), err, path);
    }
    std::vector<uint8_t> bytes;
    struct stat st {};
    // The size is just a hint to save reallocations; the loop below reads until the end, so a file
    // that grows or shrinks meanwhile still loads.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw CFileException(CFileException::CauseFromErrno(err), err, path);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    CArchive ar(nullptr, 0, path);
    ar.m_Owned = std::move(bytes);
    ar.m_pData = ar.m_Owned.data();
    ar.m_nSize = ar.m_Owned.size();
    return ar;
}

void CArchive::Write(const void* data, size_t size)
{
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly, m_strName);
    const auto* p = static_cast<const uint8_t*>(data);
    m_Out.insert(m_Out.end(), p, p + size);
}

void CArchive::Read(void* data, size_t size)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly, m_strName);
    // Checked before copying, so a failed read changes neither the target nor the position.
    if (size > Remaining())
        throw CArchiveException(CArchiveException::endOfFile, m_strName);
    if (size)
        std::memcpy(data, m_pData + m_nPos, size);
    m_nPos += size;
}

void CArchive::CheckFits(uint64_t count, size_t bytesEach) const
{
    // Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and 4
    // each, 10 / 4 = 2, so a count of 3 is refused. An element size of 0 counts as 1.
    const uint64_t each = bytesEach ? bytesEach : 1;
    if (count > Remaining() / each)
        throw CArchiveException(CArchiveException::endOfFile, m_strName);
}

namespace {

// Shifts fix the byte order whatever the processor uses, and the unsigned type keeps them well
// defined for negative values: int16_t -2 becomes 0xFFFE and is written as FE FF.
template <class T>
void PutLE(CArchive& ar, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<uint8_t>(u >> (8 * i));
    ar.Write(b, sizeof b);
}

template <class T>
T GetLE(CArchive& ar)
{
    using U = std::make_unsigned_t<T>;
    uint8_t b[sizeof(T)];
    ar.Read(b, sizeof b);
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | (static_cast<U>(b[i]) << (8 * i)));
    return static_cast<T>(u);
}

}  // namespace

CArchive& CArchive::operator<<(int8_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint8_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int32_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int64_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint64_t v) { PutLE(*this, v); return *this; }

CArchive& CArchive::operator<<(double v)
{
    // The bit pattern travels as an integer, so it shares the fixed byte order and comes back
    // exactly, NaN included.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator>>(int8_t& v) { v = GetLE<int8_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint8_t& v) { v = GetLE<uint8_t>(*this); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = GetLE<int16_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = GetLE<uint16_t>(*this); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = GetLE<int32_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = GetLE<uint32_t>(*this); return *this; }
CArchive& CArchive::operator>>(int64_t& v) { v = GetLE<int64_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint64_t& v) { v = GetLE<uint64_t>(*this); return *this; }

CArchive& CArchive::operator>>(double& v)
{
    const uint64_t bits = GetLE<uint64_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    const uint32_t bits = GetLE<uint32_t>(*this);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// The length prefix grows as needed: one byte up to 254, then FF and 16 bits up to 65534, then FF
// FF FF and 32 bits. A text of 300 bytes starts with FF 2C 01. The length counts code page 1252
// bytes, so it can be smaller than the UTF-8 size.
CArchive& CArchive::operator<<(const std::string& utf8)
{
    const std::string bytes = plat::Utf8ToCp1252(utf8);
    const size_t n = bytes.size();
    if (n < 0xFF) {
        *this << static_cast<uint8_t>(n);
    } else {
        *this << static_cast<uint8_t>(0xFF);
        if (n < 0xFFFF) {
            *this << static_cast<uint16_t>(n);
        } else {
            *this << static_cast<uint16_t>(0xFFFF);
            *this << static_cast<uint32_t>(n);
        }
    }
    Write(bytes.data(), n);
    return *this;
}

CArchive& CArchive::operator>>(std::string& utf8)
{
    uint8_t b = 0;
    *this >> b;
    uint32_t n = b;
    if (b == 0xFF) {
        uint16_t w = 0;
        *this >> w;
        n = w;
        if (w == 0xFFFF)
            *this >> n;
    }
    // Tested before the allocation, so a damaged length ends in endOfFile and not in a request for
    // up to 4 GB.
    CheckFits(n, 1);
    std::string bytes(n, '\0');
    Read(bytes.data(), n);
    utf8 = plat::Cp1252ToUtf8(bytes);
    return *this;
}

// 65534 still fits in two bytes; 65535 is the escape value itself and so takes six: FF FF, then FF
// FF 00 00.
void CArchive::WriteCount(uint32_t count)
{
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF);
        *this << count;
    }
}

// The count is not compared with the data left; CheckFits does that for a caller that wants to
// allocate by it.
uint32_t CArchive::ReadCount()
{
    uint16_t w = 0;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    uint32_t n = 0;
    *this >> n;
    return n;
}

uint32_t CArchive::NextIndex()
{
    if (m_nMapCount >= kMaxIndex)
        throw CArchiveException(CArchiveException::badIndex, m_strName);
    return m_nMapCount++;
}

// Objects are recognised by address, so they must stay alive while the archive is storing. If the
// first object of a class gives the class index 5 and itself 6, a second one of that class starts
// with 0x8005, and the first one met again is just 0x0006.
void CArchive::WriteObject(const CObject* obj)
{
    if (!obj) {
        *this << kNullTag;
        return;
    }
    auto seen = m_StoreMap.find(obj);
    if (seen != m_StoreMap.end()) {
        *this << static_cast<uint16_t>(seen->second);
        return;
    }
    const CRuntimeClass* cls = obj->GetRuntimeClass();
    auto known = m_StoreMap.find(cls);
    if (known != m_StoreMap.end()) {
        *this << static_cast<uint16_t>(kClassTag | known->second);
    } else {
        // Taken before the object's own index; ReadObject numbers them in the same order.
        const uint32_t classIndex = NextIndex();
        m_StoreMap[cls] = classIndex;
        *this << kNewClassTag;
        *this << static_cast<uint16_t>(cls->m_wSchema & ~VERSIONABLE_SCHEMA);
        const uint16_t len = static_cast<uint16_t>(std::strlen(cls->m_lpszClassName));
        *this << len;
        Write(cls->m_lpszClassName, len);
    }
    // Registered before Serialize, so an object that leads back to itself is written as a
    // reference instead of recursing without end.
    m_StoreMap[obj] = NextIndex();
    const_cast<CObject*>(obj)->Serialize(*this);
}

// A newly created object passes to the caller, but a back reference returns the same pointer
// again, so the results must not each be deleted blindly.
CObject* CArchive::ReadObject(const CRuntimeClass* base)
{
    uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;

    const CRuntimeClass* cls = nullptr;
    uint16_t schema = 0;
    if (tag == kNewClassTag) {
        uint16_t len = 0;
        *this >> schema >> len;
        CheckFits(len, 1);
        std::string name(len, '\0');
        Read(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        // A class without a factory cannot be created, so it is refused like an unknown name.
        if (!cls || !cls->m_pfnCreateObject)
            throw CArchiveException(CArchiveException::badClass, m_strName);
        const uint16_t own = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
        // A different schema is accepted just for a versionable class, whose Serialize can ask
        // GetObjectSchema which layout it is reading.
        if (schema != own && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            throw CArchiveException(CArchiveException::badSchema, m_strName);
        const uint32_t index = NextIndex();
        m_LoadArray.resize(index + 1, nullptr);
        m_LoadIsClass.resize(index + 1, false);
        m_LoadArray[index] = cls;
        m_LoadIsClass[index] = true;
        // Remembered per class, because later objects of the class carry an index and no schema.
        m_ClassSchema[cls] = schema;
    } else if (tag & kClassTag) {
        const uint32_t index = tag & ~kClassTag;
        if (index >= m_LoadArray.size() || !m_LoadIsClass[index])
            throw CArchiveException(CArchiveException::badIndex, m_strName);
        cls = static_cast<const CRuntimeClass*>(m_LoadArray[index]);
        schema = m_ClassSchema[cls];
    } else {
        // The tag must name a loaded object: class slots are refused, and so are empty slots, such
        // as those of objects whose loading failed.
        if (tag >= m_LoadArray.size() || m_LoadIsClass[tag] || !m_LoadArray[tag])
            throw CArchiveException(CArchiveException::badIndex, m_strName);
        auto* obj = static_cast<CObject*>(const_cast<void*>(m_LoadArray[tag]));
        if (base && !obj->IsKindOf(base))
            throw CArchiveException(CArchiveException::badClass, m_strName);
        return obj;
    }

    // Checked before creation, so an object of the wrong type is never built.
    if (base && !cls->IsDerivedFrom(base))
        throw CArchiveException(CArchiveException::badClass, m_strName);
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj)
        throw CArchiveException(CArchiveException::badClass, m_strName);
    const uint32_t index = NextIndex();
    m_LoadArray.resize(index + 1, nullptr);
    m_LoadIsClass.resize(index + 1, false);
    // Entered before Serialize, so nested references to this object resolve. They see it only
    // partly loaded.
    m_LoadArray[index] = obj.get();
    // Nested ReadObject calls overwrite this and reset it to 0xFFFF, so a Serialize that needs its
    // schema must ask before it reads other objects.
    m_nObjectSchema = schema;
    try {
        obj->Serialize(*this);
    } catch (...) {
        // The unique_ptr deletes the object as the exception leaves, so its slot is cleared to
        // keep later tags from reaching it.
        m_LoadArray[index] = nullptr;
        throw;
    }
    m_nObjectSchema = 0xFFFF;
    return obj.release();
}

// Answers once per object: the value is reset on reading, and a second call gets 0xFFFF.
uint16_t CArchive::GetObjectSchema()
{
    const uint16_t s = m_nObjectSchema;
    m_nObjectSchema = 0xFFFF;
    return s;
}
