// artgen: writes the SVG sources of every Quadrill picture.
//
//   artgen [--fonts REGULAR BOLD] [--lang LL --po FILE] OUTDIR
//   artgen --fonts REGULAR BOLD --pot FILE
//   artgen --text-pictures
//
// With --lang only the pictures that hold text are written, their strings
// taken from the catalogue FILE (English where it has none). With --fonts
// every string is measured against the room its box gives: a translation
// that is too wide is set smaller down to a floor, and one that still does
// not fit fails the run. --pot writes the template of these strings with
// a note on where each appears and how much room it has.
// The pictures share one palette, one button style and one banner style, so
// they are drawn by code rather than by hand: changing a colour here changes
// it everywhere. Sizes and places must agree with assets/datfile (the layout
// numbers); the comments name the layout entries each picture sits at.
// rsvg-convert renders the SVGs; the build then converts them to PNG, GIF
// or JPEG (assets/CMakeLists.txt).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Formats in two passes: the first tries a 4096-byte stack buffer, and the length vsnprintf
// reports decides whether that was enough. A longer result is formatted again into a string of
// exactly the reported length. The arguments must match the format, and a std::string has to be
// passed as c_str().
std::string fmt(const char* f, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, f);
    int n = std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    if (n < (int)sizeof buf)
        return buf;
    // One byte more than the text, because vsnprintf writes a terminating zero too. A result of
    // 5000 characters gets 5001 bytes here and is cut back to 5000 by the resize below.
    std::string big((size_t)n + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before a second
    // pass can read it.
    va_start(ap, f);
    std::vsnprintf(&big[0], big.size(), f, ap);
    va_end(ap);
    big.resize((size_t)n);
    return big;
}

// ---- palette ---------------------------------------------------------------
const char* const FONT = "Liberation Sans";
// The two ends of the backdrop's radial gradient in background(): the first is the bright centre,
// the second the outer edge.
const char* const BG_TOP = "#2a3270";
const char* const BG_BOT = "#11142f";
// panel() runs its body from the first of these to the second; PANEL_EDGE is its thin inner line
// and the line under a header band.
const char* const PANEL_TOP = "#2b3274";
const char* const PANEL_BOT = "#181c45";
const char* const PANEL_EDGE = "#7481e6";
const char* const BOX = "#0d1030";          // display boxes; the GIFs are matted on it
// Gold marks titles, headings and the ring of a hovered button. GOLD_DEEP is the lower end of the
// gold gradients.
const char* const GOLD = "#ffd24a";
const char* const GOLD_DEEP = "#e59a0c";
const char* const INK = "#f1f3ff";
const char* const MUTED = "#a9b1e6";
const char* const PAD_INK = "#8fd8ff";      // the pad's buttons in the info panel

// Three tones of one colour. The tile gradient runs light, base, dark from top to bottom, and dark
// also outlines the tile and its symbol. The index into HUES is the same number that picks the
// shape in symbol(), so the two must keep the same order.
struct Hue { const char *light, *base, *dark; };
// Block colours 0..3: red circle, blue diamond, green triangle, yellow star.
const Hue HUES[4] = {
    {"#ff8a7a", "#e23b33", "#8e1a16"},
    {"#8cc4ff", "#2a7fe6", "#123f86"},
    {"#8ff0a0", "#2fb04c", "#14602a"},
    {"#fff0a0", "#f5bd12", "#a06c00"},
};

// Frame counts and sizes the game relies on.
const int CELL = 26;                    // L2
// Row 0 is the bottom row, where new blocks come in, so row r is drawn (ROWS - 1 - r) cells down
// from the top.
const int COLS = 13, ROWS = 17;         // L8, L7
// BOARD_X is the board's left edge and ROW0_Y the top edge of row 0, both in window pixels.
const int BOARD_X = 24, ROW0_Y = 436;   // L0, L1
const int BOARD_W = COLS * CELL;                             // 338
// 436 - 16 * 26 + 1 = 21: one pixel below the top edge of the highest row, which starts at 20.
const int BOARD_TOP = ROW0_Y - (ROWS - 1) * CELL + 1;         // 21
// 436 + 26 - 1 - 21 = 440, two less than 17 * 26 = 442. The board cuts one pixel off the outer
// edge of the top row and one off the bottom row; the drawn cells are inset by 1.5, so nothing
// visible is lost.
const int BOARD_H = ROW0_Y + CELL - 1 - BOARD_TOP;            // 440

// ---- SVG document ----------------------------------------------------------
struct Svg {
    // One picture under construction. The viewBox equals the size, so one SVG unit is one pixel.
    // Definitions and body are kept apart, which lets a drawing function call def() at any moment,
    // even after the shape that refers to it. Ids need to be unique within one Svg only, so "sh"
    // or "tg" can recur from picture to picture.
    int w, h;
    std::string defs, body;
    Svg(int w_, int h_) : w(w_), h(h_) {}
    void def(const std::string& s) { defs += s; defs += '\n'; }
    void add(const std::string& s) { body += s; body += '\n'; }
    // Only the opening tag goes through fmt(). Definitions and body are appended as they are, so a
    // percent sign in them is not taken for a format.
    std::string str() const {
        return fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                   w, h, w, h) +
               "<defs>\n" + defs + "</defs>\n" + body + "</svg>\n";
    }
};

// Escapes text for use between tags. Quotes are left alone, so the result does not fit inside an
// attribute value. The input is walked once, so the ampersands that the escapes bring in are not
// escaped a second time.
std::string esc(const std::string& t) {
    std::string o;
    for (char c : t) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else o += c;
    }
    return o;
}

// ---- languages ---------------------------------------------------------------
// English is the msgid itself; a catalogue gives the other languages.
std::map<std::string, std::string> catalogue;
// Besides choosing the strings, a language that is not empty lets fit() shrink text, makes
// button() measure its label, and limits the files main() writes to pictures with text.
std::string language;           // empty for English
// Set before a picture's function runs, since fit() copies the name into its notes and failures.
std::string picture;            // the picture being drawn, for notes and errors
// draw() in main() clears this before each picture and reads it afterwards; fit() sets it.
bool pictureHasText = false;    // whether the picture being drawn asked for a string
bool collecting = false;        // --pot: gather the strings and their rooms
// The msgids in the order the pictures first ask for them. potNotes is sorted by key, so it alone
// would scatter the lines of one text over the template.
std::vector<std::string> potOrder;
std::map<std::string, std::vector<std::string>> potNotes;
// Filled across all pictures, so one run reports every string that does not fit. main() checks it
// before writing any file.
std::vector<std::string> failures;
FT_Library ftLib = nullptr;
// Both stay null without --fonts; measure() then gives 0 and fit() skips its size check.
FT_Face faces[2] = {nullptr, nullptr};   // regular, bold

