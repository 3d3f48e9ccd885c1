// libFuzzer target: arbitrary bytes as the asset list, through the
// tokenizer on its own (every token to the end) and through the canvas's
// reader (every list it fills, read back).
#include "app/GameCanvas.h"
#include "fuzz_scratch.h"
#include "lang/Arrays.h"
#include "lang/StreamTokenizer.h"
#include "lang/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

volatile long long sink;

struct ListCanvas : GameCanvas {
    using GameCanvas::imageNameList;
    using GameCanvas::layout;
    using GameCanvas::soundNameList;
    using GameCanvas::textList;
};

std::string folder() {
    static std::string dir = fuzzScratchDir("list");
    return dir;
}

long long touch(lang::StringArray& list) {
    long long n = list.length();
    for (int i = 0; i < list.length(); i++)
        if (lang::String* s = list.get(i)) {
            for (int j = 0; j < s->length(); j++) n += (unsigned char)s->text()[j];
        }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    long long sum = 0;

    // The tokenizer as the list reader sets it up. Every call consumes at
    // least one byte or ends, so more tokens than bytes is a hang.
    lang::ByteArrayInputStream* in = new lang::ByteArrayInputStream(data, int(size));
    lang::StreamTokenizer* t = new lang::StreamTokenizer(in);
    t->setEolSignificant(false);
    t->setCommentChar(59);
    t->setQuoteChar(34);
    t->setNumberChars();
    size_t tokens = 0;
    for (int tok; (tok = t->nextToken()) != lang::StreamTokenizer::TOKEN_EOF;) {
        if (++tokens > size + 1) std::abort();
        if (tok == lang::StreamTokenizer::TOKEN_NUMBER) sum += t->tokenNumber > 0 ? 1 : 0;   // may be huge or infinite
        else sum += t->tokenText.length();
    }
    t->release();
    in->release();

    // The canvas's reader, from a file as the game reads one.
    std::string path = folder() + "/list.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    ListCanvas* c = new ListCanvas;
    c->init(folder().c_str(), nullptr, "list.dat", -1);
    c->loadAssetList(folder().c_str());
    sum += touch(c->imageNameList) + touch(c->soundNameList) + touch(c->textList);
    for (int i = 0; i < c->layout.length(); i++) sum += c->layout[i];
    c->release();
    sink = sum;
    return 0;
}
