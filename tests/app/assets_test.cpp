// The shipped assets: the asset list read the way the game reads it, every
// name it gives found in the library, an archive or the program directory,
// the pictures' sizes fitting their roles and places, and the two packing
// tools (archive writer, resource library packer) on small fixtures.
#include "app/ArchiveFormat.h"
#include "lang/StreamTokenizer.h"
#include "lang/Streams.h"
#include "platform/ResourceLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "scratch_dir.h"

namespace {

// Checks the built assets by position, size and format, and runs the two packing tools as child
// processes. parseAssetList turns the list resource into names and layout numbers; loadPictures
// resolves the image names to bytes, unpacking archives with readArchive, and inspect reads
// format, size and alpha from the headers alone. BuiltAssets loads the list before each of its
// tests, and Tools gives each test its own scratch directory. The shape and place tests address
// pictures by index, and an archive takes one index per entry, so a picture added in the middle
// shifts those after it.
typedef std::vector<unsigned char> Bytes;

// The environment variable wins over the compiled-in default, so one test binary can check another
// directory.
std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : QUADRILL_BIN_DIR_DEFAULT;
}

bool readFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators copy raw bytes without skipping white space. Old content of out is
    // replaced, but a file that cannot be opened leaves it untouched.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool fileExists(const std::string& path) {
    struct stat st;
    // A directory of that name does not count, while a symbolic link to a regular file does, as
    // stat follows links.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// ---- picture headers ----------------------------------------------------------
struct Picture {
    std::string format;  // "png", "gif", "jpeg" or "" when unrecognised
    // Both stay 0 for an unrecognised format and for a JPEG whose frame header was not reached,
    // which the tests' "greater than 0" checks then report.
    int width = 0, height = 0;
    bool alpha = false;        // PNG with an alpha channel, GIF with a transparent index
    bool progressive = false;  // JPEG not baseline
};

// Pixel data is never decoded, so a picture with a good header and damaged contents still gets a
// format and a size. Each branch tests the length before it indexes, and anything unknown, empty
// input included, returns the default Picture.
Picture inspect(const Bytes& b) {
    Picture p;
    // The 26 bytes are the 8-byte signature, the chunk's length and type (8), width and height
    // (8), the bit depth and, at offset 25, the colour type.
    if (b.size() >= 26 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
        p.format = "png";
        p.width = (int)archive::readBE32(&b[16]);
        p.height = (int)archive::readBE32(&b[20]);
        // Colour types 4 (grey with alpha) and 6 (RGB with alpha) carry a full channel. A palette
        // PNG with a transparency chunk counts as opaque here.
        p.alpha = b[25] == 6 || b[25] == 4;
    } else if (b.size() >= 13 && (std::memcmp(b.data(), "GIF89a", 6) == 0 || std::memcmp(b.data(), "GIF87a", 6) == 0)) {
        p.format = "gif";
        // GIF stores sizes low byte first: the bytes 0x80 0x02 give 128 + 512 = 640.
        p.width = b[6] | b[7] << 8;
        p.height = b[8] | b[9] << 8;
        // Searches for a graphic control extension (0x21 0xF9, block size 4) whose lowest flag bit
        // announces a transparent index. The search begins behind the 13 bytes of header and
        // screen descriptor.
        for (size_t i = 13; i + 3 < b.size(); i++)
            if (b[i] == 0x21 && b[i + 1] == 0xF9 && b[i + 2] == 4 && (b[i + 3] & 1)) {
                p.alpha = true;
                break;
            }
    } else if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        p.format = "jpeg";
        size_t i = 2;
        // Walks from segment to segment until a frame header turns up. The bound keeps i + 8, the
        // last byte read for the width, inside the data.
        while (i + 9 < b.size() && b[i] == 0xFF) {
            int m = b[i + 1];
            int len = b[i + 2] << 8 | b[i + 3];
            // The frame header holds a precision byte at i + 4, then height before width, high
            // byte first. 0xC1 gives a size too, but only 0xC2 is progressive.
            if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
                p.height = b[i + 5] << 8 | b[i + 6];
                p.width = b[i + 7] << 8 | b[i + 8];
                p.progressive = m == 0xC2;
                break;
            }
            // The stored length counts its own two bytes but not the two marker bytes. A segment
            // at 2 with length 16 is followed by one at 20.
            i += 2 + (size_t)len;
        }
    }
    return p;
}

