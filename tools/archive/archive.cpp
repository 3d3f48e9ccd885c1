// quadrill-archive: packs image files into one ".bin" image archive.
//
//   quadrill-archive OUTPUT.bin INPUT...
//
// Each INPUT becomes one entry, in the order given; "-" makes an entry of
// length 0 (the game keeps its index free). The output is written to a
// temporary file and renamed, so a failed run never leaves half an archive.
#include "app/ArchiveFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Packs the inputs in memory and writes them out in one go. The archive is the entry count, the
// total size, then for each entry its length and its scrambled bytes, with the numbers as 32-bit
// big-endian words. The total stands near the front, so every input is read and added up before
// the first byte is built. The exit code is 2 for a wrong command line, which usage returns for
// main to pass on, 1 for a failed read, write or size check, and 0 on success.
int usage(const char* msg) {
    if (msg)
        std::fprintf(stderr, "quadrill-archive: %s\n", msg);
    std::fprintf(stderr,
                 "usage: quadrill-archive OUTPUT.bin INPUT...\n"
                 "  packs each INPUT (an image file, or - for an empty entry) into an image archive\n");
    return 2;
}

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal; only a real read error counts as a failure.
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage(argc == 2 ? "no input files" : nullptr);
    std::string output = argv[1];
    // At least 5 characters means one before the ending; the test also keeps size() - 4 from
    // wrapping on shorter names.
    if (output.size() < 5 || output.compare(output.size() - 4, 4, ".bin") != 0)
        return usage("the output name must end with .bin (the game only unpacks such names)");

    std::vector<std::vector<unsigned char>> entries;
    // Wider than the 32-bit field it ends up in, so a huge sum is caught by the limit check and
    // does not wrap.
    unsigned long long total = archive::HEADER_SIZE;
    for (int i = 2; i < argc; i++) {
        std::vector<unsigned char> data;
        // For "-" data stays empty and goes in as an entry of length 0.
        if (std::strcmp(argv[i], "-") != 0) {
            if (!readFile(argv[i], data)) {
                std::fprintf(stderr, "quadrill-archive: cannot read %s: %s\n", argv[i], std::strerror(errno));
                return 1;
            }
            if (data.empty()) {
                std::fprintf(stderr, "quadrill-archive: %s is empty (use - for an intended empty entry)\n", argv[i]);
                return 1;
            }
        }
        total += archive::LENGTH_SIZE + data.size();
        entries.push_back(std::move(data));
    }
    // Must come before the casts to 32 bits below.
    if (total > (unsigned long long)archive::MAX_SIZE) {
        std::fprintf(stderr, "quadrill-archive: archive would be %llu bytes; the game reads at most %d\n", total,
                     archive::MAX_SIZE);
        return 1;
    }

    std::vector<unsigned char> out;
    out.reserve((size_t)total);
    unsigned char word[4];
    archive::writeBE32(word, (unsigned int)entries.size());
    out.insert(out.end(), word, word + 4);
    archive::writeBE32(word, (unsigned int)total);
    out.insert(out.end(), word, word + 4);
    for (auto& e : entries) {
        archive::writeBE32(word, (unsigned int)e.size());
        out.insert(out.end(), word, word + 4);
        // Works in place on the same number of bytes, so the length written just before stays
        // right.
        archive::scramble(e.data(), (long)e.size());
        out.insert(out.end(), e.begin(), e.end());
    }

    // Next to the output, so the rename stays within one directory and replaces an older archive
    // in one step.
    std::string tmp = output + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write((const char*)out.data(), (std::streamsize)out.size());
        // Closed before the check, because buffered bytes may fail only when they are flushed.
        f.close();
        if (!f) {
            std::fprintf(stderr, "quadrill-archive: cannot write %s\n", tmp.c_str());
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "quadrill-archive: cannot rename %s to %s: %s\n", tmp.c_str(), output.c_str(),
                     std::strerror(errno));
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
