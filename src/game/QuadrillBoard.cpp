// The board: cells and marks, selections, scoring, falling, closing, the
// incoming row and the per-tick animations of its sprites.
#include "game/QuadrillCanvas.h"

#include "sprite/AnimateSprite.h"
#include "sprite/FancyContainer.h"
#include "sprite/NumberSprite.h"

using lang::SyncLock;

namespace {
// Larger boards than this are not a layout but a hostile list: no board.
const int kMaxRows = 100;
const int kMaxCols = 100;
const int kMaxCell = 256;
// Bounds each side of the board as a whole, because the single limits do not: 100 rows of 256
// would give 25600 pixels. At 100 rows the largest cell is 40.
const int kMaxBoardPixels = 4096;

int maxInt(int a, int b) { return a > b ? a : b; }
}  // namespace

void QuadrillCanvas::buildBoardArrays() {
    releaseBoardSprites();
    // The sizes go to zero before the layout is checked, so a rejected layout leaves no board
    // instead of the previous one.
    boardRows = boardCols = cellSize = 0;
    cells.setLength(0);
    marks.setLength(0);
    if (layout.length() <= 8) return;
    int cs = layout[2], rows = layout[7], cols = layout[8];
    if (cs < 1 || cs > kMaxCell || rows < 2 || rows > kMaxRows || cols < 1 || cols > kMaxCols) return;
    if (rows * cs > kMaxBoardPixels || cols * cs > kMaxBoardPixels) return;
    cellSize = cs;
    boardRows = rows;
    boardCols = cols;
    boardLeft = layout[0];
    boardRight = boardLeft + cols * cs;
    // Entry 1 of the layout is the top edge of row 0, the lowest row. With 400 there, cells of 20
    // and 15 rows, boardBottom is 419 and boardTop is 121.
    boardBottom = layout[1] + cs - 1;
    boardTop = layout[1] - (rows - 1) * cs + 1;
    cells.setLength(rows * cols);
    marks.setLength(rows * cols);
    // Cells need an explicit EMPTY, since 0 is a colour.
    for (int i = 0; i < rows * cols; i++) cells[i] = EMPTY;
    // Two sprites per cell: the first half of the list holds the blocks, the second half the
    // bursts.
    blockSprites.setLength(2 * rows * cols);
}

void QuadrillCanvas::releaseBoardSprites() {
    for (int i = 0; i < blockSprites.length(); i++) {
        if (blockSprites[i]) blockSprites[i]->release();
        blockSprites[i] = nullptr;
    }
    blockSprites.setLength(0);
}

int QuadrillCanvas::getCell(int c, int r) const { return inBoard(c, r) ? cellAt(c, r) : EMPTY; }

bool QuadrillCanvas::isMarked(int c, int r) const { return inBoard(c, r) && marks[c * boardRows + r]; }

// Sprites are stored row by row, but cells and marks column by column, so an index for one must
// not be used on the other. With 10 columns and 15 rows, column 2 row 3 is mark 33, block sprite
// 32 and burst sprite 182.
AnimateSprite* QuadrillCanvas::getBlockSprite(int c, int r) {
    if (!inBoard(c, r) || blockSprites.length() < 2 * boardRows * boardCols) return nullptr;
    return static_cast<AnimateSprite*>(blockSprites[c + r * boardCols]);
}

AnimateSprite* QuadrillCanvas::getBurstSprite(int c, int r) {
    if (!inBoard(c, r) || blockSprites.length() < 2 * boardRows * boardCols) return nullptr;
    return static_cast<AnimateSprite*>(blockSprites[boardRows * boardCols + c + r * boardCols]);
}

void QuadrillCanvas::showBlock(int c, int r, int frame) {
    if (AnimateSprite* s = getBlockSprite(c, r)) {
        s->setFrame(frame);
        s->setVisible(true);
    }
}

void QuadrillCanvas::hideBlock(int c, int r) {
    if (AnimateSprite* s = getBlockSprite(c, r)) s->setVisible(false);
}

