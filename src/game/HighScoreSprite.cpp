/*
 * Shows the high-score table on a panel and takes the player's name when a score earns a row.
 * rebuild lays out the table; offerScore replaces it with the name form, or falls back to rebuild
 * if the score does not qualify. While enteringName is set, keyDown, cycleLetter and moveCaret
 * edit typedName, and storeName hands it to the user object on Return or when the panel is hidden.
 * rebuild ends the entry, so storeName has to run before it. Mouse handlers subtract the panel's
 * own x and y before they test its children.
 */
#include "game/HighScoreSprite.h"
#include "game/ReplayStore.h"

#include "app/User.h"
#include "gfx/Event.h"
#include "gfx/Font.h"
#include "gfx/Frame.h"
#include "gfx/Image.h"
#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/TextSprite.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using lang::String;

namespace {

const char kFace[] = "Arial";
// The play marks' distance from the panel's left edge.
const int kMarkLeft = 12;

}  // namespace

// highlightRow starts at -1, which equals no row index, so rebuild highlights nothing until a
// score has been offered.
HighScoreSprite::HighScoreSprite(User* u, int w, int h, lang::StringArray* t, Frame* frame)
    : FancyContainer(w, h),
      user(u),
      texts(t),
      ownerFrame(frame),
      enteringName(false),
      highlightRow(-1),
      headingFont(lang::newRef<Font>(kFace, Font::BOLD | Font::UNDERLINE, 14)),
      rowFont(lang::newRef<Font>(kFace, 0, 12)),
      highlightFont(lang::newRef<Font>(kFace, Font::BOLD, 12)),
      entryFont(lang::newRef<Font>(kFace, 0, 14)),
      bigFont(lang::newRef<Font>(kFace, Font::BOLD, 36)) {
    setBackground(lang::Color(33, 33, 33));
}

HighScoreSprite::~HighScoreSprite() {}

bool HighScoreSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "HighScoreSprite") || FancyContainer::isInstanceOf(name);
}

void HighScoreSprite::setTitlePicture(Sprite* picture) { titlePicture.reset(picture); }

void HighScoreSprite::setResetButton(ButtonSprite* button) { resetButton.reset(button); }

// The level gets its own clone, so that setting it does not disturb the score's number. c gives up
// its reference at the end of the function; levelNumber holds its own.
void HighScoreSprite::setNumbers(NumberSprite* number) {
    scoreNumber.reset(number);
    levelNumber.reset();
    if (!number) return;
    lang::Ref<Sprite> c = lang::Ref<Sprite>::adopt(number->clone());
    if (c && c->isInstanceOf("NumberSprite")) levelNumber.reset(static_cast<NumberSprite*>(c.get()));
}

// A missing table, an index out of range or a null entry gives an empty string, so callers need no
// checks.
String HighScoreSprite::text(int i) {
    if (!texts || i < 0 || i >= texts->length()) return String();
    String* s = texts->get(i);
    return s ? *s : String();
}

bool HighScoreSprite::isNameChar(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') ||
           key == ' ' || key == '-' || key == '.' || key == '_';
}

// The container keeps its own reference after add, so the one from new is released here. The
// returned pointer stays good only while the sprite is among the children; removeAll ends that.
TextSprite* HighScoreSprite::addText(Font* f, const String& s, int tx, int ty, bool highlighted) {
    TextSprite* t = new TextSprite(f, highlighted ? &lang::yellow : &lang::white, &lang::black, false, false);
    t->alignment = TextSprite::CENTER;
    t->setText(s);
    t->setLocation(tx, ty);
    add(t);
    t->release();
    return t;
}

void HighScoreSprite::placeTitle(int ty) {
    if (!titlePicture) return;
    titlePicture->setLocation((int(width) - titlePicture->getWidth()) / 2, ty);
    add(titlePicture.get());
}

