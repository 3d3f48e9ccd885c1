/*
 * Supplies bytes from files or from memory behind one interface, and chooses between them by name:
 * a leading "+" leads to a resource, anything else to a file. A file stream throws when it cannot
 * be opened, while a resource that is not found gives an empty stream. At the end of the data a
 * single-byte read returns -1 and a bulk read returns 0.
 */
#include "lang/Streams.h"
#include "lang/Exception.h"
#include "platform/ResourceLibrary.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace lang {

String resourceLibraryName;

namespace {
void stderrReporter(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
// Atomic, so one thread can install a handler while another reports. It never holds null, since
// setErrorReporter puts the standard error handler back instead.
std::atomic<ErrorReporter> reporter{stderrReporter};
}  // namespace

void setErrorReporter(ErrorReporter r) { reporter.store(r ? r : stderrReporter); }
void reportError(const char* text, const char* caption) { reporter.load()(text, caption); }

bool isResourceName(const String& name) { return name.startsWith("+"); }

String assetPath(const String& name, const String& directory) {
    return isResourceName(name) ? name : FileInputStream::joinPath(name, directory);
}

InputStream* openAsset(const String& path) {
    if (isResourceName(path)) return new ByteArrayInputStream(path);
    return new FileInputStream(path);
}

bool InputStream::isInstanceOf(const char* name) {
    return classNameIs(name, "InputStream") || Object::isInstanceOf(name);
}

// ---- FileInputStream

FileInputStream::FileInputStream(const char* path) : file(nullptr) { open(path ? path : ""); }
FileInputStream::FileInputStream(const String& path) : file(nullptr) { open(path.text()); }
FileInputStream::FileInputStream(const String& name, const String& directory) : file(nullptr) {
    open(joinPath(name, directory).text());
}

String FileInputStream::joinPath(const String& name, const String& directory) {
    // Reserves the directory, a slash, the name and the terminator, so the appends do not
    // reallocate: "data" and "a.txt" need 4 + 5 + 2 = 11 bytes.
    String path(directory, directory.length() + name.length() + 2);
    if (!path.endsWith("/")) path += '/';
    path += name;
    return path;
}

void FileInputStream::open(const char* path) {
    file = std::fopen(path, "rb");
    // This leaves the constructor by exception, so the destructor does not run; file is null and
    // there is nothing to close.
    if (!file) throw new Exception(String("Error Opening ") + path);
}

FileInputStream::~FileInputStream() { close(); }

int FileInputStream::read() {
    if (!file) return -1;
    int c = std::fgetc(file);
    if (c == EOF) {
        // fgetc returns EOF both at the end and on a failure; only the error flag tells them
        // apart.
        if (std::ferror(file)) throw new Exception("File error");
        return -1;
    }
    return c;
}

int FileInputStream::read(unsigned char* buffer, int offset, int length) {
    if (!file || length <= 0) return 0;
    return int(std::fread(buffer + offset, 1, size_t(length), file));
}

void FileInputStream::close() {
    if (file) {
        std::fclose(file);
        // Null marks the stream as closed: a second close does nothing, and later reads and skips
        // act as if at the end.
        file = nullptr;
    }
}

void FileInputStream::reset() {
    if (file) {
        // Also drops an old error flag, which would otherwise make read() throw at the next end of
        // file.
        std::clearerr(file);
        std::fseek(file, 0, SEEK_SET);
    }
}

int FileInputStream::skip(int n) {
    if (!file || n <= 0) return 0;
    long before = std::ftell(file);
    if (before < 0) return 0;
    // A seek past the end succeeds on files; stop at the end like a read would.
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    // In a 100-byte file at position 90, skip(20) aims at 110, is held to 100 and returns 10.
    long target = before + n;
    if (target > end) target = end;
    std::fseek(file, target, SEEK_SET);
    return int(target - before);
}

bool FileInputStream::isInstanceOf(const char* name) {
    return classNameIs(name, "FileInputStream") || InputStream::isInstanceOf(name);
}

// ---- ByteArrayInputStream

ByteArrayInputStream::ByteArrayInputStream(const unsigned char* d, int n)
    : data(d), size(d && n > 0 ? n : 0), position(0), library(nullptr) {}

ByteArrayInputStream::ByteArrayInputStream(const String& name, bool quiet)
    : data(nullptr), size(0), position(0), library(nullptr) {
    library = plat::loadLibrary(resourceLibraryName.text());
    if (!library) {
        if (!quiet) reportError(plat::lastLibraryError().c_str(), "Error");
        return;
    }
    const char* resName = name.text();
    if (*resName == '+') resName++;
    size_t n = 0;
    const unsigned char* bytes = plat::loadResource(library, "FILE", resName, &n);
    // A missing resource, or one too large for an int size, leaves the stream empty without a
    // report. The bytes are not copied, so the library stays loaded until the destructor.
    if (bytes && n <= size_t(INT_MAX)) {
        data = bytes;
        size = int(n);
    }
}

ByteArrayInputStream::~ByteArrayInputStream() {
    if (library) plat::freeLibrary(library);
}

int ByteArrayInputStream::read() {
    if (position >= size) return -1;
    return data[position++];
}

int ByteArrayInputStream::read(unsigned char* buffer, int offset, int length) {
    int n = length;
    if (n > size - position) n = size - position;
    if (n <= 0) return 0;
    std::memcpy(buffer + offset, data + position, size_t(n));
    position += n;
    return n;
}

void ByteArrayInputStream::close() {}

void ByteArrayInputStream::reset() { position = 0; }

int ByteArrayInputStream::skip(int n) {
    if (n <= 0) return 0;
    int before = position;
    // Compares with what is left instead of adding first, so a huge n cannot overflow position.
    position = n > size - position ? size : position + n;
    return position - before;
}

bool ByteArrayInputStream::isInstanceOf(const char* name) {
    return classNameIs(name, "ByteArrayInputStream") || InputStream::isInstanceOf(name);
}

}  // namespace lang
