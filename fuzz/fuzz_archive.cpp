// libFuzzer target: arbitrary bytes as an image archive (".bin"), read by
// the loader's own reader; every pixel of every picture it adds is read.
#include "app/LoaderFrame.h"
#include "fuzz_scratch.h"
#include "gfx/Image.h"
#include "lang/Vector.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

volatile uint32_t pixelSink;

struct ArchiveFrame : LoaderFrame {
    explicit ArchiveFrame(const std::string& dir) {
        directory = dir.c_str();
        loadingStopped = false;   // as the loader thread runs it
    }
};

std::string folder() {
    static std::string dir = fuzzScratchDir("archive");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    std::string path = folder() + "/fuzz.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    static ArchiveFrame* frame = new ArchiveFrame(folder());
    lang::Vector* list = new lang::Vector(4);
    frame->loadArchive("fuzz.bin", list);
    uint32_t sum = 0;
    for (int i = 0; i < list->size(); i++) {
        Image* img = static_cast<Image*>(list->elementAt(i));
        if (!img) continue;
        // The picture must really be as large as it says.
        const uint32_t* px = img->getPixels();
        long long n = (long long)img->getWidth() * img->getHeight();
        if (n > 0 && !px) std::abort();
        for (long long k = 0; k < n; k++) sum += px[k];
    }
    pixelSink = sum;
    list->release();
    return 0;
}
