// Little-endian archive streams: integers, bit-exact doubles, archive
// strings (Windows-1252 on disk, UTF-8 in memory) and object arrays with
// run-time class tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"

class CArchive;
class CObject;

// Run-time class information: name, schema, base and factory.
struct CRuntimeClass {
    const char* m_lpszClassName;
    uint16_t m_wSchema;  // may carry VERSIONABLE_SCHEMA
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
    CObject* CreateObject() const;
    static const CRuntimeClass* FromName(const std::string& name);
    static void Register(const CRuntimeClass* cls);
};

// A class whose Serialize can read older schemas sets this bit.
constexpr uint16_t VERSIONABLE_SCHEMA = 0x8000;

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
};

// Registers a class at start-up; used by IMPLEMENT_SERIAL.
struct CClassRegistrar {
    explicit CClassRegistrar(const CRuntimeClass* cls) { CRuntimeClass::Register(cls); }
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_SERIAL(name)                                   \
public:                                                        \
    static const CRuntimeClass class##name;                    \
    const CRuntimeClass* GetRuntimeClass() const override;     \
    static CObject* CreateObject();

#define DECLARE_DYNAMIC(name)                                  \
public:                                                        \
    static const CRuntimeClass class##name;                    \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_SERIAL(name, base, schema)                                           \
    CObject* name::CreateObject() { return new name; }                                 \
    const CRuntimeClass name::class##name = {#name, static_cast<uint16_t>(schema),      \
                                             &name::CreateObject, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* name::GetRuntimeClass() const { return &class##name; }        \
    static const CClassRegistrar s_registrar##name(&name::class##name);

#define IMPLEMENT_DYNAMIC(name, base)                                                   \
    const CRuntimeClass name::class##name = {#name, 0xFFFF, nullptr, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* name::GetRuntimeClass() const { return &class##name; }

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // Reads from bytes that outlive the archive.
    CArchive(const uint8_t* data, size_t size, std::string name = {});
    // Writes into a growing buffer; GetBuffer() gives the bytes.
    CArchive();
    // Reads a whole file (throws CFileException).
    static CArchive FromFile(const std::string& path);

    CArchive(CArchive&&) = default;
    CArchive& operator=(CArchive&&) = default;
    ~CArchive();

    bool IsLoading() const { return m_nMode == load; }
    bool IsStoring() const { return m_nMode == store; }
    const std::string& GetFileName() const { return m_strName; }

    // Bytes not yet read.
    size_t Remaining() const { return m_nSize - m_nPos; }
    size_t Position() const { return m_nPos; }
    const std::vector<uint8_t>& GetBuffer() const { return m_Out; }

    CArchive& operator<<(int8_t v);
    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(int64_t v);
    CArchive& operator<<(uint64_t v);
    CArchive& operator<<(double v);
    CArchive& operator<<(float v);
    CArchive& operator<<(const std::string& utf8);  // archive string

    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int64_t& v);
    CArchive& operator>>(uint64_t& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(std::string& utf8);

    void Write(const void* data, size_t size);
    // Exactly size bytes, or CArchiveException(endOfFile) with nothing read.
    void Read(void* data, size_t size);

    // Object-array counts: uint16 below 0xFFFF, else 0xFFFF and a uint32.
    void WriteCount(uint32_t count);
    uint32_t ReadCount();
    // Throws endOfFile unless count items of at least bytesEach bytes fit
    // in what is left: a hostile count never reaches an allocation.
    void CheckFits(uint64_t count, size_t bytesEach) const;

    // Tagged objects (null, new class, known class, known object).
    void WriteObject(const CObject* obj);
    // Throws badClass when the object is not derived from base.
    CObject* ReadObject(const CRuntimeClass* base);
    // Schema of the object being read, for versionable classes.
    uint16_t GetObjectSchema();

private:
    int m_nMode;
    std::string m_strName;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
    std::vector<uint8_t> m_Owned;  // the file's bytes when read from a file
    std::vector<uint8_t> m_Out;

    // Tag bookkeeping; one counter from 1 for classes and objects.
    std::vector<const void*> m_LoadArray;   // index -> class or object
    std::vector<bool> m_LoadIsClass;
    std::map<const void*, uint32_t> m_StoreMap;
    uint32_t m_nMapCount = 1;
    uint16_t m_nObjectSchema = 0xFFFF;
    std::map<const CRuntimeClass*, uint16_t> m_ClassSchema;

    uint32_t NextIndex();
};
