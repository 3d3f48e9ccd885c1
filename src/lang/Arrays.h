// Fixed-size arrays with a length. Object arrays do not count their elements:
// whoever fills one owns the references it stored.
#pragma once
#include "lang/Object.h"

// Element types of the typed arrays live above the class library.
class Image;
class Sprite;

namespace lang {

class String;

template <class E>
class BasicArray : public Object {
public:
    BasicArray() : data(nullptr), count(0) {}
    explicit BasicArray(int n) : data(nullptr), count(0) { setLength(n); }
    ~BasicArray() override { delete[] data; }
    BasicArray(const BasicArray&) = delete;
    BasicArray& operator=(const BasicArray&) = delete;

    int length() const { return count; }
    E& operator[](int i) { return data[i]; }
    const E& operator[](int i) const { return data[i]; }
    E* elements() { return data; }

    // New zeroed buffer of n elements; the first min(old, n) are kept.
    void setLength(int n) {
        if (n < 0) n = 0;
        E* fresh = n ? new E[n]() : nullptr;
        int keep = n < count ? n : count;
        for (int i = 0; i < keep; i++) fresh[i] = data[i];
        delete[] data;
        data = fresh;
        count = n;
    }

protected:
    E* data;
    int count;
};

class IntArray : public BasicArray<int> {
public:
    IntArray() {}
    explicit IntArray(int n) : BasicArray<int>(n) {}
    bool isInstanceOf(const char* name) override {
        return classNameIs(name, "IntArray") || Object::isInstanceOf(name);
    }
};

class BooleanArray : public BasicArray<bool> {
public:
    BooleanArray() {}
    explicit BooleanArray(int n) : BasicArray<bool>(n) {}
    bool isInstanceOf(const char* name) override {
        return classNameIs(name, "BooleanArray") || Object::isInstanceOf(name);
    }
};

class ObjectArray : public BasicArray<Object*> {
public:
    ObjectArray() {}
    explicit ObjectArray(int n) : BasicArray<Object*>(n) {}
    // Elements that fall off the end are not released: the holder does that first.
    void setLength(int n) {
        SyncLock s(this);
        BasicArray<Object*>::setLength(n);
    }
    bool isInstanceOf(const char* name) override {
        return classNameIs(name, "ObjectArray") || Object::isInstanceOf(name);
    }
};

// Typed views: same storage, their own class names, typed element access.
template <class T, const char* const* Name>
class TypedArray : public ObjectArray {
public:
    TypedArray() {}
    explicit TypedArray(int n) : ObjectArray(n) {}
    T* get(int i) const { return static_cast<T*>(data[i]); }
    void set(int i, T* t) { data[i] = t; }
    bool isInstanceOf(const char* name) override {
        return classNameIs(name, *Name) || ObjectArray::isInstanceOf(name);
    }
};

extern const char* const kSpriteArrayName;
extern const char* const kStringArrayName;
extern const char* const kImageArrayName;

using SpriteArray = TypedArray<::Sprite, &kSpriteArrayName>;
using StringArray = TypedArray<String, &kStringArrayName>;
using ImageArray = TypedArray<::Image, &kImageArrayName>;

}  // namespace lang
