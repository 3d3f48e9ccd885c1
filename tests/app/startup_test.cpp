// The game started without its data, as a player with a broken install
// would start it: each start ends with one message and status 1 within a
// bound (a hang shows as the bound running out, not as a timing).
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : "";
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// A copy of the game alone in a folder of its own, so it finds only the
// data the case puts beside it.
class Startup : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quadrill-startup-XXXXXX";
        ASSERT_TRUE(mkdtemp(&tmpl[0])) << tmpl;
        dir = tmpl;
        std::error_code ec;
        std::filesystem::copy_file(binDir() + "/Quadrill", dir + "/Quadrill", ec);
        ASSERT_FALSE(ec) << "no game in " << binDir() << ": " << ec.message();
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Runs the game with a bound of 60 s; its output (standard error
    // included) and exit status (124: it hung).
    std::string run(int* status) {
        std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir +
                          "/config' timeout -k 5 60 ./Quadrill 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return "popen failed";
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return out;
    }
};

// The shipped library with its asset list replaced.
bool libraryWithList(const std::string& path, const std::string& list) {
    std::error_code ec;
    std::filesystem::copy_file(binDir() + "/Quadrill.dll", path, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) return false;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), 0, &err);
    if (!z) return false;
    zip_source_t* src = zip_source_buffer(z, list.data(), list.size(), 0);
    bool ok = src && zip_file_add(z, "FILE/datfile", src, ZIP_FL_OVERWRITE) >= 0;
    if (!ok && src) zip_source_free(src);
    return zip_close(z) == 0 && ok;
}

}  // namespace

TEST_F(Startup, WithoutItsDataTheGameEndsWithOneMessageAndStatusOne) {
    std::string library = readFile(binDir() + "/Quadrill.dll");
    ASSERT_GT(library.size(), 1000u);
    struct {
        const char* what;
        std::function<bool(const std::string&)> make;   // puts the case's Quadrill.dll in place
        const char* message;                              // said exactly once
    } cases[] = {
        {"no library", [](const std::string&) { return true; }, "Quadrill cannot start: its data cannot be loaded."},
        {"a truncated library",
         [&](const std::string& p) { writeFile(p, library.substr(0, library.size() / 2)); return true; },
         "Quadrill cannot start: its data cannot be loaded."},
        {"an empty library", [](const std::string& p) { writeFile(p, ""); return true; },
         "Quadrill cannot start: its data cannot be loaded."},
        {"a rejected asset list",
         [](const std::string& p) { return libraryWithList(p, "; no layout\r\n0\r\n0\r\n0\r\n0\r\n"); },
         "the asset list was rejected"},
    };
    for (auto& c : cases) {
        std::remove((dir + "/Quadrill.dll").c_str());
        ASSERT_TRUE(c.make(dir + "/Quadrill.dll")) << c.what;
        int status = -1;
        std::string out = run(&status);
        EXPECT_NE(status, 124) << c.what << ": the game did not end\n" << out;
        EXPECT_EQ(status, 1) << c.what << "\n" << out;
        EXPECT_EQ(count(out, c.message), 1) << c.what << "\n" << out;
        // The resource streams' own box ("Error: ...") would come once per
        // picture: none of them.
        EXPECT_EQ(count(out, "Error: "), 0) << c.what << "\n" << out;
    }
}
