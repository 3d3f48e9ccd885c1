// The compositor's implementations this processor can run, and a scope
// that holds one of them for a test.
#pragma once
#include "gfx/FancyHelper.h"

#include <initializer_list>
#include <vector>

namespace fancy {

inline std::vector<CompositePath> runnablePaths() {
    std::vector<CompositePath> out;
    for (CompositePath p : {CompositePath::Reference, CompositePath::Portable, CompositePath::Sse2,
                            CompositePath::Ssse3, CompositePath::Avx2})
        if (FancyHelper::canUse(p)) out.push_back(p);
    return out;
}

// The fast paths, each compared with the reference.
inline std::vector<CompositePath> fastPaths() {
    std::vector<CompositePath> out;
    for (CompositePath p : runnablePaths())
        if (p != CompositePath::Reference) out.push_back(p);
    return out;
}

struct ForcedPath {
    explicit ForcedPath(CompositePath p) : ok(FancyHelper::forcePath(p)) {}
    ~ForcedPath() { FancyHelper::forcePath(CompositePath::Auto); }
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;
    bool ok;
};

}  // namespace fancy
