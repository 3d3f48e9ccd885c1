// The JPEG decoder as it was before it decoded into the bitmap's rows:
// colour converted to RGB by the library, one scanline per call, repacked
// here into 0xAARRGGBB. The tests hold the real decoder to its pixels.
#include "jpeg_reference.h"

#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

namespace {

// Decodes a JPEG held in memory into 0xAARRGGBB pixels through libjpeg, one scanline at a time.
// The library pulls its input through the callbacks of a memory source and reports fatal errors
// through an error manager that jumps back into decodeJpegReference. Both structs begin with the
// library's own struct, because the callbacks cast the library's pointer back to the whole; pub
// must stay the first member. Both live on the decoding function's stack and are used only during
// that call.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf escape;
};

// Decoding failures are silent: a bad picture is just an empty image.
void silentMessage(j_common_ptr) {}

// The library expects this handler not to return. The jump goes to the setjmp in
// decodeJpegReference, which frees the decompressor and reports failure.
void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

// position counts the bytes already handed to the library, not those it has consumed. The input
// bytes are borrowed, so they must outlive the decoding.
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

// Lends the library the next stretch of the caller's memory without copying: 10000 bytes go out as
// 4096, 4096 and 1808. It returns TRUE or leaves through the error handler, so decoding never
// pauses to wait for input.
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
    size_t n = remaining < 4096 ? remaining : 4096;
    src->pub.next_input_byte = src->data + src->position;
    src->pub.bytes_in_buffer = n;
    src->position += n;
    src->started = true;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) return;
    // Drops whole buffers until the rest fits in the current one. With 100 bytes buffered,
    // skipping 5000 leaves 4900, then 804 after a full refill. Past the end each refill supplies
    // the two marker bytes, so the loop still finishes.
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
    // An empty buffer makes the library call fillInputBuffer on its first read.
    src->pub.bytes_in_buffer = 0;
    src->data = bytes;
    src->size = size;
    src->position = 0;
    src->started = false;
    cinfo->src = &src->pub;
}

// Adobe's CMYK JPEGs store the inks inverted.
inline uint32_t fromCmyk(int c, int m, int y, int k, bool inverted) {
    // From here on 255 means no ink, whichever way the file stored it. Inverted c 200 and k 128
    // give red 200 * 128 / 255 = 100, as do plain c 55 and k 127.
    if (!inverted) {
        c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
    }
    uint32_t r = uint32_t(c * k / 255), g = uint32_t(m * k / 255), b = uint32_t(y * k / 255);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

bool decodeJpegReference(const unsigned char* bytes, int length, JpegReferenceImage* out) {
    out->width = out->height = 0;
    out->pixels.clear();
    if (!bytes || length <= 0) return false;

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    MemorySource source;
    // This fills in the default handlers, so the two overrides have to come after it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    // A fatal error in the calls below resumes here. Rows decoded by then stay in out, so false
    // can come with a partial picture.
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpegMemorySource(&cinfo, &source, bytes, size_t(length));
    jpeg_read_header(&cinfo, TRUE);
    // The product is taken in 64 bits so that it can't wrap. 8192 by 8192 is exactly the limit and
    // passes; anything larger is refused with the size still 0.
    if ((unsigned long long)cinfo.image_width * cinfo.image_height > (1ull << 26)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    if (comps != 1 && comps != 3 && comps != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Allocated in the library's image pool, so it is freed with the decompressor, also after an
    // error jump.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(width * comps), 1);
    out->width = width;
    out->height = height;
    // Zeroed before the first row is read, so rows that are never reached stay 0.
    out->pixels.assign(size_t(width) * size_t(height), 0u);
    uint32_t* p = out->pixels.data();
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, which advances output_scanline.
        int y = int(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
        const JSAMPLE* s = row[0];
        uint32_t* d = p + (long long)y * width;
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
    // Finishing can itself raise a fatal error, in which case the result is false even though rows
    // were stored.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
