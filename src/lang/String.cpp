/*
 * Keeps text in one heap buffer with a stored length and a closing zero byte. Assignments go
 * through assign and appends through appendChars; both write in place when the text fits and
 * otherwise move to a larger buffer, even when the source is part of the string's own text.
 * Numbers are first formatted into a small local array and then copied in like other text. A
 * string that was never given text has no buffer and reads as "".
 */
#include "lang/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lang {

namespace {

// Decimal digits without a sign; 0 and below give "0".
int decimalText(int value, char* out) {
    if (value <= 0) {
        out[0] = '0';
        out[1] = 0;
        return 1;
    }
    char tmp[16];
    // Digits come out lowest first, so they are collected in tmp and then copied in reverse.
    int n = 0;
    unsigned v = unsigned(value);
    while (v) {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    }
    for (int i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
    out[n] = 0;
    return n;
}

void trimFraction(char* s) {
    // Zeros are removed but the point stays: "2.500" becomes "2.5" and "3.000" becomes "3.".
    char* point = std::strchr(s, '.');
    if (!point) return;
    char* end = s + std::strlen(s);
    while (end > point + 1 && end[-1] == '0') *--end = 0;
}

// 9 significant digits: fixed form for exponents -1..8, else d.ddde+XXX.
void doubleText(double v, char* out, size_t size) {
    // "%.8e" of a double is at most 16 characters ("-1.79769313e+308"); a
    // small buffer also shows the compiler that the result fits in out.
    char e[32];
    // Printing in exponent form first yields the exponent after rounding: 999999999.9 rounds to
    // 1.00000000e+09 and so counts as exponent 9, not 8.
    std::snprintf(e, sizeof e, "%.8e", v);
    char* ep = std::strchr(e, 'e');
    if (!ep) {   // inf or nan
        std::snprintf(out, size, "%s", e);
        return;
    }
    int exp = std::atoi(ep + 1);
    if (exp < -1 || exp > 8) {
        *ep = 0;
        trimFraction(e);
        // The exponent gets a sign and at least three digits: 0.05 becomes "5.e-002".
        std::snprintf(out, size, "%se%c%03d", e, exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    } else {
        // 8 - exp decimals keep nine significant digits: 12.5 has exponent 1, prints as
        // "12.5000000" and is trimmed to "12.5". The # flag keeps the point even with no decimals,
        // so trimFraction cannot strip zeros from a whole number.
        std::snprintf(out, size, "%#.*f", 8 - exp, v);
        trimFraction(out);
    }
}

}  // namespace

String::String() : buf(nullptr), cap(0), len(0) {}

String::String(const char* text, int capacity) : buf(nullptr), cap(0), len(0) {
    if (!text) text = "";
    int n = int(std::strlen(text));
    // The capacity is only a wish for extra room; text and terminator always fit.
    cap = n + 1 > capacity ? n + 1 : capacity;
    buf = new char[cap];
    std::memcpy(buf, text, size_t(n) + 1);
    len = n;
}

String::String(const String& other, int capacity) : Object(), buf(nullptr), cap(0), len(0) {
    int n = other.len;
    cap = n + 1 > capacity ? n + 1 : capacity;
    buf = new char[cap];
    // Copies by stored length, so a zero byte inside the text survives.
    std::memcpy(buf, other.text(), size_t(n));
    buf[n] = 0;
    len = n;
}

String::String(const String& other) : String(other, -1) {}

String::String(const char* chars, int begin, int end) : buf(nullptr), cap(0), len(0) {
    // end is exclusive, and an end before begin gives an empty string. The range is not checked
    // against chars, so the caller must keep it inside.
    int n = end - begin;
    if (n < 0) n = 0;
    cap = n + 1;
    buf = new char[cap];
    if (n) std::memcpy(buf, chars + begin, size_t(n));
    buf[n] = 0;
    len = n;
}

String::String(char c, int capacity) : buf(nullptr), cap(0), len(0) {
    cap = capacity > 2 ? capacity : 2;
    buf = new char[cap];
    buf[0] = c;
    buf[1] = 0;
    len = 1;
}

String::String(int value) : buf(nullptr), cap(0), len(0) {
    char d[16];
    int n = decimalText(value, d);
    assign(d, n);
}

String::String(double value) : buf(nullptr), cap(0), len(0) {
    char d[64];
    doubleText(value, d, sizeof d);
    assign(d, int(std::strlen(d)));
}

String::~String() { delete[] buf; }

void String::assign(const char* chars, int n) {
    // The buffer is kept whenever it can hold n + 1 bytes, so assigning shorter text never shrinks
    // the capacity.
    if (!buf || cap < n + 1) {
        SyncLock s(this);
        // chars may point into the old buffer (self-assignment of a part).
        char* fresh = new char[n + 1];
        std::memcpy(fresh, chars, size_t(n));
        fresh[n] = 0;
        delete[] buf;
        buf = fresh;
        cap = n + 1;
        len = n;
        return;
    }
    // memmove, because chars may overlap the buffer when a string is assigned a part of itself.
    std::memmove(buf, chars, size_t(n));
    buf[n] = 0;
    len = n;
}

void String::ensureCapacity(int size) {
    // size includes the terminator. A smaller request changes nothing.
    if (size <= cap) return;
    SyncLock s(this);
    char* fresh = new char[size];
    if (buf) std::memcpy(fresh, buf, size_t(len) + 1);
    else fresh[0] = 0;
    delete[] buf;
    buf = fresh;
    cap = size;
}

void String::appendChars(const char* chars, int n) {
    if (n <= 0) return;
    int newLen = len + n;
    // Equality also needs growth, because the terminator takes one more byte: "abcd" in 5 bytes
    // plus one character gives newLen 5 and a buffer of 6. Growth is exact, so a long run of
    // appends is cheaper after ensureCapacity.
    if (newLen >= cap) {
        // chars may be our own text: keep it alive across the reallocation.
        if (buf && chars >= buf && chars < buf + cap) {
            String copy(chars, 0, n);
            ensureCapacity(newLen + 1);
            std::memcpy(buf + len, copy.text(), size_t(n));
        } else {
            ensureCapacity(newLen + 1);
            std::memcpy(buf + len, chars, size_t(n));
        }
    } else {
        std::memmove(buf + len, chars, size_t(n));
    }
    buf[newLen] = 0;
    len = newLen;
}

String String::substring(int begin) const {
    // A start past the end yields an empty string.
    if (begin > len) begin = len;
    return String(text(), begin, len);
}

String String::substring(int begin, int end) const { return String(text(), begin, end); }

bool String::startsWith(const char* prefix) const {
    size_t n = std::strlen(prefix);
    return n <= size_t(len) && std::memcmp(text(), prefix, n) == 0;
}

bool String::endsWith(const char* suffix) const {
    int n = int(std::strlen(suffix));
    if (n > len) return false;
    return std::memcmp(text() + len - n, suffix, size_t(n)) == 0;
}

bool String::equals(const String& other) const { return std::strcmp(text(), other.text()) == 0; }

bool String::equals(const char* other) const { return std::strcmp(text(), other ? other : "") == 0; }

bool String::equals(Object* other) {
    // The cast below relies on this check by class name; null and other classes compare as
    // unequal.
    if (!other || !other->isInstanceOf("String")) return false;
    return equals(*static_cast<String*>(other));
}

int String::lastIndexOf(char c) const {
    for (int i = len - 1; i >= 0; i--)
        if (buf[i] == c) return i;
    return -1;
}

String& String::operator=(const String& other) {
    if (this != &other) assign(other.text(), other.len);
    return *this;
}

String& String::operator=(const char* t) {
    if (!t) t = "";
    assign(t, int(std::strlen(t)));
    return *this;
}

String& String::operator=(char c) {
    char t[2] = {c, 0};
    assign(t, 1);
    return *this;
}

String& String::operator=(int value) {
    char d[16];
    int n = decimalText(value, d);
    assign(d, n);
    return *this;
}

void String::setCommaNumber(int value) {
    char scratch[20];
    int pos = 19;
    scratch[pos] = 0;
    // Fills scratch from the right, with a comma before each further group of three digits:
    // 1234567 becomes "1,234,567". Zero and negative values skip the loop and give an empty
    // string. The largest int needs 13 characters, well within the array.
    if (value > 0) {
        unsigned v = unsigned(value);
        int digit = 0;
        while (v) {
            if (digit > 0 && digit % 3 == 0) scratch[--pos] = ',';
            scratch[--pos] = char('0' + v % 10);
            v /= 10;
            digit++;
        }
    }
    assign(scratch + pos, 19 - pos);
}

String& String::append(const String& s) {
    appendChars(s.text(), s.len);
    return *this;
}

String& String::append(const char* s) {
    if (s) appendChars(s, int(std::strlen(s)));
    return *this;
}

String& String::operator+=(char c) {
    appendChars(&c, 1);
    return *this;
}

String& String::operator+=(int value) {
    char d[16];
    int n = decimalText(value, d);
    appendChars(d, n);
    return *this;
}

String String::operator+(const char* s) const {
    if (!s) s = "";
    int n = int(std::strlen(s));
    // Sized for both parts and the terminator, so the append below does not reallocate.
    String r(*this, len + n + 1);
    r.appendChars(s, n);
    return r;
}

String String::operator+(const String& s) const {
    String r(*this, len + s.len + 1);
    r.appendChars(s.text(), s.len);
    return r;
}

int String::hashCode() {
    unsigned h = 0;
    // Unsigned arithmetic wraps on overflow without undefined behaviour, and the cast keeps bytes
    // above 127 positive. "ab" gives 97 * 31 + 98 = 3105.
    for (int i = 0; i < len; i++) h = h * 31u + (unsigned char)buf[i];
    return int(h);
}

String String::toString() { return *this; }

bool String::isInstanceOf(const char* name) {
    return classNameIs(name, "String") || Object::isInstanceOf(name);
}

}  // namespace lang