void QuadrillCanvas::setCell(int c, int r, int v) {
    SyncLock s(this);
    if (!inBoard(c, r)) return;
    // A value out of range empties the cell, so no bad frame number reaches the sprite.
    if (v < EMPTY || v > BOMB) v = EMPTY;
    cellRef(c, r) = v;
    if (v == EMPTY) {
        hideBlock(c, r);
        if (cyclerRow == r && cyclerCol == c) cyclerRow = cyclerCol = -1;
    } else {
        showBlock(c, r, v);
    }
    if (AnimateSprite* b = getBlockSprite(c, r)) placeBlock(b, r, c, false);
}

void QuadrillCanvas::placeBlock(AnimateSprite* sprite, int r, int c, bool glide) {
    if (!sprite) return;
    // Rows count upward while y grows downward: with 15 rows of 20, row 0 lies at y 279 and row 14
    // at -1. The position leaves out boardLeft and boardBottom, which clickCell does subtract.
    int x = c * cellSize, y = (boardRows - 1 - r) * cellSize - 1;
    if (glide) sprite->glideTo(x, y, 2);
    else sprite->setLocation(x, y);
}

// ---- new board

void QuadrillCanvas::newBoard() {
    SyncLock s(this);
    if (!hasBoard()) return;
    cyclerRow = cyclerCol = -1;
    incomingCount = 0;
    int colours = colourCount > 0 ? colourCount : 1;
    int base = random.nextInt(colours - 1);
    int d;
    // d is the width of the diagonal bands in the bonus pattern. The draw for other levels happens
    // on ordinary boards too, so moving it into the bonus case would change the random numbers
    // that follow.
    if (level == 2 || level == 8 || level == 14) d = 6;
    else if (level == 4 || level == 10 || level == 16) d = 4;
    else d = 4 + random.nextInt(2);
    for (int r = 0; r < boardRows; r++) {
        for (int c = 0; c < boardCols; c++) {
            marks[c * boardRows + r] = false;
            // Row 0 stays empty because the incoming row is built there.
            if (r >= 1 && r < initialRows) {
                // The bonus pattern adds column bands, diagonals and row bands. With base 1, d 4
                // and 4 colours, column 5 row 6 gives 1 + 1 + 2 + 1 = 5, which wraps to colour 1.
                int v = bonusStage ? (base + c / 3 + (r + c) / d + r / 4) % colours
                                   : random.nextInt(colours - 1);
                cellRef(c, r) = v;
                showBlock(c, r, v);
            } else {
                cellRef(c, r) = EMPTY;
                hideBlock(c, r);
            }
            placeBlock(getBlockSprite(c, r), r, c, false);
        }
    }
}

// ---- clicks and selections

void QuadrillCanvas::clickCell(int x, int y) {
    SyncLock s(this);
    if (!hasBoard() || gameState != PLAYING) return;
    int dy = boardBottom - y, dx = x - boardLeft;
    // Must come before the division, which rounds toward zero: -5 / 20 is 0, so a click just
    // outside would count as the first row or column.
    if (dy < 0 || dx < 0) return;   // outside the board: not a cell
    int r = dy / cellSize, c = dx / cellSize;
    if (!inBoard(c, r)) return;
    bool special = false;
    if (r >= 1) {
        int v = cellAt(c, r);
        // Each colour owns two values from 4 on, so 8 and 9 both clear colour 2.
        if (v >= 4 && v <= 11) {
            markColour((v - 4) / 2);
            special = true;
        } else if (v == BOMB) {
            markBlast(c, r);
            special = true;
        } else if (v >= 0 && v < 4) {
            markGroup(c, r, v);
        }
    }
    int n = countMarked();
    // A plain group needs three blocks, while a special block works however few it marks. Clicks
    // on row 0 or an empty cell mark nothing and end here too.
    if (!special && n < 3) {
        playSound(CLIP_NOTHING);
        clearMarks();
        return;
    }
    removeMarked();
    playSound(special ? CLIP_SPECIAL : CLIP_GROUP);
    groupPoints(n, !special, x, y);
    // fallStep and closeStep only raise these flags and count closeSteps up, so what an earlier
    // click left must be reset before settling starts again.
    fallPending = closePending = false;
    closeSteps = 0;
    if (isBoardEmpty()) {
        playSound(CLIP_CLEARED);
        // At level 3 this is 30000, or 170000 in a bonus stage.
        int bonus = bonusStage ? level * 40000 + 50000 : level * 10000;
        score += bonus;
        if (Sprite* p = getSprite(S_CLEARED)) p->setVisible(true);
        clearPictureTimer = 50;
        showPopup(bonus, 200, 275);
    }
    fallStep();
}

