// The one exception class, thrown by pointer.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"

namespace lang {

class Exception : public Object {
public:
    explicit Exception(const char* message);
    explicit Exception(const String& message);
    String toString() override;
    bool isInstanceOf(const char* name) override;
    const String& getMessage() const { return message; }
private:
    String message;
};

}  // namespace lang
