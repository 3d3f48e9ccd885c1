// Settings and the ten best scores, kept per user in the settings store.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "lang/Vector.h"
#include "platform/Registry.h"
#include "platform/Sync.h"

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

class ScoreEntry : public lang::Object {
public:
    ScoreEntry(const lang::String& n, int s, int l) : name(n), score(s), level(l) {}
    lang::String name;
    int score;
    int level;
    // The file name of the entry's replay in the replay folder; empty for none.
    lang::String replay;
};

// Writes reach the store on a writer thread of this object, in the order
// they were made, each call's values in one update of the file: the score
// table is never half written, and no caller (the render thread holding the
// canvas's monitor, say) waits for the disk. Reads see every write made so
// far, stored or not. addScore alone writes at once, on the caller's thread:
// it must read the table as stored (another running copy may have added to
// it) and write the result in the same update.
class User : public lang::Object {
public:
    User();
    ~User() override;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    virtual void open(const lang::String& appName);
    virtual int getInt(const lang::String& name, int def);
    virtual void setInt(const lang::String& name, int value);
    // Values that belong together, stored in one update.
    virtual void setInts(const std::vector<std::pair<const char*, int>>& values);
    virtual lang::String getString(const lang::String& name, const lang::String& def);
    virtual void setString(const lang::String& name, const lang::String& value);
    virtual void deleteValue(const lang::String& name);
    // replay: the entry's replay file name (REPLAY<i>), empty for none.
    virtual int addScore(const lang::String& name, int level, int score, const lang::String& replay = lang::String());
    // Entry i's replay file name; empty for none.
    virtual lang::String getScoreReplay(int i);
    virtual lang::String* getScoreName(int i);
    virtual int getScoreLevel(int i);
    virtual int getScore(int i);
    virtual void clearScores();
    bool isInstanceOf(const char* name) override;

    // Waits until every write made so far is in the store.
    void flush();

    int scoreCount() { return scores.size(); }

    static const int kTableSize = 10;

protected:
    // Every write ends here: one group, one update of the store.
    virtual void writeGroup(std::vector<plat::RegChange> changes);

private:
    plat::RegKey* registryKey;
    lang::Vector scores;

    // Groups waiting for the writer; the front one is being written.
    std::deque<std::vector<plat::RegChange>> pending;
    plat::RecursiveLock pendingLock;
    plat::Event wake;
    plat::Event idle;
    plat::Hthread writer;
    bool quit;

    ScoreEntry* entry(int i);
    void setTable(const std::vector<lang::Ref<ScoreEntry>>& table);
    // The newest unwritten change of a value, if any.
    bool pendingChange(const lang::String& name, plat::RegChange* out);
    static unsigned writerMain(void* self);
    void writeLoop();
};