void QuadrillCanvas::markGroup(int c, int r, int colour) {
    if (!inBoard(c, r) || r < 1) return;
    // The colour's own bomb joins its group, and so does a BOMB, through which the fill can pass
    // to further blocks of the colour.
    int bomb = 2 * colour + 4;
    // Explicit stack: a recursive fill could run deep on a large board.
    lang::IntArray stack(boardRows * boardCols + 1);
    int top = 0;
    // Cells are marked when pushed, not when popped, so each enters the stack at most once and the
    // stack cannot overflow. A mark already set would act as a wall, so the marks must be clear on
    // entry.
    marks[c * boardRows + r] = true;
    stack[top++] = c * boardRows + r;
    static const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
    while (top > 0) {
        int at = stack[--top];
        int cc = at / boardRows, rr = at % boardRows;
        for (int k = 0; k < 4; k++) {
            int nc = cc + dc[k], nr = rr + dr[k];
            if (!inBoard(nc, nr) || nr < 1) continue;
            int i = nc * boardRows + nr;
            if (marks[i]) continue;
            int v = cells[i];
            if (v == colour || v == BOMB || v == bomb) {
                marks[i] = true;
                stack[top++] = i;
            }
        }
    }
}

void QuadrillCanvas::markColour(int k) {
    for (int c = 0; c < boardCols; c++)
        for (int r = 1; r < boardRows; r++) {
            int v = cellAt(c, r);
            if (v == k || v == BOMB || v == 2 * k + 4) marks[c * boardRows + r] = true;
        }
}

// Marks blocks at a squared distance below 20: 4 straight (16) and 3 by 3 diagonally (18) are hit,
// 4 by 2 (20) is not. Special blocks in reach are removed like the rest and do not go off
// themselves.
void QuadrillCanvas::markBlast(int c, int r) {
    for (int i = 0; i < boardCols; i++)
        for (int j = 1; j < boardRows; j++)
            if (cellAt(i, j) != EMPTY && (i - c) * (i - c) + (j - r) * (j - r) < 20) marks[i * boardRows + j] = true;
}

int QuadrillCanvas::countMarked() {
    int n = 0;
    for (int i = 0; i < marks.length(); i++)
        if (marks[i]) n++;
    return n;
}

void QuadrillCanvas::clearMarks() {
    for (int i = 0; i < marks.length(); i++) marks[i] = false;
}

void QuadrillCanvas::removeMarked() {
    for (int c = 0; c < boardCols; c++)
        for (int r = 0; r < boardRows; r++) {
            int i = c * boardRows + r;
            if (!marks[i]) continue;
            if (AnimateSprite* b = getBurstSprite(c, r)) {
                // The burst starts at frame 19, and advanceBursts carries it on and hides it.
                b->setFrame(19);
                b->setVisible(true);
            }
            if (cyclerRow == r && cyclerCol == c) cyclerRow = cyclerCol = -1;
            cells[i] = EMPTY;
            hideBlock(c, r);
            marks[i] = false;
        }
}