// ---- archives -------------------------------------------------------------------
// Reads an archive as the game does; false when the header or an entry is bad.
bool readArchive(const Bytes& b, std::vector<Bytes>& entries, std::string& why) {
    // Cleared first so that a reused vector never mixes two archives. After a failure it holds the
    // entries read up to that point, and why tells what stopped the reading.
    entries.clear();
    if (b.size() < (size_t)archive::HEADER_SIZE) {
        why = "shorter than its header";
        return false;
    }
    long n = (long)archive::readBE32(&b[0]), s = (long)archive::readBE32(&b[4]);
    // Every entry needs at least its four-byte length, so a count of 10 with a declared size below
    // 40 is refused before any entry is read.
    if (n < 1 || s > archive::MAX_SIZE || s < 4 * n) {
        why = "bad header";
        return false;
    }
    if ((size_t)s != b.size()) {
        why = "declared size " + std::to_string(s) + " but " + std::to_string(b.size()) + " bytes";
        return false;
    }
    size_t at = archive::HEADER_SIZE;
    for (long i = 0; i < n; i++) {
        if (at + archive::LENGTH_SIZE > b.size()) {
            why = "entry " + std::to_string(i) + " has no length";
            return false;
        }
        long len = (long)archive::readBE32(&b[at]);
        at += archive::LENGTH_SIZE;
        // Compared with the bytes that remain rather than by adding len to at, so a huge length
        // cannot wrap around. The check above guarantees that at is not past the end.
        if (len < 0 || (size_t)len > b.size() - at) {
            why = "entry " + std::to_string(i) + " runs past the end";
            return false;
        }
        Bytes e(b.begin() + (long)at, b.begin() + (long)at + len);
        // Works on the entry's own copy; b stays as it was stored, length fields included.
        archive::scramble(e.data(), len);
        // An entry of length 0 is kept as an empty vector, so the entries behind it keep their
        // numbers.
        entries.push_back(e);
        at += (size_t)len;
    }
    // The declared size already matches the file, so left-over bytes mean that the entry count and
    // the contents disagree.
    if (at != b.size()) {
        why = "bytes left after the last entry";
        return false;
    }
    return true;
}

// ---- the asset list -------------------------------------------------------------
struct AssetList {
    std::vector<std::string> images, sounds, texts;
    std::vector<int> layout;
    std::vector<int> nameTokenTypes;  // token type of every image and sound name
    // Runs parallel to layout. A token that is no number is stored there as 0, and only this flag
    // tells it from a real zero.
    std::vector<bool> layoutWasNumber;
    int tokenAfterEnd = 0;
};

// Reads the list with the tokenizer settings the game's canvas uses.
AssetList parseAssetList(const unsigned char* data, int size) {
    AssetList a;
    lang::ByteArrayInputStream* in = new lang::ByteArrayInputStream(data, size);
    lang::StreamTokenizer* t = new lang::StreamTokenizer(in);
    // Gives up this function's own reference. Reading goes on through t, which has to keep the
    // stream alive until it is released itself.
    in->release();
    t->setEolSignificant(false);
    t->setCommentChar(';');
    t->setQuoteChar('"');
    t->setNumberChars();
    // A count that is not a number reads as 0, which makes its section empty and shifts the
    // sections after it; the test of the section sizes then fails.
    auto count = [&]() {
        return t->nextToken() == lang::StreamTokenizer::TOKEN_NUMBER ? (int)t->tokenNumber : 0;
    };
    // Reads one section, a count followed by that many names. The token type is kept only where
    // track is set, so nameTokenTypes holds the images first and the sounds behind them, without
    // the texts.
    auto names = [&](std::vector<std::string>& out, bool track) {
        int n = count();
        for (int i = 0; i < n; i++) {
            int type = t->nextToken();
            if (track)
                a.nameTokenTypes.push_back(type);
            out.push_back(t->tokenText.text());
        }
    };
    // The calls must follow the order of the list: images, sounds, layout numbers, texts. Nothing
    // in the list labels a section, so only the counts separate them.
    names(a.images, true);
    names(a.sounds, true);
    int n = count();
    for (int i = 0; i < n; i++) {
        bool isNumber = t->nextToken() == lang::StreamTokenizer::TOKEN_NUMBER;
        a.layoutWasNumber.push_back(isNumber);
        a.layout.push_back(isNumber ? (int)t->tokenNumber : 0);
    }
    names(a.texts, false);
    // Takes one token more than the four counts announce, so that surplus content becomes visible
    // as something other than the end of the stream.
    a.tokenAfterEnd = t->nextToken();
    t->release();
    return a;
}

// The built library, opened through the platform's own reader.
class Library {
public:
    Library() : lib(plat::loadLibrary((binDir() + "/Quadrill.dll").c_str())) {}
    ~Library() {
        if (lib)
            plat::freeLibrary(lib);
    }
    bool ok() const { return lib != nullptr; }
    bool get(const std::string& name, Bytes& out) {
        size_t size = 0;
        // A library that failed to open makes every lookup fail instead of being passed on. The
        // bytes are copied out, so they stay valid after the library is freed.
        const unsigned char* p = lib ? plat::loadResource(lib, "FILE", name.c_str(), &size) : nullptr;
        if (!p)
            return false;
        out.assign(p, p + size);
        return true;
    }

private:
    plat::Hmodule lib;
};

// Every picture in image-index order, as the loader would produce them.
struct Loaded {
    std::vector<Picture> pics;
    std::vector<std::string> origin;  // which name each index came from
    std::vector<std::string> problems;
};

