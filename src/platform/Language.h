// The player's language: which catalogue the texts and the pictures that
// hold text come from. English is the texts themselves; every other
// language is a gettext catalogue in the data folder's locale directory
// (locale/LL/LC_MESSAGES/quadrill.mo) beside its pictures (locale/LL/).
#pragma once
#include <string>
#include <vector>

namespace plat {

// The language the environment asks for, in the C library's order:
// LANGUAGE (a colon-separated list) unless the locale is set to C or
// POSIX, then the first of LC_ALL, LC_MESSAGES and LANG that is set. Each
// name is tried as language_TERRITORY and as the language alone, without
// codeset or modifier (de_DE.UTF-8@euro: de_DE, then de), against
// `available`; "en" stands for English. "" means English. Unlike the C
// library, LANGUAGE needs no locale to be set: LANGUAGE=fr alone is French.
std::string chooseLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                           const std::vector<std::string>& available);

// The languages this build has catalogues for.
const std::vector<std::string>& builtLanguages();

// Picks the language from the environment once, at start, before any
// thread runs. A chosen language whose catalogue is missing from
// dataDir/locale falls back to English with one line on standard error.
// The C library's gettext is pointed at that catalogue even where the
// player's locale is not installed.
void initLanguage(const std::string& dataDir);

// The language in use: "" for English, else a catalogue name ("de", "pt_BR").
const std::string& currentLanguage();

// Marks a text for the catalogues where it is written; tr() translates it
// where it is shown.
#define N_(text) text

// The translation of msgid (UTF-8), or msgid itself.
const char* tr(const char* msgid);
// The same for a text that depends on a count n.
const char* trn(const char* singular, const char* plural, unsigned long n);

// printf into a string, for a translated format (msgfmt checks that a
// translation keeps the format's conversions).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The game's fonts and texts are Latin-1, the catalogues and message boxes
// UTF-8. Characters past Latin-1 become '?'.
std::string toLatin1(const std::string& utf8);
std::string fromLatin1(const std::string& latin1);

}  // namespace plat
