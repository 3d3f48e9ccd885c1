// Mutable single-byte text that owns its buffer. Used by value.
#pragma once
#include "lang/Object.h"

namespace lang {

// A copy gets a buffer of its own, so changing one string leaves the other alone.
class String : public Object {
public:
    String();
    String(const char* text, int capacity = -1);
    String(const String& other, int capacity);
    String(const String& other);
    String(const char* chars, int begin, int end);
    // Explicit, like the two number constructors below, so a character or number does not silently
    // turn into text when a call expects a String.
    explicit String(char c, int capacity = -1);
    explicit String(int value);
    explicit String(double value);
    ~String() override;

    int length() const { return len; }
    int capacity() const { return cap; }
    // Never null. The pointer is good only until a change reallocates the buffer or the string is
    // destroyed.
    const char* text() const { return buf ? buf : ""; }
    // Unchecked, as is charAt: i must lie within the text, and an empty string may have no buffer
    // at all.
    char operator[](int i) const { return buf[i]; }
    char charAt(int i) const { return buf[i]; }

    String substring(int begin) const;
    String substring(int begin, int end) const;
    bool startsWith(const char* prefix) const;
    bool endsWith(const char* suffix) const;
    bool equals(const String& other) const;
    bool equals(const char* other) const;
    bool equals(Object* other) override;
    int lastIndexOf(char c) const;

    String& operator=(const String& other);
    String& operator=(const char* text);
    String& operator=(char c);
    String& operator=(int value);

    void setCommaNumber(int value);
    String& append(const String& s);
    String& append(const char* s);
    String& operator+=(const String& s) { return append(s); }
    String& operator+=(const char* s) { return append(s); }
    String& operator+=(char c);
    String& operator+=(int value);
    String operator+(const char* s) const;
    String operator+(const String& s) const;

    void ensureCapacity(int size);

    int hashCode() override;
    String toString() override;
    bool isInstanceOf(const char* name) override;

private:
    // Null until text is first stored.
    char* buf;
    // Bytes allocated, terminator included; with a buffer, len + 1 <= cap.
    int cap;
    int len;

    void assign(const char* chars, int n);
    void appendChars(const char* chars, int n);
};

}  // namespace lang
