#include "app/User.h"
#include "app/Settings.h"
#include "platform/Registry.h"

#include <cstring>

using lang::String;

namespace {
String emptyName;

String indexed(const char* prefix, int i) {
    String s(prefix, 16);
    s += i;
    return s;
}
}  // namespace

User::User() : registryKey(nullptr), scores(10) {}

User::~User() {
    plat::regCloseKey(registryKey);
}

void User::open(const String& appName) {
    String path = String("Software\\Marbelton\\") + appName;
    plat::regCloseKey(registryKey);
    registryKey = plat::regOpenKey(path.text());
    if (!registryKey) registryKey = plat::regCreateKey(path.text());
    scores.removeAllElements();
    for (int i = 0; i < kTableSize; i++) {
        int s = getInt(indexed(settings::SCORE, i), -1);
        if (s == -1) continue;
        ScoreEntry* e = new ScoreEntry(getString(indexed(settings::SCORE_NAME, i), ""), s, getInt(indexed(settings::LEVEL, i), 0));
        scores.addElement(e);
        e->release();
    }
}

int User::getInt(const String& name, int def) {
    int32_t v = 0;
    int type = 0;
    size_t size = sizeof v;
    if (plat::regQueryValue(registryKey, name.text(), &type, &v, &size) != plat::REG_OK || type != plat::REG_DWORD)
        return def;
    return v;
}

void User::setInt(const String& name, int value) {
    int32_t v = value;
    plat::regSetValue(registryKey, name.text(), plat::REG_DWORD, &v, sizeof v);
}

String User::getString(const String& name, const String& def) {
    char buf[1024];
    size_t size = 1023;
    int type = 0;
    if (plat::regQueryValue(registryKey, name.text(), &type, buf, &size) != plat::REG_OK) return def;
    // Never beyond the bytes stored, even when they hold no NUL.
    size_t n = 0;
    while (n < size && n < 1023 && buf[n]) n++;
    return String(buf, 0, int(n));
}

void User::setString(const String& name, const String& value) {
    plat::regSetValue(registryKey, name.text(), plat::REG_SZ, value.text(), size_t(value.length()) + 1);
}

void User::deleteValue(const String& name) { plat::regDeleteValue(registryKey, name.text()); }

ScoreEntry* User::entry(int i) { return static_cast<ScoreEntry*>(scores.elementAt(i)); }

int User::addScore(const String& name, int level, int score) {
    ScoreEntry* e = new ScoreEntry(name, score, level);
    int at = -1;
    for (int i = 0; i < scores.size(); i++) {
        if (entry(i)->score < score) {
            scores.insertElementAt(e, i);
            at = i;
            break;
        }
    }
    if (at < 0) {
        if (scores.size() >= kTableSize) {
            e->release();
            return -1;
        }
        scores.addElement(e);
        at = scores.size() - 1;
    }
    e->release();
    writeTable();
    return at;
}

void User::writeTable() {
    for (int i = 0; i < scores.size() && i < kTableSize; i++) {
        ScoreEntry* e = entry(i);
        setString(indexed(settings::SCORE_NAME, i), e->name);
        setInt(indexed(settings::SCORE, i), e->score);
        setInt(indexed(settings::LEVEL, i), e->level);
    }
}

String* User::getScoreName(int i) {
    if (i < scores.size()) return &entry(i)->name;
    return &emptyName;
}

int User::getScoreLevel(int i) { return i < scores.size() ? entry(i)->level : 0; }

int User::getScore(int i) { return i < scores.size() ? entry(i)->score : -1; }

// Every index of the stored table goes, not only those loaded into memory:
// a value left under a higher index would come back as a score at the next start.
void User::clearScores() {
    for (int i = 0; i < kTableSize; i++) {
        deleteValue(indexed(settings::SCORE_NAME, i));
        deleteValue(indexed(settings::SCORE, i));
        deleteValue(indexed(settings::LEVEL, i));
    }
    scores.removeAllElements();
}

bool User::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "User") || Object::isInstanceOf(name);
}
