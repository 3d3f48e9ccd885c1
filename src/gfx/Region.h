// A clip region in device coordinates of its target. A null handle is the
// empty region.
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"
#include "platform/Types.h"

class Region : public lang::Object {
public:
    Region();
    // Takes ownership of the handle.
    explicit Region(plat::Hrgn handle);
    ~Region() override;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    bool isInstanceOf(const char* name) override;

    void add(lang::Rectangle* r);
    void add(const lang::Rectangle& r);
    void add(int x, int y, int w, int h);
    void clear();
    // An empty region answers true, so an unset dirty area hides nothing.
    bool intersects(lang::Rectangle* r);
    bool intersects(const lang::Rectangle& r);
    void translate(int dx, int dy);
    plat::Hrgn getHandle() const { return hrgn; }

private:
    plat::Hrgn hrgn;
};
