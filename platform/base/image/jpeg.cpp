// JPEG through libjpeg-turbo. Its default error handler prints and calls
// exit(), so errors longjmp back here and become exceptions; warnings are
// silent. A stream that ends early fails instead of being padded with grey.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <jpeglib.h>

#include "platform/base/image/image_internal.h"

#ifndef CV_JPEG_LIBRARY
#define CV_JPEG_LIBRARY "libjpeg.so.62"
#endif

namespace plat {
namespace image_detail {
namespace {

const char kFormat[] = "JPEG";

// The library is opened for each picture and closed after it rather than
// linked: the program's own JPEG pictures are decoded once, at start, and
// the library's pages would otherwise stay mapped for the rest of its run.
// Pictures decoded at once share one opening (the loader counts them).
class JpegLibrary {
public:
    JpegLibrary() : m_handle(dlopen(CV_JPEG_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle &&
            !(Bind(std_error, "jpeg_std_error") && Bind(create_decompress, "jpeg_CreateDecompress") &&
              Bind(resync_to_restart, "jpeg_resync_to_restart") && Bind(read_header, "jpeg_read_header") &&
              Bind(start_decompress, "jpeg_start_decompress") && Bind(read_scanlines, "jpeg_read_scanlines") &&
              Bind(finish_decompress, "jpeg_finish_decompress") &&
              Bind(destroy_decompress, "jpeg_destroy_decompress"))) {
            dlclose(m_handle);
            m_handle = nullptr;
        }
    }
    ~JpegLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    JpegLibrary(const JpegLibrary&) = delete;
    JpegLibrary& operator=(const JpegLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }

    decltype(&::jpeg_std_error) std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) create_decompress = nullptr;
    decltype(&::jpeg_resync_to_restart) resync_to_restart = nullptr;
    decltype(&::jpeg_read_header) read_header = nullptr;
    decltype(&::jpeg_start_decompress) start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
    decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;

private:
    template <typename Fn>
    bool Bind(Fn& fn, const char* name)
    {
        fn = reinterpret_cast<Fn>(dlsym(m_handle, name));
        return fn != nullptr;
    }

    void* m_handle;
};

// Names the file looked for: a system whose libjpeg has another version
// number has the library but not that file.
const char kNoLibrary[] = "the JPEG library (" CV_JPEG_LIBRARY ") could not be loaded.";
// Progressive files need a handful of scans; thousands of tiny scans over a
// large frame are a way to make decoding take minutes.
constexpr int kMaxScans = 100;

struct JpegState {
    jpeg_decompress_struct cinfo;
    const JpegLibrary* lib;
    jpeg_error_mgr err;
    jpeg_source_mgr src;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

JpegState* StateOf(j_common_ptr cinfo)
{
    // cinfo is the first member of JpegState.
    return reinterpret_cast<JpegState*>(cinfo);
}

[[noreturn]] void Abort(j_common_ptr cinfo, const char* text)
{
    JpegState* st = StateOf(cinfo);
    std::snprintf(st->message, sizeof st->message, "%s", text);
    std::longjmp(st->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Abort(cinfo, text);
}

void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans)
        Abort(cinfo, "too many progressive scans");
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo)
{
    // The whole stream was handed over at the start.
    Abort(reinterpret_cast<j_common_ptr>(cinfo), "the data ends too early");
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer)
        Abort(reinterpret_cast<j_common_ptr>(cinfo), "the data ends too early");
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// A decompressor reading the bytes handed over whole.
void CreateOn(JpegState* st, const uint8_t* bytes, size_t size)
{
    st->lib->create_decompress(&st->cinfo, JPEG_LIB_VERSION, sizeof st->cinfo);
    st->src.next_input_byte = bytes;
    st->src.bytes_in_buffer = size;
    st->src.init_source = InitSource;
    st->src.fill_input_buffer = FillInput;
    st->src.skip_input_data = SkipInput;
    st->src.resync_to_restart = st->lib->resync_to_restart;
    st->src.term_source = TermSource;
    st->cinfo.src = &st->src;
}

// Reads the header and starts decompression. Holds no C++ objects, since
// libjpeg errors arrive here by longjmp.
bool Start(JpegState* st, const uint8_t* bytes, size_t size)
{
    if (setjmp(st->jump) != 0)
        return false;
    CreateOn(st, bytes, size);
    st->progress.progress_monitor = OnProgress;
    st->cinfo.progress = &st->progress;
    // Internal buffers (whole-image coefficients of progressive files) stay
    // within what the largest allowed image needs.
    st->cinfo.mem->max_memory_to_use = 1024L * 1024 * 1024;
    st->lib->read_header(&st->cinfo, TRUE);
    if (st->cinfo.image_width > static_cast<unsigned>(kMaxImageSide) ||
        st->cinfo.image_height > static_cast<unsigned>(kMaxImageSide) ||
        int64_t(st->cinfo.image_width) * st->cinfo.image_height > kMaxImagePixels)
        return true;  // the caller reports the size before anything is allocated
    const J_COLOR_SPACE in = st->cinfo.jpeg_color_space;
    st->cinfo.out_color_space = (in == JCS_CMYK || in == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRX;
    st->lib->start_decompress(&st->cinfo);
    return true;
}

bool ReadRows(JpegState* st, uint8_t* pixels, size_t stride, bool cmyk)
{
    if (setjmp(st->jump) != 0)
        return false;
    j_decompress_ptr cinfo = &st->cinfo;
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* row = pixels + stride * cinfo->output_scanline;
        JSAMPROW rows[1] = {row};
        if (st->lib->read_scanlines(cinfo, rows, 1) != 1)
            Abort(reinterpret_cast<j_common_ptr>(cinfo), "the data ends too early");
        if (cmyk) {
            // Adobe writes inverted CMYK, the only kind in common use.
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
                uint8_t* p = row + x * 4;
                const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                PutPixel(p, uint8_t(c * k / 255), uint8_t(m * k / 255), uint8_t(y * k / 255));
            }
        }
    }
    st->lib->finish_decompress(cinfo);
    return true;
}

void PrepareErrors(JpegState& st, const JpegLibrary& lib)
{
    std::memset(&st, 0, sizeof st);
    st.lib = &lib;
    st.cinfo.err = lib.std_error(&st.err);
    st.err.error_exit = OnError;
    st.err.emit_message = OnMessage;
    st.err.output_message = OnOutput;
}

}  // namespace

