/*
 * Checks the lang containers and value classes: how Vector grows, shifts its elements and counts
 * references, which numbers Random draws from a given seed, and how Rectangle, Color and the
 * arrays behave at their edges. The ownership tests store objects that log their id when
 * destroyed, so the log shows when the last reference went, while a helper reads the contents back
 * as plain numbers. The Random tests compare exact draws, so an extra or missing draw shifts what
 * follows and fails them.
 */
#include "lang/Arrays.h"
#include "lang/Exception.h"
#include "lang/Geometry.h"
#include "lang/Random.h"
#include "lang/Vector.h"

#include <gtest/gtest.h>

#include "lang/expect_throws.h"

#include <vector>

using namespace lang;

namespace {

// The log is a bare pointer and must outlive each Tracked. The tests declare it before the Vector,
// so it is destroyed after it.
struct Tracked : Object {
    int id;
    std::vector<int>* log;
    Tracked(int i, std::vector<int>* l) : id(i), log(l) {}
    ~Tracked() override { log->push_back(id); }
};


// A null element reads as -1. The cast is unchecked, so other elements must be Tracked.
std::vector<int> ids(Vector& v) {
    std::vector<int> r;
    for (int i = 0; i < v.size(); i++) {
        Object* o = v.elementAt(i);
        r.push_back(o ? static_cast<Tracked*>(o)->id : -1);
    }
    return r;
}

}  // namespace

TEST(Vector, GrowthRule) {
    Vector v(10);
    Object o;
    for (int i = 0; i < 10; i++) v.addElement(&o);
    EXPECT_EQ(v.capacity(), 10);
    v.addElement(&o);
    // The eleventh element finds ten slots full, and capacity rises by half: 10 + 5 = 15.
    EXPECT_EQ(v.capacity(), 15);

    Vector one(1);
    one.addElement(&o);
    one.addElement(&o);
    // Half of 1 is 0 in integer division, so growth must add at least one slot.
    EXPECT_EQ(one.capacity(), 2);

    Vector none(0);
    none.addElement(nullptr);
    EXPECT_EQ(none.capacity(), 1);
    EXPECT_EQ(none.elementAt(0), nullptr);
    v.removeAllElements();
    one.removeAllElements();
    EXPECT_EQ(o.referenceCount(), 1);
}

TEST(Vector, FrontGapMakesQueueRemovalFree) {
    std::vector<int> log;
    Vector v(5);
    for (int i = 0; i < 5; i++) {
        Tracked* t = new Tracked(i, &log);
        v.addElement(t);
        // Dropping the creator's reference leaves the Vector's as the last, so a removal destroys
        // the object at once and logs it.
        t->release();
    }
    for (int i = 0; i < 3; i++) v.removeElementAt(0);
    EXPECT_EQ(v.startIndex(), 3);
    EXPECT_EQ(v.capacity(), 5);
    EXPECT_EQ(ids(v), (std::vector<int>{3, 4}));
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));   // the Vector held the only references

    // start + size == capacity: the elements move to the front, no growth.
    Tracked* t = new Tracked(5, &log);
    v.addElement(t);
    t->release();
    EXPECT_EQ(v.capacity(), 5);
    EXPECT_EQ(v.startIndex(), 0);
    EXPECT_EQ(ids(v), (std::vector<int>{3, 4, 5}));
}

TEST(Vector, InsertAndRemoveMoveTheShorterSide) {
    std::vector<int> log;
    Vector v(10);
    auto add = [&](int id) {
        Tracked* t = new Tracked(id, &log);
        v.addElement(t);
        t->release();
    };
    for (int i = 0; i < 6; i++) add(i);
    v.removeElementAt(0);                       // start 1
    EXPECT_EQ(v.startIndex(), 1);
    Tracked* x = new Tracked(100, &log);
    // One element lies before index 1 and four after, so moving element 1 down into the free slot
    // is cheapest.
    v.insertElementAt(x, 1);                    // near the front, gap in front: front side moves
    EXPECT_EQ(v.startIndex(), 0);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 100, 2, 3, 4, 5}));
    v.insertElementAt(x, 5);                    // near the back: tail moves
    EXPECT_EQ(v.startIndex(), 0);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 100, 2, 3, 4, 100, 5}));
    v.insertElementAt(x, v.size());             // == size appends
    EXPECT_EQ(ids(v).back(), 100);
    // One reference from new and one for each of the three inserts.
    EXPECT_EQ(x->referenceCount(), 4);

    v.removeElementAt(1);                       // more after than before: front moves up
    EXPECT_EQ(v.startIndex(), 1);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2, 3, 4, 100, 5, 100}));
    v.removeElementAt(5);                       // near the back: tail moves down
    EXPECT_EQ(v.startIndex(), 1);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2, 3, 4, 100, 100}));
    // The first removal dropped one stored reference to x, the second took out the object with id
    // 5. Two stored references and the creator's remain.
    EXPECT_EQ(x->referenceCount(), 3);
    x->release();
}