// Builds all children anew from the current scores. It also clears enteringName, so calling it
// during a name entry drops the form and the typed name is not stored.
void HighScoreSprite::rebuild() {
    removeAll();
    const int w = width, h = height;
    int y0 = 50;
    if (titlePicture) {
        placeTitle(10);
        y0 = titlePicture->getHeight() + 40;
    }

    FontMetrics* hm = headingFont->getFontMetrics();
    FontMetrics* rm = rowFont->getFontMetrics();
    int cw = hm->stringWidth("XXXXXXXXXXX");
    // Centres of three equal columns, centred as a group: with w = 400 and cw = 100 they lie at
    // 100, 200 and 300.
    int c1 = (w - 3 * cw) / 2 + cw / 2, c2 = c1 + cw, c3 = c1 + 2 * cw;
    addText(headingFont.get(), text(2), c1, y0, false);
    addText(headingFont.get(), text(3), c2, y0, false);
    addText(headingFont.get(), text(4), c3, y0, false);
    int y1 = y0 + hm->getHeight();
    int step = rm->getHeight();
    hm->release();
    rm->release();

    User* u = user.get();
    for (int i = 0; i < ROWS; i++) {
        bool hi = i == highlightRow;
        Font* f = hi ? highlightFont.get() : rowFont.get();
        int ry = y1 + i * step;
        addText(f, u ? *u->getScoreName(i) : String(), c1, ry, hi);
    }
    // Stops at the first row without a level, and the loop below at the first negative score, so
    // filled rows must come first in the table.
    for (int i = 0; i < ROWS && u && u->getScoreLevel(i) >= 1; i++) {
        String s;
        s.setCommaNumber(u->getScoreLevel(i));
        addText(i == highlightRow ? highlightFont.get() : rowFont.get(), s, c2, y1 + i * step, i == highlightRow);
    }
    for (int i = 0; i < ROWS && u && u->getScore(i) >= 0; i++) {
        String s;
        s.setCommaNumber(u->getScore(i));
        addText(i == highlightRow ? highlightFont.get() : rowFont.get(), s, c3, y1 + i * step, i == highlightRow);
    }

    // Play marks at the table's left edge, for entries whose replay is kept
    // (a row's text stands on its y).
    for (int i = 0; i < ROWS; i++) {
        // Reset before the test, so a row without a replay has a null mark, which mouseMove and
        // replayRowAt skip.
        marks[i].reset();
        if (!u || !replays || !markSheet || markSheet->getWidth() <= 0 || u->getScore(i) < 0) continue;
        if (u->getScoreReplay(i).length() == 0) continue;
        marks[i] = lang::Ref<ButtonSprite>::adopt(new ButtonSprite(markSheet.get(), 1, 2, 0, 1));
        ButtonSprite* m = marks[i].get();
        // The text's y is its lower edge, so the row lies in the step above it. With step 15 and a
        // mark 11 high the offset is -15 + 2 + 3 = -10.
        m->setLocation(kMarkLeft, y1 + i * step - step + (step - m->getHeight()) / 2 + 3);
        m->setState(1);
        add(m);
    }

    if (resetButton) {
        resetButton->setLocation((w - resetButton->getWidth()) / 2, h - resetButton->getHeight() - 10);
        resetButton->setState(1);
        add(resetButton.get());
    }
    enteringName = false;
    placeCaret();
}

