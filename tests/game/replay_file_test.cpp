// The replay file: what is written reads back the same, and every kind of
// bad file gets its own one-line message.
#include "game/GameRecord.h"
#include "game/ReplayStore.h"
#include "lang/Arrays.h"
#include "lang/Random.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Builds the record both replay file tests start from. The fields get distinct values, so a value
// dropped or read into the wrong field shows up. Ticks never go backwards, because the reader
// rejects inputs out of order.
GameRecord sample() {
    GameRecord r;
    lang::Random g;
    // The word array is needed only for seeding, and its reference is released straight after.
    lang::IntArray* w = lang::Random::seedWords(12345);
    g.seed(w);
    w->release();
    for (int i = 0; i < 300; i++) g.next();   // mid-block, so `remaining` is not 256
    g.getState(&r.random);
    r.start.startLevel = 4;
    r.start.frame = 321;
    r.start.colourCount = 4;
    r.start.burstDivider = 2;
    r.start.fallPending = true;
    r.start.cursorCol = 3;
    r.start.focusId = 14;
    r.start.contextFocus[2] = 201;
    // Two inputs share tick 7, so their order within a tick must survive too. The -5 and 99999
    // hold the format to signed and wide coordinates.
    r.inputs = {{0, GameRecord::EVENT, 3, 504, 320, 0}, {7, GameRecord::KEY, 37, 0, 0, GameRecord::heldBit(37)},
                {7, GameRecord::EVENT, 5, 1, 0, 37}, {40, GameRecord::EVENT, 1, -5, 99999, 0}};
    // Both times are above 2147483647, so a reader that went through a signed 32-bit value would
    // not give them back.
    r.clock = {{12, 4000000000u}, {13, 4000000033u}};
    r.ended = true;
    // The fault test searches the written file for "end 50321", so a change here must be made
    // there too.
    r.score = 50321;
    r.level = 5;
    r.ticks = 41;
    return r;
}

const char kDigest[] = "ab12";

// Appends a checksum line that is right for the given body. An edited body then passes the
// checksum, and the reader has to find the edit by another check. The line takes 19 bytes with its
// terminator, so it fits the buffer.
std::string withFixedSum(std::string body) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "checksum %08x\n",
                  unsigned(replayfile::crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size())));
    return body + buf;
}

// Searches from the back, so only the closing checksum line is cut off. What is left still ends in
// a newline and can go straight into withFixedSum.
std::string bodyOf(const std::string& file) { return file.substr(0, file.rfind("checksum ")); }

// The body with the last word of the line starting with prefix replaced.
std::string lastWordOf(std::string body, const std::string& prefix, const std::string& word) {
    // The leading newline ties the prefix to the start of a line, and the + 1 steps over it. The
    // prefix must occur after the first line: a failed search wraps to 0 and the first line would
    // be edited.
    size_t at = body.find("\n" + prefix) + 1;
    size_t end = body.find('\n', at);
    // Searching back from the line's end finds its last space. For a line "a b c" the replaced
    // length, end - space - 1, is 1: just the "c".
    size_t space = body.rfind(' ', end);
    return body.replace(space + 1, end - space - 1, word);
}

}  // namespace

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    GameRecord r = sample();
    std::string file = replayfile::write(r, "1.0.0", kDigest);
    GameRecord back;
    replayfile::Header h;
    std::string error;
    ASSERT_TRUE(replayfile::read(file, kDigest, &back, &h, &error)) << error;
    EXPECT_EQ(h.format, replayfile::FORMAT);
    EXPECT_EQ(h.program, "1.0.0");
    EXPECT_EQ(h.data, kDigest);
    EXPECT_EQ(back.start.startLevel, 4);
    EXPECT_EQ(back.start.frame, 321);
    EXPECT_TRUE(back.start.fallPending);
    EXPECT_EQ(back.start.cursorCol, 3);
    EXPECT_EQ(back.start.focusId, 14);
    EXPECT_EQ(back.start.contextFocus[2], 201);
    // The sizes must agree before the loop indexes both lists, hence ASSERT and not EXPECT.
    ASSERT_EQ(back.inputs.size(), r.inputs.size());
    for (size_t i = 0; i < r.inputs.size(); i++) {
        EXPECT_EQ(back.inputs[i].tick, r.inputs[i].tick);
        EXPECT_EQ(back.inputs[i].kind, r.inputs[i].kind);
        EXPECT_EQ(back.inputs[i].id, r.inputs[i].id);
        EXPECT_EQ(back.inputs[i].x, r.inputs[i].x);
        EXPECT_EQ(back.inputs[i].y, r.inputs[i].y);
        EXPECT_EQ(back.inputs[i].key, r.inputs[i].key);
    }
    ASSERT_EQ(back.clock.size(), 2u);
    EXPECT_EQ(back.clock[1].ms, 4000000033u);
    EXPECT_EQ(back.score, 50321);
    EXPECT_EQ(back.level, 5);
    EXPECT_EQ(back.ticks, 41);
    // The generator goes on exactly where it was.
    lang::Random a, b;
    // 600 draws run through more than two blocks of 256, so the comparison covers the rest of the
    // current block and the refills after it.
    ASSERT_TRUE(a.setState(r.random));
    ASSERT_TRUE(b.setState(back.random));
    for (int i = 0; i < 600; i++) ASSERT_EQ(a.next(), b.next()) << i;
    // Writing it again gives the same bytes.
    EXPECT_EQ(replayfile::write(back, "1.0.0", kDigest), file);
}

