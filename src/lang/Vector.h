// A counted, synchronized object list with a free region at its front.
#pragma once
#include "lang/Object.h"

namespace lang {

class Vector : public Object {
public:
    explicit Vector(int initialCapacity = 10);
    ~Vector() override;
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;

    int size() const { return count; }
    Object* elementAt(int i);
    void addElement(Object* o);
    void insertElementAt(Object* o, int i);
    void removeElementAt(int i);
    void removeAllElements();
    bool isInstanceOf(const char* name) override;

    // Layout, for tests of the gap and growth rules.
    int capacity() const { return cap; }
    int startIndex() const { return start; }

private:
    int count;
    int cap;
    int start;
    Object** buffer;

    void grow(int k);
    void moveToFront();
};

}  // namespace lang