// pics and origin always have the same length. With a list of one picture, an archive of three and
// another picture, the indexes are 0, 1 to 3 and 4. A missing or bad archive adds a problem but no
// index, so the total then falls short.
Loaded loadPictures(const AssetList& a, Library& lib) {
    Loaded l;
    // The name is a copy because the leading mark is cut from it; listed keeps the full spelling
    // for messages.
    for (std::string name : a.images) {
        std::string listed = name;
        if (!name.empty() && name[0] == '*')
            name = name.substr(1);
        Bytes b;
        // Tested before the '+' form, so an archive is always looked for in the program directory
        // and never in the library.
        if (endsWith(name, ".bin")) {
            std::vector<Bytes> entries;
            std::string why;
            if (!readFile(binDir() + "/" + name, b)) {
                l.problems.push_back("archive " + name + " missing");
                continue;
            }
            if (!readArchive(b, entries, why)) {
                l.problems.push_back("archive " + name + ": " + why);
                continue;
            }
            for (const Bytes& e : entries) {
                l.pics.push_back(inspect(e));
                l.origin.push_back(listed);
            }
            continue;
        }
        // After the star is gone, a leading '+' selects the library: "*+x.gif" becomes the
        // resource "x.gif", while "*x.gif" is a file in the program directory.
        bool found = name[0] == '+' ? lib.get(name.substr(1), b) : readFile(binDir() + "/" + name, b);
        if (!found)
            l.problems.push_back("picture " + listed + " not found");
        // Runs for a picture that was not found as well. The empty bytes give an unrecognised
        // Picture that holds the index, so later pictures do not move.
        l.pics.push_back(inspect(b));
        l.origin.push_back(listed);
    }
    return l;
}

class BuiltAssets : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // open library and a parsed list.
        ASSERT_TRUE(lib.ok()) << "no resource library in " << binDir() << ": " << plat::lastLibraryError();
        Bytes dat;
        ASSERT_TRUE(lib.get("datfile", dat)) << "Quadrill.dll has no FILE/datfile";
        raw = dat;
        list = parseAssetList(dat.data(), (int)dat.size());
    }
    // Layout number i. An index past the end gives a value far off any screen, so a short list
    // fails the place checks instead of being read out of range.
    int L(int i) const { return i < (int)list.layout.size() ? list.layout[i] : -99999; }

    Library lib;
    Bytes raw;
    AssetList list;
};

// ---- the asset list ---------------------------------------------------------------

TEST_F(BuiltAssets, ListHasFourSectionsWithTheCountsTheGameNeeds) {
    // The sizes are exact because names, numbers and texts are all used by position; one entry too
    // many would shift its successors.
    EXPECT_EQ(list.images.size(), 23u);
    EXPECT_EQ(list.sounds.size(), 18u);
    EXPECT_EQ(list.layout.size(), 73u);   // L0..L72
    EXPECT_EQ(list.texts.size(), 9u);     // texts 0..8
    EXPECT_EQ(list.tokenAfterEnd, lang::StreamTokenizer::TOKEN_EOF) << "something follows the fourth section";
    // Names must come out whole: a bare name with "." or digits would split
    // into a word and a number, so every name is a quoted text.
    for (size_t i = 0; i < list.nameTokenTypes.size(); i++)
        EXPECT_EQ(list.nameTokenTypes[i], '"') << "name " << i << " is not a quoted text";
    for (size_t i = 0; i < list.layoutWasNumber.size(); i++)
        EXPECT_TRUE(list.layoutWasNumber[i]) << "L" << i << " is not a number";
}

TEST_F(BuiltAssets, ListBytesKeepCommentsOnTheirLine) {
    // Only a carriage return ends a comment; a bare line feed would let a
    // comment swallow the next line. 0xFF would end the token stream.
    for (size_t i = 0; i < raw.size(); i++) {
        unsigned char c = raw[i];
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare line feed at byte " << i;
        }
        // Only tab, line ends and printable ASCII may occur. The fatal form stops at the first bad
        // byte, so a wrongly encoded list does not report thousands of them.
        ASSERT_TRUE(c == '\r' || c == '\n' || c == '\t' || (c >= 32 && c < 127)) << "byte " << (int)c << " at " << i;
    }
}

TEST_F(BuiltAssets, EveryImageNameResolvesToOnePictureEach) {
    Loaded l = loadPictures(list, lib);
    // Reported before the count is asserted, so a missing file is named even when the wrong total
    // ends the test.
    for (const std::string& p : l.problems)
        ADD_FAILURE() << p;
    // The total is 21 + 1 + 6 + 3 + 4 = 35. Other tests index pictures by these positions and
    // assert the same number first.
    ASSERT_EQ(l.pics.size(), 35u) << "indexes 0..20, the pause picture, six options pictures, three bonus pictures "
                                     "and four of the daily board";
    for (size_t i = 0; i < l.pics.size(); i++) {
        EXPECT_FALSE(l.pics[i].format.empty()) << "image " << i << " (" << l.origin[i] << ") is no GIF, PNG or JPEG";
        EXPECT_GT(l.pics[i].width, 0) << "image " << i;
        EXPECT_GT(l.pics[i].height, 0) << "image " << i;
        EXPECT_FALSE(l.pics[i].progressive) << "image " << i << " is a progressive JPEG";
    }
    // Each naming form is used by a real asset.
    bool mark = false, resource = false, loose = false, archive = false;
    for (const std::string& n : list.images) {
        mark |= n[0] == '*';
        std::string m = n[0] == '*' ? n.substr(1) : n;
        archive |= endsWith(m, ".bin");
        resource |= m[0] == '+';
        // Loose means a single file in the program directory, so names from the library and
        // archives are both excluded, after the star has been removed.
        loose |= m[0] != '+' && !endsWith(m, ".bin");
    }
    EXPECT_TRUE(mark && resource && loose && archive);
}