TEST(ReplayFile, EachFaultHasItsOwnMessage) {
    const std::string good = replayfile::write(sample(), "1.0.0", kDigest);
    std::string oneByte = good;
    // The + 4 steps over "end " to the first digit, turning 50321 into 60321.
    oneByte[good.find("end 50321") + 4] = '6';   // the recorded score, checksum left as it was
    std::string newer = good;
    // The checksum is left stale here, yet the version message is expected: the format has to be
    // judged before the checksum, whose rules a newer format might change.
    newer.replace(newer.find("format 1"), 8, "format 2");
    std::string otherData = withFixedSum(bodyOf(good));
    otherData.replace(otherData.find("data ab12"), 9, "data cd34");
    // The sum is made again after the edit, so the digest is all that sets this file apart from a
    // good one. The last check of the test relies on that.
    otherData = withFixedSum(bodyOf(otherData));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;   // a part of the one line expected
    } cases[] = {
        {"one byte of the recording changed", oneByte, "damaged (bad checksum)"},
        {"cut in the middle", good.substr(0, good.size() / 2), "truncated"},
        {"cut before the checksum's end", good.substr(0, good.size() - 3), "truncated"},
        {"only part of the magic line", good.substr(0, 6), "truncated"},
        {"a newer format", newer, "newer version of Quadrill (replay format 2"},
        {"made with other data", otherData, "other game data"},
        {"not a replay at all", std::string("# quadrill settings v1\n"), "not a Quadrill replay"},
        {"empty", std::string(), "not a Quadrill replay"},
        {"a line the format has not",
         withFixedSum(bodyOf(good).insert(bodyOf(good).find("e 0 "), "x 1 2\n")), "damaged (line"},
        {"inputs out of order", withFixedSum(bodyOf(good).insert(bodyOf(good).find("t 12"), "e 3 1 0 0 0\n")),
         "damaged (line"},
        {"no end", withFixedSum(bodyOf(good).substr(0, bodyOf(good).find("end "))), "no finished game"},
        {"generator counter out of range", withFixedSum(lastWordOf(bodyOf(good), "random ", "257")), "damaged (line"},
        {"held keys out of range", withFixedSum(lastWordOf(bodyOf(good), "k 7 ", "999999")), "damaged (line"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A fresh record for each case, so nothing a failed read leaves behind reaches the next
        // one.
        GameRecord r;
        EXPECT_FALSE(replayfile::read(c.bytes, kDigest, &r, nullptr, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
    }
    // The data check is the caller's choice: with no digest to hold it to, the
    // other data's file reads.
    std::string error;
    // Null for both the record and the header asks for the verdict alone.
    EXPECT_TRUE(replayfile::read(otherData, "", nullptr, nullptr, &error)) << error;
}

TEST(ReplayFile, HeldKeyBitsAreDistinct) {
    int all = 0;
    for (int i = 0; i < GameRecord::HELD_KEY_COUNT; i++) {
        int bit = GameRecord::heldBit(GameRecord::HELD_KEYS[i]);
        // Tested before the bit is added to the set; the other way round each bit would clash with
        // itself.
        EXPECT_EQ(all & bit, 0);
        all |= bit;
    }
    // A key outside the held set gives no bit, so it leaves a held-keys mask unchanged.
    EXPECT_EQ(GameRecord::heldBit('A'), 0);
}

// Each name is put to isReplayName and to pathOf, which must agree: a refused name yields an empty
// path. The long name has only permitted characters and fails by its length.
TEST(ReplayStoreNames, OnlyPlainNamesInTheFolder) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"last.qrp", true},           {"game-1798760640-17022-1.qrp", true}, {"A_b-9.qrp", true},
        {"../settings.qrp", false},   {"a/b.qrp", false},                    {"/etc/passwd.qrp", false},
        {".qrp", false},              {"x.QRP", false},                      {"x.qrp.tmp", false},
        {"name with space.qrp", false}, {"", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.qrp", false},
    };
    ReplayStore store("/nowhere/replays", "test", "-");
    for (const Case& c : cases) {
        EXPECT_EQ(ReplayStore::isReplayName(c.name), c.ok) << c.name;
        EXPECT_EQ(store.pathOf(c.name).empty(), !c.ok) << c.name;
    }
    EXPECT_EQ(store.pathOf("last.qrp"), "/nowhere/replays/last.qrp");
}
