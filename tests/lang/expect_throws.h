// Shared by the class-library tests: `f` must throw a lang::Exception whose
// text is exactly `message` (and the exception is released).
#pragma once
#include "lang/Exception.h"

#include <gtest/gtest.h>

template <class F>
void expectThrows(F f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (lang::Exception* e) {
        EXPECT_STREQ(e->toString().text(), message);
        e->release();
    }
}