TEST_F(BuiltAssets, EverySoundNameResolves) {
    if (QUADRILL_SOUND_COUNT == 0)
        GTEST_SKIP() << "this build packs no sounds";
    ASSERT_EQ(list.sounds.size(), 18u);
    bool streamed = false, looseModule = false, resourceModule = false;
    for (size_t i = 0; i < list.sounds.size(); i++) {
        std::string n = list.sounds[i];
        bool marked = n[0] == '*';
        if (marked)
            n = n.substr(1);
        bool module = endsWith(n, ".xm") || endsWith(n, ".mod") || endsWith(n, ".s3m");
        // Ties the kind of file to its position: clips 0 to 15 must not be modules, clips 16 and
        // 17 must be.
        EXPECT_EQ(module, i >= 16) << "clip " << i << " (" << n << "): only 16 and 17 are music";
        Bytes b;
        if (n[0] == '+') {
            // The star asks for streaming only on a clip that is no module; a marked module may
            // still come from the library.
            EXPECT_FALSE(marked && !module) << "clip " << i << ": a streamed clip cannot come from the library";
            EXPECT_TRUE(lib.get(n.substr(1), b)) << "clip " << i << ": no resource " << n;
            resourceModule |= module;
        } else {
            EXPECT_TRUE(readFile(binDir() + "/" + n, b)) << "clip " << i << ": no file " << n;
            looseModule |= module;
        }
        streamed |= marked && !module;
        // A WAV file has "RIFF" at offset 0 and "WAVE" at offset 8, so 12 bytes must be there
        // before both are compared.
        if (!module && b.size() >= 12) {
            EXPECT_TRUE(std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(&b[8], "WAVE", 4) == 0)
                << "clip " << i << " is not a WAV file";
        }
        // The signature is 17 characters long, with the blank after the colon included.
        if (endsWith(n, ".xm") && b.size() >= 17) {
            EXPECT_EQ(std::string((const char*)b.data(), 17), "Extended Module: ") << "clip " << i;
        }
        // A plain WAV header takes 44 bytes, so a file with a header and no samples fails here. A
        // clip that was not found has no bytes and fails too.
        EXPECT_GT(b.size(), 44u) << "clip " << i << " is empty";
    }
    // Each way of supplying a clip must be used by at least one real one, otherwise that branch
    // above would go untested without notice.
    EXPECT_TRUE(streamed && looseModule && resourceModule);
}

TEST_F(BuiltAssets, LoadingScreenPicturesAndIconAreInTheLibrary) {
    // These are upper limits: a picture may be smaller, but not larger than the space given here.
    struct { const char* name; int maxW, maxH; } want[] = {{"logo", 640, 400}, {"partner", 640, 120}, {"icon", 32, 32}};
    for (auto& w : want) {
        Bytes b;
        ASSERT_TRUE(lib.get(w.name, b)) << w.name;
        Picture p = inspect(b);
        EXPECT_FALSE(p.format.empty()) << w.name;
        EXPECT_GT(p.width, 0) << w.name;
        EXPECT_LE(p.width, w.maxW) << w.name;
        EXPECT_LE(p.height, w.maxH) << w.name;
    }
    // The loop only bounds the icon from above; here it must be exactly 32x32 and have an alpha
    // channel.
    Bytes b;
    ASSERT_TRUE(lib.get("icon", b));
    Picture icon = inspect(b);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_TRUE(icon.alpha);
}

TEST_F(BuiltAssets, WebPageIsEnabledAndAnOpenableAddress) {
    ASSERT_GT(list.texts.size(), 0u);
    EXPECT_NE(L(17), 0);
    const std::string& url = list.texts[0];
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the address.
    bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("file://", 0) == 0;
    // "file:page.html" is relative to the data folder. "file:/page.html" is neither this nor one
    // of the schemes above and is refused.
    bool relative = url.rfind("file:", 0) == 0 && url.size() > 5 && url[5] != '/';
    EXPECT_TRUE(scheme || relative) << url;
    // Blanks, quotes and characters with a meaning to a shell are kept out of the address.
    EXPECT_EQ(url.find_first_of(" \"'`$;|&<>"), std::string::npos) << url;
    // No build path: the list ships inside the installed library.
    EXPECT_EQ(url.find(binDir()), std::string::npos) << url;
    if (relative) {
        EXPECT_TRUE(fileExists(binDir() + "/" + url.substr(5))) << "the page " << url << " is not in the data folder";
    } else if (url.rfind("file://", 0) == 0) {
        EXPECT_TRUE(fileExists(url.substr(7))) << "the page " << url << " is not there";
    }
    // Texts the panels show must not be empty.
    for (size_t i = 2; i < list.texts.size(); i++)
        EXPECT_FALSE(list.texts[i].empty()) << "text " << i;
}

// ---- picture roles and places ---------------------------------------------------

