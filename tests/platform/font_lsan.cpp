// fontconfig 2.14 (Debian 12) leaks 288 bytes inside FcInit itself, in any
// program that uses it. Leak checking reads its options before main runs,
// so the suppression is compiled in rather than passed in LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
