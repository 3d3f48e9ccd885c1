/*
 * Queues replay writes and clean-ups as jobs and carries them out in order on one writer thread.
 * The public calls build a Job and hand it to queue, which starts the thread with the first job
 * and wakes it; writeLoop then drains the deque through run. The lock guards the deque, the serial
 * and the quit flag, and the idle event tells flush that the deque is empty and the last job
 * finished.
 */
#include "game/ReplayStore.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

ReplayStore::ReplayStore(const std::string& folder, const std::string& program, const std::string& data)
    : dir(folder), programVersion(program), dataDigest(data), wake(false), idle(true, true), writer(nullptr),
      quit(false), serial(0), reported(false) {}

ReplayStore::~ReplayStore() {
    if (!writer) return;
    flush();
    // quit is set under the lock and before the wake; a thread woken earlier could see it false
    // and wait again for good.
    lock.lock();
    quit = true;
    lock.unlock();
    wake.set();
    plat::joinThread(writer, -1);
    plat::closeThread(writer);
}

bool ReplayStore::isReplayName(const std::string& name) {
    // At least one character must precede the ending. The loop then covers the whole stem, so
    // "a.b.qrp" fails on its first dot and no slash gets through.
    if (name.size() < 5 || name.size() > 64 || name.compare(name.size() - 4, 4, ".qrp") != 0) return false;
    for (size_t i = 0; i + 4 < name.size(); i++) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string ReplayStore::pathOf(const std::string& name) const {
    return isReplayName(name) ? dir + "/" + name : std::string();
}

void ReplayStore::saveLast(const std::string& bytes) { queue(Job{LAST, bytes, {}}); }

std::string ReplayStore::saveEntry(const std::string& bytes) {
    // The time makes names unique across runs, the serial within one.
    char name[64];
    lock.lock();
    unsigned n = ++serial;
    lock.unlock();
    std::snprintf(name, sizeof name, "game-%lld-%u-%u.qrp", (long long)std::time(nullptr), plat::currentProcessId(), n);
    queue(Job{name, bytes, {}});
    return name;
}

bool ReplayStore::saveAs(const std::string& name, const std::string& bytes) {
    if (!isReplayName(name) || name == LAST) return false;
    queue(Job{name, bytes, {}});
    return true;
}

// An empty name marks the clean-up job; isReplayName refuses empty names, so saveAs cannot queue
// one by accident.
void ReplayStore::keepOnly(const std::vector<std::string>& keep) { queue(Job{std::string(), std::string(), keep}); }

void ReplayStore::queue(Job job) {
    lock.lock();
    if (!writer) writer = plat::createThread(writerMain, this);
    if (!writer) {
        // No thread to be had: here and now.
        lock.unlock();
        run(job);
        return;
    }
    jobs.push_back(std::move(job));
    // Reset under the same lock as the push, so a flush after this call cannot see the idle state
    // from before the job.
    idle.reset();
    lock.unlock();
    wake.set();
}

void ReplayStore::flush() {
    lock.lock();
    bool started = writer != nullptr;
    lock.unlock();
    if (started) idle.wait(-1);
}

unsigned ReplayStore::writerMain(void* self) {
    static_cast<ReplayStore*>(self)->writeLoop();
    return 0;
}

void ReplayStore::writeLoop() {
    for (;;) {
        wake.wait(-1);
        for (;;) {
            lock.lock();
            if (jobs.empty()) {
                idle.set();
                bool done = quit;
                lock.unlock();
                if (done) return;
                break;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // Unlocked before the disk work, so callers can queue more jobs meanwhile.
            lock.unlock();
            run(job);
        }
    }
}

void ReplayStore::run(const Job& job) {
    // No home folder: nothing is kept (the settings said so already).
    if (dir.empty()) return;
    if (!job.name.empty()) {
        std::string why;
        if (!plat::makeFolders(dir)) {
            why = "cannot make the folder";
        } else if (plat::writeFileAtomically(dir + "/" + job.name, job.bytes, &why)) {
            return;
        }
        // Once per run: a full disk would otherwise say so after every game.
        if (!reported) std::fprintf(stderr, "quadrill: cannot save the replay in %s: %s\n", dir.c_str(), why.c_str());
        reported = true;
        return;
    }
    for (const std::string& name : plat::filesIn(dir, ".qrp")) {
        // Files with the ending but a name this store would refuse are left alone.
        if (name == LAST || !isReplayName(name)) continue;
        if (std::find(job.keep.begin(), job.keep.end(), name) != job.keep.end()) continue;
        plat::removeFile(dir + "/" + name);
    }
}