TEST(Vector, IndexErrorsLeaveItUnchanged) {
    Vector v(2);
    Object o;
    v.addElement(&o);
    // Index 1 lies within the capacity of 2 but not within the size of 1, so the check has to use
    // the size.
    expectThrows([&] { v.elementAt(1); }, "Index out of range");
    expectThrows([&] { v.elementAt(-1); }, "Index out of range");
    expectThrows([&] { v.removeElementAt(v.size()); }, "Index out of range");
    // An insert at size() is a valid append, so size() + 1 is the first index refused.
    expectThrows([&] { v.insertElementAt(&o, v.size() + 1); }, "Index out of bounds");
    expectThrows([&] { v.insertElementAt(&o, -1); }, "Index out of bounds");
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(o.referenceCount(), 2);   // no reference taken by the failed insert
    EXPECT_EQ(v.monitorOwner(), 0u);    // the monitor was left on the throw
    v.removeAllElements();
    EXPECT_EQ(o.referenceCount(), 1);
}

TEST(Random, ReferenceValuesForZeroSeed) {
    IntArray zeros(256);
    Random r;
    r.seed(&zeros);
    EXPECT_EQ(r.next(), 0xC83FE49Eu);
    EXPECT_EQ(r.next(), 0xAE1C14DBu);
    EXPECT_EQ(r.next(), 0xB60626ADu);
    EXPECT_EQ(r.next(), 0x122FB563u);

    // nextInt(4) uses the top three bits and rejects 6, 5 and 5 first.
    Random fresh;
    fresh.seed(&zeros);
    EXPECT_EQ(0xC83FE49Eu >> 29, 6u);
    EXPECT_EQ(0xAE1C14DBu >> 29, 5u);
    EXPECT_EQ(0xB60626ADu >> 29, 5u);
    // The bound is inclusive, so 0 to 4 needs three bits. The fourth raw value, 0x122FB563, has
    // 000 on top and gives 0.
    EXPECT_EQ(fresh.nextInt(4), 0);
    EXPECT_EQ(fresh.next(), r.next());   // exactly four raw values were used
}

TEST(Random, RangesAndDeterminism) {
    IntArray* words = Random::seedWords(123456);
    Random a, b;
    a.seed(words);
    b.seed(words);
    words->release();
    for (int i = 0; i < 1000; i++) ASSERT_EQ(a.next(), b.next());

    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; i++) {
        EXPECT_EQ(a.nextInt(0), 0);
        int one = a.nextInt(1);
        EXPECT_TRUE(one == 0 || one == 1);
        EXPECT_LE(a.nextInt(5), 5);
        // nextInt(2) yields 0, 1 or 2, which just fits the three counters.
        counts[a.nextInt(2)]++;
    }
    // An even spread gives 30000 / 3 = 10000 each, with a standard deviation near 82. The seed is
    // fixed, so the counts don't vary between runs.
    for (int c : counts) EXPECT_NEAR(c, 10000, 600);
}

TEST(Random, SeedWordsFollowTheRuntimeGenerator) {
    // state 0: first draw is (2531011 >> 16) & 0x7FFF = 38; 38 more are dropped.
    IntArray* w = Random::seedWords(0);
    uint32_t state = 0;
    // The state must be unsigned 32-bit, as the step relies on wrapping. Bits 16 to 30 form the
    // draw.
    auto rnd = [&] { state = state * 214013u + 2531011u; return int((state >> 16) & 0x7FFF); };
    int k = rnd();
    EXPECT_EQ(k, 38);
    for (int i = 0; i < k % 10000; i++) rnd();
    for (int i = 0; i < 256; i++) ASSERT_EQ((*w)[i], rnd());
    w->release();
}

TEST(ValueClasses, RectangleColourAndArrays) {
    Rectangle r(0, 0, 10, 10);
    r.intersect(Rectangle(20, 20, 5, 5));
    // Rectangles that don't overlap give all zeros, not a negative size.
    EXPECT_EQ(r, Rectangle(0, 0, 0, 0));
    Rectangle a(0, 0, 10, 10);
    a.add(Rectangle(5, 5, 10, 10));
    EXPECT_EQ(a, Rectangle(0, 0, 15, 15));
    Rectangle b(5, 5, 10, 10);
    b.add(Rectangle());   // an empty rectangle at the origin still counts
    // The union runs from the origin to 15, the far edge of b (5 + 10).
    EXPECT_EQ(b, Rectangle(0, 0, 15, 15));

    Color c(255, 102, 0);
    Color d(255, 102, 0);
    Color clear(0x00FF6600u);
    EXPECT_EQ(c.value, 0xFFFF6600u);
    EXPECT_TRUE(c.equals(&d));
    // The two differ only in the top byte, 0xFF against 0x00, so equals compares that byte too.
    EXPECT_FALSE(c.equals(&clear));
    EXPECT_FALSE(c.equals(&r));
    EXPECT_TRUE(c.equals(&orange));
    EXPECT_EQ(red.value, 0xFFCC0000u);

    IntArray ia(3);
    ia[0] = 7; ia[1] = 8; ia[2] = 9;
    ia.setLength(2);
    EXPECT_EQ(ia.length(), 2);
    EXPECT_EQ(ia[1], 8);
    ia.setLength(4);
    EXPECT_EQ(ia[0], 7);
    // Growing keeps the old elements and sets the new last one to zero.
    EXPECT_EQ(ia[3], 0);

    SpriteArray sa;
    EXPECT_TRUE(sa.isInstanceOf("SpriteArray"));
    EXPECT_TRUE(sa.isInstanceOf("objectarray"));
    EXPECT_FALSE(sa.isInstanceOf("ImageArray"));
    ObjectArray oa(2);
    EXPECT_EQ(oa[1], nullptr);
}
