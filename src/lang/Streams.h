// Byte input streams: files, memory, and named resources of the resource library.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include <cstdio>

namespace plat { struct Library; }

namespace lang {

// The resource library that streams over "+name" read; set by the entry point.
extern String resourceLibraryName;

class InputStream : public Object {
public:
    virtual int read(unsigned char* buffer, int offset, int length) = 0;
    virtual int read() = 0;
    virtual void close() = 0;
    virtual void reset() = 0;
    virtual int skip(int n) = 0;
    bool isInstanceOf(const char* name) override;
};

class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const char* path);
    explicit FileInputStream(const String& path);
    FileInputStream(const String& name, const String& directory);
    ~FileInputStream() override;

    int read(unsigned char* buffer, int offset, int length) override;
    int read() override;
    void close() override;
    void reset() override;
    int skip(int n) override;
    bool isInstanceOf(const char* name) override;

    // The directory, a separator unless it already ends with one, the name.
    static String joinPath(const String& name, const String& directory);

private:
    FILE* file;
    void open(const char* path);
};

class ByteArrayInputStream : public InputStream {
public:
    // Reads memory the caller keeps alive.
    ByteArrayInputStream(const unsigned char* data, int size);
    // Reads the resource of type "FILE" named `name` (a leading "+" dropped).
    // A library that cannot be loaded is reported (reportError) unless
    // quiet, and reads as empty.
    explicit ByteArrayInputStream(const String& name, bool quiet = false);
    ~ByteArrayInputStream() override;

    int read(unsigned char* buffer, int offset, int length) override;
    int read() override;
    void close() override;
    void reset() override;
    int skip(int n) override;
    bool isInstanceOf(const char* name) override;

    const unsigned char* bytes() const { return data; }
    int getSize() const { return size; }

private:
    const unsigned char* data;
    int size;
    int position;
    plat::Library* library;
};

// Asset names. One that begins with "+" names a resource of type "FILE" in
// the resource library (without the "+"); any other names a file.
bool isResourceName(const String& name);
// Where an asset of the asset list is read from: a resource name as it is,
// a file name joined to the program's directory (joinPath).
String assetPath(const String& name, const String& directory);
// Opens an asset: a resource stream for "+name", else the file at that
// path. Throws what the file stream throws (a missing file).
InputStream* openAsset(const String& path);

// How the resource stream shows that its library cannot be loaded; the
// application installs a message box here. By default the text goes to
// standard error.
typedef void (*ErrorReporter)(const char* text, const char* caption);
void setErrorReporter(ErrorReporter r);
void reportError(const char* text, const char* caption);

}  // namespace lang
