/*
 * Matches the type name here first, then asks lang::Object.
 */
#include "sprite/SpriteBase.h"

bool SpriteBase::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "SpriteBase") || Object::isInstanceOf(name);
}