TEST_F(BuiltAssets, PicturesHaveTheShapesTheirRolesNeed) {
    Loaded l = loadPictures(list, lib);
    ASSERT_EQ(l.pics.size(), 35u);
    const std::vector<Picture>& p = l.pics;
    // The index of the first picture after 0 to 20, the pause picture. Pictures behind it are
    // written as k plus an offset, so k + 1 is the options panel.
    const int k = 21;
    const int cell = L(2), rows = L(7), cols = L(8);
    // Stops here on a missing or zero cell size, as the strip checks below would compare against
    // meaningless products.
    ASSERT_GT(cell, 0);
    EXPECT_GE(rows, 17) << "the bonus stages fill rows 1 to 15";
    EXPECT_GE(cols, 3);

    EXPECT_EQ(p[0].width, 640);
    EXPECT_EQ(p[0].height, 480);
    // The block strip: 22 frames of one cell, one column.
    EXPECT_EQ(p[6].width, cell);
    // With a cell of 20 the strip must be 20 wide and 440 high.
    EXPECT_EQ(p[6].height, 22 * cell);
    EXPECT_TRUE(p[6].alpha);
    // Digit strips: 15 equal glyphs, the half-width glyphs need an even width.
    for (int i : {7, 8}) {
        EXPECT_EQ(p[i].width % 15, 0) << "image " << i;
        // A strip 300 wide has glyphs of 20 that halve to 10. One of 225 also divides by 15, but
        // its glyphs of 15 have no exact half.
        EXPECT_EQ((p[i].width / 15) % 2, 0) << "image " << i;
        EXPECT_TRUE(p[i].alpha) << "image " << i;
    }
    // Buttons: two frames (normal, hovered) in one column; 9 has six.
    EXPECT_EQ(p[9].height % 6, 0);
    // An odd height would leave the two frames unequal, so a button would show a stray row or lose
    // one.
    for (int i : {10, 11, 12, 13, 16, 17, 18, 20, k + 2, k + 4, k + 10, k + 12, k + 13})
        EXPECT_EQ(p[i].height % 2, 0) << "button image " << i;
    // The start-level sheet: 3 columns, 2 rows.
    EXPECT_EQ(p[k + 6].width % 3, 0);
    EXPECT_EQ(p[k + 6].height % 2, 0);
    // All three formats serve real pictures; sprites keep their alpha.
    std::map<std::string, int> formats;
    for (const Picture& q : p)
        formats[q.format]++;
    // Looking up a format that never occurred creates a zero entry, so a missing format fails the
    // check and does not throw.
    EXPECT_GT(formats["png"], 0);
    EXPECT_GT(formats["gif"], 0);
    EXPECT_GT(formats["jpeg"], 0);
    for (size_t i = 0; i < p.size(); i++)
        if (p[i].format == "gif") {
            EXPECT_TRUE(p[i].alpha) << "GIF image " << i << " has no transparent index";
        }
    // Images 6, 7 and 8 had their alpha checked above. Images 0, 1, 14, k + 1 and k + 9 are left
    // out and may be opaque, unless they are GIFs.
    for (int i : {2, 3, 4, 5, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, k, k + 2, k + 3, k + 4, k + 5, k + 6, k + 7,
                  k + 8, k + 10, k + 11, k + 12, k + 13})
        EXPECT_TRUE(p[i].alpha) << "sprite image " << i << " (" << l.origin[i] << ") is opaque";
}

// A named rectangle given by its top-left corner and size. The column x + w and the row y + h are
// the first ones outside it.
struct Box {
    const char* what;
    int x, y, w, h;
};

