/*
 * Pins down the text, length and buffer size that String gives when it is built, assigned,
 * appended to, searched and compared. Capacity counts the closing zero byte, so a full buffer has
 * a capacity one above its length; a default string has capacity 0 and still returns readable
 * empty text. The tests share no state and can run in any order.
 */
#include "lang/Geometry.h"
#include "lang/String.h"

#include <gtest/gtest.h>

using namespace lang;

TEST(String, DefaultIsEmptyAndGrowsOnAppend) {
    String s;
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.capacity(), 0);
    EXPECT_STREQ(s.text(), "");
    EXPECT_TRUE(s.equals(""));
    EXPECT_TRUE(s.equals(String("")));
    s += "ab";
    s.append(String("c"));
    s += 'd';
    // An int is appended as decimal digits, not as the character with code 42.
    s += 42;
    EXPECT_STREQ(s.text(), "abcd42");
    EXPECT_EQ(s.length(), 6);

    String t;
    t.append(String());   // appending nothing gives no buffer
    EXPECT_EQ(t.capacity(), 0);
}

TEST(String, CapacityRules) {
    EXPECT_EQ(String("abc", 10).capacity(), 10);
    EXPECT_EQ(String("abc", 10).length(), 3);
    // A requested capacity is a minimum: 2 is too small for three characters and the zero byte, so
    // 4 is used, while 10 above is kept. The range form further down excludes its end index, so 1
    // to 4 is "bcd".
    EXPECT_EQ(String("abc", 2).capacity(), 4);
    EXPECT_EQ(String('x').capacity(), 2);
    EXPECT_EQ(String("abcdef", 1, 4).capacity(), 4);
    EXPECT_STREQ(String("abcdef", 1, 4).text(), "bcd");

    String s("", 20);
    s = "12345";
    EXPECT_EQ(s.capacity(), 20);
    s = "123456789012345678901234567890";
    // Thirty characters plus the zero byte do not fit in 20, so the buffer grows to exactly 31.
    EXPECT_EQ(s.capacity(), 31);
    s = "x";
    EXPECT_EQ(s.capacity(), 31);   // never shrinks

    // Append allocates exactly what it needs.
    String a("abc");
    a += "de";
    EXPECT_EQ(a.capacity(), 6);
    String joined = String("abc") + "defg";
    EXPECT_EQ(joined.capacity(), 8);
    EXPECT_STREQ(joined.text(), "abcdefg");
    EXPECT_STREQ((String("ab") + String("cd")).text(), "abcd");
}

TEST(String, SelfAppendAndSelfAssignSurviveReallocation) {
    String s("abc");
    // Source and target are the same buffer, and the result needs 7 bytes where 4 are held. The
    // old text has to stay readable until it has been copied.
    s.append(s);
    EXPECT_STREQ(s.text(), "abcabc");
    String& same = s;   // through a reference: the compiler warns about s = s
    s = same;
    EXPECT_STREQ(s.text(), "abcabc");
    String part = s.substring(3);
    s = part;
    EXPECT_STREQ(s.text(), "abc");
}

TEST(String, NumberTexts) {
    // The plain form shows negative values as "0"; the comma form gives empty text for zero and
    // below. Commas separate groups of three digits from the right.
    struct { int v; const char* dec; const char* comma; } ints[] = {
        {0, "0", ""},       {-5, "0", ""},         {-3, "0", ""},
        {999, "999", "999"}, {1000, "1000", "1,000"}, {1234, "1234", "1,234"},
        {1234567, "1234567", "1,234,567"}, {2147483647, "2147483647", "2,147,483,647"},
    };
    for (auto& c : ints) {
        EXPECT_STREQ(String(c.v).text(), c.dec) << c.v;
        String s("old text");
        s = c.v;
        EXPECT_STREQ(s.text(), c.dec) << c.v;
        s.setCommaNumber(c.v);
        EXPECT_STREQ(s.text(), c.comma) << c.v;
    }

    // Nine significant digits are kept and trailing zeros dropped, but the point stays: 25 is
    // "25.". Ten digits before the point switch to an exponent of at least three digits, as does
    // 0.01. 99999999.96 rounds up to "100000000.".
    struct { double v; const char* text; } doubles[] = {
        {25, "25."},          {0.5, "0.5"},       {0, "0."},
        {15000000000.0, "1.5e+010"}, {3.25, "3.25"}, {-2.5, "-2.5"},
        {123456789, "123456789."}, {1234567890, "1.23456789e+009"},
        {0.01, "1.e-002"},    {0.123456789, "0.123456789"}, {1.0 / 3, "0.333333333"},
        {99999999.96, "100000000."},
    };
    for (auto& c : doubles) EXPECT_STREQ(String(c.v).text(), c.text) << c.v;
}

TEST(String, ReadingOperations) {
    String six("abcdef");
    EXPECT_STREQ(six.substring(2).text(), "cdef");
    EXPECT_STREQ(String("abc").substring(10).text(), "");
    EXPECT_STREQ(six.substring(1, 3).text(), "bc");

    EXPECT_TRUE(six.startsWith(""));
    EXPECT_TRUE(six.endsWith(""));
    EXPECT_TRUE(six.startsWith("abc"));
    EXPECT_FALSE(six.startsWith("ABC"));
    EXPECT_TRUE(six.endsWith("def"));
    // The suffix is longer than the text, so the comparison must not start before the first
    // character.
    EXPECT_FALSE(six.endsWith("xabcdef"));
    EXPECT_FALSE(String().endsWith("a"));

    EXPECT_EQ(String("xaxaxa").lastIndexOf('a'), 5);
    EXPECT_EQ(String("xaxaxa").lastIndexOf('q'), -1);
    EXPECT_EQ(String().lastIndexOf('a'), -1);
    EXPECT_EQ(six[3], 'd');
}

TEST(String, EqualsOnlyAcceptsStrings) {
    String s("lang.Object");
    String same("lang.Object");
    Rectangle r;
    Object o;
    EXPECT_TRUE(s.equals(static_cast<Object*>(&same)));
    EXPECT_FALSE(s.equals(static_cast<Object*>(&r)));
    EXPECT_FALSE(s.equals(&o));   // its text form would match
    EXPECT_FALSE(s.equals(String("lang.object")));
    EXPECT_TRUE(s.isInstanceOf("string"));
    EXPECT_STREQ(s.toString().text(), "lang.Object");
    EXPECT_EQ(String().hashCode(), 0);
}
