// The daily game on the shipped assets, played through the replay harness:
// the title's DAILY button and the panel's buttons are clicked where their
// pictures are.
#include "Replay.h"
#include "app/User.h"
#include "game/DailyRecord.h"
#include "game/DailySprite.h"
#include "game/GameRecord.h"
#include "game/ReplayStore.h"
#include "game/HighScoreSprite.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Event.h"
#include "platform/Messages.h"
#include "sprite/ButtonSprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Q = QuadrillCanvas;

namespace {

std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

int dayOf(const char* date) {
    int d = -1;
    EXPECT_TRUE(DailyRecord::parseDate(date, &d));
    return d;
}

struct Daily {
    replay::Replay* r;
    explicit Daily(uint32_t seed, int startLevel = 1, int day = -1) {
        replay::Config c;
        c.seed = seed;
        c.startLevel = startLevel;
        c.library = binDir() + "/Quadrill.dll";
        r = new replay::Replay(c);
        if (day >= 0) r->game()->utcDay = day;
    }
    ~Daily() { delete r; }
    replay::ReplayCanvas* g() { return r->game(); }
    void clickSprite(int i) {
        Sprite* s = g()->getSprite(i);
        ASSERT_NE(s, nullptr);
        lang::Rectangle b = *s->getBounds();
        ASSERT_GT(b.width, 0) << "sprite " << i << " has no picture";
        r->click(b.x + b.width / 2, b.y + b.height / 2);
    }
    int state(int i) { return static_cast<ButtonSprite*>(g()->getSprite(i))->getState(); }
    std::string cells() {
        std::string s;
        for (int row = g()->getBoardRows() - 1; row >= 0; row--)
            for (int c = 0; c < g()->getBoardCols(); c++) s += replay::Replay::cellChar(g()->getCell(c, row));
        return s;
    }
    // DAILY, then the panel's PLAY.
    void startDaily() {
        clickSprite(Q::S_DAILY);
        ASSERT_TRUE(g()->getDailyPanel()->isVisible());
        clickSprite(Q::S_DAILY_PLAY);
        ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    }
    // The menu's end-game button.
    void endByMenu() {
        clickSprite(Q::S_MENU_BUTTON);
        ASSERT_EQ(g()->getGameState(), Q::MENU);
        clickSprite(Q::S_END_GAME);
        ASSERT_EQ(g()->getGameState(), Q::TITLE);
    }
};

TEST(DailyGame, TheDateAloneFixesTheBoardAndTheDraws) {
    const int day = dayOf("2026-12-31");
    // Different seeds (start tick counts), a start-level setting and a game
    // played before: the daily board is the same.
    Daily a(1, 1, day), b(987654, 8, day), other(1, 1, day + 1);
    b.r->pressStart();
    b.r->run(50);
    b.endByMenu();
    for (Daily* d : {&a, &b, &other}) {
        d->startDaily();
        EXPECT_EQ(d->g()->getLevel(), 1);
        EXPECT_EQ(d->g()->getScore(), 0);
        EXPECT_TRUE(d->g()->isDailyGame());
        d->r->run(400);   // the incoming row draws from the generator too
    }
    EXPECT_EQ(a.cells(), b.cells());
    EXPECT_NE(a.cells(), other.cells());
}

TEST(DailyGame, ButtonStatesFollowTheGame) {
    Daily d(5, 1, dayOf("2026-12-31"));
    EXPECT_EQ(d.state(Q::S_DAILY), 1);
    EXPECT_EQ(d.state(Q::S_DAILY_PLAY), 0);
    EXPECT_EQ(d.state(Q::S_DAILY_COPY), 0);
    d.clickSprite(Q::S_DAILY);
    EXPECT_EQ(d.state(Q::S_DAILY_PLAY), 1);
    // Nothing to share before today's first game.
    EXPECT_EQ(d.state(Q::S_DAILY_COPY), 0);
    EXPECT_FALSE(d.g()->getSprite(Q::S_BOARD)->isVisible());
    // START from the panel plays the ordinary game and closes the panel.
    d.clickSprite(Q::S_START);
    EXPECT_EQ(d.g()->getGameState(), Q::PLAYING);
    EXPECT_FALSE(d.g()->isDailyGame());
    EXPECT_FALSE(d.g()->getDailyPanel()->isVisible());
    EXPECT_EQ(d.state(Q::S_DAILY), 0);
    EXPECT_EQ(d.state(Q::S_DAILY_PLAY), 0);
    d.clickSprite(Q::S_PAUSE);
    EXPECT_EQ(d.state(Q::S_DAILY), 0);
    d.clickSprite(Q::S_RESUME);
    d.endByMenu();
    EXPECT_EQ(d.state(Q::S_DAILY), 1);
}

TEST(DailyGame, ADailyGameKeepsItsRecordAndNotAPlaceInTheTopTen) {
    const int day = dayOf("2026-12-31");
    Daily d(9, 1, day);
    User* u = d.r->settings();
    int before = u->scoreCount();
    d.startDaily();
    // Points from the sweep of a level skipped to: a score the table
    // would take.
    d.r->key('4');
    d.r->run(5);
    int score = d.g()->getScore();
    ASSERT_GT(score, 0);
    d.endByMenu();
    EXPECT_EQ(u->scoreCount(), before);
    auto* table = static_cast<HighScoreSprite*>(d.g()->getSprite(Q::S_HIGH_SCORES));
    EXPECT_FALSE(table->isEnteringName()) << "a daily game opened the name entry";
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(u->getScore(0), -1) << "a daily game entered the top ten";
    EXPECT_TRUE(d.g()->getDailyPanel()->isVisible());
    const DailyDay* rec = d.g()->getDailyStore()->record().find(day);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->firstScore, score);
    EXPECT_EQ(rec->firstLevel, 4);
    EXPECT_EQ(rec->games, 1);
    EXPECT_EQ(d.state(Q::S_DAILY_COPY), 1);
    EXPECT_EQ(d.g()->dailyShareLine(),
              "Quadrill daily 2026-12-31: " + DailyRecord::groupDigits(score) + " (first try), level 4, streak 1");
    EXPECT_EQ(std::string(d.g()->getDailyPanel()->lineText(1).text()).rfind("First try", 0), 0u);
    EXPECT_GT(d.g()->getDailyPanel()->barHeight(DailySprite::CHART_DAYS - 1), 0);
    EXPECT_EQ(d.g()->getDailyPanel()->barHeight(0), 0);