// Looks for the first row with a lower score. A tie ranks below the existing entry, and a score of
// 0 is never offered. Without a user object, row 0 is taken.
void HighScoreSprite::offerScore(int level, int score) {
    enteringName = false;
    padEntry = false;
    if (score == 0) {
        rebuild();
        return;
    }
    int at = -1;
    for (int i = 0; i < ROWS; i++) {
        if (!user || user->getScore(i) < score) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        rebuild();
        return;
    }
    // Stays set after the entry, so the rebuild that follows shows the new row highlighted.
    highlightRow = at;
    enteringName = true;
    typedName = "";
    removeAll();
    const int w = width;
    int y = 50;
    if (titlePicture) {
        placeTitle(10);
        y = titlePicture->getHeight() + 20;
    }
    int m = 0;
    if (scoreNumber) {
        scoreNumber->setAlign(NumberSprite::ALIGN_CENTER);
        scoreNumber->setValue(score);
        scoreNumber->setLocation(w / 2, y);
        scoreNumber->setVisible(true);
        add(scoreNumber.get());
        m = scoreNumber->getHeight();
    }
    // The level number is not added to the panel; it only carries the value to storeName.
    if (levelNumber) levelNumber->setValue(level);
    offeredLevel = level;
    offeredScore = score;

    FontMetrics* em = entryFont->getFontMetrics();
    FontMetrics* bm = bigFont->getFontMetrics();
    int eh = em->getHeight();
    int line5 = y + m + 2 * eh + 10;
    addText(entryFont.get(), text(5), w / 2, line5, false);
    int line6 = line5 + 2 * eh;
    addText(entryFont.get(), text(6), w / 2, line6, false);
    int bigHeight = bm->getHeight();
    int m3 = line6 + eh + bigHeight;
    em->release();
    bm->release();
    addText(bigFont.get(), "______", w / 2, m3 + 10, false);
    // This sprite and the two below are created once and kept in members, since later edits change
    // them in place. removeAll takes them off the panel without losing them.
    if (!nameText) {
        nameText = lang::Ref<TextSprite>::adopt(new TextSprite(bigFont.get(), &lang::white, &lang::black, false, false));
        nameText->alignment = TextSprite::CENTER;
    }
    nameText->setText("");
    nameText->setLocation(w / 2, m3);
    add(nameText.get());
    caret = 0;
    // The caret mark stands one big line below the underscores.
    caretY = m3 + 10 + bigHeight;
    if (!caretMark) {
        caretMark = lang::Ref<TextSprite>::adopt(new TextSprite(bigFont.get(), &lang::yellow, &lang::black, false, false));
        caretMark->alignment = TextSprite::CENTER;
        caretMark->setText("^");
    }
    if (!hintText) {
        hintText = lang::Ref<TextSprite>::adopt(new TextSprite(entryFont.get(), &lang::yellow, &lang::black, false, false));
        hintText->alignment = TextSprite::CENTER;
        hintText->setText(String(plat::toLatin1(plat::tr(padHint())).c_str()));
    }
    hintText->setLocation(w / 2, caretY + bigHeight + eh);
    add(caretMark.get());
    add(hintText.get());
    // Comes after the marks exist and are added, because it decides whether they are visible.
    // Without pad entry both stay hidden.
    placeCaret();
    // State 0 makes mouseDown and mouseMove ignore the button during the entry; rebuild sets it
    // back to 1.
    if (resetButton) resetButton->setState(0);
}

// False as soon as the panel is hidden, even if the flag is still set. The methods here test the
// flag itself.
bool HighScoreSprite::isEnteringName() { return visible && enteringName; }

void HighScoreSprite::storeName() {
    // The numbers are the offer's record; without them the offer's own
    // values stand in.
    int level = levelNumber ? levelNumber->getValue() : offeredLevel;
    int score = scoreNumber ? scoreNumber->getValue() : offeredScore;
    if (!user) return;
    // The replay belongs to the offered game only.
    String replay;
    // The replay is saved first because its entry name goes into the score row. If the score shown
    // no longer equals the offered one, the row gets no replay.
    if (replays && !offeredReplay.empty() && score == offeredScore) replay = replays->saveEntry(offeredReplay).c_str();
    offeredReplay.clear();
    user->addScore(typedName, level, score, replay);
    // Must follow addScore: only then does the table list the new replay and no longer the row
    // that was pushed out.
    keepTableReplays();
}

// Collects the replay names the table still refers to and passes them to keepOnly. Call it after
// every change to the table.
void HighScoreSprite::keepTableReplays() {
    if (!replays || !user) return;
    std::vector<std::string> keep;
    for (int i = 0; i < ROWS; i++) {
        String r = user->getScoreReplay(i);
        if (r.length() > 0) keep.push_back(r.text());
    }
    replays->keepOnly(keep);
}

