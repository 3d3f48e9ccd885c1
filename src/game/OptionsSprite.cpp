/*
 * Builds the options panel from child sprites and turns pointer events on it into settings,
 * volumes and a full-screen switch. The controls hold the state: a volume is a knob's x less its
 * slider's origin, and the chosen start level is the button in state 2. A press in mouseDown picks
 * up a knob, mouseMove carries it and mouseUp drops it, but the volumes are stored only by
 * setVisible(false). Start level and full-screen choice are stored at the click. While watching is
 * set nothing is written, and setWatching(false) reads the controls back from the settings.
 */
#include "game/OptionsSprite.h"

#include "app/Settings.h"
#include "app/User.h"
#include "audio/AudioClip.h"
#include "gfx/Event.h"
#include "gfx/Font.h"
#include "gfx/Frame.h"
#include "gfx/Image.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TextSprite.h"

using lang::String;

// Entry i belongs to levelButtons[i], so the two must keep the same order.
const int OptionsSprite::LEVELS[3] = {1, 4, 8};

namespace {

// A missing or short list gives 0, which puts the control at the panel's edge instead of reading
// out of bounds.
int layoutAt(lang::IntArray* layout, int n) {
    return layout && n >= 0 && n < layout->length() ? (*layout)[n] : 0;
}

// One pixel of knob travel is one volume step, so 300 becomes 255 and -5 becomes 0.
int clampVolume(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Hit test on a child's rectangle, whether it shows or not.
bool within(Sprite* s, int px, int py) {
    // Right and bottom edges are exclusive: a sprite at x 10 that is 20 wide is hit from 10 to 29.
    if (!s) return false;
    int sx = s->getX(), sy = s->getY();
    return px >= sx && py >= sy && px < sx + s->getWidth() && py < sy + s->getHeight();
}

// Archive pictures have no name to load them again from, so only named
// ones give their pixels up while the panel is hidden.
void flushReloadable(Sprite* s) {
    Image* img = s ? s->getImage() : nullptr;
    if (img && img->getName().length() > 0) s->flushImage();
}

// A button only reacts while it is active.
bool buttonHit(ButtonSprite* b, int px, int py) { return b && b->getState() != 0 && within(b, px, py); }

// The children are held by Refs; the helpers look at what they hold.
template <class T>
bool within(const lang::Ref<T>& s, int px, int py) { return within(s.get(), px, py); }
void flushReloadable(const lang::Ref<Sprite>& s) { flushReloadable(s.get()); }
bool buttonHit(const lang::Ref<ButtonSprite>& b, int px, int py) { return buttonHit(b.get(), px, py); }

// A null image still gives a placed sprite, so the panel's children are never null.
lang::Ref<Sprite> picture(Image* img, int px, int py) {
    lang::Ref<Sprite> s = lang::newRef<Sprite>();
    if (img) s->setImage(img);
    s->setLocation(px, py);
    return s;
}

}  // namespace

// The panel takes the background's size, 0 x 0 without one. Layout entries 49 to 62 are x, y pairs
// for the controls; 63 and 65 are the x where each knob stands for volume 0.
OptionsSprite::OptionsSprite(User* u, Image* background, Image* closeImage, Image* markImage,
                             Image* highScoreImage, Image* knobImage, Image* levelImage,
                             const String& captionText, lang::IntArray* layout, Frame* frame)
    : FancyContainer(background ? background->getWidth() : 0, background ? background->getHeight() : 0),
      user(u),
      ownerFrame(frame),
      musicClips(2),
      dragKnob(nullptr),
      grabOffset(0) {
    effectsOrigin = layoutAt(layout, 63);
    musicOrigin = layoutAt(layout, 65);

    backgroundSprite = picture(background, 0, 0);
    add(backgroundSprite.get());

    closeButton = lang::newRef<ButtonSprite>(closeImage, 1, 2, 0, 1);
    closeButton->setLocation(layoutAt(layout, 49), layoutAt(layout, 50));
    // State 1 is the resting look and 2 the hovered one that mouseMove sets; in state 0 buttonHit
    // would ignore the button.
    closeButton->setState(1);
    add(closeButton.get());

    highScoreButton = lang::newRef<ButtonSprite>(highScoreImage, 1, 2, 0, 1);
    highScoreButton->setLocation(layoutAt(layout, 51), layoutAt(layout, 52));
    highScoreButton->setState(1);
    add(highScoreButton.get());

    fullScreenMark = picture(markImage, layoutAt(layout, 53), layoutAt(layout, 54));
    // The mark starts from the window's real mode, not the stored choice. During construction this
    // class's own frameIsFullScreen runs, even if a subclass overrides it.
    fullScreenMark->setVisible(frameIsFullScreen());
    add(fullScreenMark.get());

    // A damaged setting must not put a knob off its slider.
    int v = clampVolume(settings::read(user.get(), settings::VOLUME_FX));
    int m = clampVolume(settings::read(user.get(), settings::VOLUME_MUSIC, settings::VOLUME_MUSIC_KNOB_DEFAULT));
    effectsKnob = picture(knobImage, v + effectsOrigin, EFFECTS_KNOB_Y);
    add(effectsKnob.get());
    musicKnob = picture(knobImage, m + musicOrigin, MUSIC_KNOB_Y);
    add(musicKnob.get());

    // Button i uses pictures i and i + 3 and the layout pair at 55 + 2 * i: button 2 takes
    // pictures 2 and 5 and entries 59 and 60.
    for (int i = 0; i < 3; i++) {
        levelButtons[i] = lang::newRef<ButtonSprite>(levelImage, 3, 2, i, i + 3);
        levelButtons[i]->setLocation(layoutAt(layout, 55 + 2 * i), layoutAt(layout, 56 + 2 * i));
        levelButtons[i]->setState(1);
        add(levelButtons[i].get());
    }
    // A stored level other than 1, 4 or 8 leaves all three buttons in state 1.
    int start = settings::read(user.get(), settings::START_LEVEL);
    for (int i = 0; i < 3; i++)
        if (LEVELS[i] == start) levelButtons[i]->setState(2);

    lang::Ref<Font> f = lang::newRef<Font>("Arial", 0, 12);
    caption = lang::newRef<TextSprite>(f.get(), &lang::white, &lang::black, true, false);
    caption->alignment = TextSprite::CENTER;
    caption->setText(captionText);
    caption->setLocation(layoutAt(layout, 61), layoutAt(layout, 62));
    add(caption.get());
}

// The Refs give up the children and the user by themselves; ownerFrame and dragKnob were never
// counted.
OptionsSprite::~OptionsSprite() {}

bool OptionsSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "OptionsSprite") || FancyContainer::isInstanceOf(name);
}

