// The daily panel, laid over the board like the high-score table: today's
// first try and best, the streaks, the last 14 days as bars, and whether
// the share line was copied. Its PLAY and COPY buttons are the canvas's.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "sprite/FancyContainer.h"

class DailyRecord;
class Font;
class TextSprite;

class DailySprite : public FancyContainer {
public:
    DailySprite(int width, int height);
    ~DailySprite() override;
    bool isInstanceOf(const char* name) override;

    // Takes a reference; drawn first.
    void setBackgroundPicture(Sprite* picture);
    // Lays the panel out for today from record. copied: the share line
    // was just put on the clipboard (false: it could not be).
    void showRecord(const DailyRecord& record, int today);
    void showCopied(bool ok);

    // Showing builds the buffer; hiding frees it.
    void setVisible(bool v) override;

    enum : int { CHART_DAYS = 14, BAR_WIDTH = 15, BAR_STEP = 21, BAR_MAX = 92, CHART_X = 24, CHART_BASE = 338 };
    // For tests: the bar heights of the last layout, oldest day first (0:
    // no game that day), and the lines shown.
    int barHeight(int i) const { return i >= 0 && i < CHART_DAYS ? bars[i] : 0; }
    lang::String lineText(int i) const;

private:
    lang::Ref<Sprite> backgroundPicture;
    lang::Ref<Font> titleFont, lineFont, smallFont;
    lang::String lines[6];
    int bars[CHART_DAYS];
    int barToday;
    lang::String status;
    bool statusGood;
    void layout();
    TextSprite* addText(Font* f, const lang::String& s, int tx, int ty, const lang::Color* c, int align);
};
