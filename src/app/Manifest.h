// The manifest of the data folder ("Quadrill.manifest", written by the
// build): name, size and SHA-256 of every data file. Checked at start so a
// damaged install is named instead of showing as missing pictures.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace manifest {

const char FILE_NAME[] = "Quadrill.manifest";

// Lower-case hex SHA-256 of the bytes.
std::string sha256(const unsigned char* data, size_t size);

struct Problem {
    std::string name;
    std::string why;   // "missing", "damaged (size ...)", "damaged (contents differ)"
};

// Checks every file the manifest in `dir` names. False when there is no
// readable manifest (nothing could be checked); `problems` lists the files
// that are missing or differ.
bool check(const std::string& dir, std::vector<Problem>* problems);

// The SHA-256 of the manifest in `dir`, which names every data file's own
// digest: one word for "this data". "-" when there is no manifest.
std::string digest(const std::string& dir);

}  // namespace manifest