// The clip's volume is not touched here; it changes at the next applyVolumes.
void OptionsSprite::addMusicClip(AudioClip* clip) {
    if (clip) musicClips.addElement(clip);
}

bool OptionsSprite::frameIsFullScreen() { return ownerFrame && ownerFrame->isFullScreen(); }

// Without a frame nothing happens, and mouseDown then turns the mark off again and stores 0.
void OptionsSprite::switchFullScreen(bool on) {
    if (ownerFrame) ownerFrame->setFullScreen(on);
}

int OptionsSprite::getEffectsVolume() { return effectsKnob->getX() - effectsOrigin; }

int OptionsSprite::getMusicVolume() { return musicKnob->getX() - musicOrigin; }

// With an origin of 40 the knob may rest from 40 to 295, so a drag to 310 stops at 295, volume
// 255. The getters rely on this clamp and do none of their own.
void OptionsSprite::moveKnob(Sprite* knob, int kx) {
    int o = originOf(knob);
    if (kx < o) kx = o;
    if (kx > o + 255) kx = o + 255;
    knob->setLocation(kx, knob->getY());
}

// i is an index into LEVELS, not a level: 1 stores 4. The buttons change even while watching.
void OptionsSprite::selectLevel(int i) {
    if (!watching) settings::write(user.get(), settings::START_LEVEL, LEVELS[i]);
    for (int j = 0; j < 3; j++) levelButtons[j]->setState(j == i ? 2 : 1);
}

