// The options panel: effects and music volume sliders, the full-screen
// mark, the start level (1, 4 or 8), a close and a high-score button. Every
// close stores the volumes and applies them.
#pragma once
#include "lang/Arrays.h"
#include "lang/Object.h"
#include "lang/String.h"
#include "lang/Vector.h"
#include "sprite/FancyContainer.h"

class AudioClip;
class ButtonSprite;
class Event;
class Frame;
class Image;
class TextSprite;
class User;

class OptionsSprite : public FancyContainer {
public:
    // Results of mouseDown.
    enum : int { OUTSIDE = 0, INSIDE = 1, CLOSE = 2, HIGH_SCORES = 3 };
    // The y of the two knobs.
    enum : int { EFFECTS_KNOB_Y = 128, MUSIC_KNOB_Y = 167 };

    // The six images in the asset list's order: background, close button,
    // full-screen mark, high-score button, knob, start-level buttons (3x2).
    // layout is read here and not kept. user gets a reference; ownerFrame is
    // not counted. The controls are set from the settings.
    OptionsSprite(User* user, Image* background, Image* closeImage, Image* markImage,
                  Image* highScoreImage, Image* knobImage, Image* levelImage,
                  const lang::String& caption, lang::IntArray* layout, Frame* ownerFrame);
    ~OptionsSprite() override;
    bool isInstanceOf(const char* name) override;

    // Its volume follows the music slider; the panel keeps a reference.
    void addMusicClip(AudioClip* clip);

    // OUTSIDE, INSIDE, CLOSE or HIGH_SCORES.
    int mouseDown(Event* e);
    // True while the pointer is over something the panel reacts to.
    bool mouseMove(Event* e);
    // Ends a knob drag. Always 0.
    int mouseUp(Event* e);

    // Showing builds the buffer; every hide request stores and applies the
    // volumes.
    void setVisible(bool v) override;
    // While a replay plays, its clicks on the panel show but store nothing
    // and switch no window: the settings stay the player's. Ending it puts
    // the controls and volumes back to what is stored.
    void setWatching(bool on);

    // The volumes the knobs show, 0..255.
    int getEffectsVolume();
    int getMusicVolume();
    bool isDragging() const { return dragKnob != nullptr; }

    // For the canvas and tests.
    Sprite* getBackgroundSprite() const { return backgroundSprite.get(); }
    ButtonSprite* getCloseButton() const { return closeButton.get(); }
    ButtonSprite* getHighScoreButton() const { return highScoreButton.get(); }
    Sprite* getFullScreenMark() const { return fullScreenMark.get(); }
    Sprite* getEffectsKnob() const { return effectsKnob.get(); }
    Sprite* getMusicKnob() const { return musicKnob.get(); }
    // 0, 1, 2 for levels 1, 4, 8.
    ButtonSprite* getLevelButton(int i) const { return i >= 0 && i < 3 ? levelButtons[i].get() : nullptr; }
    TextSprite* getCaption() const { return caption.get(); }
    lang::Vector* getMusicClips() { return &musicClips; }

    static const int LEVELS[3];

protected:
    lang::Ref<User> user;
    Frame* ownerFrame;             // not counted
    lang::Vector musicClips;
    lang::Ref<Sprite> backgroundSprite;   // the children
    lang::Ref<ButtonSprite> closeButton;
    lang::Ref<ButtonSprite> highScoreButton;
    lang::Ref<Sprite> fullScreenMark;
    lang::Ref<Sprite> effectsKnob;
    lang::Ref<Sprite> musicKnob;
    lang::Ref<ButtonSprite> levelButtons[3];
    lang::Ref<TextSprite> caption;
    Sprite* dragKnob;              // one of the knobs, or null
    int grabOffset;
    int effectsOrigin, musicOrigin;

    // The frame switches to or from full-screen mode; a seam for tests.
    virtual void switchFullScreen(bool on);
    virtual bool frameIsFullScreen();
    // Where the knob rests at x, clamped to its slider.
    void moveKnob(Sprite* knob, int x);
    int originOf(Sprite* knob) const { return effectsKnob == knob ? effectsOrigin : musicOrigin; }
    void selectLevel(int level);
    bool watching = false;
    void applyVolumes(int fx, int mv);
};
