// Small value records: Rectangle, Dimension, Color and the named colours.
#pragma once
#include "lang/Object.h"
#include <cstdint>

namespace lang {

// A position and size whose right and bottom edges are x + width and y + height. Nothing here
// rejects negative sizes.
class Rectangle : public Object {
public:
    int x = 0, y = 0, width = 0, height = 0;
    Rectangle() {}
    Rectangle(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
    // The base is built afresh, so a copy starts with its own reference count and monitor.
    Rectangle(const Rectangle& o) : Object(), x(o.x), y(o.y), width(o.width), height(o.height) {}
    // Copies only the four numbers; the target keeps its identity, count and monitor.
    Rectangle& operator=(const Rectangle& o) {
        x = o.x; y = o.y; width = o.width; height = o.height;
        return *this;
    }
    void add(const Rectangle& o);
    void intersect(const Rectangle& o);
    bool operator==(const Rectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool isInstanceOf(const char* name) override;
};

class Dimension : public Object {
public:
    int width = 0, height = 0;
    Dimension() {}
    Dimension(int w, int h) : width(w), height(h) {}
    Dimension(const Dimension& o) : Object(), width(o.width), height(o.height) {}
    Dimension& operator=(const Dimension& o) {
        width = o.width; height = o.height;
        return *this;
    }
    bool isInstanceOf(const char* name) override;
};

// One packed pixel value; the getters shift their channel down to 0..255.
class Color : public Object {
public:
    uint32_t value;   // 0xAARRGGBB
    // Keeps the low 8 bits of each channel, so 256 becomes 0, and forces alpha to 255: 204, 0, 0
    // packs to 0xFFCC0000.
    Color(int red, int green, int blue)
        : value(0xFF000000u | (uint32_t(red & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(blue & 255)) {}
    // Takes alpha as given, unlike the three-channel constructor. The default is opaque black.
    explicit Color(uint32_t packed = 0xFF000000u) : value(packed) {}
    Color(const Color& o) : Object(), value(o.value) {}
    Color& operator=(const Color& o) {
        value = o.value;
        return *this;
    }
    int getRed() const { return int((value >> 16) & 255); }
    int getGreen() const { return int((value >> 8) & 255); }
    int getBlue() const { return int(value & 255); }
    // The shift is unsigned, so no mask is needed.
    int getAlpha() const { return int(value >> 24); }
    bool equals(Object* other) override;
    bool isInstanceOf(const char* name) override;
};

// These are shared, mutable objects: assigning to one changes it for every user.
extern Color black;
extern Color white;
extern Color red;
extern Color green;
extern Color blue;
extern Color orange;
extern Color yellow;

}  // namespace lang