    // An ordinary game after it still enters the table.
    d.clickSprite(Q::S_START);
    d.r->key('4');
    d.r->run(5);
    d.endByMenu();
    // The ordinary game's name entry, which no daily game opened.
    d.r->key('A');
    d.r->key(Event::KEY_RETURN);
    EXPECT_GT(u->getScore(0), 0);
    EXPECT_EQ(d.g()->getDailyStore()->record().find(day)->games, 1);
}

TEST(DailyGame, AGameAcrossMidnightBelongsToItsStartDay) {
    const int day = dayOf("2026-12-31");
    Daily d(3, 1, day);
    d.startDaily();
    d.r->run(10);
    d.g()->utcDay = day + 1;   // midnight passes during the game
    d.endByMenu();
    EXPECT_NE(d.g()->getDailyStore()->record().find(day), nullptr);
    EXPECT_EQ(d.g()->getDailyStore()->record().find(day + 1), nullptr);
    // The next daily game is the new day's.
    d.clickSprite(Q::S_DAILY_PLAY);
    EXPECT_EQ(d.g()->getDailyDay(), day + 1);
}

TEST(DailyGame, TabGoesFromStartToDailyAndReturnPressesIt) {
    Daily d(11, 1, dayOf("2026-12-31"));
    d.r->key('\t', plat::VK_TAB);
    EXPECT_EQ(d.g()->getFocus(), Q::S_START);
    d.r->key('\t', plat::VK_TAB);
    EXPECT_EQ(d.g()->getFocus(), Q::S_DAILY);
    d.r->key(Event::KEY_RETURN, plat::VK_RETURN);
    ASSERT_TRUE(d.g()->getDailyPanel()->isVisible());
    d.r->key('\t', plat::VK_TAB);
    EXPECT_EQ(d.g()->getFocus(), Q::S_DAILY_PLAY);
    d.r->key(Event::KEY_RETURN, plat::VK_RETURN);
    EXPECT_EQ(d.g()->getGameState(), Q::PLAYING);
    EXPECT_TRUE(d.g()->isDailyGame());
}