// Touching the far edge still counts as inside: x 600 with width 40 fits a width of 640.
bool inside(const Box& b, int W, int H) { return b.x >= 0 && b.y >= 0 && b.x + b.w <= W && b.y + b.h <= H; }
bool overlap(const Box& a, const Box& b) {
    // The comparisons are strict, so boxes that share only an edge do not overlap: one from 0 to
    // 10 and one starting at 10 are apart.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(BuiltAssets, EverythingSitsOnTheScreenAtItsLayoutPlace) {
    Loaded l = loadPictures(list, lib);
    ASSERT_EQ(l.pics.size(), 35u);
    const std::vector<Picture>& p = l.pics;
    const int k = 21;
    const int cell = L(2), rows = L(7), cols = L(8);
    const int left = L(0), right = left + cols * cell;
    // L(1) is the top of the incoming row, the lowest one, and the board loses one pixel at each
    // end. With L(1) 420, 17 rows and a cell of 24, top is 37 and bottom 443, a height of 406 or
    // 17 * 24 - 2.
    const int top = L(1) - (rows - 1) * cell + 1, bottom = L(1) + cell - 1;
    // Button sheets stack their frames in one column, so a button covers only a part of its
    // picture's height on screen.
    auto framed = [&](int img, int frames) { return p[img].height / frames; };
    Box board{"board", left, top, right - left, bottom - top};
    EXPECT_TRUE(inside(board, 640, 480));
    // The board backdrop covers the board container.
    EXPECT_EQ(p[1].width, board.w);
    EXPECT_EQ(p[1].height, board.h);
    EXPECT_EQ(p[2].width, board.w) << "the incoming-row picture spans the board";

    // The order matters to the checks below, which use positions: 2 to 6 are the side buttons, 7
    // is the menu panel and 8 to 10 are the buttons on it. New boxes belong at the end.
    std::vector<Box> screen = {
        {"incoming row", L(0), L(1), p[2].width, p[2].height},
        {"board cleared", L(19), L(20), p[5].width, p[5].height},
        {"start button", L(21), L(22), p[9].width, framed(9, 6)},
        {"options button", L(23), L(24), p[10].width, framed(10, 2)},
        {"info button", L(25), L(26), p[11].width, framed(11, 2)},
        {"menu button", L(27), L(28), p[12].width, framed(12, 2)},
        {"web button", L(29), L(30), p[13].width, framed(13, 2)},
        {"menu panel", L(31), L(32), p[15].width, p[15].height},
        {"quit button", L(33), L(34), p[16].width, framed(16, 2)},
        {"continue button", L(35), L(36), p[17].width, framed(17, 2)},
        {"end-game button", L(37), L(38), p[18].width, framed(18, 2)},
        {"info panel", L(39), L(40), p[14].width, p[14].height},
        {"options panel", L(41), L(42), p[k + 1].width, p[k + 1].height},
        {"bonus label", L(43), L(44), p[k + 9].width, p[k + 9].height},
        {"bonus intro", L(45), L(46), p[k + 7].width, p[k + 7].height},
        {"time up", L(47), L(48), p[k + 8].width, p[k + 8].height},
        {"pause picture", L(15), L(16), p[k].width, p[k].height},
    };
    for (const Box& b : screen)
        EXPECT_TRUE(inside(b, 640, 480)) << b.what << " at (" << b.x << ", " << b.y << ") size " << b.w << "x" << b.h;
    // Pictures on the board fit inside it (board coordinates).
    EXPECT_TRUE(inside({"game over", L(11), L(12), p[3].width, p[3].height}, board.w, board.h));
    EXPECT_TRUE(inside({"level complete", L(13), L(14), p[4].width, p[4].height}, board.w, board.h));
    // The side buttons never overlap one another or the board.
    std::vector<Box> side(screen.begin() + 2, screen.begin() + 7);
    for (size_t i = 0; i < side.size(); i++) {
        EXPECT_FALSE(overlap(side[i], board)) << side[i].what;
        for (size_t j = i + 1; j < side.size(); j++)
            EXPECT_FALSE(overlap(side[i], side[j])) << side[i].what << " / " << side[j].what;
    }
    // The menu's buttons lie on the menu panel and apart.
    for (int i = 8; i <= 10; i++) {
        // Panel and buttons are both in screen coordinates, so all four edges are compared
        // directly; inside() would assume an origin at 0.
        EXPECT_TRUE(screen[i].x >= screen[7].x && screen[i].y >= screen[7].y &&
                    screen[i].x + screen[i].w <= screen[7].x + screen[7].w &&
                    screen[i].y + screen[i].h <= screen[7].y + screen[7].h)
            << screen[i].what;
        for (int j = i + 1; j <= 10; j++)
            EXPECT_FALSE(overlap(screen[i], screen[j])) << screen[i].what << " / " << screen[j].what;
    }
    // The daily button sits in the side column between the rows display and
    // start, apart from every other button; the daily panel covers the board
    // and holds its two buttons apart.
    Box daily{"daily button", L(67), L(68), p[k + 10].width, framed(k + 10, 2)};
    EXPECT_TRUE(inside(daily, 640, 480));
    EXPECT_FALSE(overlap(daily, board));
    for (const Box& b : side) EXPECT_FALSE(overlap(daily, b)) << b.what;
    // L(6) is the top of the lowest display, so the button may begin only below its digits.
    EXPECT_GE(daily.y, L(6) + p[7].height);
    // The daily panel has exactly the board's size, which is why its two buttons below are tested
    // against the board's width and height.
    EXPECT_EQ(p[k + 11].width, board.w);
    EXPECT_EQ(p[k + 11].height, board.h);
    Box play{"daily play", L(69), L(70), p[k + 12].width, framed(k + 12, 2)};
    Box copy{"daily copy", L(71), L(72), p[k + 13].width, framed(k + 13, 2)};
    EXPECT_TRUE(inside(play, board.w, board.h));
    EXPECT_TRUE(inside(copy, board.w, board.h));
    EXPECT_FALSE(overlap(play, copy));
    // The three displays sit in the side column, one under the other.
    int digitH = p[7].height;
    // Neighbouring displays must lie at least one digit height apart. L(4), L(5) and L(6) are
    // their tops from the upper to the lower one.
    EXPECT_GE(L(5) - L(4), digitH);
    EXPECT_GE(L(6) - L(5), digitH);
    EXPECT_TRUE(L(3) > right && L(3) <= 640);
}

