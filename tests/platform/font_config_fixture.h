// Gives a font test process its own fontconfig settings (the system's
// fonts, with antialiasing and hinting fixed), so that measured metrics and
// rendering do not depend on the machine's or the user's configuration.
// Must run before the first font call: use it from a static initialiser.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "scratch_dir.h"

inline bool useFontConfig(bool antialias) {
    static std::string dir;
    dir = testutil::makeScratchDir("fc");
    if (dir.empty()) return false;
    const std::string file = dir + "/fonts.conf";
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                 "<fontconfig>\n"
                 "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                 "  <match target=\"font\">\n"
                 "    <edit name=\"antialias\" mode=\"assign\"><bool>%s</bool></edit>\n"
                 "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
                 "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
                 "    <edit name=\"autohint\" mode=\"assign\"><bool>false</bool></edit>\n"
                 "  </match>\n"
                 "</fontconfig>\n",
                 antialias ? "true" : "false");
    std::fclose(f);
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
    std::atexit([] { testutil::removeScratchDir(dir); });
    return true;
}
