/*
 * Checks the stream format of CArchive by storing values, comparing the buffer with bytes spelled
 * out by hand, and loading them back. An archive built without arguments stores; one built on a
 * pointer and a size loads from those bytes. Refusals arrive as CArchiveException, and m_cause
 * tells them apart. The object tests use small serializable classes declared here, because a
 * stream names the class of an object and ReadObject has to find it by that name.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "platform/base/archive.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// Stores v, loads it back and returns the result. It also expects nothing to be left over, so a
// read narrower than its write fails even where the value happens to match.
template <class T>
T RoundTrip(T v)
{
    CArchive out;
    out << v;
    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    T back{};
    in >> back;
    EXPECT_EQ(in.Remaining(), 0u);
    return back;
}

// Loads an int32, a string and a double from the first keep bytes and returns the cause of the
// failure, or 0 when all three reads succeed. keep must not exceed bytes.size(), since the archive
// takes it as the number of bytes present.
int EofCause(const std::vector<uint8_t>& bytes, size_t keep)
{
    CArchive in(bytes.data(), keep);
    try {
        std::string s;
        int32_t i = 0;
        double d = 0;
        in >> i >> s >> d;
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

}  // namespace

TEST(Archive, IntegersAndDoublesRoundTripBitExact)
{
    EXPECT_EQ(RoundTrip<int8_t>(-128), -128);
    EXPECT_EQ(RoundTrip<uint16_t>(0xBEEF), 0xBEEF);
    EXPECT_EQ(RoundTrip<int32_t>(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundTrip<int64_t>(-1234567890123456789LL), -1234567890123456789LL);
    EXPECT_EQ(RoundTrip<uint64_t>(~0ULL), ~0ULL);
    EXPECT_EQ(RoundTrip<double>(-0.1), -0.1);
    // -0.0 compares equal to 0.0 and a NaN equals nothing, not even itself, so EXPECT_EQ could not
    // judge these two.
    EXPECT_TRUE(std::signbit(RoundTrip<double>(-0.0)));
    EXPECT_TRUE(std::isnan(RoundTrip<double>(std::nan(""))));
    EXPECT_EQ(RoundTrip<float>(3.5f), 3.5f);
}

TEST(Archive, IntegersAreLittleEndian)
{
    CArchive out;
    out << int32_t{0x01020304} << uint16_t{0xA1B2};
    // The low byte comes first, and the two values follow each other without padding.
    const std::vector<uint8_t> expect{4, 3, 2, 1, 0xB2, 0xA1};
    EXPECT_EQ(out.GetBuffer(), expect);
}

TEST(Archive, StringPrefixFormsByLength)
{
    struct Case {
        size_t length;
        size_t prefixBytes;
    };
    // A single length byte serves up to 254. 255 is 0xFF, the marker for a 16-bit length behind it
    // (1 + 2 = 3 bytes), and 65535 is 0xFFFF, the marker for a 32-bit length (1 + 2 + 4 = 7). The
    // lengths sit on both sides of each switch.
    const Case cases[] = {{0, 1}, {254, 1}, {255, 3}, {65534, 3}, {65535, 7}, {70000, 7}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        CArchive out;
        out << text;
        ASSERT_EQ(out.GetBuffer().size(), c.length + c.prefixBytes) << c.length;
        CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
        std::string back;
        in >> back;
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(Archive, Windows1252BytesDecodeAndReencodeUnchanged)
{
    std::string all;
    // The counter is an int because an 8-bit one could not pass 0xFF and end the loop. The range
    // includes bytes to which Windows-1252 assigns no character, such as 0x81, and they must
    // survive the trip too.
    for (int b = 0x80; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    const ArchiveBytes bytes = ArchiveBytes().str(all).str("S\xE3o Paulo").str("51\xB0");
    CArchive in(bytes.data(), bytes.size());
    std::string a, city, deg;
    in >> a >> city >> deg;
    // Strings are UTF-8 in memory and Windows-1252 in the stream: the byte E3 becomes C3 A3 here
    // and must be E3 again when stored.
    EXPECT_EQ(city, "S\xC3\xA3o Paulo");
    EXPECT_EQ(deg, "51\xC2\xB0");
    CArchive out;
    out << a << city << deg;
    EXPECT_EQ(out.GetBuffer(), bytes.bytes());
}

TEST(Archive, CharactersOutside1252BecomeQuestionMarks)
{
    CArchive out;
    out << std::string("\xE2\x82\xAC \xE6\x9D\xB1");  // euro sign, a CJK ideograph
    // The length counts encoded bytes: 7 bytes of UTF-8 go in and 3 come out. The euro sign has a
    // place in 1252 at 0x80, while the three bytes of the ideograph give one question mark.
    const std::vector<uint8_t> expect{3, 0x80, ' ', '?'};
    EXPECT_EQ(out.GetBuffer(), expect);
}

TEST(Archive, StreamCutAnywhereRaisesEndOfFile)
{
    CArchive out;
    out << int32_t{7} << std::string("Europe/London") << 2.5;
    const auto& bytes = out.GetBuffer();
    // The stream is 4 + 1 + 13 + 8 = 26 bytes, so the cuts from 0 to 25 fall inside the numbers
    // and the text as well as on the borders between them.
    for (size_t keep = 0; keep < bytes.size(); ++keep)
        EXPECT_EQ(EofCause(bytes, keep), CArchiveException::endOfFile) << keep;
    EXPECT_EQ(EofCause(bytes, bytes.size()), 0);
}

TEST(Archive, FailedReadLeavesPositionAndWhatWasRead)
{
    const ArchiveBytes bytes = ArchiveBytes().i32(5).u8(1);
    CArchive in(bytes.data(), bytes.size());
    int32_t first = 0;
    int32_t second = 0;
    in >> first;
    EXPECT_THROW(in >> second, CArchiveException);
    EXPECT_EQ(first, 5);
    // The second read needs four bytes and finds one. It must not consume that one.
    EXPECT_EQ(in.Remaining(), 1u);
}

TEST(Archive, HostileLengthsAreRefusedBeforeAllocating)
{
    // A 32-bit string length of 4 GB with five bytes behind it.
    const ArchiveBytes huge = ArchiveBytes().u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFFu).raw("abcde");
    CArchive in(huge.data(), huge.size());
    std::string s;
    EXPECT_THROW(in >> s, CArchiveException);

    const ArchiveBytes count = ArchiveBytes().u16(0xFFFF).u32(0x80000000u);
    CArchive in2(count.data(), count.size());
    // ReadCount accepts the number as it stands, because it does not know the size of an element;
    // callers have to pass the count to CheckFits before they rely on it.
    const uint32_t n = in2.ReadCount();
    EXPECT_EQ(n, 0x80000000u);
    // 0x80000000 * 4 is 2^33, which is 0 in 32-bit arithmetic, so a product taken in 32 bits would
    // seem to fit.
    EXPECT_THROW(in2.CheckFits(n, 4), CArchiveException);
    EXPECT_NO_THROW(in2.CheckFits(0, 4));
}

TEST(Archive, CountsUseTheLongFormFromFFFF)
{
    CArchive out;
    // 0xFFFE is the largest count in the two-byte form. 0xFFFF is itself the marker, so that count
    // takes the marker and 32 bits more.
    out.WriteCount(0xFFFE);
    out.WriteCount(0xFFFF);
    EXPECT_EQ(out.GetBuffer().size(), 2u + 6u);
    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
}

TEST(Archive, ReadingAStoringArchiveIsRefused)
{
    CArchive out;
    int32_t v = 0;
    try {
        out >> v;
        // FAIL returns from the test, so the loading half below runs only if this read threw.
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    const uint8_t byte = 0;
    CArchive in(&byte, 1);
    try {
        in << v;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

// Two small persistent classes for the object-array tests.
class CTestShape : public CObject {
    DECLARE_SERIAL(CTestShape)
public:
    int32_t m_nValue = 0;
    void Serialize(CArchive& ar) override
    {
        CObject::Serialize(ar);
        if (ar.IsStoring())
            ar << m_nValue;
        else
            ar >> m_nValue;
    }
};
// The 1 is the schema number stored with the class name; a stream that carries another one is
// refused with badSchema.
IMPLEMENT_SERIAL(CTestShape, CObject, 1)

class CTestLabel : public CTestShape {
    DECLARE_SERIAL(CTestLabel)
public:
    std::string m_strText;
    void Serialize(CArchive& ar) override
    {
        // The base part goes first in both directions, so m_nValue precedes the text in the
        // stream. Storing and loading must keep the same order.
        CTestShape::Serialize(ar);
        if (ar.IsStoring())
            ar << m_strText;
        else
            ar >> m_strText;
    }
};
IMPLEMENT_SERIAL(CTestLabel, CTestShape, 1)

class CTestOther : public CObject {
    // Registered but not derived from CTestShape, so a stream can name a class that exists and
    // still is the wrong one.
    DECLARE_SERIAL(CTestOther)
};
IMPLEMENT_SERIAL(CTestOther, CObject, 1)

TEST(ArchiveObjects, TwoClassesAndRepeatsUseTheSharedCounter)
{
    CTestShape a;
    a.m_nValue = 11;
    CTestLabel b;
    b.m_nValue = 22;
    b.m_strText = "Default";
    CTestShape c;
    c.m_nValue = 33;

    CArchive out;
    out.WriteObject(&a);        // new class CTestShape (1), object (2)
    out.WriteObject(&b);        // new class CTestLabel (3), object (4)
    out.WriteObject(&c);        // known class 1, object (5)
    out.WriteObject(&a);        // object 2 again
    out.WriteObject(nullptr);   // null

    // A new class is 0xFFFF, schema, name length and name. A known class is its index with the
    // high bit set, so 0x8001 is class 1; a plain 2 is an object already stored, and 0 is null.
    const ArchiveBytes expect = ArchiveBytes()
        .u16(0xFFFF).u16(1).u16(10).raw("CTestShape").i32(11)
        .u16(0xFFFF).u16(1).u16(10).raw("CTestLabel").i32(22).str("Default")
        .u16(0x8001).i32(33)
        .u16(2)
        .u16(0);
    EXPECT_EQ(out.GetBuffer(), expect.bytes());

    CArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    std::unique_ptr<CObject> ra(in.ReadObject(RUNTIME_CLASS(CTestShape)));
    // The caller asks for CTestShape and the stream holds a CTestLabel: a derived class is
    // accepted.
    std::unique_ptr<CObject> rb(in.ReadObject(RUNTIME_CLASS(CTestShape)));
    std::unique_ptr<CObject> rc(in.ReadObject(RUNTIME_CLASS(CTestShape)));
    // Held as a raw pointer because it is the object ra already owns; a second unique_ptr would
    // delete it twice.
    CObject* again = in.ReadObject(RUNTIME_CLASS(CTestShape));
    CObject* none = in.ReadObject(RUNTIME_CLASS(CTestShape));
    EXPECT_EQ(static_cast<CTestShape*>(ra.get())->m_nValue, 11);
    ASSERT_TRUE(rb->IsKindOf(RUNTIME_CLASS(CTestLabel)));
    EXPECT_EQ(static_cast<CTestLabel*>(rb.get())->m_strText, "Default");
    EXPECT_EQ(static_cast<CTestShape*>(rc.get())->m_nValue, 33);
    EXPECT_EQ(again, ra.get());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveObjects, BadTagsClassesAndSchemasAreRefused)
{
    struct Case {
        const char* what;
        ArchiveBytes bytes;
        int cause;
    };
    // The two "never seen" rows refer to an index in an archive that has loaded nothing yet. The
    // row with the foreign schema carries a complete value, so the schema alone is the reason to
    // refuse it.
    const Case cases[] = {
        {"unknown class", ArchiveBytes().u16(0xFFFF).u16(1).u16(5).raw("CNope"), CArchiveException::badClass},
        {"wrong base", ArchiveBytes().u16(0xFFFF).u16(1).u16(10).raw("CTestOther"), CArchiveException::badClass},
        {"foreign schema", ArchiveBytes().u16(0xFFFF).u16(9).u16(10).raw("CTestShape").i32(1), CArchiveException::badSchema},
        {"object never seen", ArchiveBytes().u16(3), CArchiveException::badIndex},
        {"class never seen", ArchiveBytes().u16(0x8004), CArchiveException::badIndex},
        {"name past the end", ArchiveBytes().u16(0xFFFF).u16(1).u16(500).raw("CTest"), CArchiveException::endOfFile},
        {"object cut short", ArchiveBytes().u16(0xFFFF).u16(1).u16(10).raw("CTestShape").u8(1), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            std::unique_ptr<CObject> obj(in.ReadObject(RUNTIME_CLASS(CTestShape)));
            // ADD_FAILURE records the failure and goes on, so the remaining rows still run.
            ADD_FAILURE() << c.what;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST(ArchiveObjects, ClassNameRegistryMakesObjects)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CTestLabel");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CTestShape)));
    EXPECT_FALSE(cls->IsDerivedFrom(RUNTIME_CLASS(CTestOther)));
    std::unique_ptr<CObject> obj(cls->CreateObject());
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CTestLabel)));
    EXPECT_EQ(CRuntimeClass::FromName("CMissing"), nullptr);
}
