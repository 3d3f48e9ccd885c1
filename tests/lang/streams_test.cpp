/*
 * Checks the stream classes and the tokenizer that reads from them, using real files and zip
 * archives built in a scratch directory. The helpers write those inputs, drain a stream into a
 * string, catch reported errors and run the tokenizer to its end. Resource streams find their
 * archive through the global resourceLibraryName, so a test sets that name before opening one and
 * puts it back when it finishes. Streams and exceptions made on the heap are reference counted and
 * are released by the tests that receive them.
 */
#include "lang/Exception.h"
#include "lang/StreamTokenizer.h"
#include "lang/Streams.h"
#include "platform/ResourceLibrary.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "scratch_dir.h"

using namespace lang;

namespace {

std::string tempDir() { return testutil::freshScratchDir("streams"); }

// Binary mode keeps bytes such as 0xFF and line ends exactly as given. A failed ASSERT here leaves
// only this helper; the calling test carries on.
void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A resource library as the asset build makes it: entries FILE/<name>.
void writeLibrary(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (auto& e : entries) {
        // The entries outlive zip_close, which is when libzip reads them.
        zip_source_t* src = zip_source_buffer(z, e.second.data(), e.second.size(), 0);
        // Once the add succeeds the archive owns the source, so there is no free for it here.
        ASSERT_GE(zip_file_add(z, e.first.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written to disk only at this point, so a failure to write shows up here and
    // not in the calls above.
    ASSERT_EQ(zip_close(z), 0);
}

// Holds only the latest report, caption first, as in "Error|text"; a second report overwrites the
// first.
std::string captured;
void capture(const char* text, const char* caption) { captured = std::string(caption) + "|" + text; }

// Clears the old text before installing the hook, so a check sees only reports made in its own
// scope. The destructor removes the hook even when an ASSERT leaves the test early.
struct Reporter {
    Reporter() { captured.clear(); setErrorReporter(capture); }
    ~Reporter() { setErrorReporter(nullptr); }
};

// The result of read() stays an int until it is tested: byte 0xFF arrives as 255 and is kept,
// while a negative value means the end.
std::string readAll(InputStream& s) {
    std::string out;
    for (int c; (c = s.read()) >= 0;) out += char(c);
    return out;
}

}  // namespace

TEST(ByteArrayStream, SkipReadAndReset) {
    const unsigned char five[] = {1, 2, 3, 4, 5};
    ByteArrayInputStream s(five, 5);
    EXPECT_EQ(s.skip(3), 3);
    // Five bytes less the three already skipped leave two, and skip returns what it really passed
    // over. At the end a single read gives -1 but a block read gives 0.
    EXPECT_EQ(s.skip(10), 2);
    EXPECT_EQ(s.read(), -1);
    unsigned char buf[10] = {};
    EXPECT_EQ(s.read(buf, 0, 10), 0);
    s.reset();
    // The second argument is the offset into buf, so the five bytes land in buf[2] to buf[6]
    // although ten were asked for.
    EXPECT_EQ(s.read(buf, 2, 10), 5);
    EXPECT_EQ(buf[2], 1);
    EXPECT_EQ(buf[6], 5);
    EXPECT_TRUE(s.isInstanceOf("InputStream"));
}

TEST(FileStream, ReadsJoinsPathsAndReportsMissingFiles) {
    std::string dir = tempDir();
    // The last byte is 0xFF, which would look like the -1 end mark if read() returned it as a
    // signed char.
    writeFile(dir + "/data.txt", std::string("hello\xff", 6));

    FileInputStream a(String("data.txt"), String(dir.c_str()));
    FileInputStream b(String("data.txt"), String((dir + "/").c_str()));
    EXPECT_STREQ(FileInputStream::joinPath("data.txt", dir.c_str()).text(),
                 FileInputStream::joinPath("data.txt", (dir + "/").c_str()).text());
    EXPECT_EQ(readAll(a), std::string("hello\xff", 6));
    EXPECT_EQ(b.skip(2), 2);
    EXPECT_EQ(b.skip(100), 4);   // stops at the end
    EXPECT_EQ(b.read(), -1);
    b.reset();
    unsigned char buf[8];
    EXPECT_EQ(b.read(buf, 0, 8), 6);
    // Closing twice must be harmless, and a closed stream then behaves like one at its end instead
    // of throwing.
    b.close();
    b.close();
    EXPECT_EQ(b.read(), -1);
    EXPECT_EQ(b.read(buf, 0, 8), 0);
    EXPECT_EQ(b.skip(1), 0);

    std::string missing = dir + "/nope.dat";
    try {
        FileInputStream f(missing.c_str());
        FAIL() << "opened a missing file";
    } catch (Exception* e) {
        EXPECT_EQ(std::string(e->toString().text()), "Error Opening " + missing);
        e->release();
    }
}

TEST(ResourceStream, ReadsEntriesAndCountsLoads) {
    std::string dir = tempDir();
    std::string lib = dir + "/Test.dll";
    // OTHER/datfile shares its last part with the wanted entry, so a lookup that ignored the FILE/
    // folder could return "no".
    writeLibrary(lib, {{"FILE/datfile", "3 a b c"}, {"FILE/empty", ""}, {"OTHER/datfile", "no"}});
    Reporter r;
    resourceLibraryName = lib.c_str();
    {
        ByteArrayInputStream s(String("+datfile"));
        EXPECT_EQ(readAll(s), "3 a b c");
        // Each open resource stream holds one load of the library, so the count rises to 2 with
        // the second stream and must fall to 0 once the block destroys them all.
        EXPECT_EQ(plat::libraryLoadCount(lib.c_str()), 1);
        ByteArrayInputStream plain(String("datfile"));   // without the "+" too
        EXPECT_EQ(readAll(plain), "3 a b c");
        EXPECT_EQ(plat::libraryLoadCount(lib.c_str()), 2);
        ByteArrayInputStream none(String("+missing"));
        EXPECT_EQ(none.getSize(), 0);
        EXPECT_EQ(none.read(), -1);
        ByteArrayInputStream empty(String("+empty"));
        // An empty entry and a missing one both give size 0, so the size alone can't tell them
        // apart.
        EXPECT_EQ(empty.getSize(), 0);
    }
    EXPECT_EQ(plat::libraryLoadCount(lib.c_str()), 0);
    EXPECT_EQ(captured, "");   // a missing resource is not reported
    resourceLibraryName = "";
}

TEST(ResourceStream, MissingOrDamagedLibraryGivesEmptyStreamAndErrorText) {
    std::string dir = tempDir();
    std::string damaged = dir + "/Damaged.dll";
    // Begins with the signature of a zip entry but has no directory behind it, so checking the
    // first bytes would not be enough to reject it.
    writeFile(damaged, "PK\x03\x04 this is not really a zip archive");
    std::string truncated = dir + "/Truncated.dll";
    writeLibrary(truncated, {{"FILE/datfile", std::string(5000, 'x')}});
    {
        FILE* f = std::fopen(truncated.c_str(), "r+b");
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        ASSERT_EQ(ftruncate(fileno(f), size / 2), 0);   // the central directory is gone
        std::fclose(f);
    }
    for (const std::string& lib : {dir + "/Absent.dll", damaged, truncated}) {
        // A new reporter on each pass clears the text, so a report about the previous library
        // can't satisfy the checks for this one.
        Reporter r;
        resourceLibraryName = lib.c_str();
        ByteArrayInputStream s(String("+datfile"));
        EXPECT_EQ(s.getSize(), 0) << lib;
        EXPECT_EQ(s.read(), -1) << lib;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "starts with" test.
        EXPECT_EQ(captured.rfind("Error|", 0), 0u) << lib << ": " << captured;
        EXPECT_NE(captured.find(lib), std::string::npos) << captured;
    }
    resourceLibraryName = "";
}

TEST(AssetOpener, PlusNamesAResourceAnythingElseAFile) {
    std::string dir = tempDir();
    std::string lib = dir + "/Assets.dll";
    writeLibrary(lib, {{"FILE/datfile", "from the library"}});
    writeFile(dir + "/datfile", "from the folder");
    resourceLibraryName = lib.c_str();

    EXPECT_TRUE(isResourceName(String("+datfile")));
    EXPECT_FALSE(isResourceName(String("datfile")));
    EXPECT_FALSE(isResourceName(String("")));
    // A resource name stays as it is; a file name is joined to the folder.
    EXPECT_STREQ(assetPath(String("+datfile"), String(dir.c_str())).text(), "+datfile");
    EXPECT_STREQ(assetPath(String("datfile"), String(dir.c_str())).text(), (dir + "/datfile").c_str());

    struct Case { std::string path, bytes; } cases[] = {
        {"+datfile", "from the library"},
        {dir + "/datfile", "from the folder"},
    };
    for (const Case& c : cases) {
        // The caller gets a reference of its own through the base class, whichever kind of stream
        // was opened, and has to release it.
        InputStream* in = openAsset(String(c.path.c_str()));
        EXPECT_EQ(readAll(*in), c.bytes) << c.path;
        in->close();
        in->release();
    }
    EXPECT_EQ(plat::libraryLoadCount(lib.c_str()), 0);   // the resource stream let go of the library
    try {
        InputStream* in = openAsset(String((dir + "/missing").c_str()));
        in->release();
        FAIL() << "opened a missing file";
    } catch (Exception* e) {
        e->release();
    }
    resourceLibraryName = "";
}

TEST(AssetOpener, AQuietResourceStreamDoesNotReportAMissingLibrary) {
    std::string dir = tempDir();
    for (bool quiet : {false, true}) {
        Reporter r;
        resourceLibraryName = (dir + "/Absent.dll").c_str();
        ByteArrayInputStream s(String("+datfile"), quiet);
        EXPECT_EQ(s.getSize(), 0);
        // The stream is empty either way; only the report differs, present when quiet is false and
        // absent when it is true.
        EXPECT_EQ(captured.empty(), quiet) << captured;
    }
    resourceLibraryName = "";
}

namespace {

struct Token { int type; std::string text; double number; };

// Returns the tokens with the end token included, so two words give a list of three. The text is
// copied out because the tokenizer's own fields change with the next token.
std::vector<Token> tokens(const std::string& input, bool canvasSettings = true, bool numbers = true) {
    ByteArrayInputStream* s = new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
    StreamTokenizer t(s);
    // The tokenizer holds its own reference to the stream, so this one can go before any token is
    // read.
    s->release();
    if (canvasSettings) {
        t.setEolSignificant(false);
        t.setCommentChar(';');
        t.setQuoteChar('"');
    }
    if (numbers) t.setNumberChars();
    std::vector<Token> out;
    // The limit makes a tokenizer that never reports the end fail a check instead of hanging the
    // run.
    for (int i = 0; i < 100; i++) {
        int type = t.nextToken();
        out.push_back({type, t.tokenText.text(), t.tokenNumber});
        if (type == StreamTokenizer::TOKEN_EOF) break;
    }
    return out;
}

}  // namespace

TEST(Tokenizer, AssetListSettings) {
    auto t = tokens("12 abc ;comment here\r\"two words\" 3.25");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].type, StreamTokenizer::TOKEN_NUMBER);
    EXPECT_EQ(t[0].number, 12);
    EXPECT_EQ(t[1].type, StreamTokenizer::TOKEN_WORD);
    EXPECT_EQ(t[1].text, "abc");
    EXPECT_EQ(t[2].text, "two words");
    EXPECT_EQ(t[3].type, StreamTokenizer::TOKEN_NUMBER);
    EXPECT_DOUBLE_EQ(t[3].number, 3.25);
    EXPECT_EQ(t[4].type, StreamTokenizer::TOKEN_EOF);

    // A line feed alone does not end a comment; a carriage return does.
    auto lf = tokens("; note\n7\r8");
    // The comment swallows the line feed and the 7 and stops at the carriage return, leaving the
    // number 8 and the end token.
    ASSERT_EQ(lf.size(), 2u);
    EXPECT_EQ(lf[0].number, 8);
    // Quotes keep ";" and line ends; an unclosed quote runs to the end.
    auto q = tokens("\"a;b\rc\" \"open");
    EXPECT_EQ(q[0].text, "a;b\rc");
    EXPECT_EQ(q[1].text, "open");
    EXPECT_EQ(q[2].type, StreamTokenizer::TOKEN_EOF);
}

TEST(Tokenizer, NumbersAndWords) {
    // Without the number setting digits are ordinary word characters. With it, a digit ends a word
    // and a letter ends a number, so "abc123 45xy" gives four tokens before the end.
    auto before = tokens("abc123", true, false);
    EXPECT_EQ(before[0].type, StreamTokenizer::TOKEN_WORD);
    EXPECT_EQ(before[0].text, "abc123");
    auto after = tokens("abc123 45xy");
    EXPECT_EQ(after[0].text, "abc");
    EXPECT_EQ(after[1].number, 123);
    EXPECT_EQ(after[2].number, 45);
    EXPECT_EQ(after[3].text, "xy");

    // These inputs pin down lenient parsing. A minus anywhere negates the whole number, so "5-3"
    // is the digits 53 made negative. Only digits after the last point count as decimals, so
    // "1.2.5" is 125 divided by 10. A lone sign or point is still a number, with value 0.
    struct { const char* in; double value; } nums[] = {
        {"5-3", -53}, {"1.2.5", 12.5}, {"-", 0}, {".", 0}, {"-0.5", -0.5}, {"007", 7},
    };
    for (auto& n : nums) {
        auto t = tokens(n.in);
        EXPECT_EQ(t[0].type, StreamTokenizer::TOKEN_NUMBER) << n.in;
        EXPECT_DOUBLE_EQ(t[0].number, n.value) << n.in;
    }
}

TEST(Tokenizer, EndMarkerLineEndsAndBadTypes) {
    // The tokenizer takes byte 0xFF as the end of input, so " two" is never reached, although the
    // streams themselves deliver that byte as 255.
    auto ff = tokens(std::string("one \xff two", 9));
    ASSERT_EQ(ff.size(), 2u);
    EXPECT_EQ(ff[0].text, "one");
    EXPECT_EQ(ff[1].type, StreamTokenizer::TOKEN_EOF);

    std::string input = "a\rb\r";
    ByteArrayInputStream* s = new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(input.data()), 4);
    StreamTokenizer t(s);
    s->release();
    t.setEolSignificant(true);
    EXPECT_EQ(t.nextToken(), StreamTokenizer::TOKEN_WORD);
    EXPECT_EQ(t.nextToken(), StreamTokenizer::TOKEN_EOL);
    EXPECT_STREQ(t.toString().text(), "EOL");
    EXPECT_EQ(t.nextToken(), StreamTokenizer::TOKEN_WORD);
    EXPECT_STREQ(t.toString().text(), "b");
    EXPECT_EQ(t.nextToken(), StreamTokenizer::TOKEN_EOL);
    EXPECT_EQ(t.lineNumber, 3);
    EXPECT_EQ(t.nextToken(), StreamTokenizer::TOKEN_EOF);
    EXPECT_STREQ(t.toString().text(), "EOF");

    std::string bad = "x";
    ByteArrayInputStream* s2 = new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(bad.data()), 1);
    StreamTokenizer t2(s2);
    s2->release();
    // The unknown type is accepted here, outside the try block; the exception is due only when
    // nextToken meets the character.
    t2.setCharType('x', 4);
    try {
        t2.nextToken();
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_STREQ(e->toString().text(), "Invalid character type");
        e->release();
    }
}

TEST(Tokenizer, NumberText) {
    std::string input = "3.25";
    ByteArrayInputStream* s = new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(input.data()), 4);
    StreamTokenizer t(s);
    s->release();
    t.setNumberChars();
    t.nextToken();
    // The text of a number token comes back as "3.25", with no padding zeros.
    EXPECT_STREQ(t.toString().text(), "3.25");
}
