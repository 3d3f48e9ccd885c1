/*
 * Cuts a byte stream into tokens with one byte of lookahead and a table that gives each byte value
 * a class. The table should be set up first, because nextToken consults it for each byte: it skips
 * separators and comments, then lets the class of the first byte left choose how the token is
 * gathered. The result stays in tokenType, with tokenText or tokenNumber beside it, until a later
 * call replaces it.
 */
#include "lang/StreamTokenizer.h"
#include "lang/Exception.h"
#include "lang/Streams.h"

namespace lang {

StreamTokenizer::StreamTokenizer(InputStream* s)
    : lineNumber(1), tokenNumber(0), tokenType(TOKEN_EOF), eolSignificant(false), peek(kEnd), peekEmpty(true), stream(s) {
    // The tokenizer holds its own reference until its destructor releases it.
    if (stream) stream->addRef();
    for (int i = 0; i < 256; i++) types[i] = WORD;
    for (int i = 0; i <= 32; i++) types[i] = SEPARATOR;
    // Must follow the loop above, which made 13 a separator. 10 stays a separator, so CR LF gives
    // one line end, not two.
    types[13] = LINE_END;
}

StreamTokenizer::~StreamTokenizer() {
    if (stream) stream->release();
}

void StreamTokenizer::setNumberChars() {
    // Until this is called digits are word bytes. Afterwards a digit ends a word, so "ab12" gives
    // the word "ab" and then the number 12.
    for (int c = '0'; c <= '9'; c++) types[c] = NUMBER;
    types[int('-')] = NUMBER;
    types[int('.')] = NUMBER;
}

void StreamTokenizer::setWhitespaceChars(int lo, int hi) {
    if (lo < 0) lo = 0;
    if (hi > 255) hi = 255;
    for (int c = lo; c <= hi; c++) types[c] = SEPARATOR;
}

// A byte 0xFF and the end of input are the same marker.
void StreamTokenizer::readPeek() {
    int c = stream ? stream->read() : -1;
    peek = c < 0 ? kEnd : (c & 255);
    peekEmpty = false;
}

void StreamTokenizer::skipComment() {
    while (peek != kEnd && types[peek] != LINE_END) readPeek();
}

int StreamTokenizer::nextToken() {
    if (peekEmpty) readPeek();
    if (peek == kEnd) return tokenType = TOKEN_EOF;
    if (types[peek] == COMMENT) skipComment();
    while (peek != kEnd && (types[peek] == SEPARATOR || (types[peek] == LINE_END && !eolSignificant))) {
        readPeek();
        if (peek != kEnd && types[peek] == COMMENT) skipComment();
    }
    if (peek == kEnd) return tokenType = TOKEN_EOF;

    switch (types[peek]) {
        case WORD:
            tokenText = char(peek);
            for (;;) {
                readPeek();
                if (peek == kEnd || types[peek] != WORD) break;
                tokenText += char(peek);
            }
            tokenType = TOKEN_WORD;
            break;
        case NUMBER: {
            double value = 0;
            bool negative = false;
            int point = -1, digits = 0;
            while (peek != kEnd && types[peek] == NUMBER) {
                if (peek == '-') negative = true;
                else if (peek == '.') point = digits;
                else {
                    value = value * 10 + (peek - '0');
                    digits++;
                }
                readPeek();
            }
            // "12.5" arrives here with value 125, digits 3 and point 2, so one multiplication by
            // 0.1 gives 12.5.
            if (point >= 0)
                for (int i = 0; i < digits - point; i++) value *= 0.1;
            if (negative) value = -value;
            tokenNumber = value;
            tokenType = TOKEN_NUMBER;
            break;
        }
        case LINE_END:
            tokenType = TOKEN_EOL;
            lineNumber++;
            // The byte after the line end is left for the next call to read. Without the flag,
            // peek would still hold this line end and return it again.
            peekEmpty = true;
            break;
        case QUOTE:
            tokenText = "";
            for (;;) {
                readPeek();
                if (peek == kEnd) break;
                // A byte of class QUOTE closes the text whichever character opened it, and the
                // extra read steps past it. End of input closes the text too.
                if (types[peek] == QUOTE) {
                    readPeek();
                    break;
                }
                tokenText += char(peek);
            }
            tokenType = '"';
            break;
        default:
            throw new Exception("Invalid character type");
    }
    return tokenType;
}

String StreamTokenizer::toString() {
    switch (tokenType) {
        case TOKEN_WORD: return tokenText;
        case TOKEN_NUMBER: return String(tokenNumber);
        case TOKEN_EOL: return String("EOL");
        case TOKEN_EOF: return String("EOF");
        default: return String(char(tokenType));
    }
}

bool StreamTokenizer::isInstanceOf(const char* name) {
    return classNameIs(name, "StreamTokenizer") || Object::isInstanceOf(name);
}

}  // namespace lang