TEST_F(BuiltAssets, OptionsPanelControlsFitThePanel) {
    Loaded l = loadPictures(list, lib);
    ASSERT_EQ(l.pics.size(), 35u);
    const std::vector<Picture>& p = l.pics;
    const int k = 21;
    const int W = p[k + 1].width, H = p[k + 1].height;
    const int knobW = p[k + 5].width, knobH = p[k + 5].height;
    // Knobs run from the slider's origin to origin + 255 at rows 128 and 167.
    EXPECT_LE(L(63) + 255 + knobW, W);
    EXPECT_LE(L(65) + 255 + knobW, W);
    EXPECT_GE(L(63), 0);
    // The rows are 39 pixels apart, so a knob may be at most 39 high.
    EXPECT_LE(128 + knobH, 167) << "the two knobs overlap";
    EXPECT_LE(167 + knobH, H);
    // The size of one frame in the sheet of 3 columns and 2 rows. All three level controls below
    // have it.
    const int lw = p[k + 6].width / 3, lh = p[k + 6].height / 2;
    // Each knob is entered with its whole path, not one position, so a control lying anywhere
    // under the travel is found.
    std::vector<Box> controls = {
        {"close", L(49), L(50), p[k + 2].width, p[k + 2].height / 2},
        {"high scores", L(51), L(52), p[k + 4].width, p[k + 4].height / 2},
        {"full screen", L(53), L(54), p[k + 3].width, p[k + 3].height},
        {"level 1", L(55), L(56), lw, lh},
        {"level 4", L(57), L(58), lw, lh},
        {"level 8", L(59), L(60), lw, lh},
        {"effects knob travel", L(63), 128, 255 + knobW, knobH},
        {"music knob travel", L(65), 167, 255 + knobW, knobH},
    };
    for (size_t i = 0; i < controls.size(); i++) {
        EXPECT_TRUE(inside(controls[i], W, H)) << controls[i].what;
        for (size_t j = i + 1; j < controls.size(); j++)
            EXPECT_FALSE(overlap(controls[i], controls[j])) << controls[i].what << " / " << controls[j].what;
    }
    EXPECT_TRUE(L(61) > 0 && L(61) < W && L(62) > 0 && L(62) < H) << "caption place";
}

// ---- the tools --------------------------------------------------------------------

struct ToolRun {
    // Stays -1 when the tool could not be started or was ended by a signal; otherwise it is the
    // exit code.
    int status = -1;
    std::string err;
};

// Runs a tool without a shell; standard error is captured.
ToolRun run(const std::vector<std::string>& argv) {
    ToolRun r;
    // mkstemp needs the six X at the end and overwrites them in place, so errPath points into this
    // string, which must not change or go away while the path is in use.
    std::string errFile = ::testing::TempDir() + "quadrill-tool-err-XXXXXX";
    char* errPath = &errFile[0];
    int fd = mkstemp(errPath);
    if (fd < 0)
        return r;
    pid_t pid = fork();
    // In the child, standard error goes to the temporary file and ordinary output is dropped,
    // which keeps the test log readable.
    if (pid == 0) {
        dup2(fd, 2);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, 1);
        // execv wants an array of pointers closed by a null. The pointers refer to the strings in
        // argv, which outlive the call.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // No search path is used, so the first argument must be the tool's path. The call returns
        // only when it fails.
        execv(args[0], args.data());
        // Leaves without exit handlers and without flushing stream buffers copied from the parent,
        // so the child cannot repeat test output. The code 127 differs from the 1 and 2 that the
        // tests expect.
        _exit(127);
    }
    int st = 0;
    // The child must have ended before the file is read, or its message could be incomplete.
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    close(fd);
    Bytes e;
    // Opened again by name, because the descriptor shared its position with the child and stands
    // behind the text it wrote.
    readFile(errPath, e);
    r.err.assign(e.begin(), e.end());
    unlink(errPath);
    return r;
}

class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testutil::makeScratchDir("assets");
        ASSERT_FALSE(dir.empty());
    }
    // Runs after a failed assertion in the test body as well, so failing tests do not leave their
    // directories behind.
    void TearDown() override { testutil::removeScratchDir(dir); }
    // Returns the full path for direct use in a tool's arguments. The stream closes on return, so
    // the bytes are in the file before a tool is started.
    std::string write(const std::string& name, const Bytes& b) {
        std::string p = dir + "/" + name;
        std::ofstream f(p, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
        return p;
    }
    std::string dir;
};

// A 1x1 GIF: smallest real picture for an archive entry.
const Bytes kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

TEST_F(Tools, ArchiveWriterProducesTheReadersFormat) {
    // Not a picture at all: the writer has to store any bytes, zero included, without looking at
    // their meaning.
    Bytes other = {0x00, 0xFF, 0x6B, 0x94, 'x'};
    std::string a = write("a.gif", kGif), b = write("b.dat", other);
    std::string out = dir + "/t.bin";
    // Each "-" stands for an empty entry; one at the front and one at the end show that neither
    // position gets lost.
    ToolRun r = run({QUADRILL_ARCHIVE_TOOL, out, "-", a, b, "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes got;
    ASSERT_TRUE(readFile(out, got));
    // Eight bytes of header, four lengths of four bytes and the contents: 8 + 16 + 35 + 5 = 64.
    const size_t expectSize = 8 + 4 * 4 + kGif.size() + other.size();
    ASSERT_EQ(got.size(), expectSize);
    EXPECT_EQ(archive::readBE32(&got[0]), 4u);
    EXPECT_EQ(archive::readBE32(&got[4]), (unsigned)expectSize);
    // The first entry is empty, so its length at 8 is followed directly by the second length at
    // 12, and the picture's bytes start at 16.
    EXPECT_EQ(archive::readBE32(&got[8]), 0u);
    EXPECT_EQ(archive::readBE32(&got[12]), (unsigned)kGif.size());
    // Stored bytes are scrambled with the key, so the signature is not in the clear.
    EXPECT_EQ(got[16], (unsigned char)('G' ^ archive::XOR_KEY));
    std::vector<Bytes> entries;
    std::string why;
    ASSERT_TRUE(readArchive(got, entries, why)) << why;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].empty());
    EXPECT_EQ(entries[1], kGif);
    EXPECT_EQ(entries[2], other);
    EXPECT_TRUE(entries[3].empty());
    EXPECT_EQ(inspect(entries[1]).format, "gif");
}

