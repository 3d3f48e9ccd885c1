/*
 * Picks one message catalogue from the locale environment and serves translated texts from it
 * through gettext. initLanguage stores the choice in `current`, which the lookups then read: while
 * it is empty, tr and trn hand back the caller's own English strings without calling gettext.
 * initLanguage therefore has to run before texts are looked up, and it changes the process locale
 * and environment as well. The Latin-1 and UTF-8 converters and formatText keep no state and work
 * regardless of the language.
 */
#include "platform/Language.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

#ifndef QUADRILL_LINGUAS
#define QUADRILL_LINGUAS ""
#endif

namespace plat {

namespace {

const char kDomain[] = "quadrill";
std::string current;

bool isSet(const char* v) { return v && *v; }

// C, POSIX and C.<codeset> are the untranslated locale.
bool isCLocale(const std::string& name) {
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

// One locale name against the catalogues: "" if none matches, "en" for English.
std::string match(std::string name, const std::vector<std::string>& available) {
    size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.resize(cut);
    if (name.empty()) return "";
    std::string lang = name.substr(0, name.find('_'));
    if (lang == "en") return "en";
    for (const std::string& a : available)
        if (a == name) return a;
    for (const std::string& a : available)
        if (a == lang) return a;
    return "";
}

}  // namespace

std::string chooseLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                           const std::vector<std::string>& available) {
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : nullptr;
    // The C library ignores LANGUAGE in the plain C locale.
    if (locale && (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)) return "";
    if (isSet(language)) {
        std::string list = language;
        size_t at = 0;
        while (at <= list.size()) {
            size_t end = list.find(':', at);
            if (end == std::string::npos) end = list.size();
            std::string m = match(list.substr(at, end - at), available);
            // English ends the search even if later entries have catalogues: "en:de" gives
            // English, while "xx:de" moves on to "de" when there is no "xx". Empty entries match
            // nothing and are skipped.
            if (m == "en") return "";
            if (!m.empty()) return m;
            at = end + 1;
        }
    }
    // Reached when LANGUAGE is unset or names nothing usable. C.UTF-8 passes the exact test above,
    // so LANGUAGE still counts under it, but by itself it means English.
    if (!locale || isCLocale(locale)) return "";
    std::string m = match(locale, available);
    return m == "en" ? "" : m;
}

const std::vector<std::string>& builtLanguages() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v;
        std::string all = QUADRILL_LINGUAS;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find(' ', at);
            if (end == std::string::npos) end = all.size();
            // Repeated spaces yield no empty names.
            if (end > at) v.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return v;
    }();
    return list;
}

void initLanguage(const std::string& dataDir) {
    current = chooseLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                             std::getenv("LANG"), builtLanguages());
    if (current.empty()) return;
    std::string dir = dataDir + "/locale";
    std::string mo = dir + "/" + current + "/LC_MESSAGES/" + kDomain + ".mo";
    // Checked before any locale or environment change, so the English fallback leaves both
    // untouched.
    if (access(mo.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "quadrill: %s: missing; the game is shown in English\n", mo.c_str());
        current.clear();
        return;
    }
    // gettext reads LANGUAGE only outside the C locale, and the player's
    // own locale may not be generated on this machine: C.UTF-8 always is.
    const char* got = std::setlocale(LC_MESSAGES, "");
    if (!got || std::strcmp(got, "C") == 0 || std::strcmp(got, "POSIX") == 0)
        if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) std::setlocale(LC_MESSAGES, "C.utf8");
    // Message boxes draw UTF-8 text only under a UTF-8 character type, and
    // SDL's X11 box sets its locale from the environment: a player with no
    // locale set (or a plain one) gets C.UTF-8 there too.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8"))) {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
        const char* all = std::getenv("LC_ALL");
        // LC_ALL outranks LC_CTYPE, so the variable is set only when LC_ALL is unset or empty.
        if (!isSet(all)) setenv("LC_CTYPE", "C.UTF-8", 1);
    }
    // Narrows the player's list to the one language chosen here, so gettext looks up the same
    // catalogue that was just checked.
    setenv("LANGUAGE", current.c_str(), 1);
    bindtextdomain(kDomain, dir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

const std::string& currentLanguage() { return current; }

const char* tr(const char* msgid) {
    // gettext("") is the catalogue's header, never a text.
    if (current.empty() || !msgid || !*msgid) return msgid;
    return dgettext(kDomain, msgid);
}

const char* trn(const char* singular, const char* plural, unsigned long n) {
    // English takes the singular for 1 only; otherwise the catalogue's own plural rule picks the
    // form.
    if (current.empty()) return n == 1 ? singular : plural;
    return dngettext(kDomain, singular, plural, n);
}

std::string formatText(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return std::string();
    if (n < (int)sizeof small) return small;
    std::string big((size_t)n + 1, '\0');
    // The first pass used up the argument list, so it is restarted. A result of 255 characters
    // still fits `small` with its terminator; 256 needs this second pass.
    va_start(ap, format);
    std::vsnprintf(&big[0], big.size(), format, ap);
    va_end(ap);
    big.resize((size_t)n);
    return big;
}

std::string toLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A stray continuation byte or a sequence cut off by the end costs one '?' and one byte,
        // and decoding resumes at the next byte.
        if (n == 0 || i + n > utf8.size()) {
            out += '?';
            i++;
            continue;
        }
        // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and 3 << 6 |
        // 0x29 gives 0xE9.
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; k++) {
            unsigned char d = (unsigned char)utf8[i + k];
            ok = ok && (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        if (!ok) {
            out += '?';
            i++;
            continue;
        }
        out += cp <= 0xFF ? char(cp) : '?';
        i += n;
    }
    return out;
}

std::string fromLatin1(const std::string& latin1) {
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Two bytes suffice up to 0xFF: 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace plat
