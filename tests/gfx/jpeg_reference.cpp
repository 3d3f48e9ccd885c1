// The JPEG decoder as it was before it decoded into the bitmap's rows:
// colour converted to RGB by the library, one scanline per call, repacked
// here into 0xAARRGGBB, read through libjpeg's own jpeg_mem_src. The tests
// hold the real decoder to its pixels.
#include "jpeg_reference.h"

#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>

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
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The library's own memory source, not a copy of the decoder's: a fault
    // in the decoder's source manager then shows as a difference.
    jpeg_mem_src(&cinfo, bytes, (unsigned long)length);
    jpeg_read_header(&cinfo, TRUE);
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
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(width * comps), 1);
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(width) * size_t(height), 0u);
    uint32_t* p = out->pixels.data();
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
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
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