// One PO string: the quoted pieces after a keyword, unescaped.
std::string poString(const std::string& line, size_t from) {
    // Reads one quoted piece only; longer strings are joined by the caller, line by line. A line
    // with no quote at or after the start position gives an empty string.
    std::string out;
    size_t q = line.find('"', from);
    if (q == std::string::npos) return out;
    // Stops at the first quote that is not escaped. An escaped quote is consumed together with its
    // backslash below, so it cannot end the loop.
    for (size_t i = q + 1; i < line.size() && line[i] != '"'; i++) {
        // A backslash that is the last character of the line has nothing to escape and is kept as
        // it stands.
        if (line[i] == '\\' && i + 1 < line.size()) {
            char c = line[++i];
            // Apart from n and t, an escaped character stands for itself, which covers the quote
            // and the backslash.
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Reads the msgid/msgstr pairs of a PO file. Fuzzy and empty translations
// are left out, so those strings stay English.
bool readCatalogue(const std::string& path) {
    // Only a file that cannot be opened counts as a failure. Lines of no known kind, such as notes
    // for the translator, are skipped.
    std::ifstream f(path);
    if (!f) return false;
    std::string id, str, ctxt, line;
    // 0 means that no string is open, so quoted continuation lines are dropped.
    int in = 0;   // 1 msgid, 2 msgstr, 3 msgctxt
    // The flag line stands above the msgid it belongs to, so the flag has to be kept until that
    // entry is closed.
    bool fuzzy = false;
    // Closes the entry read so far and resets the state, whether or not the entry was kept.
    // Without the reset a fuzzy mark would pass to the next entry.
    auto flush = [&] {
        // The file's header has an empty msgid and is dropped here along with the untranslated
        // entries. The key is the msgid alone, and a later entry with the same msgid replaces an
        // earlier one.
        if (!id.empty() && !str.empty() && !fuzzy) catalogue[id] = str;
        id.clear(); str.clear(); ctxt.clear();
        in = 0;
        fuzzy = false;
    };
    while (std::getline(f, line)) {
        // getline leaves the carriage return of a CRLF file in place. Unless it is removed, a
        // blank line would not look empty and would not close its entry.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("#,", 0) == 0) {
            // A new entry may begin without a blank line before it. The previous one must be
            // closed before the flag is read, or it would be marked fuzzy in place of the entry
            // that follows.
            if (in == 2) flush();
            if (line.find("fuzzy") != std::string::npos) fuzzy = true;
        } else if (line.rfind("msgctxt", 0) == 0) {
            if (in == 2) flush();
            ctxt = poString(line, 7); in = 3;
        } else if (line.rfind("msgid_plural", 0) == 0) {
            in = 0;
        } else if (line.rfind("msgid", 0) == 0) {
            // All tests here compare prefixes, so msgid_plural has to be tested before msgid; the
            // other way round, the plural text would overwrite the singular one.
            if (in == 2) flush();
            id = poString(line, 5); in = 1;
        } else if (line.rfind("msgstr", 0) == 0) {
            // The search for the quote starts at the first space, so a keyword with an index, such
            // as msgstr[0], is read in the same way.
            str = poString(line, line.find(' ')); in = 2;
        } else if (!line.empty() && line[0] == '"') {
            // A line that starts with a quote continues the string opened last. Long texts are
            // commonly written as an empty msgid followed by several such lines, which are joined
            // without a separator.
            if (in == 1) id += poString(line, 0);
            else if (in == 2) str += poString(line, 0);
            else if (in == 3) ctxt += poString(line, 0);
        } else if (line.empty() && in == 2) {
            // A blank line ends an entry only once its msgstr has been seen.
            flush();
        }
    }
    // The last entry may end with the file instead of a blank line.
    if (in == 2) flush();
    return true;
}

// The text's width as rsvg lays it out, a little on the generous side:
// plain advances (kerning only narrows), the letter spacing after every
// character and the outline's half stroke on each end.
double measure(const std::string& s, double size, bool bold, double spacing, double stroke) {
    // The face must match the weight the text is drawn in, since bold advances differ from regular
    // ones.
    FT_Face face = faces[bold ? 1 : 0];
    if (!face) return 0;
    // FreeType takes the size in 64ths of a point, so 12.5 becomes 800. At 72 dpi a point is a
    // pixel, which makes the result a width in pixels.
    FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
    double w = 0;
    int chars = 0;
    // Decodes UTF-8 by hand, one character per turn; i advances by whole sequences.
    for (size_t i = 0; i < s.size();) {
        unsigned c = (unsigned char)s[i];
        // The lead byte tells the length of the sequence: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For the middle dot, C2 B7, the lead gives 2, and the next line makes it 2
        // * 64 + 0x37 = 0xB7.
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        // The bound on i + k keeps a sequence cut off at the end of the string from reading past
        // it.
        for (int k = 1; k < n && i + k < s.size(); k++) cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
        i += n;
        // Without hinting the advance is not rounded to whole pixels; it comes in 64ths of a
        // pixel. A character that fails to load adds no advance but still counts for the spacing.
        if (FT_Load_Char(face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            w += face->glyph->advance.x / 64.0;
        chars++;
    }
    // Spacing is counted per character, not per byte: ten letters at 1.2 add 12 pixels. The stroke
    // is added once, being two halves.
    return w + spacing * chars + stroke;
}

// A string set to fit its room.
struct Fit { std::string s; double size; };

// The string msgid in this language, at the design size or smaller (never
// below three quarters of it) so that it takes at most room pixels. English
// keeps its design size: its pictures stay as they are.
Fit fit(const std::string& msgid, double size, double room, bool bold, const char* where, double spacing = 0,
        double stroke = 0) {
    // Set before the early returns, so that --pot and --text-pictures runs, with or without fonts,
    // also learn which pictures hold text.
    pictureHasText = true;
    // While collecting, the English string is handed back at its design size. The drawing goes on
    // as usual, but its result is thrown away.
    if (collecting) {
        // The test has to come before the push_back below it, because potNotes[msgid] creates the
        // entry. In this order a msgid enters potOrder once, however many pictures use it.
        if (!potNotes.count(msgid)) potOrder.push_back(msgid);
        potNotes[msgid].push_back(fmt("%s (%s): room %.0f px at %.1f px%s; the English takes %.0f px", where,
                                      picture.c_str(), room, size, bold ? " bold" : "",
                                      measure(msgid, size, bold, spacing, stroke)));
        return {msgid, size};
    }
    // A string the catalogue lacks falls back to the msgid, which is the English text.
    auto it = catalogue.find(msgid);
    Fit f{it == catalogue.end() ? msgid : it->second, size};
    // main() stops if either font fails to load, so a regular face stands for both being there.
    if (!faces[0]) return f;
    // For English the floor is the design size, so the loop below cannot take a step. For other
    // languages it is three quarters of the size, rounded up to a half: 12.5 gives 9.375 and so
    // 9.5. The loop then tries 12, 11.5 and so on down to 9.5.
    double floor = language.empty() ? size : std::ceil(size * 0.75 * 2) / 2;
    while (measure(f.s, f.size, bold, spacing, stroke) > room && f.size - 0.5 >= floor) f.size -= 0.5;
    // Measured at the size the loop ended on. If the text is still too wide the failure is noted
    // but the text is returned all the same, so drawing continues and later failures are found
    // too. English is checked as well whenever fonts are given.
    double w = measure(f.s, f.size, bold, spacing, stroke);
    if (w > room)
        failures.push_back(fmt("\"%s\" (%s) does not fit in %s, %s: %.0f px at %.1f px, room %.0f px",
                               f.s.c_str(), language.empty() ? "en" : language.c_str(), picture.c_str(), where, w,
                               f.size, room));
    return f;
}

// A line of text. anchor: start, middle or end.
std::string text(double x, double y, double size, const char* anchor, const char* fill, const std::string& s,
                 const char* weight = "bold", const std::string& extra = "") {
    // y is the baseline, not the top of the letters. The string s is escaped, while extra goes
    // into the tag unchanged and must be complete attributes. The string is appended outside
    // fmt(), so it may contain percent signs.
    return fmt("<text x=\"%.1f\" y=\"%.1f\" font-family=\"%s\" font-size=\"%.1f\" font-weight=\"%s\" "
               "text-anchor=\"%s\" fill=\"%s\" %s>",
               x, y, FONT, size, weight, anchor, fill, extra.c_str()) +
           esc(s) + "</text>";
}

// Outlined text: a dark stroke under the fill keeps it readable on any backdrop.
std::string outlined(double x, double y, double size, const char* anchor, const char* fill, const std::string& s,
                     const char* stroke = "#0a0c22", double sw = 4) {
    // With paint-order set to stroke the fill is painted over the stroke's inner half, so a stroke
    // of 4 shows as an outline of 2 pixels around the letters.
    return text(x, y, size, anchor, fill, s, "bold",
                fmt("stroke=\"%s\" stroke-width=\"%.1f\" stroke-linejoin=\"round\" paint-order=\"stroke\"", stroke, sw));
}

// Text and outlined text of the catalogue, fitted to room pixels.
std::string ttext(double x, double y, double size, const char* anchor, const char* fill, const std::string& msgid,
                  double room, const char* where, const char* weight = "bold", const std::string& extra = "",
                  double spacing = 0) {
    // The spacing argument serves the measuring only. The drawn spacing comes from the
    // letter-spacing attribute in extra, so callers have to give the same number in both places,
    // or the text is measured at a width it does not have.
    Fit f = fit(msgid, size, room, std::strcmp(weight, "bold") == 0, where, spacing);
    return text(x, y, f.size, anchor, fill, f.s, weight, extra);
}

std::string toutlined(double x, double y, double size, const char* anchor, const char* fill,
                      const std::string& msgid, double room, const char* where, const char* stroke = "#0a0c22",
                      double sw = 4) {
    // Measures with the bold face because outlined() draws in bold, and passes the stroke width on
    // so that the outline counts towards the room.
    Fit f = fit(msgid, size, room, true, where, 0, sw);
    return outlined(x, y, f.size, anchor, fill, f.s, stroke, sw);
}

// A gradient from top to bottom over the height of whichever shape uses it. It returns the
// definition only: the caller adds it with def() and refers to it by id.
std::string vgrad(const std::string& id, const char* top, const char* bot, double topOp = 1, double botOp = 1) {
    return fmt("<linearGradient id=\"%s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
               "<stop offset=\"0\" stop-color=\"%s\" stop-opacity=\"%.2f\"/>"
               "<stop offset=\"1\" stop-color=\"%s\" stop-opacity=\"%.2f\"/></linearGradient>",
               id.c_str(), top, topOp, bot, botOp);
}

// Blurs the shape's outline, moves it down by dy, fades it to op and lays the shape itself on top.
// The filter region reaches 20 % past the shape at the sides and the top and 30 % below, since
// blur outside the region would be cut off. The percent signs are doubled for fmt().
std::string shadowFilter(const std::string& id, double blur, double dy, double op) {
    return fmt("<filter id=\"%s\" x=\"-20%%\" y=\"-20%%\" width=\"140%%\" height=\"150%%\">"
               "<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"%.1f\"/>"
               "<feOffset dy=\"%.1f\" result=\"b\"/>"
               "<feComponentTransfer><feFuncA type=\"linear\" slope=\"%.2f\"/></feComponentTransfer>"
               "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>",
               id.c_str(), blur, dy, op);
}

// A framed panel: gradient body, light inner edge, optional header band.
void panel(Svg& s, const std::string& id, double x, double y, double w, double h, double r, double opacity = 1,
           int header = 0) {
    // The definitions are named from id with g, h or c appended, so two panels in one picture need
    // different ids.
    s.def(vgrad(id + "g", PANEL_TOP, PANEL_BOT, opacity, opacity));
    // The rectangle is inset by one pixel and its stroke is two wide, so the outer edge of the
    // frame falls exactly on x, y, w and h.
    s.add(fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"url(#%sg)\" "
              "stroke=\"#070920\" stroke-width=\"2\"/>",
              x + 1, y + 1, w - 2, h - 2, r, id.c_str()));
    s.add(fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"none\" "
              "stroke=\"%s\" stroke-opacity=\"0.75\" stroke-width=\"1.5\"/>",
              x + 3, y + 3, w - 6, h - 6, r - 2, PANEL_EDGE));
    if (header > 0) {
        // The band is a plain rectangle clipped to a rounded one, so that its upper corners follow
        // the frame. It ends at y + header: for the menu panel, with y 4 and header 44, that is
        // 48, and the line below it lies at 48.5, on the middle of a pixel row.
        s.def(vgrad(id + "h", "#4854b8", "#2a3178"));
        s.def(fmt("<clipPath id=\"%sc\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\"/>"
                  "</clipPath>",
                  id.c_str(), x + 4, y + 4, w - 8, h - 8, r - 3));
        s.add(fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%d\" fill=\"url(#%sh)\" clip-path=\"url(#%sc)\"/>",
                  x + 4, y + 4, w - 8, header - 4, id.c_str(), id.c_str()));
        s.add(fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-opacity=\"0.6\"/>",
                  x + 4, y + header + 0.5, x + w - 4, y + header + 0.5, PANEL_EDGE));
    }
}

// ---- block symbols -----------------------------------------------------------
// The shape tells the colours apart without colour vision.
std::string symbol(int colour, double cx, double cy, double r, const char* fill, const char* stroke, double sw) {
    // Each shape is drawn around (cx, cy) with r as its nominal reach, scaled by its own factors:
    // the diamond reaches the full r, the circle 0.82 of it. Any number other than 0, 1 and 2
    // gives the star.
    std::string st = fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"", fill, stroke, sw);
    switch (colour) {
    case 0:
        return fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" %s/>", cx, cy, r * 0.82, st.c_str());
    case 1:
        return fmt("<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\" %s/>", cx, cy - r, cx + r, cy, cx,
                   cy + r, cx - r, cy, st.c_str());
    case 2:
        return fmt("<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\" %s/>", cx, cy - r * 0.95, cx + r * 0.95,
                   cy + r * 0.75, cx - r * 0.95, cy + r * 0.75, st.c_str());
    default: {
        std::string pts;
        // Ten points, 36 degrees apart, alternate between the outer and the inner radius and so
        // make five spikes. The start at -90 degrees puts a spike on top because y grows
        // downwards; the centre is moved down by 0.08 r, so the top spike reaches 0.97 r above cy.
        for (int i = 0; i < 10; i++) {
            double a = -M_PI / 2 + i * M_PI / 5;
            double rr = (i % 2 == 0) ? r * 1.05 : r * 0.45;
            pts += fmt("%.2f,%.2f ", cx + rr * std::cos(a), cy + 0.08 * r + rr * std::sin(a));
        }
        return "<polygon points=\"" + pts + "\" " + st + "/>";
    }
    }
}

