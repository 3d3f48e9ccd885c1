/*
 * Keeps a user's settings and score table in a registry-style store, with changes queued for a
 * background thread. Setters, addScore and clearScores hand writeGroup a group of changes, and
 * writeLoop applies the queued groups one at a time. getInt and getString look in the queue before
 * the store, so a value just set is read back at once. pendingLock guards the queue, and idle
 * tells flush when it has drained. open must come before any write, because writes without a key
 * are dropped.
 */
#include "app/User.h"
#include "app/Settings.h"
#include "platform/Registry.h"

#include <cstring>
#include <string>

using lang::String;

namespace {
String emptyName;

String indexed(const char* prefix, int i) {
    String s(prefix, 16);
    s += i;
    return s;
}
}  // namespace

User::User()
    : registryKey(nullptr), scores(10), wake(false), idle(true, true), writer(nullptr), quit(false) {}

// The order matters: quit is set under the lock, then wake rouses the writer, which leaves only
// once the queue is empty. The key is closed after the join because the writer uses it until then.
User::~User() {
    if (writer) {
        flush();
        pendingLock.lock();
        quit = true;
        pendingLock.unlock();
        wake.set();
        plat::joinThread(writer, -1);
        plat::closeThread(writer);
    }
    plat::regCloseKey(registryKey);
}

// ---- the writer

unsigned User::writerMain(void* self) {
    static_cast<User*>(self)->writeLoop();
    return 0;
}

void User::writeLoop() {
    for (;;) {
        wake.wait(-1);
        for (;;) {
            pendingLock.lock();
            // The empty test and idle.set share one hold of the lock, so a group queued meanwhile
            // cannot be reported as drained. quit is looked at only here, so groups already queued
            // are written before the thread ends.
            if (pending.empty()) {
                idle.set();
                bool done = quit;
                pendingLock.unlock();
                if (done) return;
                break;
            }
            // Stays queued while it is written, so reads still see it.
            std::vector<plat::RegChange> changes = pending.front();
            pendingLock.unlock();
            // Done without the lock, so callers can go on reading and queueing while the store is
            // busy. New groups join at the back, so the front is still this one when it is popped.
            plat::regApply(registryKey, changes);
            pendingLock.lock();
            pending.pop_front();
            pendingLock.unlock();
        }
    }
}

void User::writeGroup(std::vector<plat::RegChange> changes) {
    if (!registryKey || changes.empty()) return;   // the store is unusable: writes are lost
    pendingLock.lock();
    if (!writer) writer = plat::createThread(writerMain, this);
    if (!writer) {
        // No thread to be had: write here and now.
        pendingLock.unlock();
        plat::regApply(registryKey, changes);
        return;
    }
    pending.push_back(std::move(changes));
    // Cleared under the same lock as the push, so a flush that starts after this call waits for
    // the group.
    idle.reset();
    pendingLock.unlock();
    // Only after the push: an earlier signal could be used up on an empty queue, leaving the group
    // to wait for the next write.
    wake.set();
}

void User::flush() {
    pendingLock.lock();
    // Without a thread nothing has ever been queued, so there is nothing to wait for.
    bool started = writer != nullptr;
    pendingLock.unlock();
    if (started) idle.wait(-1);
}

bool User::pendingChange(const String& name, plat::RegChange* out) {
    pendingLock.lock();
    bool found = false;
    // Searches from the newest group back, and from the last change within a group, so the latest
    // write wins: with 1 and then 2 queued for a name, 2 is found. The change is copied out
    // because the writer may pop its group once the lock is dropped.
    for (auto b = pending.rbegin(); b != pending.rend() && !found; ++b)
        for (auto c = b->rbegin(); c != b->rend(); ++c)
            if (c->name == name.text()) {
                *out = *c;
                found = true;
                break;
            }
    pendingLock.unlock();
    return found;
}

namespace {

plat::RegChange intChange(const char* name, int value) {
    int32_t v = value;
    return plat::RegChange{name, plat::REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)};
}

plat::RegChange textChange(const char* name, const String& value) {
    std::string text(value.text(), size_t(value.length()));
    text = text.substr(0, text.find('\0'));   // the text ends at its NUL
    return plat::RegChange{name, plat::REG_SZ, text};
}

}  // namespace

// ---- settings