TEST_F(Tools, ToolsRefuseBadArgumentsAndLeaveNoOutput) {
    std::string gif = write("a.gif", kGif);
    // Status 2 marks a wrong command line and 1 an input that cannot be used. out names the file
    // that must not exist afterwards and is empty when the command names none.
    struct Case { std::vector<std::string> argv; int status; std::string out; };
    // The failing inputs include one that comes after a valid picture, an empty file and a
    // directory, so the tools also fail once work may have begun.
    std::vector<Case> cases = {
        {{QUADRILL_ARCHIVE_TOOL}, 2, ""},
        {{QUADRILL_ARCHIVE_TOOL, dir + "/x.bin"}, 2, dir + "/x.bin"},
        {{QUADRILL_ARCHIVE_TOOL, dir + "/x.BIN", gif}, 2, dir + "/x.BIN"},
        {{QUADRILL_ARCHIVE_TOOL, dir + "/y.bin", gif, dir + "/missing.png"}, 1, dir + "/y.bin"},
        {{QUADRILL_ARCHIVE_TOOL, dir + "/z.bin", write("empty.png", {})}, 1, dir + "/z.bin"},
        {{QUADRILL_RESLIB_TOOL}, 2, ""},
        {{QUADRILL_RESLIB_TOOL, dir + "/a.dll", "noequals"}, 2, dir + "/a.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/b.dll", "=" + gif}, 2, dir + "/b.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/c.dll", "sub/dir=" + gif}, 2, dir + "/c.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/d.dll", "+plus=" + gif}, 2, dir + "/d.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/e.dll", "a=" + gif, "a=" + gif}, 2, dir + "/e.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/f.dll", "a=" + dir + "/missing"}, 1, dir + "/f.dll"},
        {{QUADRILL_RESLIB_TOOL, dir + "/g.dll", "a=" + dir}, 1, dir + "/g.dll"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.argv)
            line += a + " ";
        ToolRun r = run(c.argv);
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_FALSE(r.err.empty()) << line << ": no message";
        // Only a wrong command line has to print the usage text; an unusable input needs just some
        // message.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage:"), std::string::npos) << line;
        }
        if (!c.out.empty()) {
            EXPECT_FALSE(fileExists(c.out)) << line;
            // The temporary name is checked as well, so a refused run may not leave a half-written
            // file under it either.
            EXPECT_FALSE(fileExists(c.out + ".tmp")) << line;
        }
    }
}

TEST_F(Tools, ResourceLibraryPackerMakesFileEntriesTheGameFinds) {
    Bytes text = {'h', 'e', 'l', 'l', 'o', '\r', '\n'};
    std::string out = dir + "/R.dll";
    // Each argument has the form name=path: the part before the sign becomes the resource name,
    // whatever the file is called.
    ToolRun r = run({QUADRILL_RESLIB_TOOL, out, "datfile=" + write("d.txt", text), "pic.gif=" + write("p.gif", kGif)});
    ASSERT_EQ(r.status, 0) << r.err;
    plat::Hmodule lib = plat::loadLibrary(out.c_str());
    ASSERT_NE(lib, nullptr) << plat::lastLibraryError();
    size_t size = 0;
    const unsigned char* d = plat::loadResource(lib, "FILE", "datfile", &size);
    ASSERT_NE(d, nullptr);
    // The size returned has to be right too, as the comparison covers exactly that many bytes,
    // carriage return and line feed included.
    EXPECT_EQ(Bytes(d, d + size), text);
    d = plat::loadResource(lib, "FILE", "pic.gif", &size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Bytes(d, d + size), kGif);
    EXPECT_EQ(plat::loadResource(lib, "FILE", "Datfile", &size), nullptr) << "names are exact";
    EXPECT_EQ(plat::loadResource(lib, "FILE", "missing", &size), nullptr);
    // Freed last, since d points to data obtained from the library.
    plat::freeLibrary(lib);
}

TEST_F(Tools, ShippedArchivesReadBackAsPictures) {
    int archives = 0;
    for (const char* name : {"buttons.bin", "menu.bin", "options.bin"}) {
        Bytes b;
        ASSERT_TRUE(readFile(binDir() + "/" + name, b)) << name;
        std::vector<Bytes> entries;
        std::string why;
        // Uses the same reader as the writer's test, so the shipped archives are held to the same
        // format rules as a freshly written one.
        ASSERT_TRUE(readArchive(b, entries, why)) << name << ": " << why;
        // An empty entry has no format and fails here, although the reader itself accepts it.
        for (size_t i = 0; i < entries.size(); i++)
            EXPECT_FALSE(inspect(entries[i]).format.empty()) << name << " entry " << i;
        archives++;
    }
    EXPECT_EQ(archives, 3);
}

}  // namespace