// Defines the gradients that plainBlock(), colourBomb(), bomb(), filler() and burst() refer to by
// id. A picture that uses one of them must call this once, or their fills have nothing to refer
// to.
void blockDefs(Svg& s) {
    for (int k = 0; k < 4; k++) {
        s.def(fmt("<linearGradient id=\"tile%d\" x1=\"0\" y1=\"0\" x2=\"0.35\" y2=\"1\">"
                  "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"0.45\" stop-color=\"%s\"/>"
                  "<stop offset=\"1\" stop-color=\"%s\"/></linearGradient>",
                  k, HUES[k].light, HUES[k].base, HUES[k].dark));
        // The centre lies up and to the left of the middle, which puts the white highlight there.
        s.def(fmt("<radialGradient id=\"orb%d\" cx=\"0.38\" cy=\"0.32\" r=\"0.75\">"
                  "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"0.25\" stop-color=\"%s\"/>"
                  "<stop offset=\"0.7\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></radialGradient>",
                  k, HUES[k].light, HUES[k].base, HUES[k].dark));
    }
    // button() fills its shine from this id as well. The button sheets do not call blockDefs() and
    // define a gloss of their own.
    s.def("<linearGradient id=\"gloss\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
          "<stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.65\"/>"
          "<stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/></linearGradient>");
    s.def("<radialGradient id=\"bombball\" cx=\"0.36\" cy=\"0.34\" r=\"0.7\">"
          "<stop offset=\"0\" stop-color=\"#9aa0b8\"/><stop offset=\"0.35\" stop-color=\"#3b3f55\"/>"
          "<stop offset=\"1\" stop-color=\"#0b0c14\"/></radialGradient>");
    s.def("<radialGradient id=\"spark\"><stop offset=\"0\" stop-color=\"#ffffff\"/>"
          "<stop offset=\"0.35\" stop-color=\"#fff27a\"/><stop offset=\"0.7\" stop-color=\"#ff8a1c\" stop-opacity=\"0.8\"/>"
          "<stop offset=\"1\" stop-color=\"#ff5a00\" stop-opacity=\"0\"/></radialGradient>");
    // The halo is even up to 0.55 of its radius. colourBomb() draws it at half the cell size, so
    // the even part ends at 0.275 of the size, hidden under the orb's 0.38, and only the fading
    // rim shows.
    s.def("<radialGradient id=\"halo\"><stop offset=\"0.55\" stop-color=\"#ffffff\" stop-opacity=\"0.9\"/>"
          "<stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/></radialGradient>");
    s.def("<radialGradient id=\"fill\" cx=\"0.5\" cy=\"0.4\" r=\"0.7\">"
          "<stop offset=\"0\" stop-color=\"#e6f6ff\" stop-opacity=\"0.95\"/>"
          "<stop offset=\"1\" stop-color=\"#57b8ff\" stop-opacity=\"0.55\"/></radialGradient>");
    s.def("<radialGradient id=\"flash\"><stop offset=\"0\" stop-color=\"#ffffff\"/>"
          "<stop offset=\"0.5\" stop-color=\"#fff6c8\" stop-opacity=\"0.85\"/>"
          "<stop offset=\"1\" stop-color=\"#ffd24a\" stop-opacity=\"0\"/></radialGradient>");
}

// A plain block: glossy rounded tile with its shape embossed.
std::string plainBlock(int k, double ox, double oy, double size) {
    // Inside the group, coordinates start at the cell's own corner; the translate puts it in
    // place. The margin is fixed while the rest follows size, so a 26 pixel cell holds a tile of
    // 23.6 with corners of 5.2.
    double m = 1.2, r = size * 0.2;
    std::string g = fmt("<g transform=\"translate(%.2f,%.2f)\">", ox, oy);
    g += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"url(#tile%d)\" "
             "stroke=\"%s\" stroke-width=\"1.2\"/>",
             m, m, size - 2 * m, size - 2 * m, r, k, HUES[k].dark);
    // The shine covers the upper 36 % of the tile and is inset further, so a rim of the tile's
    // colour stays visible around it.
    g += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"url(#gloss)\"/>", m + 2.2,
             m + 1.6, size - 2 * m - 4.4, size * 0.36, r * 0.7);
    double c = size / 2, sr = size * 0.27;
    // Embossed: a dark offset copy under a light symbol.
    g += "<g opacity=\"0.35\">" + symbol(k, c, c + 1.6, sr, HUES[k].dark, HUES[k].dark, 1.0) + "</g>";
    // This copy lies 1.2 higher than the dark one drawn before it, which leaves a dark edge
    // showing below the symbol.
    g += symbol(k, c, c + 0.4, sr, "#ffffff", HUES[k].dark, 0.9);
    g += "</g>";
    return g;
}

// A colour bomb: a glowing orb of the colour with its shape; frame 1 flashes.
std::string colourBomb(int k, double ox, double oy, double size, bool lit) {
    // Both frames share one geometry and differ in light: the lit one adds the halo, longer and
    // thicker rays, and white in place of the dark outline.
    double c = size / 2;
    std::string g = fmt("<g transform=\"translate(%.2f,%.2f)\">", ox, oy);
    if (lit)
        g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#halo)\"/>", c, c, c);
    // four sparkle rays mark it as special
    for (int i = 0; i < 4; i++) {
        // The rays lie on the diagonals. They start at 0.36 of the size, inside the orb's radius
        // of 0.38, so the orb has to be drawn after them to cover their inner ends.
        double a = M_PI / 4 + i * M_PI / 2;
        double r1 = size * 0.36, r2 = size * (lit ? 0.5 : 0.46);
        g += fmt("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"%.1f\" "
                 "stroke-linecap=\"round\"/>",
                 c + r1 * std::cos(a), c + r1 * std::sin(a), c + r2 * std::cos(a), c + r2 * std::sin(a),
                 lit ? "#ffffff" : HUES[k].light, lit ? 2.2 : 1.6);
    }
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#orb%d)\" stroke=\"%s\" stroke-width=\"1.4\"/>", c,
             c, size * 0.38, k, lit ? "#ffffff" : HUES[k].dark);
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"%.2f\" "
             "stroke-width=\"1\"/>",
             c, c, size * 0.3, lit ? 0.9 : 0.5);
    g += symbol(k, c, c + 0.3, size * 0.17, lit ? "#ffffff" : HUES[k].dark, "#ffffff", lit ? 0.6 : 0.9);
    g += "</g>";
    return g;
}

// The bomb: a black ball with a fuse; frame 1 has the spark flaring.
std::string bomb(double ox, double oy, double size, bool lit) {
    // The ball follows size, but the cap, the fuse and the spark are placed by fixed pixel offsets
    // from the centre. They suit the sizes used here, 26 in the strip and 24 in the info panel; a
    // much larger bomb would need them scaled.
    double c = size / 2;
    std::string g = fmt("<g transform=\"translate(%.2f,%.2f)\">", ox, oy);
    if (lit)
        g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"#ff4020\" opacity=\"0.35\"/>", c, c + 1.5,
                 size * 0.47);
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#bombball)\" stroke=\"#000\" stroke-width=\"1\"/>",
             c - 0.5, c + 2, size * 0.36);
    g += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"5\" height=\"4\" rx=\"1\" fill=\"#555a70\" stroke=\"#000\" "
             "stroke-width=\"0.8\" transform=\"rotate(40 %.2f %.2f)\"/>",
             c + 2.6, c - 8.6, c + 5.1, c - 6.6);
    g += fmt("<path d=\"M%.2f,%.2f q2,-3 4.5,-2.5\" fill=\"none\" stroke=\"#c8a66a\" stroke-width=\"1.6\" "
             "stroke-linecap=\"round\"/>",
             c + 5.6, c - 8.4);
    // The spark is drawn just beside the tip of the fuse, which ends at (c + 10.1, c - 10.9). The
    // lit frame differs in its radius, 5.2 against 3.2, and in the red glow behind the ball.
    double sx = c + 10.2, sy = c - 10.2, sr = lit ? 5.2 : 3.2;
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#spark)\"/>", sx - 0.8, sy + 0.6, sr);
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"1.3\" fill=\"url(#bombball)\" opacity=\"0\"/>", sx, sy);
    // highlight
    g += fmt("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"3\" ry=\"2\" fill=\"#ffffff\" opacity=\"0.45\" "
             "transform=\"rotate(-30 %.2f %.2f)\"/>",
             c - 4.5, c - 2, c - 4.5, c - 2);
    g += "</g>";
    return g;
}

// Filler frames 0..4: a light tile grows into the empty cell.
std::string filler(int step, double ox, double oy, double size) {
    double f = 0.25 + 0.1875 * step;  // 0.25 .. 1.0
    // For a cell of 26 the tile grows from 5.75 at step 0 to 23 at step 4, and o keeps it centred,
    // going from about 10.1 down to 1.5. The last step also shows a small star.
    double side = (size - 3) * f, o = (size - side) / 2;
    std::string g = fmt("<g transform=\"translate(%.2f,%.2f)\">", ox, oy);
    g += fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"url(#fill)\" "
             "stroke=\"#dff3ff\" stroke-opacity=\"0.9\" stroke-width=\"1\"/>",
             o, o, side, side, side * 0.22);
    if (step == 4)
        g += symbol(3, size / 2, size / 2, size * 0.16, "#ffffff", "#7cc8ff", 0.6);
    g += "</g>";
    return g;
}

// Burst frames 0..2: a flash that opens and fades where a block was.
std::string burst(int step, double ox, double oy, double size) {
    double c = size / 2;
    // Over steps 0, 1 and 2 the radius goes 0.3, 0.42, 0.54 of the size while the opacity of the
    // whole group falls 1.0, 0.7, 0.4.
    double r = size * (0.3 + 0.12 * step), op = 1.0 - 0.3 * step;
    std::string g = fmt("<g transform=\"translate(%.2f,%.2f)\" opacity=\"%.2f\">", ox, oy, op);
    g += fmt("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#flash)\"/>", c, c, r);
    for (int i = 0; i < 8; i++) {
        // Each step turns the eight rays by 0.2 radians and moves them outwards. They also
        // shorten, from 0.18 to 0.14 of the size, and get thinner.
        double a = i * M_PI / 4 + step * 0.2;
        double r1 = size * (0.16 + 0.1 * step), r2 = size * (0.34 + 0.08 * step);
        g += fmt("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#ffffff\" stroke-width=\"%.1f\" "
                 "stroke-linecap=\"round\"/>",
                 c + r1 * std::cos(a), c + r1 * std::sin(a), c + r2 * std::cos(a), c + r2 * std::sin(a),
                 2.0 - 0.5 * step);
    }
    g += "</g>";
    return g;
}

// ---- buttons ------------------------------------------------------------------
struct Style { const char *top, *bot, *edge; };
// top and bot are the ends of the face's gradient and edge is its outline. bot also colours the
// details inside some icons, such as the hub of the gear, so that they look cut out.
const Style BLUE = {"#5b6df0", "#2c379c", "#141a5c"};
const Style GREEN = {"#52d873", "#1f8a3c", "#0d4a1f"};
const Style AMBER = {"#ffc24d", "#d9790a", "#6e3a00"};
const Style RED = {"#ff7a6b", "#c2302a", "#5e1210"};
const Style GREY = {"#7c84b8", "#434a80", "#1c2050"};

// Gives each button a gradient id of its own, as one picture can hold several buttons of different
// styles. It keeps counting from picture to picture, so the ids in the files depend on the order
// in which main() draws.
int gradCounter = 0;

