// Message numbers and the constants of the window layer (Window.h,
// Input.h, Cursor.h, Display.h, MessageBox.h).
//
// The values are the classic ones of the message model the window classes
// are written against, so lParam/wParam packings (a message number in the
// high half of WM_SETCURSOR's lParam, SC_ codes with hit-test bits in the
// low four bits) keep their meaning. Every message number below is distinct.
// WM_USER is 1024; the program's private messages are WM_USER + n.
#pragma once
#include <cstdint>

namespace plat {

// ---- window messages ----
enum : uint32_t {
    WM_NULL             = 0x0000,
    WM_CREATE           = 0x0001,  // lParam: CreateStruct*; return -1 to fail creation
    WM_DESTROY          = 0x0002,
    WM_MOVE             = 0x0003,  // lParam: client x | y << 16 (16 bits each, signed)
    WM_SIZE             = 0x0005,  // wParam: SIZE_*; lParam: client w | h << 16
    WM_ACTIVATE         = 0x0006,  // wParam: WA_* ; lParam: the other window (Hwnd) or 0
    WM_SETFOCUS         = 0x0007,  // wParam: window that lost the focus
    WM_KILLFOCUS        = 0x0008,  // wParam: window that gets the focus
    WM_SETTEXT          = 0x000C,  // lParam: const char*
    WM_PAINT            = 0x000F,
    WM_CLOSE            = 0x0010,
    WM_QUIT             = 0x0012,  // wParam: exit code
    WM_ERASEBKGND       = 0x0014,  // wParam: Hdc; return non-zero when erased
    WM_SHOWWINDOW       = 0x0018,  // wParam: shown (1) or hidden (0)
    WM_SETCURSOR        = 0x0020,  // wParam: window under the mouse; lParam: hit-test | mouse message << 16
    WM_WINDOWPOSCHANGED = 0x0047,  // lParam: WindowPos*
    WM_DISPLAYCHANGE    = 0x007E,  // wParam: bits per pixel; lParam: w | h << 16
    WM_SETICON          = 0x0080,  // wParam: ICON_BIG/ICON_SMALL; lParam: Hicon; returns the previous one
    WM_NCCREATE         = 0x0081,  // lParam: CreateStruct*; return 0 to fail creation
    WM_NCDESTROY        = 0x0082,
    WM_KEYDOWN          = 0x0100,  // wParam: virtual key; lParam: key data (below)
    WM_KEYUP            = 0x0101,
    WM_CHAR             = 0x0102,  // wParam: Latin-1 character
    WM_SYSKEYDOWN       = 0x0104,  // key with Alt held, and F10
    WM_SYSKEYUP         = 0x0105,
    WM_SYSCHAR          = 0x0106,
    WM_SYSCOMMAND       = 0x0112,  // wParam: SC_* (low four bits: hit-test detail)
    WM_TIMER            = 0x0113,  // wParam: timer id
    WM_MOUSEMOVE        = 0x0200,  // wParam: MK_*; lParam: client x | y << 16 (16 bits each)
    WM_LBUTTONDOWN      = 0x0201,
    WM_LBUTTONUP        = 0x0202,
    WM_RBUTTONDOWN      = 0x0204,
    WM_RBUTTONUP        = 0x0205,
    WM_MBUTTONDOWN      = 0x0207,
    WM_MBUTTONUP        = 0x0208,
    WM_MOUSEWHEEL       = 0x020A,  // wParam: MK_* | delta << 16 (120 per notch); lParam: screen x | y << 16
    WM_CAPTURECHANGED   = 0x0215,  // lParam: the window that takes the capture, or 0
    WM_PADDOWN          = 0x03A0,  // wParam: PAD_* button (Pad.h); lParam: 1 for a held direction's repeat
    WM_PADDEVICE        = 0x03A1,  // wParam: 1 a pad came, 0 one went; lParam: pads open now
    WM_USER             = 0x0400,  // 1024: first private message
};

// Key data in lParam of WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP, WM_CHAR:
//   bits 0-15 repeat count (always 1), 16-23 scan code (SDL scancode, low 8
//   bits), 24 extended key, 29 Alt held, 30 key was down before, 31 key up.
enum : uint32_t {
    KF_EXTENDED = 1u << 24,
    KF_ALTDOWN  = 1u << 29,
    KF_REPEAT   = 1u << 30,
    KF_UP       = 1u << 31,
};

// Low/high 16-bit halves of a wParam or lParam.
inline uint32_t loWord(uintptr_t v) { return uint32_t(v & 0xFFFF); }
inline uint32_t hiWord(uintptr_t v) { return uint32_t((v >> 16) & 0xFFFF); }
inline int loWordSigned(uintptr_t v) { return int(int16_t(v & 0xFFFF)); }
inline int hiWordSigned(uintptr_t v) { return int(int16_t((v >> 16) & 0xFFFF)); }
inline intptr_t makeLParam(int lo, int hi) {
    return intptr_t((uint32_t(lo) & 0xFFFF) | ((uint32_t(hi) & 0xFFFF) << 16));
}

// ---- window styles ----
enum : uint32_t {
    WS_OVERLAPPED   = 0x00000000,
    WS_MAXIMIZEBOX  = 0x00010000,
    WS_MINIMIZEBOX  = 0x00020000,
    WS_THICKFRAME   = 0x00040000,  // user may resize
    WS_SYSMENU      = 0x00080000,
    WS_BORDER       = 0x00800000,
    WS_CAPTION      = 0x00C00000,  // title bar (includes WS_BORDER)
    WS_MAXIMIZE     = 0x01000000,
    WS_CLIPCHILDREN = 0x02000000,  // drawing on the window leaves visible children alone
    WS_CLIPSIBLINGS = 0x04000000,  // drawing on a child leaves siblings above it alone
    WS_DISABLED     = 0x08000000,
    WS_VISIBLE      = 0x10000000,
    WS_MINIMIZE     = 0x20000000,
    WS_CHILD        = 0x40000000,
    WS_POPUP        = 0x80000000,
    WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                          WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
};
enum : uint32_t {
    WS_EX_TOPMOST = 0x00000008,
};

// ---- showWindow commands ----
enum : int {
    SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8, SW_RESTORE = 9,
};

// ---- setWindowPos flags ----
enum : uint32_t {
    SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
};

// ---- WM_SIZE wParam ----
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// ---- WM_ACTIVATE wParam (low word) ----
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// ---- WM_SYSCOMMAND wParam (compare with wParam & 0xFFF0) ----
enum : uint32_t {
    SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120,
};

// ---- hit-test codes (low word of WM_SETCURSOR's lParam) ----
enum : int {
    HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2,
};

// ---- mouse key state (wParam of mouse messages) ----
enum : uint32_t {
    MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010,
};

// ---- WM_SETICON ----
enum : uint32_t { ICON_SMALL = 0, ICON_BIG = 1 };

// ---- peekMessage ----
enum : uint32_t { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };

// ---- getWindowLongPtr / setWindowLongPtr indexes ----
enum : int {
    GWLP_WNDPROC = -4, GWLP_ID = -12, GWL_STYLE = -16, GWL_EXSTYLE = -20,
    GWLP_USERDATA = -21,
    GWL_USERDATA = GWLP_USERDATA,
};

// ---- virtual-key codes ----
// Letters are their upper-case ASCII codes (65-90), digits their ASCII codes
// (48-57), as on the original system.
enum : uint32_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12 /* Alt */, VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21 /* Page Up */, VK_NEXT = 0x22 /* Page Down */,
    VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
    VK_0 = 0x30, VK_9 = 0x39, VK_A = 0x41, VK_Z = 0x5A,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_SLEEP = 0x5F,
    VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
    VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
    VK_F11 = 0x7A, VK_F12 = 0x7B, VK_F24 = 0x87,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA /* ;: */, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF /* /? */,
    VK_OEM_3 = 0xC0 /* `~ */, VK_OEM_4 = 0xDB /* [{ */, VK_OEM_5 = 0xDC /* \| */,
    VK_OEM_6 = 0xDD /* ]} */, VK_OEM_7 = 0xDE /* '" */, VK_OEM_102 = 0xE2 /* <> */,
};

// ---- system cursors (loadCursor) ----
enum : int {
    IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
    IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
};

// ---- message boxes ----
enum : uint32_t {
    MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_YESNO = 0x0004,
    MB_ICONERROR = 0x0010, MB_ICONQUESTION = 0x0020, MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// ---- display modes ----
enum : uint32_t {   // DevMode::fields
    DM_BITSPERPEL = 0x00040000, DM_PELSWIDTH = 0x00080000, DM_PELSHEIGHT = 0x00100000,
    DM_DISPLAYFLAGS = 0x00200000, DM_DISPLAYFREQUENCY = 0x00400000,
};
enum : uint32_t { DM_GRAYSCALE = 0x1, DM_INTERLACED = 0x2 };   // DevMode::displayFlags
enum : uint32_t { CDS_FULLSCREEN = 0x4 };                       // changeDisplaySettings flags
enum : int {
    DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_RESTART = 1,
    DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2,
};
enum : int { ENUM_CURRENT_SETTINGS = -1 };
enum : uint32_t { SPI_GETWORKAREA = 0x0030 };
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

}  // namespace plat