int OptionsSprite::mouseDown(Event* e) {
    if (!e) return OUTSIDE;
    // Taking off the panel's own x and y gives the coordinates the children are placed in.
    int px = e->x - x, py = e->y - y;
    if (buttonHit(closeButton, px, py)) return CLOSE;
    if (buttonHit(highScoreButton, px, py)) return HIGH_SCORES;
    if (within(fullScreenMark, px, py)) {
        // The hit test ignores visibility, so a hidden mark can still be clicked to turn it on.
        bool on = !fullScreenMark->isVisible();
        fullScreenMark->setVisible(on);
        if (!watching) {
            // The window may already be in the wanted mode if it was switched elsewhere; then no
            // switch is asked for.
            if (frameIsFullScreen() != on) switchFullScreen(on);
            // A refused switch leaves the mark and the stored choice telling the
            // truth: a next start must not try again what this one could not do.
            fullScreenMark->setVisible(frameIsFullScreen());
            settings::write(user.get(), settings::FULL_SCREEN, frameIsFullScreen() ? 1 : 0);
        }
    } else if (within(effectsKnob, px, py) || within(musicKnob, px, py)) {
        dragKnob = within(effectsKnob, px, py) ? effectsKnob.get() : musicKnob.get();
        // Keeps the knob from jumping under the pointer: grabbed at 147 with the knob at 140 the
        // offset is 7, and a move to 160 puts the knob at 153.
        grabOffset = px - dragKnob->getX();
    } else {
        for (int i = 0; i < 3; i++) {
            if (buttonHit(levelButtons[i], px, py)) {
                selectLevel(i);
                break;
            }
        }
    }
    // Clicks on the mark, knobs and level buttons end here too, so the result tells only whether
    // the point is on the panel.
    return px >= 0 && py >= 0 && px < width && py < height ? INSIDE : OUTSIDE;
}

bool OptionsSprite::mouseMove(Event* e) {
    if (!e) return false;
    int px = e->x - x, py = e->y - y;
    // No hit test here: a drag goes on when the pointer leaves the knob or the panel.
    if (dragKnob) moveKnob(dragKnob, px - grabOffset);
    bool hovered = false;
    for (ButtonSprite* b : {closeButton.get(), highScoreButton.get()}) {
        bool over = within(b, px, py);
        b->setState(over ? 2 : 1);
        hovered = hovered || over;
    }
    return dragKnob || hovered || within(fullScreenMark, px, py) || within(effectsKnob, px, py) ||
           within(musicKnob, px, py);
}

int OptionsSprite::mouseUp(Event* e) {
    if (!e || !dragKnob) return 0;
    // The release point counts as a last move, so a drag is right even if no move event came
    // before it.
    moveKnob(dragKnob, e->x - x - grabOffset);
    dragKnob = nullptr;
    return 0;
}

void OptionsSprite::applyVolumes(int fx, int mv) {
    setEffectsVolume(fx);
    // The lock keeps the clip list from changing during the walk.
    lang::SyncLock s(&musicClips);
    for (int i = 0; i < musicClips.size(); i++) {
        lang::Object* o = musicClips.elementAt(i);
        if (o && o->isInstanceOf("AudioClip")) static_cast<AudioClip*>(o)->setVolume(mv);
    }
}

void OptionsSprite::setWatching(bool on) {
    // A repeated call must not reset controls the player has changed since.
    if (watching == on) return;
    watching = on;
    if (on) return;
    int v = clampVolume(settings::read(user.get(), settings::VOLUME_FX));
    int m = clampVolume(settings::read(user.get(), settings::VOLUME_MUSIC, settings::VOLUME_MUSIC_KNOB_DEFAULT));
    effectsKnob->setLocation(v + effectsOrigin, effectsKnob->getY());
    musicKnob->setLocation(m + musicOrigin, musicKnob->getY());
    int start = settings::read(user.get(), settings::START_LEVEL);
    for (int i = 0; i < 3; i++) levelButtons[i]->setState(LEVELS[i] == start ? 2 : 1);
    fullScreenMark->setVisible(frameIsFullScreen());
    // A panel closed during the replay applied the replay's volumes without storing them, so the
    // stored ones must be applied again.
    applyVolumes(v, m);
}

void OptionsSprite::setVisible(bool v) {
    if (v) {
        // A null image means the buffer was freed by a hide; showing an already shown panel
        // rebuilds nothing.
        if (!image) {
            createBuffer();
            backgroundSprite->reloadImage();
            closeButton->reloadImage();
            highScoreButton->reloadImage();
        }
        FancyContainer::setVisible(true);
        return;
    }
    FancyContainer::setVisible(false);
    // Every close request stores and applies, hidden or not.
    int fx = getEffectsVolume();
    int mv = getMusicVolume();
    // The two volumes are one setting of the panel: one update of the store.
    if (!watching) settings::write(user.get(), {{settings::VOLUME_FX, fx}, {settings::VOLUME_MUSIC, mv}});
    applyVolumes(fx, mv);
    // A second hide finds no buffer and skips this. Clearing the pointer is what makes the next
    // show build a new one.
    if (image) {
        flushReloadable(backgroundSprite);
        flushReloadable(closeButton);
        flushReloadable(highScoreButton);
        image->release();
        image = nullptr;
    }
}
