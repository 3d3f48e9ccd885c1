/*
 * Converts between day numbers and calendar dates, keeps one entry per played day, and turns that
 * list into streaks, a share line and file text. The entries stay sorted by day with no
 * duplicates: insertion and parsing both enforce it, and the binary searches and streak counts
 * rely on it. The store reads the file into the record and writes it back, and it remembers when a
 * damaged file could not be moved so that saving leaves it alone.
 */
#include "game/DailyRecord.h"

#include "platform/DataFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Compared whole against the first line, so changing this text makes files already written count
// as damaged.
const char kHeader[] = "# quadrill daily v1";

// Howard Hinnant's civil-calendar conversions (proleptic Gregorian).
int daysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Days before the month, with March as month 0: the formula gives 0, 31, 61 for March, April,
    // May.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool parseInt(const std::string& s, int lo, int hi, int* out) {
    // Ten characters at most keeps strtoll from overflowing; leading zeros pass, as the month "02"
    // needs.
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

}  // namespace

int DailyRecord::dayOfSeconds(int64_t t) {
    // Rounds down, not toward zero: second -1 is day -1, and so is -86400, while -86401 is day -2.
    int64_t d = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    return int(d);
}

void DailyRecord::civilDate(int z, int* year, int* month, int* dom) {
    z += 719468;
    int era = (z >= 0 ? z : z - 146096) / 146097;
    int doe = z - era * 146097;
    // The corrections keep a leap day in its own year: day 1460 gives (1460 - 1) / 365 = 3, where
    // plain division would give 4.
    int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = yoe + era * 400;
    int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int mp = (5 * doy + 2) / 153;
    int d = doy - (153 * mp + 2) / 5 + 1;
    int m = mp + (mp < 10 ? 3 : -9);
    *year = y + (m <= 2);
    *month = m;
    *dom = d;
}

bool DailyRecord::parseDate(const std::string& t, int* day) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    int y, m, d;
    if (!parseInt(t.substr(0, 4), 1970, 9999, &y) || !parseInt(t.substr(5, 2), 1, 12, &m) ||
        !parseInt(t.substr(8, 2), 1, 31, &d))
        return false;
    int z = daysFromCivil(y, m, d);
    int y2, m2, d2;
    civilDate(z, &y2, &m2, &d2);
    // The range checks let 30 February through; converted there and back it becomes 2 March, and
    // the mismatch rejects it.
    if (y2 != y || m2 != m || d2 != d) return false;   // 2026-02-30
    *day = z;
    return true;
}