// Sums the steps block by block, so a larger group also earns more per added block: 7 blocks give
// 3 x 1 + 3 x 3 + 1 x 7 = 19, and 12 give 72. From the 50th block on each is worth 118.
int QuadrillCanvas::basePoints(int n) {
    // Points for each block of a group, by its position in the group.
    static const struct { int upTo, each; } steps[] = {
        {3, 1}, {6, 3}, {9, 7}, {14, 13}, {19, 23}, {29, 38}, {49, 68}};
    int points = 0;
    for (int k = 1; k <= n; k++) {
        int each = 118;
        for (const auto& s : steps)
            if (k <= s.upTo) {
                each = s.each;
                break;
            }
        points += each;
    }
    return points;
}

// Returns the new total score, not the points of this group. Only plain groups are multiplied: 12
// blocks at level 5 with 4 colours give 72 x 7 x 10 = 5040.
int QuadrillCanvas::groupPoints(int n, bool isGroup, int x, int y) {
    int value = basePoints(n);
    bool large = colourCount >= 4 ? n >= 12 : n >= 15;
    if (isGroup && large) {
        value *= level + 2;
        if (colourCount >= 4) value *= 10;
        showPopup(value, x, y);
        playSound(CLIP_MULTIPLIER);
    }
    score += value;
    return score;
}

// ---- settling

void QuadrillCanvas::moveBlock(int fromC, int fromR, int toC, int toR) {
    AnimateSprite* to = getBlockSprite(toC, toR);
    AnimateSprite* from = getBlockSprite(fromC, fromR);
    int v = cellAt(fromC, fromR);
    if (to) {
        // Sprites stay with their cells, so the target's sprite takes over the look, jumps to the
        // source and glides home from there. Copying the frame rather than the cell value keeps a
        // special block in its current animation phase.
        to->setFrame(from ? from->getFrame() : v);
        placeBlock(to, fromR, fromC, false);
        placeBlock(to, toR, toC, true);
        to->setVisible(true);
    }
    if (from) from->setVisible(false);
    cellRef(toC, toR) = v;
    cellRef(fromC, fromR) = EMPTY;
    // The cycling block is known only by its position, so that has to travel with it.
    if (cyclerRow == fromR && cyclerCol == fromC) {
        cyclerRow = toR;
        cyclerCol = toC;
    }
}

bool QuadrillCanvas::fallStep() {
    SyncLock s(this);
    bool moved = false;
    // Going upward lets a whole stack drop one row per step: once row 2 has moved into row 1, row
    // 3 finds row 2 free. A gap two rows high needs two steps.
    for (int c = 0; c < boardCols; c++)
        for (int k = 1; k <= boardRows - 2; k++)
            if (cellAt(c, k) == EMPTY && cellAt(c, k + 1) != EMPTY) {
                moveBlock(c, k + 1, c, k);
                moved = true;
            }
    // Columns close only when nothing fell, so they are compact by then. The flag is never lowered
    // here; to learn whether this step moved anything, the caller must clear it first.
    if (moved) fallPending = true;
    else closeStep();
    return fallPending;
}

bool QuadrillCanvas::columnHasBlock(int c) {
    for (int r = 1; r < boardRows; r++)
        if (cellAt(c, r) != EMPTY) return true;
    return false;
}

bool QuadrillCanvas::closeStep() {
    SyncLock s(this);
    int m = boardCols / 2;
    bool foundRight = false, foundLeft = false;
    // From the first empty column outward, each column takes over its outer neighbour, which
    // shifts that side one column toward the middle. The range shrinks with closeSteps because
    // every shift empties the outermost column.
    for (int b = m; b < boardCols - closeSteps - 1; b++) {
        if (!foundRight && columnHasBlock(b)) continue;
        foundRight = true;
        for (int j = 1; j < boardRows; j++)
            if (cellAt(b, j) == EMPTY && cellAt(b + 1, j) != EMPTY) moveBlock(b + 1, j, b, j);
    }
    for (int b = m - 1; b > closeSteps; b--) {
        if (!foundLeft && columnHasBlock(b)) continue;
        foundLeft = true;
        for (int j = 1; j < boardRows; j++)
            if (cellAt(b, j) == EMPTY && cellAt(b - 1, j) != EMPTY) moveBlock(b - 1, j, b, j);
    }
    // A step counts even if only empty columns were left to shift, so it is the shrinking range
    // that ends the closing: with 10 columns nothing is found after 4 steps.
    if (foundRight || foundLeft) {
        closePending = true;
        closeSteps++;
    }
    return closePending;
}

