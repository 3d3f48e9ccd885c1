#include "game/DailySprite.h"

#include "game/DailyRecord.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "platform/Language.h"
#include "sprite/TextSprite.h"

#include <algorithm>
#include <string>

using lang::String;

namespace {

const char kFace[] = "Arial";
// The panels' palette: gold for today, a softer gold for other days.
const uint32_t kBarToday = 0xFFFFD24Au;
const uint32_t kBarDay = 0xFFE59A0Cu;
lang::Color kGold(255, 210, 74);
lang::Color kMuted(169, 177, 230);
lang::Color kInk(241, 243, 255);
lang::Color kGreen(143, 240, 160);

Image* barImage(int w, int h, uint32_t argb) {
    Image* img = new Image(w, h);
    uint32_t* p = img->getPixels();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // a lighter top edge and rounded top corners, like the buttons
            bool corner = y == 0 && (x == 0 || x == w - 1);
            uint32_t v = y < 2 ? (argb | 0x00303030u) : argb;
            p[y * w + x] = corner ? 0 : v;
        }
    return img;
}

}  // namespace

DailySprite::DailySprite(int w, int h)
    : FancyContainer(w, h),
      titleFont(lang::newRef<Font>(kFace, Font::BOLD, 16)),
      lineFont(lang::newRef<Font>(kFace, Font::BOLD, 14)),
      smallFont(lang::newRef<Font>(kFace, 0, 11)),
      barToday(-1),
      statusGood(true) {
    for (int& b : bars) b = 0;
    setBackground(lang::Color(33, 33, 33));
}

DailySprite::~DailySprite() {}

bool DailySprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "DailySprite") || FancyContainer::isInstanceOf(name);
}

void DailySprite::setBackgroundPicture(Sprite* picture) { backgroundPicture.reset(picture); }

String DailySprite::lineText(int i) const { return i >= 0 && i < 6 ? lines[i] : String(); }

static String str(const std::string& s) { return String(plat::toLatin1(s).c_str()); }

void DailySprite::showRecord(const DailyRecord& r, int today) {
    const DailyDay* d = r.find(today);
    lines[0] = str(DailyRecord::dateText(today) + " (UTC)");
    if (d) {
        // TRANSLATORS: daily panel, a line of 12 px on the board (at most 300
        // px); %s is the score with its thousands commas, %d the level.
        lines[1] = str(plat::formatText(plat::tr("First try: %s, level %d"),
                                        DailyRecord::groupDigits(d->firstScore).c_str(), d->firstLevel));
        // TRANSLATORS: daily panel, as above; the last %d counts the games.
        lines[2] = str(plat::formatText(plat::trn("Best: %s, level %d (%d game)", "Best: %s, level %d (%d games)",
                                        (unsigned long)d->games),
                              DailyRecord::groupDigits(d->bestScore).c_str(), d->bestLevel, d->games));
    } else {
        // TRANSLATORS: daily panel, a line of 12 px (at most 300 px).
        lines[1] = str(plat::tr("Not played today yet"));
        // TRANSLATORS: daily panel, a line of 12 px (at most 300 px).
        lines[2] = str(plat::tr("Everyone gets the same board today"));
    }
    int cur = r.currentStreak(today), best = r.bestStreak();
    // TRANSLATORS: daily panel (at most 300 px): the days played in a row
    // now, then the longest run.
    lines[3] = str(plat::formatText(plat::trn("Streak: %d day, best %d", "Streak: %d days, best %d", (unsigned long)cur), cur,
                          best));
    lines[4] = str(DailyRecord::dateText(today - (CHART_DAYS - 1)).substr(5));
    lines[5] = str(DailyRecord::dateText(today).substr(5));
    int top = 0;
    for (int i = 0; i < CHART_DAYS; i++)
        if (const DailyDay* e = r.find(today - (CHART_DAYS - 1) + i)) top = std::max(top, e->bestScore);
    for (int i = 0; i < CHART_DAYS; i++) {
        const DailyDay* e = r.find(today - (CHART_DAYS - 1) + i);
        // A day played for no points still shows a sliver.
        bars[i] = !e ? 0 : top <= 0 ? 3 : std::max(3, int((long long)e->bestScore * BAR_MAX / top));
    }
    barToday = CHART_DAYS - 1;
    // TRANSLATORS: daily panel's status line (at most 300 px); C is the key,
    // COPY the button's label as that button shows it.
    status = d ? str(plat::tr("Press C or COPY to share your first try")) : String();
    statusGood = true;
    layout();
}

void DailySprite::showCopied(bool ok) {
    if (ok) {
        // TRANSLATORS: daily panel's status line after COPY (at most 300 px).
        status = str(plat::tr("Copied to the clipboard"));
    } else {
        // TRANSLATORS: daily panel's status line when COPY could not copy
        // (at most 300 px).
        status = str(plat::tr("The clipboard is not available"));
    }
    statusGood = ok;
    layout();
}

TextSprite* DailySprite::addText(Font* f, const String& s, int tx, int ty, const lang::Color* c, int align) {
    TextSprite* t = new TextSprite(f, const_cast<lang::Color*>(c), &lang::black, false, false);
    t->alignment = align;
    t->setText(s);
    t->setLocation(tx, ty);
    add(t);
    t->release();
    return t;
}

void DailySprite::layout() {
    removeAll();
    if (backgroundPicture) {
        backgroundPicture->setLocation(0, 0);
        add(backgroundPicture.get());
    }
    const int cx = int(width) / 2;
    addText(titleFont.get(), lines[0], cx, 78, &kGold, TextSprite::CENTER);
    addText(lineFont.get(), lines[1], cx, 112, &kInk, TextSprite::CENTER);
    addText(lineFont.get(), lines[2], cx, 136, &kInk, TextSprite::CENTER);
    addText(lineFont.get(), lines[3], cx, 172, &kGreen, TextSprite::CENTER);
    for (int i = 0; i < CHART_DAYS; i++) {
        if (bars[i] <= 0) continue;
        Image* img = barImage(BAR_WIDTH, bars[i], i == barToday ? kBarToday : kBarDay);
        Sprite* b = new Sprite();
        b->setImage(img);
        img->release();
        b->setLocation(CHART_X + i * BAR_STEP + 3, CHART_BASE - bars[i]);
        add(b);
        b->release();
    }
    addText(smallFont.get(), lines[4], CHART_X + 3, CHART_BASE + 16, &kMuted, TextSprite::LEFT);
    addText(smallFont.get(), lines[5], CHART_X + (CHART_DAYS - 1) * BAR_STEP + 3 + BAR_WIDTH, CHART_BASE + 16, &kMuted,
            TextSprite::RIGHT);
    if (status.length() > 0)
        addText(lineFont.get(), status, cx, 378, statusGood ? &kGold : &kMuted, TextSprite::CENTER);
}

void DailySprite::setVisible(bool v) {
    if (v) {
        if (!image) {
            createBuffer();
            if (backgroundPicture) backgroundPicture->reloadImage();
            layout();
        }
        FancyContainer::setVisible(true);
        return;
    }
    FancyContainer::setVisible(false);
    if (image) {
        Image* img = backgroundPicture ? backgroundPicture->getImage() : nullptr;
        if (img && img->getName().length() > 0) backgroundPicture->flushImage();
        image->release();
        image = nullptr;
        removeAll();
    }
}