void User::open(const String& appName) {
    // The writer uses registryKey, so queued groups must land under the old key before it is
    // closed.
    flush();
    String path = String("Software\\Marbelton\\") + appName;
    plat::regCloseKey(registryKey);
    registryKey = plat::regOpenKey(path.text());
    if (!registryKey) registryKey = plat::regCreateKey(path.text());
    scores.removeAllElements();
    for (int i = 0; i < kTableSize; i++) {
        int s = getInt(indexed(settings::SCORE, i), -1);
        // -1 marks a missing row. It is skipped, not taken as the end, so with rows 0 and 2
        // stored, row 2 becomes entry 1.
        if (s == -1) continue;
        ScoreEntry* e = new ScoreEntry(getString(indexed(settings::SCORE_NAME, i), ""), s, getInt(indexed(settings::LEVEL, i), 0));
        scores.addElement(e);
        e->release();
    }
}

int User::getInt(const String& name, int def) {
    plat::RegChange c;
    if (pendingChange(name, &c)) {
        if (c.type != plat::REG_DWORD) return def;
        int32_t v;
        std::memcpy(&v, c.data.data(), 4);
        return v;
    }
    int32_t v = 0;
    int type = 0;
    size_t size = sizeof v;
    if (plat::regQueryValue(registryKey, name.text(), &type, &v, &size) != plat::REG_OK || type != plat::REG_DWORD)
        return def;
    return v;
}

void User::setInt(const String& name, int value) { writeGroup({intChange(name.text(), value)}); }

void User::setInts(const std::vector<std::pair<const char*, int>>& values) {
    std::vector<plat::RegChange> changes;
    for (auto& nv : values) changes.push_back(intChange(nv.first, nv.second));
    writeGroup(std::move(changes));
}

String User::getString(const String& name, const String& def) {
    plat::RegChange c;
    if (pendingChange(name, &c)) {
        // As the store answers: a value longer than the buffer gives the default.
        if (c.type == plat::REG_NONE || c.data.size() + 1 > 1023) return def;
        size_t n = 0;
        while (n < c.data.size() && c.data[n]) n++;
        return String(c.data.c_str(), 0, int(n));
    }
    char buf[1024];
    size_t size = 1023;
    int type = 0;
    if (plat::regQueryValue(registryKey, name.text(), &type, buf, &size) != plat::REG_OK) return def;
    // Never beyond the bytes stored, even when they hold no NUL.
    size_t n = 0;
    while (n < size && n < 1023 && buf[n]) n++;
    return String(buf, 0, int(n));
}

void User::setString(const String& name, const String& value) { writeGroup({textChange(name.text(), value)}); }

void User::deleteValue(const String& name) {
    writeGroup({plat::RegChange{name.text(), plat::REG_NONE, std::string()}});
}

ScoreEntry* User::entry(int i) { return static_cast<ScoreEntry*>(scores.elementAt(i)); }

int User::addScore(const String& name, int level, int score) {
    ScoreEntry* e = new ScoreEntry(name, score, level);
    int at = -1;
    for (int i = 0; i < scores.size(); i++) {
        // Strictly less, so a tie goes below the older score: with 500, 300, 300 in the table, 400
        // is inserted at index 1 and another 300 is appended at index 3.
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

// The whole table in one update: a crash leaves the old table or the new
// one, never a mixture.
void User::writeTable() {
    std::vector<plat::RegChange> changes;
    for (int i = 0; i < scores.size() && i < kTableSize; i++) {
        ScoreEntry* e = entry(i);
        String name = e->name;
        // Far longer than any name the panel takes; the store refuses more.
        if (size_t(name.length()) > plat::REG_MAX_TEXT) name = name.substring(0, int(plat::REG_MAX_TEXT));
        changes.push_back(textChange(indexed(settings::SCORE_NAME, i).text(), name));
        changes.push_back(intChange(indexed(settings::SCORE, i).text(), e->score));
        changes.push_back(intChange(indexed(settings::LEVEL, i).text(), e->level));
    }
    writeGroup(std::move(changes));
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
    // Ten rows of three values make thirty deletions in one group. Until it is written, reads find
    // the deletions in the queue and give the defaults.
    std::vector<plat::RegChange> changes;
    for (int i = 0; i < kTableSize; i++)
        for (const char* prefix : {settings::SCORE_NAME, settings::SCORE, settings::LEVEL})
            changes.push_back(plat::RegChange{indexed(prefix, i).text(), plat::REG_NONE, std::string()});
    writeGroup(std::move(changes));
    scores.removeAllElements();
}

bool User::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "User") || Object::isInstanceOf(name);
}