std::string DailyRecord::dateText(int day) {
    int y, m, d;
    civilDate(day, &y, &m, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string DailyRecord::seedText(int day) { return "quadrill-daily-" + dateText(day); }

std::string DailyRecord::groupDigits(int value) {
    // Widened before negating, since the lowest int has no positive int counterpart.
    std::string digits = std::to_string(value < 0 ? -(long long)value : (long long)value);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // A space goes where a multiple of three digits remains: in 48210 that is before index 2.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

bool DailyRecord::addGame(int day, int score, int level) {
    // Finds the day's entry or the place where a new one keeps the list sorted.
    auto it = std::lower_bound(list.begin(), list.end(), day, [](const DailyDay& d, int v) { return d.day < v; });
    if (it == list.end() || it->day != day) {
        list.insert(it, DailyDay{day, score, level, score, level, 1});
        return true;
    }
    // The cap stays below the largest count fromText accepts, so a saved record can be read back.
    if (it->games < 1000000000) it->games++;
    // An equal score keeps the earlier best and its level, and reports no new best.
    if (score > it->bestScore) {
        it->bestScore = score;
        it->bestLevel = level;
        return true;
    }
    return false;
}

// The pointer goes into the list, so adding a day or parsing text can invalidate it.
const DailyDay* DailyRecord::find(int day) const {
    auto it = std::lower_bound(list.begin(), list.end(), day, [](const DailyDay& d, int v) { return d.day < v; });
    return it != list.end() && it->day == day ? &*it : nullptr;
}

int DailyRecord::currentStreak(int today) const {
    // With games on days 10 to 12, today 13 still gives 3; today 14 starts at the empty day 13 and
    // gives 0.
    int end = find(today) ? today : today - 1;
    int n = 0;
    while (find(end - n)) n++;
    return n;
}

int DailyRecord::bestStreak() const {
    int best = 0, run = 0;
    for (size_t i = 0; i < list.size(); i++) {
        run = i > 0 && list[i].day == list[i - 1].day + 1 ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

// The score belongs to the given day, but the streak is counted up to today.
std::string DailyRecord::shareLine(int day, int today) const {
    const DailyDay* d = find(day);
    std::string line = "Quadrill daily " + dateText(day) + ": ";
    if (!d) return line + "not played yet";
    return line + groupDigits(d->firstScore) + " (first try), level " + std::to_string(d->firstLevel) +
           ", streak " + std::to_string(currentStreak(today));
}

std::string DailyRecord::toText() const {
    std::ostringstream o;
    o << kHeader << "\n";
    for (const DailyDay& d : list)
        o << dateText(d.day) << ' ' << d.firstScore << ' ' << d.firstLevel << ' ' << d.bestScore << ' '
          << d.bestLevel << ' ' << d.games << "\n";
    return o.str();
}

bool DailyRecord::fromText(const std::string& text) {
    // Cleared first and filled only at the end, so every early return leaves an empty record.
    list.clear();
    std::vector<DailyDay> out;
    size_t pos = 0;
    bool header = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line must end: a file cut short mid-line is damaged.
        if (nl == std::string::npos) return false;
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!header) {
            if (line != kHeader) return false;
            header = true;
            continue;
        }
        std::vector<std::string> f;
        size_t i = 0;
        // Collects up to seven fields so that a surplus one shows; a trailing space yields an
        // empty seventh and fails the count.
        while (i <= line.size() && f.size() <= 6) {
            size_t sp = line.find(' ', i);
            if (sp == std::string::npos) sp = line.size();
            f.push_back(line.substr(i, sp - i));
            i = sp + 1;
        }
        if (f.size() != 6) return false;
        DailyDay d{};
        const int kMax = 2000000000;
        if (!parseDate(f[0], &d.day) || !parseInt(f[1], 0, kMax, &d.firstScore) ||
            !parseInt(f[2], 1, 1000000, &d.firstLevel) || !parseInt(f[3], 0, kMax, &d.bestScore) ||
            !parseInt(f[4], 1, 1000000, &d.bestLevel) || !parseInt(f[5], 1, kMax, &d.games))
            return false;
        if (d.bestScore < d.firstScore) return false;
        // Requires strictly rising days, which rules out duplicates too.
        if (!out.empty() && out.back().day >= d.day) return false;
        if (int(out.size()) >= kMaxDays) return false;
        out.push_back(d);
    }
    // Empty text ends here, while a header alone is a valid empty record.
    if (!header) return false;
    list = std::move(out);
    return true;
}

DailyStore::DailyStore(const std::string& path) : file(path) {}

void DailyStore::load() {
    // In memory only: the record is what this session made.
    if (file.empty()) return;
    rec = DailyRecord();
    blocked = false;
    std::string text;
    bool missing = false;
    bool read = plat::readDataFile(file, kMaxBytes, &text, &missing);
    if (!read && missing) return;
    // Text that fails to parse and a read that fails on an existing file both go on to be moved
    // aside.
    if (read && rec.fromText(text)) return;
    // Kept aside, so the next save cannot write over what it held.
    aside = plat::moveDataFileAside(file);
    // An empty result means the file is still in place; save then refuses until a later load
    // clears the flag.
    blocked = aside.empty();
    if (blocked)
        std::fprintf(stderr, "Quadrill: the daily record %s is damaged and could not be moved aside; starting a fresh record\n",
                     file.c_str());
    else
        std::fprintf(stderr, "Quadrill: the daily record %s is damaged; kept as %s, starting a fresh record\n",
                     file.c_str(), aside.c_str());
}

bool DailyStore::save() {
    if (file.empty()) return true;
    // A damaged file that stayed in place is never written over.
    if (blocked) return false;
    if (plat::writeDataFileAtomically(file, rec.toText())) return true;
    std::fprintf(stderr, "Quadrill: the daily record %s could not be written\n", file.c_str());
    return false;
}
