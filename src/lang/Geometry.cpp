/*
 * Does rectangle union and intersection in place, answers class-name queries and defines the
 * shared named colours. Both rectangle operations work on edges and turn them back into sizes at
 * the end.
 */
#include "lang/Geometry.h"

namespace lang {

// Bounding box of both: 0,0,10,10 plus 20,5,10,10 gives 0,0,30,15. The far edges are computed
// before x and y change.
void Rectangle::add(const Rectangle& o) {
    int nx = x < o.x ? x : o.x;
    int ny = y < o.y ? y : o.y;
    int r = x + width > o.x + o.width ? x + width : o.x + o.width;
    int b = y + height > o.y + o.height ? y + height : o.y + o.height;
    x = nx;
    y = ny;
    width = r - nx;
    height = b - ny;
}

void Rectangle::intersect(const Rectangle& o) {
    int nx = x > o.x ? x : o.x;
    int ny = y > o.y ? y : o.y;
    int r = x + width < o.x + o.width ? x + width : o.x + o.width;
    int b = y + height < o.y + o.height ? y + height : o.y + o.height;
    x = nx;
    y = ny;
    width = r - nx;
    height = b - ny;
    // Rectangles that only touch, or miss each other, collapse to all zeros, so such results
    // compare equal.
    if (width <= 0 || height <= 0) x = y = width = height = 0;
}

bool Rectangle::isInstanceOf(const char* name) {
    return classNameIs(name, "Rectangle") || Object::isInstanceOf(name);
}

bool Dimension::isInstanceOf(const char* name) {
    return classNameIs(name, "Dimension") || Object::isInstanceOf(name);
}

bool Color::equals(Object* other) {
    // The class check must precede the unchecked cast. Alpha counts too.
    return other && other->isInstanceOf("Color") && static_cast<Color*>(other)->value == value;
}

bool Color::isInstanceOf(const char* name) {
    return classNameIs(name, "Color") || Object::isInstanceOf(name);
}

Color black(0, 0, 0);
Color white(255, 255, 255);
Color red(204, 0, 0);
Color green(0, 255, 0);
Color blue(0, 0, 255);
Color orange(255, 102, 0);
Color yellow(255, 255, 0);

}  // namespace lang
