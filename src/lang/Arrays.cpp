/*
 * Defines the name pointers whose addresses distinguish the TypedArray instantiations.
 */
#include "lang/Arrays.h"

namespace lang {
const char* const kSpriteArrayName = "SpriteArray";
const char* const kStringArrayName = "StringArray";
const char* const kImageArrayName = "ImageArray";
}  // namespace lang
