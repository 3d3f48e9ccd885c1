/*
 * Keeps counted object pointers in one array whose used part begins at start, so removal near the
 * front can widen the gap there instead of shifting the whole list. Adding takes a reference and
 * removing gives it back; elementAt hands out the pointer without taking one for the caller. Null
 * elements are allowed.
 */
#include "lang/Vector.h"
#include "lang/Exception.h"

#include <cstring>

namespace lang {

Vector::Vector(int initialCapacity) : count(0), cap(initialCapacity < 0 ? 0 : initialCapacity), start(0), buffer(nullptr) {
    buffer = new Object*[cap > 0 ? cap : 1]();
}

Vector::~Vector() {
    for (int i = 0; i < count; i++)
        if (buffer[start + i]) buffer[start + i]->release();
    delete[] buffer;
}

void Vector::grow(int k) {
    // Grows by half, or by k if that is more: 10 becomes 15, but 1 * 3 / 2 is still 1, so 1
    // becomes 2. The references move with the pointers, so no counts change.
    int fresh = cap * 3 / 2;
    if (fresh - cap < k) fresh = cap + k;
    Object** b = new Object*[fresh]();
    for (int i = 0; i < count; i++) b[i] = buffer[start + i];
    delete[] buffer;
    buffer = b;
    cap = fresh;
    start = 0;
}

void Vector::moveToFront() {
    if (start == 0) return;
    std::memmove(buffer, buffer + start, sizeof(Object*) * size_t(count));
    for (int i = count; i < start + count; i++) buffer[i] = nullptr;
    start = 0;
}

Object* Vector::elementAt(int i) {
    SyncLock s(this);
    if (i < 0 || i >= count) throw new Exception("Index out of range");
    return buffer[start + i];
}

void Vector::addElement(Object* o) {
    SyncLock s(this);
    if (count + 1 > cap) grow(1);
    // There is room, but it lies before start; sliding the elements down brings it to the end.
    if (start + count + 1 > cap) moveToFront();
    buffer[start + count] = o;
    if (o) o->addRef();
    count++;
}

void Vector::insertElementAt(Object* o, int i) {
    SyncLock s(this);
    if (i < 0 || i > count) throw new Exception("Index out of bounds");
    if (o) o->addRef();
    if (count == cap) grow(1);
    // Shifts the shorter side when the gap allows it: inserting at 1 among 5 elements moves one
    // element down instead of four up.
    if (count - i > i && start > 0) {
        start--;
        for (int j = 0; j < i; j++) buffer[start + j] = buffer[start + j + 1];
    } else {
        if (start + count == cap) moveToFront();
        for (int j = count; j > i; j--) buffer[start + j] = buffer[start + j - 1];
    }
    buffer[start + i] = o;
    count++;
}

void Vector::removeElementAt(int i) {
    SyncLock s(this);
    if (i < 0 || i >= count) throw new Exception("Index out of range");
    Object* gone = buffer[start + i];
    // Lowered first, so count - i below is the number of elements after the removed one.
    count--;
    if (i == 0) {
        buffer[start] = nullptr;
        start++;
    } else if (count - i > i) {
        for (int j = i; j > 0; j--) buffer[start + j] = buffer[start + j - 1];
        buffer[start] = nullptr;
        start++;
    } else {
        for (int j = i; j < count; j++) buffer[start + j] = buffer[start + j + 1];
        buffer[start + count] = nullptr;
    }
    // Released last: the element's destructor may touch other objects.
    if (gone) gone->release();
}

void Vector::removeAllElements() {
    SyncLock s(this);
    for (int i = 0; i < count; i++) {
        Object* o = buffer[start + i];
        // Cleared before the release, so the slot never points to an object that the release may
        // have destroyed.
        buffer[start + i] = nullptr;
        if (o) o->release();
    }
    count = 0;
    start = 0;
}

bool Vector::isInstanceOf(const char* name) {
    return classNameIs(name, "Vector") || Object::isInstanceOf(name);
}

}  // namespace lang
