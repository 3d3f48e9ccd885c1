// The table of the ten best scores, laid over the board, and the name entry
// that a qualifying score opens in it. The table itself lives in User.
#pragma once
#include "lang/Arrays.h"
#include "lang/Object.h"
#include "lang/String.h"
#include "sprite/FancyContainer.h"

#include <string>

class ButtonSprite;
class Event;
class Font;
class Frame;
class Image;
class NumberSprite;
class ReplayStore;
class TextSprite;
class User;

class HighScoreSprite : public FancyContainer {
public:
    // texts is the canvas's text list (kept, not copied: it lives as long
    // as the canvas); user gets a reference; ownerFrame parents the reset
    // question's box and is not counted.
    HighScoreSprite(User* user, int width, int height, lang::StringArray* texts, Frame* ownerFrame);
    ~HighScoreSprite() override;
    bool isInstanceOf(const char* name) override;

    // Each takes a reference; a null argument removes the part.
    void setTitlePicture(Sprite* picture);
    void setResetButton(ButtonSprite* button);
    // Keeps number as the offered score's display and a clone of it for the
    // level.
    void setNumbers(NumberSprite* number);

    // Lays out the table; ends a name entry without storing it.
    void rebuild();
    // At the end of every game: opens the name entry when score earns a
    // place, else shows the table.
    void offerScore(int level, int score);
    // Where entries keep their replays (not owned; null: no replays).
    void setReplayStore(ReplayStore* store) { replays = store; }
    ReplayStore* getReplayStore() const { return replays; }
    // The replay file of the game whose score comes next (offerScore); an
    // entry made of that score keeps it.
    void offerReplay(const std::string& bytes) { offeredReplay = bytes; }
    // The play mark's picture (normal above, hovered below); each entry with
    // a replay shows one at the left of its row.
    void setReplayMark(Image* sheet);
    // The row whose play mark is at canvas point (px, py), or -1.
    int replayRowAt(int px, int py);
    // The play mark of row i, or null.
    ButtonSprite* getReplayMark(int row);
    // True while the panel is shown and a name is being typed.
    bool isEnteringName();

    // Name entry keys: characters, Backspace (8), Return (13).
    void keyDown(Event* e);
    // Name entry by pad: a caret on one letter, shown with a hint line
    // once a pad is used. Up and Down cycle the letter under the caret
    // (a place past the end starts blank; blank at the end is no letter),
    // Left and Right move the caret.
    void setPadEntry(bool on);
    void cycleLetter(int by);
    void moveCaret(int by);
    bool isPadEntry() const { return padEntry; }
    int getCaret() const { return caret; }
    TextSprite* getCaretMark() const { return caretMark.get(); }
    TextSprite* getHintText() const { return hintText.get(); }
    // The hint line's text.
    static const char* padHint();
    // The letters Up and Down step through, in order.
    static const char* padLetters();

    // The reset button (asks first). Always 0.
    int mouseDown(Event* e);
    // Hover look of the reset button; true while it is hovered.
    bool mouseMove(Event* e);

    // Showing builds the buffer and the table; hiding stores a half-typed
    // name and frees the buffer.
    void setVisible(bool v) override;

    // Asks the reset question; true for yes. A seam for tests.
    virtual bool confirmReset(const lang::String& question);

    // For the canvas and tests.
    bool isNameEntry() const { return enteringName; }
    int getHighlightRow() const { return highlightRow; }
    const lang::String& getTypedName() const { return typedName; }
    TextSprite* getNameText() const { return nameText.get(); }
    NumberSprite* getScoreNumber() const { return scoreNumber.get(); }
    NumberSprite* getLevelNumber() const { return levelNumber.get(); }
    ButtonSprite* getResetButton() const { return resetButton.get(); }
    Sprite* getTitlePicture() const { return titlePicture.get(); }
    User* getUser() const { return user.get(); }

    enum : int { NAME_LENGTH = 7, ROWS = 10 };
    // The characters a name may hold besides letters and digits.
    static bool isNameChar(int key);

protected:
    lang::Ref<User> user;
    lang::StringArray* texts;   // the canvas's list, not owned
    Frame* ownerFrame;          // not counted
    lang::Ref<Sprite> titlePicture;
    lang::Ref<ButtonSprite> resetButton;
    lang::Ref<NumberSprite> scoreNumber;
    lang::Ref<NumberSprite> levelNumber;
    lang::Ref<TextSprite> nameText;
    lang::Ref<TextSprite> caretMark;
    lang::Ref<TextSprite> hintText;
    int caret = 0;
    bool padEntry = false;
    int caretY = 0;
    lang::String typedName;
    bool enteringName;
    int highlightRow;
    int offeredLevel = 0, offeredScore = 0;
    ReplayStore* replays = nullptr;
    lang::Ref<Image> markSheet;
    lang::Ref<ButtonSprite> marks[ROWS];
    std::string offeredReplay;
    // The replays the table names stay; every other one goes (but last.qrp).
    void keepTableReplays();

    lang::Ref<Font> headingFont;
    lang::Ref<Font> rowFont;
    lang::Ref<Font> highlightFont;
    lang::Ref<Font> entryFont;
    lang::Ref<Font> bigFont;

    // Text i of the list, empty when there is none.
    lang::String text(int i);
    // A centred plain text sprite, added to the panel.
    TextSprite* addText(Font* f, const lang::String& s, int x, int y, bool highlighted);
    void placeTitle(int y);
    void storeName();
    // The caret and hint follow the typed name and padEntry.
    void placeCaret();
};
