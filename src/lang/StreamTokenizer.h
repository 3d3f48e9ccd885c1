// Splits a stream into words, numbers and quoted texts.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"

namespace lang {

class InputStream;

class StreamTokenizer : public Object {
public:
    enum { TOKEN_WORD = -4, TOKEN_NUMBER = -3, TOKEN_EOL = -2, TOKEN_EOF = -1 };
    enum CharType { WORD = 0, SEPARATOR = 1, NUMBER = 2, COMMENT = 3, LINE_END = 5, QUOTE = 6 };

    explicit StreamTokenizer(InputStream* stream);
    ~StreamTokenizer() override;
    StreamTokenizer(const StreamTokenizer&) = delete;
    StreamTokenizer& operator=(const StreamTokenizer&) = delete;

    void setEolSignificant(bool on) { eolSignificant = on; }
    void setCommentChar(int c) { types[c & 255] = COMMENT; }
    void setQuoteChar(int c) { types[c & 255] = QUOTE; }
    void setNumberChars();
    void setWhitespaceChars(int lo, int hi);
    // Any type, including ones the tokenizer does not know (they raise on use).
    void setCharType(int c, int type) { types[c & 255] = (unsigned char)type; }

    int nextToken();
    String toString() override;
    bool isInstanceOf(const char* name) override;

    int lineNumber;
    String tokenText;
    double tokenNumber;
    int tokenType;

private:
    static const int kEnd = 0xFF;      // nothing read yet / end of input
    bool eolSignificant;
    unsigned char types[256];
    int peek;                          // -2: nothing read yet
    bool peekEmpty;
    InputStream* stream;

    void readPeek();
    void skipComment();
};

}  // namespace lang
