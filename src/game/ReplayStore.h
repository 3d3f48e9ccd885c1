// The replays kept for the player, in their own folder: last.qrp (the last
// game, whatever its score) and one file per top-ten entry, named in the
// score table (REPLAY<i>). Files are written on a thread of this object, in
// order, each atomically, so the render thread that ends a game never waits
// for the disk.
#pragma once
#include "platform/Sync.h"

#include <deque>
#include <string>
#include <vector>

class ReplayStore {
public:
    // folder: where the files go (plat::playerDataFolder("replays") in the
    // game); program and data: the version and data digest files name.
    ReplayStore(const std::string& folder, const std::string& program, const std::string& data);
    ~ReplayStore();
    ReplayStore(const ReplayStore&) = delete;
    ReplayStore& operator=(const ReplayStore&) = delete;

    static constexpr const char* LAST = "last.qrp";

    const std::string& folder() const { return dir; }
    const std::string& program() const { return programVersion; }
    const std::string& data() const { return dataDigest; }

    // Queues bytes to be written as last.qrp.
    void saveLast(const std::string& bytes);
    // Queues bytes under a new name of their own, which it returns.
    std::string saveEntry(const std::string& bytes);
    // Queues bytes under a name of the caller's (one isReplayName takes);
    // false, and nothing queued, for any other name.
    bool saveAs(const std::string& name, const std::string& bytes);
    // Queues the removal of every replay but last.qrp and those in keep
    // (run after the writes queued before it).
    void keepOnly(const std::vector<std::string>& keep);
    // Waits until everything queued is done.
    void flush();

    // A name this store could have made: letters, digits, "-" and "_",
    // then ".qrp"; nothing that leaves the folder.
    static bool isReplayName(const std::string& name);
    // The path of a stored replay; "" for a name that is not one.
    std::string pathOf(const std::string& name) const;

private:
    struct Job {
        std::string name;    // empty: keep only `keep`
        std::string bytes;
        std::vector<std::string> keep;
    };
    std::string dir, programVersion, dataDigest;
    std::deque<Job> jobs;
    plat::RecursiveLock lock;
    plat::Event wake, idle;
    plat::Hthread writer;
    bool quit;
    unsigned serial;
    bool reported;

    void queue(Job job);
    void run(const Job& job);
    static unsigned writerMain(void* self);
    void writeLoop();
};
