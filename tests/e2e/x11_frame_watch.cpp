// Watches a rectangle of the X screen as a player would see it: grabs it
// every couple of milliseconds and sorts each picture into black (nearly
// every pixel dark), loading (mostly the loading screen's grey 51,51,51)
// or picture. A black picture after the first one that was not black is a
// flash; the first is written out as a PPM for a look.
//
//   x11_frame_watch <x> <y> <w> <h> <seconds> <flash.ppm> [<first-picture.ppm>]
//
// Prints one line per change of kind ("<ms> <kind>") and then
// "FRAMES <n> FLASHES <k> LONGEST <ms>"; exits 0 when there was no flash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

enum Kind { BLACK, LOADING, PICTURE };
const char* const kNames[] = {"black", "loading", "picture"};

Kind classify(XImage* img, int w, int h) {
    long dark = 0, grey = 0, n = long(w) * h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long p = XGetPixel(img, x, y);
            int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (r < 24 && g < 24 && b < 24) dark++;
            if (r == 51 && g == 51 && b == 51) grey++;
        }
    if (dark * 10 >= n * 9) return BLACK;
    if (grey * 2 >= n) return LOADING;
    return PICTURE;
}

void writePpm(XImage* img, int w, int h, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: x11_frame_watch <x> <y> <w> <h> <seconds> <flash.ppm> [<first-picture.ppm>]\n");
        return 2;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    double seconds = std::atof(argv[5]);
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || !(seconds > 0 && seconds < 600)) {
        std::fprintf(stderr, "x11_frame_watch: bad rectangle or time\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x11_frame_watch: no display\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy);
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    auto end = t0 + std::chrono::milliseconds(long(seconds * 1000));
    long frames = 0, flashes = 0;
    bool seen = false, dumped = false, inFlash = false, pictured = argc < 8;
    int last = -1;
    long flashStart = 0, longest = 0;
    while (Clock::now() < end) {
        XImage* img = XGetImage(dpy, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        if (!img) break;
        frames++;
        Kind k = classify(img, w, h);
        if (int(k) != last) {
            std::printf("%ld %s\n", ms, kNames[k]);
            last = int(k);
        }
        if (k == PICTURE && !pictured) {
            writePpm(img, w, h, argv[7]);
            pictured = true;
        }
        if (k != BLACK) {
            seen = true;
            if (inFlash && ms - flashStart > longest) longest = ms - flashStart;
            inFlash = false;
        } else if (seen && !inFlash) {
            inFlash = true;
            flashStart = ms;
            flashes++;
            if (!dumped) writePpm(img, w, h, argv[6]);
            dumped = true;
        }
        XDestroyImage(img);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(dpy);
    std::printf("FRAMES %ld FLASHES %ld LONGEST %ld\n", frames, flashes, longest);
    return flashes == 0 ? 0 : 1;
}
