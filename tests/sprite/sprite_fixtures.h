// Small pictures made in the tests, and a way to read painted pixels back.
#pragma once
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "lang/Geometry.h"

#include <cstdint>
#include <ostream>

namespace lang {
inline std::ostream& operator<<(std::ostream& o, const Rectangle& r) {
    return o << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace lang

// A w x h image whose every pixel is c.
inline Image* solidImage(int w, int h, uint32_t c) {
    Image* img = new Image(w, h);
    uint32_t* p = img->getPixels();
    for (int i = 0; i < w * h; i++) p[i] = c;
    return img;
}

// A strip of n cells of cw x ch; cell k is filled with colourOf(k).
template <class F>
Image* stripImage(int n, int cw, int ch, int columns, F colourOf) {
    int rows = (n + columns - 1) / columns;
    Image* img = new Image(cw * columns, ch * rows);
    uint32_t* p = img->getPixels();
    int w = cw * columns;
    for (int k = 0; k < n; k++) {
        int ox = (k % columns) * cw, oy = (k / columns) * ch;
        for (int yy = 0; yy < ch; yy++)
            for (int xx = 0; xx < cw; xx++) p[(oy + yy) * w + ox + xx] = colourOf(k);
    }
    return img;
}

inline uint32_t pixelAt(Image* img, int x, int y) { return img->getPixels()[y * img->getWidth() + x]; }

// Paints through a fresh context on target, then drops it.
template <class S>
void paintInto(S* sprite, Image* target) {
    Graphics* g = target->getGraphics();
    sprite->paint(g);
    g->dispose();
    g->release();
}

// The row of pixels y of target, as a string of one letter per pixel from
// legend (pixel value -> letter), '?' for anything else.
template <class L>
std::string rowOf(Image* target, int y, L legend) {
    std::string s;
    for (int x = 0; x < target->getWidth(); x++) s += legend(pixelAt(target, x, y));
    return s;
}