TEST(DailyGame, ReplayDailyStartMatchesThePanelsPlayButton) {
    // `start` under --daily is the panel's play button.
    const int day = dayOf("2027-01-01");
    replay::Config c;
    c.dailyDay = day;
    c.library = binDir() + "/Quadrill.dll";
    replay::Replay tool(c);
    tool.pressStart();
    Daily live(0, 1, day);
    live.startDaily();
    tool.run(300);
    live.r->run(300);
    EXPECT_TRUE(tool.game()->isDailyGame());
    std::string a;
    for (int row = tool.game()->getBoardRows() - 1; row >= 0; row--)
        for (int col = 0; col < tool.game()->getBoardCols(); col++) a += replay::Replay::cellChar(tool.game()->getCell(col, row));
    EXPECT_EQ(a, live.cells());
}

// The day's best game is kept as a replay beside the top ten's, under
// replays/daily, and plays back to the same end.
TEST(DailyGame, TheDaysBestReplayIsKeptAndPlaysBack) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/quadrill-daily-replays-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    std::string dir = buf.data();
    const int day = dayOf("2026-12-31");
    auto slurp = [](const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    std::string path, best;
    int bestScore = 0;
    {
        Daily d(21, 1, day);
        d.g()->setRecording(true);
        d.g()->setReplayStore(new ReplayStore(dir, "test", "-"));
        path = d.g()->dailyReplayPath("2026-12-31");
        EXPECT_EQ(path, dir + "/daily/2026-12-31.qrp");
        // First game: a level skip, so points; it is the day's best.
        d.startDaily();
        d.r->key('4');
        d.r->run(5);
        bestScore = d.g()->getScore();
        d.endByMenu();
        d.g()->getDailyReplays()->flush();
        best = slurp(path);
        ASSERT_FALSE(best.empty()) << "no replay at " << path;
        // A worse game does not replace it.
        d.clickSprite(Q::S_DAILY_PLAY);
        d.r->run(3);
        d.endByMenu();
        d.g()->getDailyReplays()->flush();
        EXPECT_TRUE(slurp(path) == best) << "a worse game replaced the day's best replay";
        EXPECT_EQ(d.g()->getDailyStore()->record().find(day)->games, 2);
        // The top ten's clean-up leaves the daily folder alone.
        d.g()->getReplayStore()->keepOnly({});
        d.g()->getReplayStore()->flush();
        EXPECT_TRUE(slurp(path) == best) << "the top ten's clean-up removed the daily replay";
    }
    GameRecord rec;
    std::string error;
    ASSERT_TRUE(replayfile::read(best, "", &rec, nullptr, &error)) << error;
    EXPECT_EQ(rec.score, bestScore);
    EXPECT_EQ(rec.level, 4);
    EXPECT_EQ(rec.start.startLevel, 1);
    // Played back on a canvas that has played other games: the same end.
    Daily p(99, 8, day);
    p.r->pressStart();
    p.r->run(7);
    p.endByMenu();
    replay::Replay* r = p.r;
    ASSERT_TRUE(r->playRecord(rec, nullptr));
    EXPECT_EQ(p.g()->getScore(), bestScore);
    EXPECT_FALSE(p.g()->playbackDiverged());
    // Watching a daily game is not playing one.
    EXPECT_EQ(p.g()->getDailyStore()->record().find(day), nullptr);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