bool JpegSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height)
{
    // The header's markers are walked here as the library walks them up to
    // the first scan, refusing what it refuses there, without opening the
    // library: a size asked for while a helper opens it for a decoding
    // would wait on the loader's lock.
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    size_t at = 2;
    bool sawFrame = false;
    int32_t w = 0, h = 0;
    uint8_t ids[10] = {};
    unsigned frameComponents = 0;
    for (;;) {
        // Bytes before a marker are skipped, as are its fill bytes and a
        // stuffed zero.
        uint8_t code = 0;
        while (code == 0) {
            while (at < size && bytes[at] != 0xFF)
                ++at;
            while (at < size && bytes[at] == 0xFF)
                ++at;
            if (at >= size)
                return false;
            code = bytes[at++];
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;  // no length
        if (code == 0xD8 || code == 0xD9)
            return false;  // a second start, or the end before any scan
        if (size - at < 2)
            return false;
        const size_t length = Be16(bytes + at);
        const uint8_t* body = bytes + at + 2;
        const size_t room = size - at - 2;
        const size_t bodyLength = length > 2 ? length - 2 : 0;
        const bool frame = code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC9 || code == 0xCA;
        if (frame) {
            if (sawFrame || bodyLength < 6 || room < 6)
                return false;
            const unsigned components = body[5];
            h = Be16(body + 1);
            w = Be16(body + 3);
            if (body[0] != 8 || h == 0 || w == 0 || components == 0 || components > 10 ||
                bodyLength != 6 + 3 * size_t{components} || room < bodyLength || w > 65500 || h > 65500)
                return false;
            for (unsigned c = 0; c < components; ++c) {
                const unsigned factors = body[6 + 3 * c + 1];
                if ((factors >> 4) < 1 || (factors >> 4) > 4 || (factors & 15) < 1 || (factors & 15) > 4)
                    return false;
                ids[c] = body[6 + 3 * c];
            }
            frameComponents = components;
            sawFrame = true;
        } else if (code == 0xDA) {
            if (!sawFrame || bodyLength < 1 || room < 1)
                return false;
            const size_t inScan = body[0];
            if (inScan < 1 || inScan > 4 || bodyLength != 4 + 2 * inScan || room < bodyLength)
                return false;
            // Each component the scan names is one of the frame's, and named
            // once.
            for (size_t i = 0; i < inScan; ++i) {
                const uint8_t id = body[1 + 2 * i];
                if (std::find(ids, ids + frameComponents, id) == ids + frameComponents)
                    return false;
                for (size_t j = 0; j < i; ++j)
                    if (body[1 + 2 * j] == id)
                        return false;
            }
            *width = w;
            *height = h;
            return true;
        } else if (!((code >= 0xE0 && code <= 0xEF) || code == 0xFE || code == 0xC4 || code == 0xCC ||
                     code == 0xDB || code == 0xDD || code == 0xDC)) {
            return false;  // a kind of frame the library does not decode, or no marker it knows
        }
        if (room < bodyLength)
            return false;
        at += 2 + bodyLength;
    }
}

DecodedImage DecodeJpeg(const uint8_t* bytes, size_t size)
{
    // Closed only after the decompressor is destroyed below.
    const JpegLibrary lib;
    if (!lib.Loaded())
        Fail(kFormat, kNoLibrary);
    JpegState st;
    PrepareErrors(st, lib);
    struct Destroyer {
        JpegState* st;
        ~Destroyer() { st->lib->destroy_decompress(&st->cinfo); }
    } destroyer{&st};

    if (!Start(&st, bytes, size))
        Fail(kFormat, st.message);
    DecodedImage image;
    Allocate(image, st.cinfo.image_width, st.cinfo.image_height, kFormat);
    if (st.cinfo.output_width != st.cinfo.image_width || st.cinfo.output_height != st.cinfo.image_height ||
        st.cinfo.output_components != 4)
        Fail(kFormat, "unexpected output layout");
    if (!ReadRows(&st, image.pixels.data(), image.Stride(), st.cinfo.out_color_space == JCS_CMYK))
        Fail(kFormat, st.message);
    return image;
}

}  // namespace image_detail
}  // namespace plat