// Edits at the end of the name only, wherever the caret stands. Keys that are neither backspace,
// Return nor a permitted character are ignored, as is a character beyond NAME_LENGTH.
void HighScoreSprite::keyDown(Event* e) {
    if (!e || !enteringName) return;
    int key = e->key;
    if (key == Event::KEY_BACKSPACE) {
        if (typedName.length() > 0) typedName = typedName.substring(0, typedName.length() - 1);
    } else if (key == Event::KEY_RETURN) {
        storeName();
        rebuild();
        return;
    } else if (typedName.length() < NAME_LENGTH && isNameChar(key)) {
        typedName += char(key);
    } else {
        return;
    }
    if (nameText) nameText->setText(typedName);
    // Typing moves the caret along with the end of the name.
    caret = std::min(typedName.length(), int(NAME_LENGTH) - 1);
    placeCaret();
}

// TRANSLATORS: under the name entry while a pad types it (14 px, centred on
// the board: at most 330 px); Up, Down, Left, Right and A are the pad's.
const char* HighScoreSprite::padHint() { return N_("Up/Down: letter   Left/Right: move   A: done"); }

// cycleLetter steps through this string by index. The blank must stay first: a letter not found
// here counts as index 0, and a newly added place starts on it.
const char* HighScoreSprite::padLetters() { return " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._"; }

void HighScoreSprite::setPadEntry(bool on) {
    if (padEntry == on) return;
    padEntry = on;
    placeCaret();
}

// Past the end of the name a blank is appended first and then stepped, so one step up from there
// gives "A". A lower-case letter from the keyboard counts as its capital.
void HighScoreSprite::cycleLetter(int by) {
    if (!enteringName) return;
    const char* letters = padLetters();
    int n = int(std::strlen(letters));
    int len = typedName.length();
    if (caret >= len) {
        if (len >= NAME_LENGTH) return;
        typedName += ' ';
        len++;
        caret = len - 1;
    }
    int c = std::toupper((unsigned char)typedName.charAt(caret));
    // strchr would find the string's closing zero for c = 0, hence the test.
    const char* at = c ? std::strchr(letters, c) : nullptr;
    int i = at ? int(at - letters) : 0;
    // Adding n before the second remainder keeps negative steps in range: from the blank, by = -1
    // gives (-1 + 40) % 40 = 39, the underscore.
    i = ((i + by) % n + n) % n;
    String next = typedName.substring(0, caret);
    // A blank last letter is no letter: the name ends before it.
    if (!(letters[i] == ' ' && caret == len - 1)) {
        next += letters[i];
        next += typedName.substring(caret + 1, len);
    }
    typedName = next;
    if (nameText) nameText->setText(typedName);
    placeCaret();
}

void HighScoreSprite::moveCaret(int by) {
    if (!enteringName) return;
    // The caret may stand one place past the name to add a letter, but not beyond the last of the
    // NAME_LENGTH places.
    int last = std::min(typedName.length(), int(NAME_LENGTH) - 1);
    caret = std::max(0, std::min(last, caret + by));
    placeCaret();
}

// Shows the caret and the hint only while a pad types the name, and moves the caret. Call it after
// any change to typedName, caret, padEntry or enteringName.
void HighScoreSprite::placeCaret() {
    bool shown = enteringName && padEntry && nameText;
    if (caretMark) caretMark->setVisible(shown);
    if (hintText) hintText->setVisible(shown);
    if (!shown || !caretMark) return;
    // Under the letter it changes: the name is centred, so measure from
    // its left edge; a place past the end is one "W" wide.
    FontMetrics* fm = nameText->getMetrics();
    int len = typedName.length();
    // For a name 60 wide on a panel 400 wide, left is 200 - 30 = 170; the widths before the caret
    // and half the letter under it are added.
    int left = int(width) / 2 - fm->stringWidth(typedName) / 2;
    int x = left + fm->stringWidth(typedName.substring(0, std::min(caret, len)));
    String under = caret < len ? typedName.substring(caret, caret + 1) : String("W");
    x += fm->stringWidth(under) / 2;
    caretMark->setLocation(x, caretY);
}