// One button frame at (x, y). Hovered frames are brighter and ringed in gold.
void button(Svg& s, double x, double y, double w, double h, const Style& st, bool hover, const std::string& label,
            const std::string& icon = "", double fontSize = 0) {
    // The picture has to define a gradient named "gloss" for the shine; buttonSheet() and the
    // other callers do so before they get here.
    std::string id = fmt("b%d", gradCounter++);
    double r = h * 0.3;
    s.def(fmt("<linearGradient id=\"%s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
              "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></linearGradient>",
              id.c_str(), st.top, st.bot));
    std::string g = "<g>";
    if (hover)
        g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"none\" stroke=\"%s\" "
                 "stroke-opacity=\"0.55\" stroke-width=\"3\"/>",
                 x + 1.5, y + 1.5, w - 3, h - 3, r + 1, GOLD);
    // The hover ring is 3 wide and centred 1.5 inside the edge, so it fills the outer 3 pixels.
    // The face begins where the ring ends, and both frames keep their face in the same place.
    double ix = x + 3, iy = y + 3, iw = w - 6, ih = h - 6;
    g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"url(#%s)\" stroke=\"%s\" "
             "stroke-width=\"1.5\"/>",
             ix, iy + 1, iw, ih, r - 2, id.c_str(), st.edge);
    if (hover)
        g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"#ffffff\" "
                 "opacity=\"0.18\"/>",
                 ix, iy + 1, iw, ih, r - 2);
    g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"url(#gloss)\" "
             "opacity=\"%.2f\"/>",
             ix + 3, iy + 2.5, iw - 6, ih * 0.42, (r - 2) * 0.8, hover ? 0.75 : 0.5);
    g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"none\" stroke=\"%s\" "
             "stroke-width=\"%.1f\"/>",
             ix - 0.5, iy + 0.5, iw + 1, ih + 1, r - 1.5, hover ? GOLD : "#0a0c24", hover ? 2.0 : 1.0);
    // A font size of 0 means half the height of the face. The 32 pixel close button relies on
    // this: (32 - 6) * 0.5 = 13, which sizes its cross.
    double fs = fontSize > 0 ? fontSize : ih * 0.5;
    // The baseline lies 0.36 of the font size below the middle, which centres capital letters, and
    // one more pixel down because the face is drawn one pixel lower. For h 38 and size 13 that is
    // 19 + 4.68 + 1 = 24.68.
    double ty = y + h / 2 + fs * 0.36 + 1;
    double tx = x + w / 2;
    // The label's own size: a long translation is set smaller than the icon.
    double isz = fs * 1.05;
    Fit lf{label, fs};
    // Empty labels and plain numbers do not go through fit(), so they get no catalogue entry and
    // do not mark the picture as holding text. That is why the level buttons are the same in all
    // languages. Beside an icon the room is what the icon and the gap leave: for w 104 and size
    // 13, 104 - 14 - 13.65 - 6 = 70.35.
    if (label.find_first_not_of("0123456789") != std::string::npos)
        lf = fit(label, fs, icon.empty() ? w - 16 : w - 14 - isz - 6, true,
                 icon.empty() ? "button label" : "button label beside its icon", 0, 2.5);
    if (!icon.empty()) {
        // English keeps its estimate of the width; translations are measured.
        double lw = language.empty() || !faces[1] ? label.size() * fs * 0.62 : measure(lf.s, lf.size, true, 0, 0);
        // Icon, a gap of 6 and the label are centred as one block. For "MENU" at size 13 the
        // estimate is 4 * 13 * 0.62 = 32.2, so the block takes about 51.9 of the 104 pixels and
        // starts at 26.
        double total = isz + 6 + lw;
        double ax = x + (w - total) / 2;
        double icx = ax + isz / 2, icy = y + h / 2 + 1;
        // The icons are drawn around (icx, icy) in fractions of isz, so they grow with the font
        // size. A name that matches none of the cases draws nothing, yet its room is still kept.
        std::string ink = hover ? "#ffffff" : INK;
        if (icon == "play")
            g += fmt("<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\" fill=\"%s\" stroke=\"#0a0c22\" "
                     "stroke-width=\"1\" stroke-linejoin=\"round\"/>",
                     icx - isz * 0.35, icy - isz * 0.45, icx + isz * 0.5, icy, icx - isz * 0.35, icy + isz * 0.45,
                     ink.c_str());
        else if (icon == "pause")
            g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1\" fill=\"%s\" stroke=\"#0a0c22\"/>"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1\" fill=\"%s\" stroke=\"#0a0c22\"/>",
                     icx - isz * 0.38, icy - isz * 0.42, isz * 0.28, isz * 0.84, ink.c_str(), icx + isz * 0.1,
                     icy - isz * 0.42, isz * 0.28, isz * 0.84, ink.c_str());
        else if (icon == "info")
            g += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"#0a0c22\"/>", icx, icy,
                     isz * 0.48, ink.c_str()) +
                 text(icx, icy + isz * 0.3, isz * 0.85, "middle", st.bot, "i", "bold");
        else if (icon == "gear") {
            // Sixteen points alternate between two radii, which makes eight teeth. The hub is then
            // painted in the button's lower colour so that it looks like a hole.
            std::string pts;
            for (int i = 0; i < 16; i++) {
                double a = i * M_PI / 8;
                double rr = (i % 2 == 0) ? isz * 0.5 : isz * 0.36;
                pts += fmt("%.2f,%.2f ", icx + rr * std::cos(a), icy + rr * std::sin(a));
            }
            g += "<polygon points=\"" + pts + fmt("\" fill=\"%s\" stroke=\"#0a0c22\" stroke-linejoin=\"round\"/>", ink.c_str());
            g += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>", icx, icy, isz * 0.16, st.bot);
        } else if (icon == "menu")
            for (int i = -1; i <= 1; i++)
                g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1\" fill=\"%s\" "
                         "stroke=\"#0a0c22\" stroke-width=\"0.8\"/>",
                         icx - isz * 0.45, icy + i * isz * 0.32 - isz * 0.09, isz * 0.9, isz * 0.18, ink.c_str());
        else if (icon == "globe") {
            // A circle, a narrow ellipse for the meridians, the equator and the axis, all as lines
            // with no fill.
            double rr = isz * 0.47;
            g += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"/>"
                     "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.3\"/>"
                     "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.3\"/>"
                     "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.3\"/>",
                     icx, icy, rr, ink.c_str(), icx, icy, rr * 0.45, rr, ink.c_str(), icx - rr, icy, icx + rr, icy,
                     ink.c_str(), icx, icy - rr, icx, icy + rr, ink.c_str());
        } else if (icon == "cross")
            g += fmt("<path d=\"M%.1f,%.1f L%.1f,%.1f M%.1f,%.1f L%.1f,%.1f\" stroke=\"%s\" stroke-width=\"3\" "
                     "stroke-linecap=\"round\"/>",
                     icx - isz * 0.35, icy - isz * 0.35, icx + isz * 0.35, icy + isz * 0.35, icx + isz * 0.35,
                     icy - isz * 0.35, icx - isz * 0.35, icy + isz * 0.35, ink.c_str());
        else if (icon == "check")
            g += fmt("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f\" fill=\"none\" stroke=\"#0a0c22\" stroke-width=\"5\" "
                     "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
                     "<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.6\" "
                     "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
                     icx - isz * 0.4, icy, icx - isz * 0.1, icy + isz * 0.32, icx + isz * 0.42, icy - isz * 0.36,
                     icx - isz * 0.4, icy, icx - isz * 0.1, icy + isz * 0.32, icx + isz * 0.42, icy - isz * 0.36,
                     ink.c_str());
        else if (icon == "trophy")
            g += fmt("<path d=\"M%.1f,%.1f h%.1f v%.1f a%.1f,%.1f 0 0 1 -%.1f,0 z\" fill=\"%s\" stroke=\"#0a0c22\"/>"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" stroke=\"#0a0c22\"/>",
                     icx - isz * 0.4, icy - isz * 0.45, isz * 0.8, isz * 0.3, isz * 0.4, isz * 0.4, isz * 0.8, GOLD,
                     icx - isz * 0.3, icy + isz * 0.3, isz * 0.6, isz * 0.15, GOLD);
        else if (icon == "calendar")
            g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"2\" fill=\"%s\" stroke=\"#0a0c22\"/>"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"0.8\" fill=\"%s\"/>",
                     icx - isz * 0.45, icy - isz * 0.4, isz * 0.9, isz * 0.85, ink.c_str(), icx - isz * 0.45,
                     icy - isz * 0.4, isz * 0.9, isz * 0.22, st.bot, icx - isz * 0.12, icy + isz * 0.02, isz * 0.26,
                     isz * 0.24, st.bot);
        else if (icon == "copy")
            g += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1.5\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"/>"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1.5\" fill=\"%s\" stroke=\"#0a0c22\"/>",
                     icx - isz * 0.45, icy - isz * 0.45, isz * 0.6, isz * 0.7, ink.c_str(), icx - isz * 0.15,
                     icy - isz * 0.2, isz * 0.6, isz * 0.7, ink.c_str());
        // Beside an icon the label is anchored at its start, so tx is moved from the middle of the
        // button to the end of the gap.
        tx = ax + isz + 6;
        g += outlined(tx, ty, lf.size, "start", hover ? "#ffffff" : INK, lf.s, "#0a0c22", 2.5);
    } else if (!label.empty()) {
        g += outlined(tx, ty, lf.size, "middle", hover ? "#ffffff" : INK, lf.s, "#0a0c22", 2.5);
    }
    g += "</g>";
    // The finished button goes in as one group, so a later button in the same picture is painted
    // over an earlier one.
    s.add(g);
}

// A two-frame button sheet: normal on top, hovered below.
Svg buttonSheet(int w, int h, const Style& st, const std::string& label, const std::string& icon = "",
                double fs = 0) {
    // Both frames ask for the same string, so a label that does not fit is reported twice and
    // noted twice for the template. main() and writePot() remove the repeats.
    Svg s(w, 2 * h);
    s.def(vgrad("gloss", "#ffffff", "#ffffff", 0.7, 0.0));
    button(s, 0, 0, w, h, st, false, label, icon, fs);
    button(s, 0, h, w, h, st, true, label, icon, fs);
    return s;
}

// ---- banners (state pictures) ------------------------------------------------
struct Line { std::string text; double size; const char* colour; };

// A translucent framed card with a big gradient title and smaller lines.
Svg banner(int w, int h, const std::string& title, double titleSize, const char* top, const char* bot,
           const std::vector<Line>& lines, double opacity = 0.88) {
    // The card is 8 narrower and 10 lower than the picture and starts at (4, 4), which leaves 4
    // pixels at the sides and 6 below for the shadow.
    Svg s(w, h);
    s.def(shadowFilter("sh", 3, 3, 0.6));
    s.def(vgrad("tg", top, bot));
    s.add("<g filter=\"url(#sh)\">");
    panel(s, "p", 4, 4, w - 8, h - 10, 16, opacity);
    s.add("</g>");
    // y is a running baseline. With a title of 44 it is 58, and a first line of 14 comes to 58 + 8
    // + 18.9 = 84.9. The height is not checked against the number of lines, so adding a line means
    // giving a larger h.
    double y = 14 + titleSize;
    // The outline grows with the title, 0.16 of its size, and is counted in the fitting.
    s.add(toutlined(w / 2.0, y, titleSize, "middle", "url(#tg)", title, w - 12, "banner title", "#0a0c22",
                    titleSize * 0.16));
    y += 8;
    for (const Line& l : lines) {
        y += l.size * 1.35;
        s.add(toutlined(w / 2.0, y, l.size, "middle", l.colour, l.text, w - 20, "banner line", "#0a0c22", 3));
    }
    return s;
}

// ---- the pictures ------------------------------------------------------------

