// quadrill-reslib: builds the resource library, a zip archive in which the
// resource of type "FILE" named N is the entry "FILE/N".
//
//   quadrill-reslib OUTPUT.dll NAME=PATH...
//
// NAME is the resource name the asset list uses after its "+". Pictures are
// stored as they are (already compressed); everything else is deflated. The
// library is written to a temporary file and renamed into place.
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

int usage(const char* msg) {
    if (msg)
        std::fprintf(stderr, "quadrill-reslib: %s\n", msg);
    std::fprintf(stderr,
                 "usage: quadrill-reslib OUTPUT.dll NAME=PATH...\n"
                 "  stores each file PATH as the resource FILE/NAME of the library OUTPUT.dll\n");
    return 2;
}

// Resource names travel through the asset list and zip entry names: keep
// them to printable ASCII without separators.
bool validName(const std::string& n) {
    if (n.empty() || n[0] == '+' || n[0] == '*')
        return false;
    for (unsigned char c : n)
        if (c <= 32 || c >= 127 || c == '/' || c == '\\' || c == '"' || c == ';')
            return false;
    return true;
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool alreadyCompressed(const std::string& path) {
    return endsWith(path, ".png") || endsWith(path, ".gif") || endsWith(path, ".jpg") || endsWith(path, ".jpeg");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage(argc == 2 ? "no resources given" : nullptr);
    std::string output = argv[1];
    struct Item { std::string name, path; };
    std::vector<Item> items;
    std::set<std::string> seen;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return usage(("not NAME=PATH: " + arg).c_str());
        Item it{arg.substr(0, eq), arg.substr(eq + 1)};
        if (!validName(it.name))
            return usage(("bad resource name: \"" + it.name + "\"").c_str());
        if (!seen.insert(it.name).second)
            return usage(("resource named twice: " + it.name).c_str());
        struct stat st;
        if (stat(it.path.c_str(), &st) != 0) {
            std::fprintf(stderr, "quadrill-reslib: cannot read %s: %s\n", it.path.c_str(), std::strerror(errno));
            return 1;
        }
        if (!S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "quadrill-reslib: %s is not a regular file\n", it.path.c_str());
            return 1;
        }
        items.push_back(it);
    }

    // Zip keeps local DOS times: with the builder's time zone the fixed
    // stamps below would differ from one machine to the next.
    setenv("TZ", "UTC0", 1);
    tzset();

    std::string tmp = output + ".tmp";
    std::remove(tmp.c_str());
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::fprintf(stderr, "quadrill-reslib: cannot create %s: %s\n", tmp.c_str(), zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return 1;
    }
    for (const Item& it : items) {
        zip_source_t* src = zip_source_file(z, it.path.c_str(), 0, -1);
        std::string entry = "FILE/" + it.name;
        zip_int64_t idx = src ? zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            std::fprintf(stderr, "quadrill-reslib: cannot add %s: %s\n", it.path.c_str(), zip_strerror(z));
            if (src)
                zip_source_free(src);
            zip_discard(z);
            std::remove(tmp.c_str());
            return 1;
        }
        zip_set_file_compression(z, (zip_uint64_t)idx, alreadyCompressed(it.path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        // Fixed time stamps keep the library byte-identical across rebuilds.
        zip_file_set_mtime(z, (zip_uint64_t)idx, 315532800, 0);
    }
    if (zip_close(z) != 0) {
        std::fprintf(stderr, "quadrill-reslib: cannot write %s: %s\n", tmp.c_str(), zip_strerror(z));
        zip_discard(z);
        std::remove(tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "quadrill-reslib: cannot rename %s to %s: %s\n", tmp.c_str(), output.c_str(),
                     std::strerror(errno));
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
