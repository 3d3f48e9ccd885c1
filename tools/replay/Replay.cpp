/*
 * Drives a QuadrillCanvas by hand: the input calls give it events, step() runs one tick and line()
 * turns the resulting state into text. The canvas and its clips report web pages and sounds back
 * through recordPage() and recordSound(), which hold them in pending lists until step() moves them
 * to the lists of the finished tick. The order for one tick is therefore input, step(), line().
 * parseScript() builds the sorted command list that runScript() plays in this way, while
 * playRecord() steps the canvas through a recorded game. The constructor stops early when the
 * canvas does not accept the asset list, so callers check configured() first.
 */
#include "Replay.h"

#include "app/LoaderFrame.h"
#include "app/Manifest.h"
#include "app/Settings.h"
#include "gfx/Event.h"
#include "gfx/Image.h"
#include "lang/Exception.h"
#include "lang/Streams.h"
#include "lang/Vector.h"
#include "platform/Messages.h"
#include "platform/Pad.h"
#include "sprite/ButtonSprite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#ifndef QUADRILL_DEFAULT_BIN_DIR
#define QUADRILL_DEFAULT_BIN_DIR "."
#endif

namespace replay {

using lang::String;

// ---- settings in memory

int MemoryUser::getInt(const String& name, int def) {
    // Numbers and strings live in separate maps, so a name that holds only a string still gives
    // def here.
    auto it = ints.find(name.text());
    return it == ints.end() ? def : it->second;
}

void MemoryUser::setInt(const String& name, int value) { ints[name.text()] = value; }

String MemoryUser::getString(const String& name, const String& def) {
    auto it = strings.find(name.text());
    // Building the result from c_str() ends it at the first zero byte, so a terminator stored
    // along with a REG_SZ value does not become part of the text.
    return it == strings.end() ? def : String(it->second.c_str());
}

void MemoryUser::setString(const String& name, const String& value) { strings[name.text()] = value.text(); }

// Groups (the score table, the volumes) land in the same maps.
void MemoryUser::writeGroup(std::vector<plat::RegChange> changes) {
    for (const plat::RegChange& c : changes) {
        // Both maps are cleared of the name first, so a value that changes its type leaves no old
        // one behind. A change that is neither REG_DWORD nor REG_SZ stores nothing afterwards and
        // so acts as a deletion.
        ints.erase(c.name);
        strings.erase(c.name);
        if (c.type == plat::REG_DWORD) {
            int32_t v;
            // The number arrives as four raw bytes in the machine's own byte order; copying them
            // avoids reading an int through a pointer that may not be aligned.
            std::memcpy(&v, c.data.data(), 4);
            ints[c.name] = v;
        } else if (c.type == plat::REG_SZ) {
            strings[c.name] = c.data;
        }
    }
}

void MemoryUser::deleteValue(const String& name) {
    ints.erase(name.text());
    strings.erase(name.text());
}

// ---- clips and canvas

void RecordingClip::play() { owner->recordSound(index, false); }
void RecordingClip::loop() { owner->recordSound(index, true); }

// The base class is built before now exists, so it gets the seed tick as an argument instead of
// asking currentTime().
ReplayCanvas::ReplayCanvas(Replay* o, uint32_t seedTick) : QuadrillCanvas(seedTick), now(seedTick), owner(o) {}

void ReplayCanvas::openWebPage(const String& address) { owner->recordPage(address.text()); }

bool ReplayCanvas::keyIsDown(int vk) {
    // A heldMask of zero or more means the canvas has held keys of its own to answer from, and
    // these win over the named key.
    if (heldMask >= 0) return QuadrillCanvas::keyIsDown(vk);
    // Zero stands for no held key, so it is tested first; otherwise a query for key 0 would match
    // it.
    return (heldKey != 0 && vk == heldKey) || (heldShift && vk == plat::VK_SHIFT);
}

// ---- named keys

namespace {
// Each row gives the name, the code passed to keyDown(), the virtual key held meanwhile, and
// Shift. The last two matter where codes coincide: tab and shift+tab both send '\t' and differ
// only in the Shift flag.
const NamedKey kNamedKeys[] = {
    {"left", plat::VK_LEFT, plat::VK_LEFT, false},     {"right", plat::VK_RIGHT, plat::VK_RIGHT, false},
    {"up", plat::VK_UP, plat::VK_UP, false},           {"down", plat::VK_DOWN, plat::VK_DOWN, false},
    {"tab", '\t', plat::VK_TAB, false},                {"shift+tab", '\t', plat::VK_TAB, true},
    {"return", Event::KEY_RETURN, plat::VK_RETURN, false}, {"space", ' ', plat::VK_SPACE, false},
    {"escape", Event::KEY_ESCAPE, plat::VK_ESCAPE, false}, {"home", plat::VK_HOME, plat::VK_HOME, false},
    {"end", plat::VK_END, plat::VK_END, false},
};
}  // namespace

// The match is exact and the table is in lower case, so callers lower the name first, as
// parseScript() does. The result points into the static table and must not be freed.
const NamedKey* findNamedKey(const std::string& name) {
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) return &k;
    return nullptr;
}

