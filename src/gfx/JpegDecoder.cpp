// JPEG through libjpeg (6b interface), served in place from memory.
#include "gfx/Decoders.h"

#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#if !defined(JCS_EXTENSIONS)
#error "libjpeg-turbo's extended colour spaces are needed"
#endif

namespace {

// The library's output that is byte for byte a 0xAARRGGBB pixel with
// alpha 255 (its alpha spaces fill the fourth byte with 0xFF; the X
// spaces leave it undefined).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE PIXEL_COLOR_SPACE = JCS_EXT_ARGB;
#else
constexpr J_COLOR_SPACE PIXEL_COLOR_SPACE = JCS_EXT_BGRA;
#endif

// Rows asked for per jpeg_read_scanlines call: a whole iMCU row of the
// usual 2x2 sampling.
constexpr int ROWS_PER_CALL = 16;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf escape;
};

// Decoding failures are silent: a bad picture is just an empty image.
void silentMessage(j_common_ptr) {}

void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    size_t position;
    bool started;
};

const JOCTET fakeEoi[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr cinfo) {
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    src->position = 0;
    src->started = false;
}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t remaining = src->size - src->position;
    if (remaining == 0) {
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file ends with a made-up end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = fakeEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    // Everything that is left at once: libjpeg-turbo's fast Huffman path
    // runs only while a few kilobytes stay buffered, which small chunks
    // would deny it for most of each chunk.
    size_t n = remaining;
    src->pub.next_input_byte = src->data + src->position;
    src->pub.bytes_in_buffer = n;
    src->position += n;
    src->started = true;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) return;
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void jpegMemorySource(j_decompress_ptr cinfo, MemorySource* src, const unsigned char* bytes, size_t size) {
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = bytes;
    src->size = size;
    src->position = 0;
    src->started = false;
    cinfo->src = &src->pub;
}

// Adobe's CMYK JPEGs store the inks inverted.
inline uint32_t fromCmyk(int c, int m, int y, int k, bool inverted) {
    if (!inverted) {
        c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
    }
    uint32_t r = uint32_t(c * k / 255), g = uint32_t(m * k / 255), b = uint32_t(y * k / 255);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

bool decodeJpeg(const unsigned char* bytes, int length, plat::Hbitmap* bitmap, uint32_t** pixels,
                bool* hasTransparency) {
    *bitmap = nullptr;
    *pixels = nullptr;
    *hasTransparency = false;
    if (!bytes || length <= 0) return false;

    // Everything the escape path reads lives outside the setjmp frame's
    // registers: volatile, or in structures on this frame.
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    MemorySource source;
    plat::Hbitmap volatile bmp = nullptr;
    uint32_t* volatile px = nullptr;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        // Rows decoded before the error keep their pixels.
        *bitmap = bmp;
        *pixels = px;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpegMemorySource(&cinfo, &source, bytes, size_t(length));
    jpeg_read_header(&cinfo, TRUE);
    // Refuse what could never become a bitmap before the library allocates for it.
    if ((unsigned long long)cinfo.image_width * cinfo.image_height > (unsigned long long)kMaxPicturePixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Colour pictures come out of the library already as our pixels (blue,
    // green, red, alpha 255 in memory), straight into the bitmap's rows.
    // Grey and CMYK are converted here, as are colour spaces the library
    // will not turn into RGB.
    const bool direct = (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB) &&
                        cinfo.num_components == 3;
    if (direct) cinfo.out_color_space = PIXEL_COLOR_SPACE;
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    if (direct ? comps != 4 : comps != 1 && comps != 3 && comps != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY rows = nullptr;
    if (!direct)
        rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                          JDIMENSION(width * comps), ROWS_PER_CALL);
    uint32_t* p = nullptr;
    bmp = plat::createDIBSection(width, height, &p);
    px = p;
    if (!bmp) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool inverted = cinfo.saw_Adobe_marker;
    JSAMPROW targets[ROWS_PER_CALL];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        const int want = std::min(int(ROWS_PER_CALL), height - y);
        if (direct)
            for (int i = 0; i < want; i++) targets[i] = reinterpret_cast<JSAMPROW>(p + (long long)(y + i) * width);
        const int got = int(jpeg_read_scanlines(&cinfo, direct ? targets : rows, JDIMENSION(want)));
        if (got <= 0) break;
        if (direct) continue;
        for (int r = 0; r < got; r++) {
            const JSAMPLE* s = rows[r];
            uint32_t* d = p + (long long)(y + r) * width;
            if (comps == 3) {
                for (int x = 0; x < width; x++)
                    d[x] = 0xFF000000u | (uint32_t(s[3 * x]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x + 2];
            } else if (comps == 1) {
                for (int x = 0; x < width; x++) d[x] = 0xFF000000u | (uint32_t(s[x]) * 0x010101u);
            } else {
                for (int x = 0; x < width; x++)
                    d[x] = fromCmyk(s[4 * x], s[4 * x + 1], s[4 * x + 2], s[4 * x + 3], inverted);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *bitmap = bmp;
    *pixels = p;
    return true;
}
