/*
 * Produces repeatable 32-bit words in batches of 256. Seeding spreads the given words through the
 * memory table and makes the first batch; later batches come from stirring that table in place
 * with a, b and c. Draws walk a batch from index 255 down to 0, with remaining counting the words
 * left. Both buffers stay null until a seed, a restored state or a first use fills them.
 */
#include "lang/Random.h"
#include "lang/Arrays.h"

namespace lang {

namespace {

// k must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
inline uint32_t rotr(uint32_t v, int k) { return (v >> k) | (v << (32 - k)); }

// Each step reads words the steps before it changed, so their order is part of the sequence.
inline void mix(uint32_t* s) {
    s[0] ^= s[1] << 11;      s[3] += s[0]; s[1] += s[2];
    s[1] ^= rotr(s[2], 2);   s[4] += s[1]; s[2] += s[3];
    s[2] ^= s[3] << 8;       s[5] += s[2]; s[3] += s[4];
    s[3] ^= rotr(s[4], 16);  s[6] += s[3]; s[4] += s[5];
    s[4] ^= s[5] << 10;      s[7] += s[4]; s[5] += s[6];
    s[5] ^= rotr(s[6], 4);   s[0] += s[5]; s[6] += s[7];
    s[6] ^= s[7] << 8;       s[1] += s[6]; s[7] += s[0];
    s[7] ^= rotr(s[0], 9);   s[2] += s[7]; s[0] += s[1];
}

}  // namespace

Random::Random() : results(nullptr), memory(nullptr), a(0), b(0), c(0), remaining(0) {}

Random::~Random() {
    delete[] results;
    delete[] memory;
}

void Random::seed(IntArray* words) {
    delete[] results;
    delete[] memory;
    results = new uint32_t[256]();
    memory = new uint32_t[256]();
    int n = words ? words->length() : 0;
    // results only carries the seed words here; generate() overwrites it below. A null or short
    // array is padded with zeros.
    for (int i = 0; i < 256; i++) results[i] = i < n ? uint32_t((*words)[i]) : 0;
    a = b = c = 0;
    uint32_t s[8];
    for (auto& v : s) v = 0x9E3779B9u;
    for (int i = 0; i < 4; i++) mix(s);
    for (int i = 0; i < 256; i += 8) {
        for (int j = 0; j < 8; j++) s[j] += results[i + j];
        mix(s);
        for (int j = 0; j < 8; j++) memory[i + j] = s[j];
    }
    // The second pass lets the last seed words reach the first memory entries too.
    for (int i = 0; i < 256; i += 8) {
        for (int j = 0; j < 8; j++) s[j] += memory[i + j];
        mix(s);
        for (int j = 0; j < 8; j++) memory[i + j] = s[j];
    }
    generate();
    remaining = 256;
}

void Random::generate() {
    c = c + 1;
    b = b + c;
    for (int i = 0; i < 256; i++) {
        uint32_t x = memory[i];
        switch (i & 3) {
            case 0: a ^= a << 13; break;
            case 1: a ^= rotr(a, 6); break;
            case 2: a ^= a << 2; break;
            case 3: a ^= rotr(a, 16); break;
        }
        // Wraps to the opposite half: for i below 128 an entry not yet rewritten, afterwards one
        // already renewed in this batch.
        a = a + memory[(i + 128) & 255];
        uint32_t y = memory[(x >> 2) & 255] + a + b;
        memory[i] = y;
        b = memory[(y >> 10) & 255] + x;
        results[i] = b;
    }
}

uint32_t Random::next() {
    if (!results) {   // never seeded: behave as seeded with zeros
        IntArray zeros(256);
        seed(&zeros);
    }
    if (remaining == 0) {
        generate();
        // 255, not 256, because this call already takes results[255].
        remaining = 255;
    } else {
        remaining--;
    }
    return results[remaining];
}

// Draws just enough high bits to hold n and redraws values above it, which keeps the results even.
// For n = 5 that is 3 bits, with 6 and 7 rejected. One call may therefore use several words, and n
// = 0 still uses at least one.
int Random::nextInt(int n) {
    SyncLock s(this);
    if (n < 0) n = 0;
    int bits = 1;
    while (bits < 31 && (uint32_t(n) >> bits) != 0) bits++;
    uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    uint32_t v;
    do {
        v = (next() >> (32 - bits)) & mask;
    } while (v > uint32_t(n));
    return int(v);
}

void Random::getState(State* out) {
    SyncLock s(this);
    if (!results) {
        IntArray zeros(256);
        seed(&zeros);
    }
    for (int i = 0; i < 256; i++) {
        out->results[i] = results[i];
        out->memory[i] = memory[i];
    }
    out->a = a;
    out->b = b;
    out->c = c;
    out->remaining = remaining;
}

bool Random::setState(const State& st) {
    // Checked before anything is written; 256 is a fresh batch, 0 makes the next draw generate
    // one.
    if (st.remaining < 0 || st.remaining > 256) return false;
    SyncLock s(this);
    if (!results) {
        results = new uint32_t[256]();
        memory = new uint32_t[256]();
    }
    for (int i = 0; i < 256; i++) {
        results[i] = st.results[i];
        memory[i] = st.memory[i];
    }
    a = st.a;
    b = st.b;
    c = st.c;
    remaining = st.remaining;
    return true;
}

bool Random::isInstanceOf(const char* name) {
    return classNameIs(name, "Random") || Object::isInstanceOf(name);
}

IntArray* Random::seedWords(uint32_t tick) {
    uint32_t state = tick;
    auto rand = [&state]() -> int {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    };
    // Tick 0 gives k = 38, so 38 more draws are dropped and the 40th becomes word 0.
    int k = rand();
    for (int i = 0; i < k % 10000; i++) rand();
    IntArray* words = new IntArray(256);
    for (int i = 0; i < 256; i++) (*words)[i] = rand();
    return words;
}

IntArray* Random::textWords(const char* text) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char* p = text ? text : ""; *p; p++) {
        // The unsigned cast keeps bytes above 127 from sign-extending where char is signed.
        h ^= uint8_t(*p);
        h *= 0x100000001B3ull;
    }
    IntArray* words = new IntArray(256);
    for (int i = 0; i < 256; i += 2) {
        h += 0x9E3779B97F4A7C15ull;
        uint64_t z = h;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        (*words)[i] = int(uint32_t(z));
        (*words)[i + 1] = int(uint32_t(z >> 32));
    }
    return words;
}

}  // namespace lang