bool HighScoreSprite::confirmReset(const String& question) {
    plat::Hwnd owner = ownerFrame ? ownerFrame->getHwnd() : nullptr;
    // No is the default: a stray Return must not wipe the table.
    // The game's texts are Latin-1, the box's UTF-8.
    std::string text = plat::fromLatin1(question.text());
    // Any answer but Yes, including a box that fails to open, leaves the table alone.
    return plat::messageBox(owner, text.c_str(), "Quadrill", plat::MB_YESNO | plat::MB_DEFBUTTON2) == plat::IDYES;
}

int HighScoreSprite::mouseDown(Event* e) {
    if (!e || enteringName || !resetButton || resetButton->getState() == 0) return 0;
    int px = e->x - x, py = e->y - y;
    resetButton->getBounds();
    if (!resetButton->inside(px, py)) return 0;
    if (confirmReset(text(8))) {
        if (user) user->clearScores();
        // Follows clearScores, so the list of replays to keep is made from the emptied table.
        keepTableReplays();
        rebuild();
    }
    return 0;
}

void HighScoreSprite::setReplayMark(Image* sheet) {
    markSheet.reset(sheet);
    // Not during a name entry, because rebuild would end it. A hidden panel picks the sheet up at
    // its next rebuild.
    if (visible && !enteringName) rebuild();
}

ButtonSprite* HighScoreSprite::getReplayMark(int row) { return row >= 0 && row < ROWS ? marks[row].get() : nullptr; }

// Returns the row whose mark lies under the point, or -1 if there is none, the panel is hidden or
// a name is being entered.
int HighScoreSprite::replayRowAt(int px, int py) {
    if (!visible || enteringName) return -1;
    for (int i = 0; i < ROWS; i++) {
        ButtonSprite* m = marks[i].get();
        if (!m) continue;
        m->getBounds();
        if (m->inside(px - x, py - y)) return i;
    }
    return -1;
}

// Sets each mark and the reset button to state 2 under the pointer and 1 elsewhere. The result
// tells whether the pointer is over one of them.
bool HighScoreSprite::mouseMove(Event* e) {
    if (!e) return false;
    bool overMark = false;
    for (auto& mark : marks) {
        ButtonSprite* m = mark.get();
        if (!m || enteringName) continue;
        m->getBounds();
        bool over = m->inside(e->x - x, e->y - y);
        m->setState(over ? 2 : 1);
        overMark = overMark || over;
    }
    if (!resetButton || resetButton->getState() == 0) return overMark;
    int px = e->x - x, py = e->y - y;
    resetButton->getBounds();
    bool over = resetButton->inside(px, py);
    resetButton->setState(over ? 2 : 1);
    return over || overMark;
}

// The buffer exists only while the panel is shown. Hiding releases it and empties the panel, so a
// null image on the next show means that the children must be built again.
void HighScoreSprite::setVisible(bool v) {
    if (v) {
        if (!image) {
            createBuffer();
            if (titlePicture) titlePicture->reloadImage();
            // An entry form that offerScore made before the panel was shown is left in place.
            if (!enteringName) rebuild();
        }
        FancyContainer::setVisible(true);
        return;
    }
    FancyContainer::setVisible(false);
    // Tests the flag, not isEnteringName, which is already false because the panel has just been
    // hidden.
    if (enteringName) {
        // A name half typed when the panel goes (a new game, say) is kept.
        storeName();
        rebuild();
    }
    if (image) {
        // Archive pictures have no name to load them again from.
        Image* img = titlePicture ? titlePicture->getImage() : nullptr;
        if (img && img->getName().length() > 0) titlePicture->flushImage();
        image->release();
        // Cleared so that the next show creates a new buffer and does not use the released one.
        image = nullptr;
        removeAll();
    }
}
