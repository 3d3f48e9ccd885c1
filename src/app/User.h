// Settings and the ten best scores, kept per user in the settings store.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "lang/Vector.h"

namespace plat { struct RegKey; }

class ScoreEntry : public lang::Object {
public:
    ScoreEntry(const lang::String& n, int s, int l) : name(n), score(s), level(l) {}
    lang::String name;
    int score;
    int level;
};

class User : public lang::Object {
public:
    User();
    ~User() override;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    virtual void open(const lang::String& appName);
    virtual int getInt(const lang::String& name, int def);
    virtual void setInt(const lang::String& name, int value);
    virtual lang::String getString(const lang::String& name, const lang::String& def);
    virtual void setString(const lang::String& name, const lang::String& value);
    virtual void deleteValue(const lang::String& name);
    virtual int addScore(const lang::String& name, int level, int score);
    virtual lang::String* getScoreName(int i);
    virtual int getScoreLevel(int i);
    virtual int getScore(int i);
    virtual void clearScores();
    bool isInstanceOf(const char* name) override;

    int scoreCount() { return scores.size(); }

    static const int kTableSize = 10;

private:
    plat::RegKey* registryKey;
    lang::Vector scores;

    ScoreEntry* entry(int i);
    void writeTable();
};
