// Device-context wrappers: each owns (or borrows) one DC and frees it the
// right way when its last reference goes.
#pragma once
#include "lang/Object.h"
#include "platform/Types.h"
#include "platform/Window.h"

// A window DC (owner set: released with releaseDC) or a memory DC (owner
// null: deleted with deleteDC).
class CDC : public lang::Object {
public:
    CDC(plat::Hdc hdc, plat::Hwnd owner);
    ~CDC() override;
    bool isInstanceOf(const char* name) override;

    plat::Hdc getHandle() const { return hdc; }
    plat::Hwnd getOwner() const { return owner; }

protected:
    CDC() : hdc(nullptr), owner(nullptr) {}
    plat::Hdc hdc;
    plat::Hwnd owner;
};

// The DC of WM_PAINT: beginPaint now, endPaint when the last reference goes.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(plat::Hwnd window);
    ~CPaintDC() override;
    bool isInstanceOf(const char* name) override;
    const plat::PaintStruct& getPaintStruct() const { return paintStruct; }
private:
    plat::PaintStruct paintStruct;
};

// A DC lent by the system (WM_ERASEBKGND's wParam): never released here.
class CTempDC : public CDC {
public:
    explicit CTempDC(plat::Hdc borrowed);
    ~CTempDC() override;
    bool isInstanceOf(const char* name) override;
};

// The screen DC, for measuring text.
class CMainDC : public CDC {
public:
    CMainDC();
    ~CMainDC() override;
    bool isInstanceOf(const char* name) override;
};