// Glyph strips. 15 glyphs: unused, minus, money prefix, separator (left
// half only), decimal point (left half only), digits 0..9.
Svg digitStrip(int gw, int gh, double size, const char* top, const char* bot, bool matte) {
    // Fifteen cells of equal width, so a glyph is found by its index times gw. Cell 0 stays empty
    // but must keep its place, or all the others would shift.
    Svg s(gw * 15, gh);
    s.def(vgrad("dg", top, bot));
    if (matte)
        s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"%s\" opacity=\"0\"/>", gw * 15, gh, BOX));
    double base = gh / 2.0 + size * 0.36;
    const char* stroke = "#05061a";
    // A matte strip gets no outline; its glyphs go through text() instead of outlined().
    double sw = matte ? 0 : size * 0.16;
    auto glyph = [&](double cx, const std::string& t) {
        if (sw > 0)
            s.add(outlined(cx, base, size, "middle", "url(#dg)", t, stroke, sw));
        else
            s.add(text(cx, base, size, "middle", "url(#dg)", t));
    };
    // The characters are drawn without the catalogue, so the strip does not count as text and is
    // not drawn again for each language.
    glyph(gw * 1.5, "-");
    glyph(gw * 2.5, "$");
    // Centred on a quarter of the cell, which keeps the mark in the left half: with gw 16, cell 3
    // covers 48 to 64 and the comma is centred on 52.
    glyph(gw * 3 + gw / 4.0, ",");
    glyph(gw * 4 + gw / 4.0, ".");
    for (int d = 0; d < 10; d++)
        glyph(gw * (5 + d) + gw / 2.0, std::string(1, char('0' + d)));
    return s;
}

// One column of 22 square cells; a cell's place is its frame number: 0 to 3 plain blocks, 4 to 11
// colour bombs, 12 and 13 the bomb, 14 to 18 the filler, 19 to 21 the burst. Inserting a frame
// shifts all those after it.
Svg blockStrip() {
    Svg s(CELL, CELL * 22);
    blockDefs(s);
    for (int k = 0; k < 4; k++)
        s.add(plainBlock(k, 0, k * CELL, CELL));
    for (int k = 0; k < 4; k++) {
        // Each colour has two neighbouring frames, unlit then lit: colour 2 has 8 and 9.
        s.add(colourBomb(k, 0, (4 + 2 * k) * CELL, CELL, false));
        s.add(colourBomb(k, 0, (5 + 2 * k) * CELL, CELL, true));
    }
    s.add(bomb(0, 12 * CELL, CELL, false));
    s.add(bomb(0, 13 * CELL, CELL, true));
    for (int i = 0; i < 5; i++)
        s.add(filler(i, 0, (14 + i) * CELL, CELL));
    for (int i = 0; i < 3; i++)
        s.add(burst(i, 0, (19 + i) * CELL, CELL));
    return s;
}

// The name is drawn with outlined() and not toutlined(), so it stays the same in all languages.
// The id must not be used for anything else in the picture.
void wordmark(Svg& s, double cx, double base, double size, const std::string& id) {
    s.def(fmt("<linearGradient id=\"%s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
              "<stop offset=\"0\" stop-color=\"#fff4b0\"/><stop offset=\"0.5\" stop-color=\"%s\"/>"
              "<stop offset=\"1\" stop-color=\"%s\"/></linearGradient>",
              id.c_str(), GOLD, GOLD_DEEP));
    // A black copy two pixels lower serves as the shadow. The inserted attribute goes in at
    // position 5, right after the tag's name, which text() writes first; a change to the start of
    // its format would break this.
    s.add(outlined(cx, base + 2, size, "middle", "#000000", "QUADRILL", "#000000", size * 0.2)
              .insert(5, " opacity=\"0.35\""));
    // The temporary string behind c_str() lives until the end of this statement, by which time
    // outlined() has copied it into its result.
    s.add(outlined(cx, base, size, "middle", ("url(#" + id + ")").c_str(), "QUADRILL", "#1a0e00", size * 0.13));
}

// The four blocks in a 2 x 2 square: the game's emblem.
void emblem(Svg& s, double x, double y, double cell) {
    // Places the blocks by their upper left corner and covers twice cell in each direction. The
    // picture must have called blockDefs().
    s.add(plainBlock(0, x, y, cell));
    s.add(plainBlock(1, x + cell, y, cell));
    s.add(plainBlock(2, x, y + cell, cell));
    s.add(plainBlock(3, x + cell, y + cell, cell));
}

// The whole window, 640 x 480, painted from back to front: gradient, loose squares, the frame of
// the board, then the right column. Later shapes cover earlier ones, so the order matters.
Svg background() {
    Svg s(640, 480);
    blockDefs(s);
    s.def(fmt("<radialGradient id=\"bg\" cx=\"0.7\" cy=\"0.2\" r=\"0.95\"><stop offset=\"0\" stop-color=\"%s\"/>"
              "<stop offset=\"1\" stop-color=\"%s\"/></radialGradient>",
              BG_TOP, BG_BOT));
    s.def(shadowFilter("sh", 4, 3, 0.7));
    s.add("<rect width=\"640\" height=\"480\" fill=\"url(#bg)\"/>");
    // soft floating squares in the backdrop
    struct Sq { double x, y, sz, rot, op; };
    // Each entry gives a centre, a side, an angle and an opacity; the square turns about its own
    // centre. Those near the border run past the picture and are cut off there.
    const Sq sq[] = {{590, 440, 70, 18, 0.06}, {360, 470, 50, -12, 0.05}, {620, 240, 40, 30, 0.05},
                     {10, 470, 44, 22, 0.05}, {630, 30, 60, -20, 0.06}, {375, 12, 30, 10, 0.05}};
    for (const Sq& q : sq)
        s.add(fmt("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" rx=\"%.0f\" fill=\"#ffffff\" "
                  "opacity=\"%.2f\" transform=\"rotate(%.0f %.0f %.0f)\"/>",
                  q.x - q.sz / 2, q.y - q.sz / 2, q.sz, q.sz, q.sz * 0.2, q.op, q.rot, q.x, q.y));
    // board well: frame around the board rectangle
    double bx = BOARD_X, by = BOARD_TOP - 1, bw = BOARD_W, bh = BOARD_H + 1;
    // Three rectangles around the board, 9, 6.5 and 1 pixels outside it. The top is BOARD_TOP - 1
    // = 20, the place where the highest row of cells starts.
    s.add(fmt("<g filter=\"url(#sh)\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" rx=\"10\" "
              "fill=\"#1d2358\" stroke=\"#080a22\" stroke-width=\"2\"/></g>",
              bx - 9, by - 9, bw + 18, bh + 18));
    s.add(fmt("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" rx=\"8\" fill=\"none\" stroke=\"%s\" "
              "stroke-opacity=\"0.7\" stroke-width=\"1.5\"/>",
              bx - 6.5, by - 6.5, bw + 13, bh + 13, PANEL_EDGE));
    // The grid drawn next lies pixel for pixel where boardBackdrop() has it: the top row's tiles
    // start at 20 + 1.5 = 21.5 here, and there at 21 - 1 + 1.5. Row 0 is left out, so the incoming
    // row stays dark.
    s.add(fmt("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#0b0e26\" stroke=\"#05061a\" "
              "stroke-width=\"2\"/>",
              bx - 1, by - 1, bw + 2, bh + 2));
    // the same cell grid as the board backdrop, for while the board is hidden
    for (int r = 1; r < ROWS; r++)
        for (int c = 0; c < COLS; c++)
            s.add(fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%d\" height=\"%d\" rx=\"4\" fill=\"#141a40\"/>",
                      bx + c * CELL + 1.5, by + (ROWS - 1 - r) * CELL + 1.5, CELL - 3, CELL - 3));

    // right column
    const double px = 384, pw = 240, cx = px + pw / 2;
    // The emblem takes 34 pixels at the left of the column, so the name and the tagline are
    // centred 21 to the right of the column's middle, on x 525.
    emblem(s, px + 6, 22, 17);
    wordmark(s, cx + 21, 58, 34, "wm");
    // The text is centred, so its room is twice the distance from its centre to the right limit: 2
    // * (620 - 525) = 190. The spacing of 1.6 is given once for drawing and once for measuring.
    s.add(ttext(cx + 21, 78, 10.5, "middle", MUTED, "BLOCK CLEARING PUZZLE", 2 * (pw + px - 4 - cx - 21),
                "tagline under the name", "bold", "letter-spacing=\"1.6\"", 1.6));
    // display boxes: label on the left, the number drawn right-aligned at L3
    const char* labels[3] = {"SCORE", "LEVEL", "ROWS LEFT"};
    for (int i = 0; i < 3; i++) {
        // The boxes start at 96, 154 and 212; each is 50 high, which leaves 8 between them.
        double y = 96 + i * 58;
        s.add(fmt("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"50\" rx=\"9\" fill=\"%s\" stroke=\"#05061a\" "
                  "stroke-width=\"2\"/>",
                  px + 8, y, pw - 16, BOX));
        s.add(fmt("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"46\" rx=\"7.5\" fill=\"none\" stroke=\"%s\" "
                  "stroke-opacity=\"0.55\"/>",
                  px + 10, y + 2, pw - 20, PANEL_EDGE));
        s.add(ttext(px + 20, y + 17, 11, "start", MUTED, labels[i], pw - 40, "label of a display box", "bold",
                    "letter-spacing=\"1.2\"", 1.2));
    }
    // key reminder at the bottom
    s.add(ttext(cx, 468, 11, "middle", MUTED, "P pause  \xC2\xB7  S sound on/off  \xC2\xB7  Esc window", pw,
                "key reminder at the bottom right", "bold", "xml:space=\"preserve\""));
    return s;
}

// The board's own backdrop, in board coordinates: (0, 0) here is (BOARD_X, BOARD_TOP) in the
// window.
Svg boardBackdrop() {
    Svg s(BOARD_W, BOARD_H);
    s.def(vgrad("bb", "#10143a", "#0a0c26"));
    s.def(vgrad("inc", "#2a2146", "#1b1530"));
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#bb)\"/>", BOARD_W, BOARD_H));
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < COLS; c++) {
            // a block's place in the container is (c * cell, (rows - 1 - r) * cell - 1)
            double x = c * CELL, y = (ROWS - 1 - r) * CELL - 1;
            // The top row starts at y = -1, but the inset of 1.5 brings its tiles to 0.5, inside
            // the picture. The bottom row has a colour of its own; the others alternate between
            // two close tones like a chessboard.
            s.add(fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%d\" height=\"%d\" rx=\"4\" fill=\"%s\"/>", x + 1.5,
                      y + 1.5, CELL - 3, CELL - 3, r == 0 ? "#231d40" : ((r + c) % 2 ? "#151b44" : "#131840")));
        }
    // chevrons in the incoming row show which way it fills
    double y0 = (ROWS - 1) * CELL - 1;
    for (int c = 0; c < COLS; c++) {
        double x = c * CELL + CELL / 2.0, y = y0 + CELL / 2.0;
        // Each chevron is 5 wide and 10 high, centred in its cell, with its tip to the right.
        s.add(fmt("<path d=\"M%.1f,%.1f l5,5 l-5,5\" fill=\"none\" stroke=\"#6a5aa8\" stroke-opacity=\"0.6\" "
                  "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
                  x - 2.5, y - 5));
    }
    // faint vignette at the top: the danger zone
    s.def("<linearGradient id=\"dz\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#ff3040\" "
          "stop-opacity=\"0.22\"/><stop offset=\"1\" stop-color=\"#ff3040\" stop-opacity=\"0\"/></linearGradient>");
    // The red fades out over the two highest rows, 52 pixels.
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#dz)\"/>", BOARD_W, CELL * 2));
    return s;
}