// The sprites have to be asked, because moveBlock changes the cells at once while the block is
// still gliding.
bool QuadrillCanvas::isSettled() {
    for (int c = 0; c < boardCols; c++)
        for (int r = 1; r <= boardRows - 2; r++) {
            if (cellAt(c, r) == EMPTY) continue;
            AnimateSprite* b = getBlockSprite(c, r);
            if (b && b->isMoving()) return false;
        }
    return true;
}

// Row 0 does not count, so waiting incoming blocks do not prevent a cleared board.
bool QuadrillCanvas::isBoardEmpty() {
    for (int c = 0; c < boardCols; c++)
        if (columnHasBlock(c)) return false;
    return true;
}

// ---- the incoming row

int QuadrillCanvas::incomingStep() {
    // Each call either places one block in row 0 or, once that row is full, pushes everything up:
    // with 10 columns, ten calls return PLACED and the next one PUSHED or TOPPED. WAITING means
    // the push was held back or there is no board.
    SyncLock s(this);
    int result = WAITING;
    if (!hasBoard()) {
        pushCountdown = pushPeriod;
        return result;
    }
    if (incomingCount < boardCols) {
        bool special = false;
        bool colourBomb = false;
        // At least 12 plain blocks separate two specials. After that one comes by chance, or by
        // force once the count passes the limit, which is 116 at level 1 and stays at 100 from
        // level 5 on.
        if (sinceSpecial >= 12) {
            int draw = random.nextInt((pushPeriod + 2) * 15);
            if (draw == 0 || sinceSpecial > maxInt(100, (30 - level) * 4)) {
                special = true;
                sinceSpecial = 0;
                colourBomb = level > 3 && random.nextInt(4) != 0;
            }
        }
        // Only one block cycles at a time, and never a special one, because cyclerStep would end
        // it at once.
        if (!special && cyclerRow < 0 && level > 5 && random.nextInt(10) == 0) {
            cyclerRow = 0;
            cyclerCol = incomingCount;
            cyclerCountdown = 10;
        }
        int colours = colourCount > 0 ? colourCount : 1;
        int colour = random.nextInt(colours - 1);
        int v;
        if (special) {
            v = colourBomb ? 2 * colour + 4 : BOMB;
        } else {
            v = colour;
            sinceSpecial++;
        }
        cellRef(incomingCount, 0) = v;
        showBlock(incomingCount, 0, v);
        incomingCount++;
        playSound(CLIP_INCOMING);
        // The push waits for settling to finish, since it would shift the rows under a fall or
        // close in progress.
        result = PLACED;
    } else if (!fallPending && !closePending) {
        // Has to be read before the shift, which overwrites the top row.
        bool topFull = false;
        for (int c = 0; c < boardCols; c++)
            if (cellAt(c, boardRows - 1) != EMPTY) topFull = true;
        playSound(CLIP_PUSH);
        // Works from the top down so that each row is copied before it is overwritten; the other
        // way round, row 0 would fill the whole board.
        for (int r = boardRows - 1; r >= 1; r--)
            for (int c = 0; c < boardCols; c++) {
                int v = cellAt(c, r - 1);
                cellRef(c, r) = v;
                if (v == EMPTY) hideBlock(c, r);
                else showBlock(c, r, v);
            }
        for (int c = 0; c < boardCols; c++) {
            cellRef(c, 0) = EMPTY;
            hideBlock(c, 0);
        }
        incomingCount = 0;
        if (cyclerRow >= 0) {
            cyclerRow++;
            // Pushed off the top: the game is over and the block gone.
            if (cyclerRow >= boardRows) cyclerRow = cyclerCol = -1;
        }
        if (topFull) {
            result = TOPPED;
        } else {
            // The top row is occupied now but nothing was lost. Unless it is cleared, the next
            // push returns TOPPED.
            bool topHolds = false;
            for (int c = 0; c < boardCols; c++)
                if (cellAt(c, boardRows - 1) != EMPTY) topHolds = true;
            if (topHolds) playSound(CLIP_WARNING);
            result = PUSHED;
        }
    }
    // Every outcome restarts the countdown, so a held-back push is tried again only after a full
    // period.
    pushCountdown = pushPeriod;
    return result;
}

