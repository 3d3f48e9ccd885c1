/*
 * Frees each DC by the call that matches how it was obtained. The subclass destructors here run
 * before the base one and null hdc, so ~CDC finds nothing left to free and its choice between
 * releaseDC and deleteDC matters only for a plain CDC.
 */
#include "gfx/CDC.h"

#include "platform/Gdi.h"

using lang::classNameIs;

CDC::CDC(plat::Hdc h, plat::Hwnd o) : hdc(h), owner(o) {}

CDC::~CDC() {
    if (hdc) {
        if (owner) plat::releaseDC(owner, hdc);
        else plat::deleteDC(hdc);
        hdc = nullptr;
    }
}

bool CDC::isInstanceOf(const char* name) {
    return classNameIs(name, "CDC") || Object::isInstanceOf(name);
}

CPaintDC::CPaintDC(plat::Hwnd window) {
    owner = window;
    hdc = plat::beginPaint(window, &paintStruct);
}

CPaintDC::~CPaintDC() {
    // Painting always ends, even when the DC came back null; the base must
    // not release the DC a second time.
    plat::endPaint(owner, &paintStruct);
    hdc = nullptr;
}

bool CPaintDC::isInstanceOf(const char* name) {
    return classNameIs(name, "CPaintDC") || CDC::isInstanceOf(name);
}

CTempDC::CTempDC(plat::Hdc borrowed) : CDC(borrowed, nullptr) {}

CTempDC::~CTempDC() { hdc = nullptr; }

bool CTempDC::isInstanceOf(const char* name) {
    return classNameIs(name, "CTempDC") || CDC::isInstanceOf(name);
}

CMainDC::CMainDC() : CDC(plat::getDC(nullptr), nullptr) {}

CMainDC::~CMainDC() {
    // A null owner would make the base choose deleteDC, but a DC from getDC has to go back through
    // releaseDC.
    if (hdc) plat::releaseDC(nullptr, hdc);
    hdc = nullptr;
}

bool CMainDC::isInstanceOf(const char* name) {
    return classNameIs(name, "CMainDC") || CDC::isInstanceOf(name);
}