// One row of cells in size. The fill is only 12 % opaque, so what lies beneath shows through; the
// gold border is inset by half its stroke and so stays inside the picture.
Svg incomingRow() {
    Svg s(BOARD_W, CELL);
    s.def(vgrad("gl", "#ffffff", "#ffffff", 0.22, 0.0));
    s.add(fmt("<rect x=\"1\" y=\"1\" width=\"%d\" height=\"%d\" rx=\"5\" fill=\"#150f28\" fill-opacity=\"0.12\" "
              "stroke=\"%s\" stroke-opacity=\"0.85\" stroke-width=\"2\"/>",
              BOARD_W - 2, CELL - 2, GOLD));
    s.add(fmt("<rect x=\"4\" y=\"3\" width=\"%d\" height=\"%d\" rx=\"3\" fill=\"url(#gl)\"/>", BOARD_W - 8, CELL / 2 - 2));
    return s;
}

// As large as the board. y is a running baseline that the drawing below moves on step by step, so
// a change to one part shifts everything after it except the footer, which is placed from the
// bottom.
Svg infoPanel() {
    Svg s(BOARD_W, BOARD_H);
    blockDefs(s);
    s.def(vgrad("bg", "#262d6c", "#141838"));
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#bg)\"/>", BOARD_W, BOARD_H));
    s.add(fmt("<rect x=\"3\" y=\"3\" width=\"%d\" height=\"%d\" rx=\"8\" fill=\"none\" stroke=\"%s\" "
              "stroke-opacity=\"0.7\" stroke-width=\"1.5\"/>",
              BOARD_W - 6, BOARD_H - 6, PANEL_EDGE));
    double cx = BOARD_W / 2.0;
    s.def(vgrad("tg", "#fff4b0", GOLD_DEEP));
    s.add(toutlined(cx, 33, 22, "middle", "url(#tg)", "HOW TO PLAY", BOARD_W - 24, "title", "#0a0c22", 4));
    double y = 54;
    // Draws one centred line and moves y down by the font size plus 3, which is 15.5 at the
    // default size. Each line is a msgid of its own, so the line breaks are fixed here and a
    // translation has to fit line by line.
    auto line = [&](const std::string& t, const char* colour = INK, double size = 12.5) {
        s.add(ttext(cx, y, size, "middle", colour, t, BOARD_W - 20, "a line of the rules", "normal"));
        y += size + 3;
    };
    line("Click a group of three or more touching");
    line("blocks of one colour to clear it.");
    // the four blocks with their shapes
    for (int k = 0; k < 4; k++)
        s.add(plainBlock(k, cx - 2 * 30 + k * 30 + 2, y - 7, 24));
    // Passes the row of blocks, which are 24 high and start 7 above the old baseline.
    y += 27;
    line("New blocks fill the bottom row. When it is");
    line("full, the whole stack moves up one row.");
    line("Don't let the stack reach the top!", GOLD);
    s.add(colourBomb(1, 30, y - 9, 24, false));
    s.add(ttext(64, y + 1, 12.5, "start", INK, "Colour bomb: clears every block", BOARD_W - 72,
                "beside the colour bomb, first line", "normal"));
    s.add(ttext(64, y + 16, 12.5, "start", INK, "of its colour.", BOARD_W - 72, "beside the colour bomb, second line",
                "normal"));
    y += 33;
    s.add(bomb(30, y - 9, 24, false));
    s.add(ttext(64, y + 1, 12.5, "start", INK, "Bomb: blasts all blocks around it.", BOARD_W - 72, "beside the bomb",
                "normal"));
    y += 24;
    line("Big groups score a multiplier. At the end of");
    line("a level, empty rows and cells score points.");
    line("Clear the whole board for a big bonus.");
    // By now y is 262, so the divider lies at 257, the heading's baseline at 274 and the first
    // table row at 291.
    s.add(fmt("<line x1=\"30\" y1=\"%.0f\" x2=\"%d\" y2=\"%.0f\" stroke=\"%s\" stroke-opacity=\"0.5\"/>", y - 5,
              BOARD_W - 30, y - 5, PANEL_EDGE));
    s.add(toutlined(cx, y + 12, 14, "middle", GOLD, "KEYS  \xC2\xB7  PAD", BOARD_W - 24, "heading of the key table",
                    "#0a0c22", 3));
    y += 29;
    // The whole game can be played from the keyboard or a pad: a key, the
    // pad's button that does the same, and what they do.
    const char* keys[][3] = {{"Arrows", "D-pad, stick", "move the cell cursor"},
                             {"Space, Enter", "A", "clear the group, press"},
                             {"Tab, Shift+Tab", "D-pad, stick", "go from button to button"},
                             {"Left, Right", "D-pad", "set a volume"},
                             {"Home, End", "LB, RB", "volume to its ends"},
                             {"P", "Start", "pause  \xC2\xB7  any key resumes"},
                             {"S", "Y", "sound on / off"},
                             {"", "Back", "open the menu"},
                             {"Esc", "B", "close a panel"},
                             {"Esc", "", "leave full screen"}};
    // The keys are right-aligned and end at 104, the pad column starts at 111 and the descriptions
    // at 182. The rooms follow from these: 67 for the pad column and 150 for the descriptions.
    const double keyEnd = 104, padStart = 111, doesStart = 182;
    for (auto& k : keys) {
        // Letters and the pad's own button names are what the keys and buttons show.
        bool named = std::strlen(k[0]) > 1;
        // A key with one character is drawn as it is. So is an empty cell, which keeps an empty
        // msgid, the one PO reserves for its header, out of the template.
        s.add(named ? ttext(keyEnd, y, 11.5, "end", GOLD, k[0], keyEnd - 8, "key table, keys column")
                    : text(keyEnd, y, 11.5, "end", GOLD, k[0], "bold"));
        // Compares the first five characters only, so "D-pad, stick" is translated as well, while
        // names such as "LB, RB" or "Start" are not.
        bool padNamed = std::strncmp(k[1], "D-pad", 5) == 0;
        s.add(padNamed ? ttext(padStart, y, 11.5, "start", PAD_INK, k[1], doesStart - padStart - 4,
                               "key table, pad column")
                       : text(padStart, y, 11.5, "start", PAD_INK, k[1], "bold"));
        s.add(ttext(doesStart, y, 11.5, "start", INK, k[2], BOARD_W - doesStart - 6, "key table, what it does",
                    "normal", "xml:space=\"preserve\""));
        // Ten rows from 291 put the last baseline at 417, 13 above the footer's 430. Another row
        // would run into the footer unless space is gained above.
        y += 14;
    }
    s.add(ttext(cx, BOARD_H - 10, 11, "middle", MUTED, "Click this panel or press Esc to close it.", BOARD_W - 20,
                "footer", "normal"));
    return s;
}

// Holds the frame and the title only; the buttons with the menu's actions are pictures of their
// own. The header of 44 puts the band from 8 to 48, and the title's baseline is at 37.
Svg menuPanel() {
    Svg s(260, 250);
    s.def(shadowFilter("sh", 4, 4, 0.7));
    s.add("<g filter=\"url(#sh)\">");
    panel(s, "p", 4, 4, 252, 240, 16, 0.97, 44);
    s.add("</g>");
    s.add(toutlined(130, 37, 22, "middle", GOLD, "MENU", 220, "title", "#0a0c22", 3.5));
    return s;
}

// The daily panel lies where the board is, like the high-score table. The
// game writes the texts and the bars; the panel holds the frame, the
// chart's 14 day slots (DailySprite: x 24 + 21 i + 3, 15 wide, base 338,
// up to 92 high) and the places of its two buttons (L69..L72).
Svg dailyPanel() {
    // The same size as the board. The frame ends 6 pixels above the bottom edge, which leaves room
    // for the shadow.
    Svg s(BOARD_W, BOARD_H);
    s.def(shadowFilter("sh", 4, 4, 0.7));
    s.add("<g filter=\"url(#sh)\">");
    panel(s, "p", 2, 2, BOARD_W - 4, BOARD_H - 8, 16, 0.98, 46);
    s.add("</g>");
    s.add(toutlined(BOARD_W / 2.0, 36, 22, "middle", GOLD, "DAILY BOARD", BOARD_W - 28, "title", "#0a0c22", 3.5));
    // chart frame
    s.add(ttext(24, 226, 11, "start", MUTED, "LAST 14 DAYS", BOARD_W / 2.0 - 30, "above the chart, left", "bold",
                "letter-spacing=\"1.5\"", 1.5));
    s.add(ttext(BOARD_W - 24, 226, 11, "end", MUTED, "best score", BOARD_W / 2.0 - 30, "above the chart, right",
                "normal"));
    s.add(fmt("<rect x=\"16\" y=\"234\" width=\"%d\" height=\"124\" rx=\"9\" fill=\"%s\" stroke=\"#05061a\" "
              "stroke-width=\"2\"/>",
              BOARD_W - 32, BOX));
    for (int i = 0; i < 14; i++)
        s.add(fmt("<rect x=\"%d\" y=\"244\" width=\"15\" height=\"94\" rx=\"2\" fill=\"#141a40\"/>", 24 + 21 * i + 3));
    // The base line ends at 24 + 273 + 3 + 15 = 315, the right edge of the last slot. It lies at
    // 338.5, just below the slots, which run from 244 to 338.
    s.add(fmt("<line x1=\"24\" y1=\"338.5\" x2=\"%d\" y2=\"338.5\" stroke=\"%s\" stroke-opacity=\"0.6\"/>",
              24 + 21 * 13 + 3 + 15, PANEL_EDGE));
    return s;
}