// ---- per-tick animation

void QuadrillCanvas::cyclerStep() {
    if (cyclerRow < 0 || !inBoard(cyclerCol, cyclerRow)) {
        cyclerRow = cyclerCol = -1;
        return;
    }
    int v = cellAt(cyclerCol, cyclerRow);
    if (v < 0 || v >= 4) {
        // Only a plain block cycles; anything else ends it.
        cyclerRow = cyclerCol = -1;
        return;
    }
    // The colour changes on every tenth call and wraps round: with 4 colours, 3 becomes 0.
    if (--cyclerCountdown > 0) return;
    int colours = colourCount > 0 ? colourCount : 1;
    v = (v + 1) % colours;
    cellRef(cyclerCol, cyclerRow) = v;
    if (AnimateSprite* b = getBlockSprite(cyclerCol, cyclerRow)) b->setFrame(v);
    cyclerCountdown = 10;
}

void QuadrillCanvas::animateSpecials() {
    for (int c = 0; c < boardCols; c++)
        for (int r = 0; r < boardRows; r++) {
            AnimateSprite* b = getBlockSprite(c, r);
            if (!b) continue;
            int f = b->getFrame();
            // Swaps the two frames of a pair, such as 4 and 5. Only the sprite changes; the cell
            // keeps its value, so the rules never see the animation.
            if (f >= 4 && f <= 13) b->setFrame(f % 2 == 0 ? f + 1 : f - 1);
        }
}

void QuadrillCanvas::advanceBursts() {
    for (int c = 0; c < boardCols; c++)
        for (int r = 0; r < boardRows; r++) {
            AnimateSprite* b = getBurstSprite(c, r);
            if (!b || !b->isVisible()) continue;
            int f = b->getFrame();
            // A burst started at 19 shows 20 and 21 on the next two calls and is hidden by the
            // third.
            if (f < 21) b->setFrame(f + 1);
            else b->setVisible(false);
        }
}

// Sends down the visible blocks whose cell is empty, or those whose cell is not, as emptyOnes
// chooses. The cells themselves are left alone.
void QuadrillCanvas::drainBlocks(bool emptyOnes) {
    for (int c = 0; c < boardCols; c++)
        for (int r = 0; r < boardRows; r++) {
            AnimateSprite* b = getBlockSprite(c, r);
            if (!b || !b->isVisible()) continue;
            if ((cellAt(c, r) == EMPTY) != emptyOnes) continue;
            // The last argument grows with the row, 2 for row 0 and 30 for row 14, so the lower
            // blocks leave first.
            b->glideTo(b->getX(), boardBottom + 2 * cellSize, 2 * r + 2);
        }
}

void QuadrillCanvas::showPopup(int value, int x, int y) {
    Sprite* s = getSprite(S_POPUP0 + nextPopup);
    // The popups are used in turn, so a new one takes over the oldest even if that is still
    // fading.
    nextPopup = (nextPopup + 1) % POPUP_COUNT;
    if (!s || !s->isInstanceOf("NumberSprite")) return;
    NumberSprite* p = static_cast<NumberSprite*>(s);
    p->setValue(value);
    p->setLocation(x, y);
    // Position and blend are reset before the glide and fade start, because a reused popup still
    // has those of its last run.
    p->setBlend(128, 128, 128, 128);
    p->glideTo(x, y - 50, 50);
    p->fadeTo(0, 50);
    p->setVisible(true);
}
