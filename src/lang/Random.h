// A 256-word generator of the ISAAC family; lays out every board.
#pragma once
#include "lang/Object.h"
#include <cstdint>

namespace lang {

class IntArray;

class Random : public Object {
public:
    Random();
    ~Random() override;
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    void seed(IntArray* words);      // exactly 256 words
    uint32_t next();
    int nextInt(int n);              // 0..n inclusive
    bool isInstanceOf(const char* name) override;

    // The generator's whole state, so a recorded game can go on from exactly
    // where it started (a new seed would lay other boards).
    struct State {
        uint32_t results[256];
        uint32_t memory[256];
        uint32_t a, b, c;
        int remaining;   // 0..256
    };
    // Never seeded: as seeded with zeros, the way next() would start.
    void getState(State* out);
    // False (and nothing changed) when remaining is out of range.
    bool setState(const State& s);

    // The C run-time generator's seeding: state = tick, one draw k,
    // k mod 10000 discarded, then 256 words. The caller owns the array.
    static IntArray* seedWords(uint32_t tick);
    // The daily board's seeding, the same on every machine: h = FNV-1a
    // (64-bit) of text, then 128 steps of SplitMix64 from h, each giving
    // two words (low half first). The caller owns the array.
    static IntArray* textWords(const char* text);

private:
    uint32_t* results;
    uint32_t* memory;
    uint32_t a, b, c;
    int remaining;

    void generate();
};

}  // namespace lang