// ---- loading

namespace {

std::string folderOf(const std::string& path) {
    // Only a forward slash separates folders: "data/list.txt" gives "data", and a bare "list.txt"
    // gives ".".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // The length test comes first because size() - n is unsigned and would wrap round for a text
    // shorter than the tail. Case counts, so ".BIN" does not match ".bin".
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The pictures of one image archive, read by the game's own archive reader.
void readArchive(const std::string& path, std::vector<Image*>* list, bool decode) {
    lang::Ref<lang::FileInputStream> in;
    try {
        in = lang::newRef<lang::FileInputStream>(String(path.c_str()));
    } catch (lang::Exception* e) {
        // An archive that cannot be opened adds no slots to the list, and loading goes on with the
        // next name.
        e->release();
        return;
    }
    // One slot is added per picture even when nothing is decoded, so the indexes are the same with
    // and without images. Null data also takes a slot.
    LoaderFrame::readArchive(in.get(), [list, decode](const unsigned char* data, int len) {
        list->push_back(data && decode ? new Image(data, len) : nullptr);
    });
    in->close();
}

}  // namespace

// Turns the canvas's image names into one flat array. A plain or empty name takes one slot and an
// archive one per picture: "a.gif", an archive of three and an empty name fill slots 0, 1 to 3,
// and 4. The caller owns the array and a reference to each picture in it.
lang::ImageArray* Replay::loadImages(const std::string& directory, bool decode) {
    lang::StringArray* names = canvas->imageNames();
    std::vector<Image*> list;
    for (int i = 0; i < names->length(); i++) {
        String* s = names->get(i);
        if (!s || s->length() == 0) {
            list.push_back(nullptr);
            continue;
        }
        std::string name = s->text();
        // The leading '*' is not part of the file name, so it has to go before the ending is
        // tested and the path is built.
        if (name[0] == '*') name.erase(0, 1);
        if (endsWith(name, ".bin")) {
            // Archives are read even when decode is false, because only reading them tells how
            // many slots they take.
            readArchive(directory + "/" + name, &list, decode);
        } else if (!decode) {
            list.push_back(nullptr);
        } else if (name[0] == '+') {
            // A '+' name is passed on unchanged; putting the directory in front would hide the '+'
            // from Image.
            list.push_back(new Image(String(name.c_str())));
        } else {
            list.push_back(new Image(String((directory + "/" + name).c_str())));
        }
    }
    lang::ImageArray* images = new lang::ImageArray(int(list.size()));
    for (size_t i = 0; i < list.size(); i++) images->set(int(i), list[i]);
    return images;
}

Replay::Replay(const Config& config) : tickNumber(0) {
    std::string library = config.library.empty() ? std::string(QUADRILL_DEFAULT_BIN_DIR) + "/Quadrill.dll" : config.library;
    lang::resourceLibraryName = library.c_str();
    std::string list = config.list;
    std::string directory = config.directory;
    if (!list.empty() && list[0] != '+') {
        // A list given as a path is read as a file of its own folder.
        if (directory.empty()) directory = folderOf(list);
        // Only the file name stays in list, since directory already holds the folder. With no
        // directory given, "data/list.txt" becomes directory "data" and list "list.txt"; a
        // directory that was given is kept.
        size_t slash = list.rfind('/');
        if (slash != std::string::npos) list = list.substr(slash + 1);
    }
    if (directory.empty()) directory = folderOf(library);
    digest = manifest::digest(directory);

    user = new MemoryUser();
    // The start level is stored before init() receives the settings, so it is there from the first
    // read on.
    settings::write(user, settings::START_LEVEL, config.startLevel);
    // A daily game starts its clock at 0 and ignores config.seed, so the same day gives the same
    // start whatever seed was set.
    canvas = new ReplayCanvas(this, config.dailyDay >= 0 ? 0u : config.seed);
    canvas->utcDay = config.dailyDay >= 0 ? config.dailyDay : 0;
    daily = config.dailyDay >= 0;
    canvas->init(String(directory.c_str()), user, String(list.c_str()), -1);
    // Nothing is loaded and markRunning() is not called in this case. The canvas and the settings
    // both exist by now, so the destructor can release them as usual.
    if (!canvas->isConfigured()) return;

    lang::ImageArray* images = loadImages(directory, config.loadImages);
    int n = canvas->soundNames()->length();
    lang::ObjectArray* clips = new lang::ObjectArray(n);
    for (int i = 0; i < n; i++) (*clips)[i] = new RecordingClip(this, i);
    canvas->setAssets(images, clips);
    // The canvas took over the clips; the pictures it keeps it counted itself.
    clips->release();
    // Gives up the reference that loadImages() made for each picture; empty slots are null and are
    // skipped.
    for (int i = 0; i < images->length(); i++)
        if (images->get(i)) images->get(i)->release();
    images->release();
    canvas->markRunning();
}

Replay::~Replay() {
    canvas->release();
    user->release();
}

// ---- input

void Replay::dispatch(int id, int x, int y) {
    // Mouse events go straight to dispatchEvent() and not through the queue. The event carries the
    // current tick's clock, and currentEvent is cleared before the release so that the canvas is
    // not left pointing at an event this method has given up.
    Event* e = new Event(nullptr, nullptr, id);
    e->x = x;
    e->y = y;
    e->when = canvas->now;
    canvas->currentEvent = e;
    canvas->dispatchEvent();
    canvas->currentEvent = nullptr;
    e->release();
}

void Replay::mouseDown(int x, int y) { dispatch(MOUSE_DOWN, x, y); }
void Replay::mouseUp(int x, int y) { dispatch(MOUSE_UP, x, y); }
void Replay::mouseMove(int x, int y) { dispatch(MOUSE_MOVE, x, y); }

void Replay::click(int x, int y) {
    mouseDown(x, y);
    mouseUp(x, y);
}

bool Replay::key(int code, int heldKey, bool shift) {
    canvas->heldKey = heldKey;
    canvas->heldShift = shift;
    Event* e = new Event(canvas, canvas, KEY_PRESS);
    e->key = code;
    e->when = canvas->now;
    bool taken = canvas->keyDown(e, code);
    e->release();
    // The held keys are let go before the queue runs, so keyDown() sees them as down but the
    // events it queued do not.
    canvas->heldKey = 0;
    canvas->heldShift = false;
    runQueue();
    return taken;
}

// ---- pads

bool Replay::pad(int button) {
    Event* e = new Event(canvas, canvas, KEY_PRESS);
    e->key = button;
    e->when = canvas->now;
    bool taken = canvas->padDown(e, button);
    e->release();
    runQueue();
    return taken;
}

void Replay::runQueue() {
    lang::Vector* queue = canvas->getEventQueue();
    for (;;) {
        Event* taken = nullptr;
        {
            lang::SyncLock q(queue);
            if (queue->size() == 0) return;
            taken = static_cast<Event*>(queue->elementAt(0));
            // The extra reference keeps the event alive once the queue no longer holds it; it is
            // dropped after the dispatch.
            taken->addRef();
            queue->removeElementAt(0);
        }
        // The dispatch runs outside the queue's lock. Events that it adds are taken by the same
        // loop, which ends only when the queue is empty.
        canvas->currentEvent = taken;
        canvas->dispatchEvent();
        canvas->currentEvent = nullptr;
        taken->release();
    }
}

void Replay::pressStart() {
    if (daily) {
        // The daily game's start, as its panel's play button makes it.
        lang::SyncLock l(canvas);
        if (canvas->getGameState() == QuadrillCanvas::TITLE) canvas->startDailyGame();
        return;
    }
    Sprite* s = canvas->getSprite(QuadrillCanvas::S_START);
    if (s) {
        lang::Rectangle r = *s->getBounds();
        if (r.width > 0 && r.height > 0) {
            // The middle is rounded down: a button at x 100 with width 51 is clicked at x 125.
            click(r.x + r.width / 2, r.y + r.height / 2);
            return;
        }
    }
    // No picture, so nothing to click: the press itself.
    lang::SyncLock l(canvas);
    if (canvas->getGameState() == QuadrillCanvas::TITLE) {
        ButtonSprite* b = s && s->isInstanceOf("ButtonSprite") ? static_cast<ButtonSprite*>(s) : nullptr;
        // A button in state 0 ignores the press. A start sprite that is missing or is no
        // ButtonSprite does not prevent the start.
        if (!b || b->getState() != 0) canvas->startGame();
    }
}

// ---- ticks

void Replay::recordSound(int index, bool looped) {
    std::string s = std::to_string(index);
    if (looped) s += "L";
    // The pending list is emptied at each step, while everySound keeps growing for allSounds().
    pending.push_back(s);
    everySound.push_back(s);
}

void Replay::recordPage(const std::string& address) {
    pendingPages.push_back(address);
    pages.push_back(address);
}

void Replay::step() {
    canvas->tick();
    // Sounds caused by input before this step are still pending here and so count to this tick.
    // The swap hands over the new list and the clear drops the old one.
    soundsOfTick.swap(pending);
    pending.clear();
    pagesOfTick.swap(pendingPages);
    pendingPages.clear();
    // The clock moves only after the tick, so input for a tick and the tick itself see the same
    // time.
    canvas->now += uint32_t(canvas->framePeriod);
    tickNumber++;
}

bool Replay::playRecord(const GameRecord& record, std::FILE* out) {
    if (!canvas->startPlayback(record)) return false;
    // The canvas ends the playback at the recorded end, or one tick past it.
    while (!canvas->playbackDone()) {
        step();
        if (out) std::fprintf(out, "%s\n", line().c_str());
    }
    return true;
}

char Replay::cellChar(int v) {
    if (v == QuadrillCanvas::EMPTY) return '.';
    if (v >= 0 && v <= 3) return char('0' + v);
    if (v == QuadrillCanvas::BOMB) return '*';
    // Even values from 4 to 11 become letters: 4 is 'a', 6 is 'b', 8 is 'c' and 10 is 'd'. Odd
    // ones fall through to '?'.
    if (v >= 4 && v <= 11 && v % 2 == 0) return char('a' + (v - 4) / 2);
    return '?';
}

std::string Replay::line() {
    QuadrillCanvas* g = canvas;
    std::ostringstream o;
    // step() has already counted the tick, so the number printed is one less: the first line
    // starts with 0.
    o << (tickNumber - 1) << " state=" << g->getGameState() << " level=" << g->getLevel()
      << " score=" << g->getScore() << " shown=" << g->getShownScore() << " rows=" << g->getRowsLeft()
      << " period=" << g->getPushPeriod() << " colours=" << g->getColourCount()
      << " bonus=" << (g->isBonusStage() ? 1 : 0) << " cells=";
    // Rows go from the highest index down to 0 with '/' between them, so a board of two rows
    // prints row 1, a slash, then row 0.
    for (int r = g->getBoardRows() - 1; r >= 0; r--) {
        for (int c = 0; c < g->getBoardCols(); c++) o << cellChar(g->getCell(c, r));
        if (r > 0) o << '/';
    }
    if (g->getBoardRows() == 0) o << '-';
    o << " sounds=";
    if (soundsOfTick.empty()) o << '-';
    for (size_t i = 0; i < soundsOfTick.size(); i++) o << (i ? "," : "") << soundsOfTick[i];
    for (const std::string& p : pagesOfTick) o << " web=" << p;
    return o.str();
}

void Replay::runScript(const std::vector<Command>& script, int ticks, std::FILE* out) {
    size_t next = 0;
    for (int t = 0; t < ticks; t++) {
        while (next < script.size() && script[next].tick < tickNumber) next++;
        // Relies on the ascending order that parseScript() leaves. Commands for ticks already run
        // are skipped, and those at or after the end of the run are not carried out.
        for (; next < script.size() && script[next].tick == tickNumber; next++) {
            const Command& c = script[next];
            switch (c.kind) {
                case Command::CLICK: click(c.x, c.y); break;
                case Command::DOWN: mouseDown(c.x, c.y); break;
                case Command::UP: mouseUp(c.x, c.y); break;
                case Command::MOVE: mouseMove(c.x, c.y); break;
                case Command::KEY: key(c.key, c.heldKey, c.shift); break;
                case Command::START: pressStart(); break;
                case Command::PAD: pad(c.key); break;
            }
        }
        step();
        if (out) std::fprintf(out, "%s\n", line().c_str());
    }
}

bool Replay::parseScript(const std::string& text, std::vector<Command>* out, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        lineNo++;
        size_t hash = raw.find('#');
        // The comment is cut off before the words are read, so '#' cannot be given to "char"
        // either. A line left blank is skipped but still counts for the line number.
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::string verb;
        if (!(words >> verb)) continue;
        Command c{Command::CLICK, 0};
        bool ok = bool(words >> c.tick) && c.tick >= 0;
        if (ok) {
            if (verb == "click" || verb == "down" || verb == "up" || verb == "move") {
                ok = bool(words >> c.x >> c.y);
                c.kind = verb == "click" ? Command::CLICK : verb == "down" ? Command::DOWN
                       : verb == "up"    ? Command::UP    : Command::MOVE;
            } else if (verb == "key") {
                std::string k;
                ok = bool(words >> k);
                c.kind = Command::KEY;
                // A first digit or sign makes this a numeric code, and the whole word must be a
                // number: "37" passes and "37x" does not. "key 5 1" therefore sends code 1, while
                // "char 5 1" sends 49, the character's own code.
                if (ok && !k.empty() && (std::isdigit((unsigned char)k[0]) || k[0] == '-' || k[0] == '+')) {
                    std::istringstream code(k);
                    ok = bool(code >> c.key) && code.peek() == EOF;
                } else if (ok) {
                    std::string lower;
                    for (char ch : k) lower += char(std::tolower((unsigned char)ch));
                    const NamedKey* named = findNamedKey(lower);
                    ok = named != nullptr;
                    if (ok) {
                        c.key = named->code;
                        c.heldKey = named->heldKey;
                        c.shift = named->shift;
                    }
                }
            } else if (verb == "char") {
                std::string ch;
                ok = bool(words >> ch) && ch.size() == 1;
                if (ok) c.key = (unsigned char)ch[0];
                c.kind = Command::KEY;
            } else if (verb == "pad") {
                std::string b;
                ok = bool(words >> b);
                c.kind = Command::PAD;
                if (ok) {
                    for (char& ch : b) ch = char(std::tolower((unsigned char)ch));
                    c.key = plat::padButtonFromName(b.c_str());
                    ok = c.key != plat::PAD_NONE;
                }
            } else if (verb == "start") {
                c.kind = Command::START;
            } else {
                ok = false;
            }
        }
        std::string rest;
        // Any word left over makes the line invalid, so a surplus argument is reported and not
        // silently dropped.
        if (ok && (words >> rest)) ok = false;
        if (!ok) {
            if (error) *error = "line " + std::to_string(lineNo) + ": cannot read \"" + raw + "\"";
            // Commands from earlier lines are already in out at this point, unsorted, so callers
            // should use out only after a true result.
            return false;
        }
        out->push_back(c);
    }
    // Stable order by tick; commands of one tick keep the script's order.
    std::stable_sort(out->begin(), out->end(), [](const Command& a, const Command& b) { return a.tick < b.tick; });
    return true;
}

}  // namespace replay
