/*
 * Keeps a non-null target and source alive for the event's whole life, taking one reference on
 * each and releasing it at destruction.
 */
#include "gfx/Event.h"

using lang::classNameIs;

Event::Event(lang::Object* t, lang::Object* s, int i)
    : id(i), x(0), y(0), key(0), when(0), target(t), source(s) {
    if (target) target->addRef();
    if (source) source->addRef();
}

Event::~Event() {
    if (target) target->release();
    if (source) source->release();
}

bool Event::isInstanceOf(const char* name) {
    return classNameIs(name, "Event") || Object::isInstanceOf(name);
}