Svg hsTitle() {
    Svg s(300, 56);
    s.def(vgrad("tg", "#fff4b0", GOLD_DEEP));
    s.def(shadowFilter("sh", 2, 2, 0.7));
    // laurel-like stars either side
    s.add("<g filter=\"url(#sh)\">");
    // Steps from -1 to 1 and so draws two stars, centred on x 22 and x 278.
    for (int side = -1; side <= 1; side += 2) {
        std::string pts;
        double cx = 150 + side * 128, cy = 26;
        for (int i = 0; i < 10; i++) {
            double a = -M_PI / 2 + i * M_PI / 5, rr = (i % 2 == 0) ? 13 : 5.5;
            pts += fmt("%.2f,%.2f ", cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        s.add("<polygon points=\"" + pts + "\" fill=\"url(#tg)\" stroke=\"#1a0e00\" stroke-width=\"1.5\"/>");
    }
    // The room reaches from the centre to 3 pixels short of the stars' inner points on both sides:
    // 2 * (128 - 13 - 3) = 224.
    s.add(toutlined(150, 38, 30, "middle", "url(#tg)", "HIGH SCORES", 2 * (128 - 13 - 3), "title between the stars",
                    "#1a0e00", 4.5));
    s.add("</g>");
    return s;
}

Svg bonusLabel() {
    // Lies over the "ROWS LEFT" label while a bonus stage runs; the rows
    // display then counts the seconds.
    Svg s(150, 18);
    // rounded ends: the corners are the GIF's transparent pixels
    s.add(fmt("<rect width=\"150\" height=\"18\" rx=\"6\" fill=\"%s\"/>", BOX));
    std::string pts;
    // The star is centred on x 7 with a radius of 7, so it ends before x 14 and leaves a gap to
    // the text at 18.
    for (int i = 0; i < 10; i++) {
        double a = -M_PI / 2 + i * M_PI / 5, rr = (i % 2 == 0) ? 7 : 3;
        pts += fmt("%.2f,%.2f ", 7 + rr * std::cos(a), 9.5 + rr * std::sin(a));
    }
    s.add("<polygon points=\"" + pts + fmt("\" fill=\"%s\"/>", GOLD));
    s.add(ttext(18, 13.5, 11, "start", GOLD, "BONUS  SECONDS", 150 - 18 - 4, "label beside the star", "bold",
                "letter-spacing=\"1.2\"", 1.2));
    return s;
}

// The score table's play marks (an entry with a replay): 14 x 14 (a row
// of the table), normal above, hovered below, in the table's gold on the
// panel's dark.
Svg replayMarks() {
    // The circle's radius of 6.2 plus half its stroke makes 6.8, so each mark stays within its 14
    // pixels and the two frames do not touch.
    Svg s(14, 28);
    s.def(vgrad("pm", "#fff4b0", GOLD_DEEP));
    s.def(vgrad("ph", "#ffffff", GOLD));
    for (int f = 0; f < 2; f++) {
        double oy = 14.0 * f;
        s.add(fmt("<circle cx=\"7\" cy=\"%.1f\" r=\"6.2\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.2\"/>", oy + 7,
                  f ? "#2b3274" : BOX, f ? GOLD : GOLD_DEEP));
        // A triangle's weight lies a third of the way in from its flat side. The corners at 5.3,
        // 5.3 and 10.6 average 7.07, which makes it look centred on the circle's 7.
        s.add(fmt("<polygon points=\"5.3,%.1f 5.3,%.1f 10.6,%.1f\" fill=\"url(#%s)\" stroke=\"#1a0e00\" stroke-width=\"0.5\"/>",
                  oy + 3.8, oy + 10.2, oy + 7, f ? "ph" : "pm"));
    }
    return s;
}

// The label over the emblem while a replay plays: "REPLAY" in the title's
// gold, the close mark at the right; the game writes the name, score and
// speed on the second line, and a note on the third.
Svg replayLabel() {
    const int W = 228, H = 86;
    Svg s(W, H);
    s.def(shadowFilter("sh", 3, 3, 0.7));
    s.def(vgrad("tg", "#fff4b0", GOLD_DEEP));
    s.add("<g filter=\"url(#sh)\">");
    // Two pixels are left free at the left and top, four at the right and five below, where the
    // shadow falls.
    panel(s, "p", 2, 2, W - 6, H - 7, 12, 0.97);
    s.add("</g>");
    s.add("<polygon points=\"16,12 16,32 32,22\" fill=\"url(#tg)\" stroke=\"#1a0e00\" stroke-width=\"1\"/>");
    // The title starts at 40 and the ring of the close mark at 228 - 22 - 10 = 196. With 4 pixels
    // kept free between them, 152 are left.
    s.add(toutlined(40, 31, 22, "start", "url(#tg)", "REPLAY", W - 22 - 10 - 4 - 40, "title left of the close mark",
                    "#1a0e00", 3.5));
    // close mark: a ringed cross, top right
    s.add(fmt("<circle cx=\"%d\" cy=\"20\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>", W - 22, BOX,
              PANEL_EDGE));
    s.add(fmt("<path d=\"M%d,15 L%d,25 M%d,15 L%d,25\" stroke=\"%s\" stroke-width=\"2.4\" stroke-linecap=\"round\"/>",
              W - 27, W - 17, W - 17, W - 27, INK));
    return s;
}

Svg optionsPanel() {
    const int W = 392, H = 350;
    // Frame, captions, slider tracks and the empty box only. The knob, the tick and the level
    // buttons are pictures of their own, so the numbers here have to agree with their sizes.
    Svg s(W, H);
    s.def(shadowFilter("sh", 4, 4, 0.7));
    s.add("<g filter=\"url(#sh)\">");
    panel(s, "p", 2, 2, W - 4, H - 8, 16, 0.98, 46);
    s.add("</g>");
    // caption text 7 is drawn by the game over the header band
    s.add(ttext(24, 96, 12, "start", GOLD, "VOLUME", W - 48, "heading", "bold", "letter-spacing=\"1.5\"", 1.5));
    // slider tracks: knob (20 px wide) left edge runs from o to o + 255
    const int o = 100, knobW = 20;
    // The middle of each track: the knob's top edge plus 13, half the 26 pixel height of knob().
    const int ys[2] = {128 + 13, 167 + 13};
    const char* names[2] = {"Effects", "Music"};
    s.def(vgrad("tr", "#05061a", "#1a1f4c"));
    s.def(vgrad("trf", "#7fe0ff", "#2a7fe6"));
    for (int i = 0; i < 2; i++) {
        // The room ends 4 pixels before the track, whose left end is at 100 + 10 - 4 = 106: 106 -
        // 24 - 4 = 78.
        s.add(ttext(24, ys[i] + 5, 14, "start", INK, names[i], o + knobW / 2 - 4 - 24 - 4, "name of a volume slider"));
        // The knob's middle travels from 110 to 365. The track reaches 4 pixels further at both
        // ends, from 106 to 369, and the tick marks lie under the knob's middle, 63.75 apart.
        s.add(fmt("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"8\" rx=\"4\" fill=\"url(#tr)\" stroke=\"#05061a\"/>",
                  o + knobW / 2 - 4, ys[i] - 4, 255 + 8));
        // tick marks every quarter
        for (int t = 0; t <= 4; t++)
            s.add(fmt("<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\" stroke-opacity=\"0.6\"/>",
                      o + knobW / 2 + t * 255 / 4.0, ys[i] + 7, o + knobW / 2 + t * 255 / 4.0, ys[i] + 11, MUTED));
    }
    // full-screen checkbox at (L53, L54) = (100, 212), 24 x 24
    s.add(ttext(24, 229, 14, "start", INK, "Display", 101 - 24 - 4, "name of the full-screen row"));
    // Inset by one pixel, so that the box with its stroke stays inside the 24 x 24 place that
    // fullscreenMark() fills.
    s.add("<rect x=\"101\" y=\"213\" width=\"22\" height=\"22\" rx=\"5\" fill=\"#0a0c26\" stroke=\"#7481e6\" "
          "stroke-width=\"1.5\"/>");
    s.add(ttext(132, 229, 14, "start", INK, "Full screen", W - 132 - 16, "beside the full-screen box", "normal"));
    // start level buttons at y 254
    s.add(ttext(24, 276, 14, "start", INK, "Start at", 100 - 24 - 4, "name of the start-level row, before 1 4 8"));
    s.add(ttext(292, 276, 12, "start", MUTED, "level", W - 292 - 14, "after the start-level buttons", "normal"));
    return s;
}

// With no label the sheet asks for no string, so one picture serves all languages.
Svg optionsClose() { return buttonSheet(32, 32, RED, "", "cross"); }

Svg fullscreenMark() {
    // The same tick is drawn twice, dark at 5.5 and gold at 3, which leaves a dark outline of 1.25
    // on both sides.
    Svg s(24, 24);
    s.add(fmt("<path d=\"M5.5,12.5 L10,17 L19,6.5\" fill=\"none\" stroke=\"#0a0c22\" stroke-width=\"5.5\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
              "<path d=\"M5.5,12.5 L10,17 L19,6.5\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
              GOLD));
    return s;
}

Svg knob() {
    // optionsPanel() counts on this size: the width of 20 is its knobW, and half the height of 26
    // is its offset of 13. The body is smaller so that the shadow fits below it.
    Svg s(20, 26);
    s.def(vgrad("kg", "#ffffff", "#9fb0ff"));
    s.def(shadowFilter("sh", 1.2, 1.5, 0.7));
    s.add("<g filter=\"url(#sh)\"><rect x=\"2\" y=\"1.5\" width=\"16\" height=\"21\" rx=\"5\" fill=\"url(#kg)\" "
          "stroke=\"#1b2060\" stroke-width=\"1.5\"/></g>");
    for (int i = -1; i <= 1; i++)
        s.add(fmt("<line x1=\"%.1f\" y1=\"8\" x2=\"%.1f\" y2=\"16\" stroke=\"#4a55b0\" stroke-width=\"1.2\"/>",
                  10 + i * 3.5, 10 + i * 3.5));
    return s;
}

Svg levelSheet() {
    // 3 columns (levels 1, 4, 8) x 2 rows (normal, selected)
    const int w = 56, h = 34;
    // The sheet is 168 x 68. Neither row uses the hover look: row 0 is grey, row 1 green with a
    // check mark.
    Svg s(3 * w, 2 * h);
    s.def(vgrad("gloss", "#ffffff", "#ffffff", 0.7, 0.0));
    const char* lv[3] = {"1", "4", "8"};
    // The selected level is lit green and ticked; no gold about it, which
    // is the colour of the keyboard's focus ring.
    for (int row = 0; row < 2; row++)
        for (int c = 0; c < 3; c++)
            button(s, c * w, row * h, w, h, row ? GREEN : GREY, false, lv[c], row ? "check" : "", 18);
    return s;
}

Svg logo() {
    Svg s(440, 210);
    blockDefs(s);
    s.def(shadowFilter("sh", 4, 4, 0.6));
    s.add("<g filter=\"url(#sh)\">");
    // The emblem is 80 wide, so starting at 180 centres it on x 220, the middle of the picture and
    // of the name below.
    emblem(s, 220 - 40, 6, 40);
    s.add("</g>");
    wordmark(s, 220, 158, 64, "wm");
    s.add(ttext(220, 192, 16, "middle", "#d8dcf5", "a block-clearing puzzle", 430, "loading screen, under the name",
                "bold", "letter-spacing=\"3\"", 3));
    return s;
}

Svg partner() {
    // The maker's mark, bottom left of the loading screen.
    Svg s(240, 56);
    s.def("<radialGradient id=\"m\" cx=\"0.35\" cy=\"0.3\" r=\"0.8\"><stop offset=\"0\" stop-color=\"#ffffff\"/>"
          "<stop offset=\"0.3\" stop-color=\"#9fb8ff\"/><stop offset=\"1\" stop-color=\"#2c3aa8\"/></radialGradient>");
    s.add("<circle cx=\"28\" cy=\"28\" r=\"16\" fill=\"url(#m)\" stroke=\"#10143a\" stroke-width=\"1.5\"/>");
    s.add("<circle cx=\"28\" cy=\"28\" r=\"9\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.5\"/>");
    // The name goes through text() and not ttext(), so it is not offered for translation; the
    // motto below it is.
    s.add(text(52, 28, 18, "start", "#e8ebff", "Marbelton", "bold"));
    s.add(ttext(53, 44, 11, "start", "#a9b1e6", "GAMES FOR EVERYONE", 240 - 53 - 4, "maker's motto, loading screen",
                "bold", "letter-spacing=\"1.2\"", 1.2));
    return s;
}

Svg icon() {
    Svg s(32, 32);
    blockDefs(s);
    s.add("<rect x=\"0.5\" y=\"0.5\" width=\"31\" height=\"31\" rx=\"6\" fill=\"#161a44\" stroke=\"#7481e6\"/>");
    // Four blocks of 14 make 28 pixels, which leaves 2 on each side of the 32.
    emblem(s, 2, 2, 14);
    return s;
}

// Writes one picture as DIR/NAME.svg, replacing an old file. The directory must exist, since
// opening a file does not create it.
bool write(const std::string& dir, const std::string& name, const Svg& s) {
    std::string path = dir + "/" + name + ".svg";
    std::ofstream f(path, std::ios::trunc);
    f << s.str();
    // Closing flushes the buffer, so one test after it catches a failed open, a failed write and a
    // full disk alike.
    f.close();
    if (!f) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The counterpart of poString() for quotes and backslashes: both get a backslash in front.
std::string poQuote(const std::string& t) {
    std::string o = "\"";
    for (char c : t) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

bool writePot(const std::string& path) {
    std::ofstream f(path, std::ios::trunc);
    // The entry with the empty msgid is the PO header. It names the charset, because the msgids
    // contain UTF-8 bytes such as the middle dot.
    f << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const std::string& id : potOrder) {
        // Notes already written for this msgid. A button asks for its label once per frame with
        // the same room, which would repeat the note.
        std::vector<std::string> seen;
        for (const std::string& n : potNotes[id]) {
            bool dup = false;
            for (const std::string& o : seen) dup = dup || o == n;
            if (dup) continue;
            seen.push_back(n);
            // Lines that begin with a hash and a dot are the PO form for notes to the translator.
            // All notes of a msgid go above its one entry.
            f << "#. Picture: " << n << "\n";
        }
        f << "msgid " << poQuote(id) << "\nmsgstr \"\"\n\n";
    }
    f.close();
    if (!f) std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return bool(f);
}

bool loadFace(const char* path, int i) {
    // The library is started by the first call and shared by both faces. Library and faces stay
    // open until the program ends, as fit() may need them for any picture.
    if (!ftLib && FT_Init_FreeType(&ftLib) != 0) return false;
    if (FT_New_Face(ftLib, path, 0, &faces[i]) != 0) {
        std::fprintf(stderr, "artgen: cannot read the font %s\n", path);
        return false;
    }
    return true;
}

// Returns the exit status 2, so main() can pass it straight on; the other failures end with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: artgen [--fonts REGULAR BOLD] [--lang LL --po FILE] OUTDIR\n"
                 "       artgen --fonts REGULAR BOLD --pot FILE\n"
                 "       artgen --text-pictures\n"
                 "  writes the SVG source of every picture (with --lang: of those holding text) into OUTDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string d, po, potPath;
    bool listText = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that lacks its values fails this test and falls through to the last branch,
        // which prints the usage. The same holds for the options below.
        if (a == "--fonts" && i + 2 < argc) {
            if (!loadFace(argv[i + 1], 0) || !loadFace(argv[i + 2], 1)) return 1;
            i += 2;
        } else if (a == "--lang" && i + 1 < argc) {
            language = argv[++i];
        } else if (a == "--po" && i + 1 < argc) {
            po = argv[++i];
        } else if (a == "--pot" && i + 1 < argc) {
            potPath = argv[++i];
            // Has to be set before any picture is drawn, since fit() decides by it whether to
            // gather or to translate.
            collecting = true;
        } else if (a == "--text-pictures") {
            listText = true;
        } else if (d.empty() && !a.empty() && a[0] != '-') {
            // The first argument that is not an option is the output directory; a second one ends
            // in the usage text.
            d = a;
        } else {
            return usage();
        }
    }
    // A run needs something to do: a directory to write to, a template to write or the list of
    // names.
    if (d.empty() && potPath.empty() && !listText) return usage();
    // A language cannot be used without a catalogue that opens. A catalogue given without a
    // language is not read, and the run stays English.
    if (!language.empty() && (po.empty() || !readCatalogue(po))) {
        std::fprintf(stderr, "artgen: cannot read the catalogue %s for %s\n", po.c_str(), language.c_str());
        return 1;
    }
    const std::vector<Line> none;
    // text tells whether the picture holds catalogue strings, and so whether a --lang run writes
    // it.
    struct Pic { const char* name; Svg svg; bool text; };
    std::vector<Pic> pics;
    // Each picture notes whether it asked for a string: those are the ones
    // drawn once per language.
    auto draw = [&pics](const char* name, const std::function<Svg()>& make) {
        // The name has to be in place before make() runs, because fit() puts it into notes and
        // failures while the picture is being drawn.
        picture = name;
        pictureHasText = false;
        Svg s = make();
        // The flag is read after make() has returned, which is when it covers all the strings of
        // this picture.
        pics.push_back({name, s, pictureHasText});
    };
    draw("background", [&] { return background(); });
    draw("board", [&] { return boardBackdrop(); });
    draw("incoming", [&] { return incomingRow(); });
    // The sizes of the banners are chosen by hand to suit their title and number of lines, as
    // banner() does not adjust them.
    draw("gameover", [&] { return banner(300, 112, "GAME OVER", 44, "#ffb0a0", "#e0302a", {{"The stack reached the top.", 14, INK}}); });
    draw("levelcomplete", [&] { return banner(300, 100, "LEVEL COMPLETE", 31, "#fff4b0", GOLD_DEEP, {{"Counting empty cells and rows...", 14, INK}}); });
    draw("cleared", [&] { return banner(300, 96, "BOARD CLEARED!", 29, "#d0ffd8", "#2fb04c", {{"Clearance bonus", 14, INK}}); });
    draw("blocks", [&] { return blockStrip(); });
    draw("digits", [&] { return digitStrip(16, 24, 22, "#ffffff", "#b8d8ff", true); });
    draw("digits_big", [&] { return digitStrip(22, 32, 28, "#fff6c0", GOLD_DEEP, false); });
    // A placeholder that keeps the picture's position in the list; its content and its text flag
    // are filled in further down.
    draw("btn_play", [&] { return Svg(0, 0); });
    draw("btn_options", [&] { return buttonSheet(104, 38, BLUE, "OPTIONS", "gear", 13); });
    draw("btn_info", [&] { return buttonSheet(104, 38, BLUE, "INFO", "info", 13); });
    draw("btn_menu", [&] { return buttonSheet(104, 38, BLUE, "MENU", "menu", 13); });
    draw("btn_web", [&] { return buttonSheet(104, 38, BLUE, "WEB", "globe", 13); });
    draw("info", [&] { return infoPanel(); });
    draw("menu", [&] { return menuPanel(); });
    draw("btn_quit", [&] { return buttonSheet(200, 42, RED, "QUIT GAME", "", 16); });
    draw("btn_continue", [&] { return buttonSheet(200, 42, GREEN, "CONTINUE", "", 16); });
    draw("btn_endgame", [&] { return buttonSheet(200, 42, AMBER, "END THIS GAME", "", 16); });
    draw("hs_title", [&] { return hsTitle(); });
    draw("hs_reset", [&] { return buttonSheet(130, 34, GREY, "RESET TABLE", "", 13); });
    draw("pause", [&] { return banner(300, 130, "PAUSED", 46, "#d8e4ff", "#6c86ff", {{"Press any key or click Resume", 14, INK}, {"to go on playing.", 14, INK}}); });
    draw("opt_panel", [&] { return optionsPanel(); });
    draw("opt_close", [&] { return optionsClose(); });
    draw("opt_fullscreen", [&] { return fullscreenMark(); });
    draw("opt_highscores", [&] { return buttonSheet(160, 38, BLUE, "HIGH SCORES", "trophy", 13); });
    draw("opt_knob", [&] { return knob(); });
    draw("opt_levels", [&] { return levelSheet(); });
    draw("bonus_intro", [&] { return banner(320, 150, "BONUS STAGE", 38, "#fff4b0", GOLD_DEEP, {{"Clear as many blocks as you can", 14, INK}, {"in 15 seconds!", 14, INK}, {"Clear the whole board for a big bonus.", 13, GOLD}}); });
    draw("timeup", [&] { return banner(280, 90, "TIME UP!", 40, "#ffe0a0", "#ff7a1a", {{"The bonus stage is over.", 14, INK}}); });
    draw("bonus_label", [&] { return bonusLabel(); });
    // above start (L67, L68): it fits the gap under the rows display
    draw("btn_daily", [&] { return buttonSheet(208, 32, AMBER, "DAILY", "calendar", 15); });
    draw("daily_panel", [&] { return dailyPanel(); });
    draw("btn_daily_play", [&] { return buttonSheet(150, 38, GREEN, "PLAY TODAY", "play", 13); });
    draw("btn_copy", [&] { return buttonSheet(104, 38, BLUE, "COPY", "copy", 13); });
    draw("replay_marks", [&] { return replayMarks(); });
    draw("replay_label", [&] { return replayLabel(); });
    draw("logo", [&] { return logo(); });
    draw("partner", [&] { return partner(); });
    draw("icon", [&] { return icon(); });
    // start / pause / resume share one place: six frames in one column
    {
        // This sheet is built without draw(), so the name has to be set by hand for the notes and
        // failures of its labels.
        picture = "btn_play";
        // Six frames of 48 make a height of 288. They come in pairs, normal then hovered, for
        // start, pause and resume, so the frame at 96 is the normal pause button.
        Svg s(208, 6 * 48);
        s.def(vgrad("gloss", "#ffffff", "#ffffff", 0.7, 0.0));
        button(s, 0, 0, 208, 48, GREEN, false, "START", "play", 19);
        button(s, 0, 48, 208, 48, GREEN, true, "START", "play", 19);
        button(s, 0, 96, 208, 48, AMBER, false, "PAUSE", "pause", 19);
        button(s, 0, 144, 208, 48, AMBER, true, "PAUSE", "pause", 19);
        button(s, 0, 192, 208, 48, GREEN, false, "RESUME", "play", 19);
        button(s, 0, 240, 208, 48, GREEN, true, "RESUME", "play", 19);
        // Looks the placeholder up by name and replaces it. The text flag is set by hand too, as
        // draw() saw no string when it made the empty picture.
        for (Pic& p : pics)
            if (std::strcmp(p.name, "btn_play") == 0) {
                p.svg = s;
                p.text = true;
            }
    }
    // The list needs neither fonts nor a directory, but all pictures have to be drawn first, since
    // only drawing shows which of them ask for a string.
    if (listText) {
        for (const Pic& p : pics)
            if (p.text) std::printf("%s\n", p.name);
        return 0;
    }
    // Comes before the check of failures: while collecting, fit() returns before it measures
    // against the room, so there are none.
    if (collecting) return writePot(potPath) ? 0 : 1;
    // Checked before the first file is written, so a run with a text that does not fit leaves the
    // output directory as it was.
    if (!failures.empty()) {
        // A button's two frames fail alike: each failure once.
        std::sort(failures.begin(), failures.end());
        // unique() removes only neighbours that are equal, so the list has to be sorted first.
        failures.erase(std::unique(failures.begin(), failures.end()), failures.end());
        for (const std::string& f : failures) std::fprintf(stderr, "artgen: %s\n", f.c_str());
        return 1;
    }
    // An English run writes all pictures, a --lang run those with text. The first file that cannot
    // be written ends the run; files written before it stay.
    for (const Pic& p : pics)
        if ((language.empty() || p.text) && !write(d, p.name, p.svg))
            return 1;
    return 0;
}
