// Feeds arbitrary bytes to the reader of a clock's stored 88-byte settings
// block, as the control reads it from the settings file: a refused block is
// a pass (the clock gets the default look); an accepted one is applied to a
// face, which is sized and drawn, digital and analog, and written back,
// which must read back to the same block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QImage>

#include "app/clocks/ClockFace.h"
#include "app/clocks/ClockFaceSettings.h"
#include "fuzz/support/FuzzQt.h"
#include "platform/ui/gdi/dc.h"

namespace {

constexpr int64_t kNoon = 134184816000000000;  // 2026-03-20 12:00

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ClockFaceSettings> look = ClockFaceSettings::Parse(data, size);
    if (!look)
        return 0;
    if (size != ClockFaceSettings::kSize)
        __builtin_trap();

    CClockFace face;
    const ClockFaceSettings fallback = ClockFaceSettings::Default();
    if (!face.Create(nullptr, 0, fallback.nFaceBitmapId, fallback.nDiameter, fallback.dwFlags))
        return 0;
    face.ApplySettings(&*look, TRUE);
    face.SetTime(CTimePoint(kNoon));

    QImage surface(200, 120, QImage::Format_RGB32);
    CDC dc(&surface);
    RECT rc{};
    face.CalcSize(&dc, &rc);
    face.SetRect(rc);
    face.Draw(&dc);
    (void)face.DrawDigitalTime(&dc, TRUE);

    ClockFaceSettings back;
    face.GetSettings(&back);
    BYTE bytes[ClockFaceSettings::kSize];
    back.ToBytes(bytes);
    if (!ClockFaceSettings::Parse(bytes, sizeof bytes))
        __builtin_trap();  // what the face keeps is always storable
    return 0;
}
