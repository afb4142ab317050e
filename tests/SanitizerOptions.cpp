// The sanitizer options of every test executable (those with an OpenGL context need them; the
// others lose nothing). LeakSanitizer's tracking of dynamic thread-local
// storage (its interception of __tls_get_addr) records a stale block of Mesa's driver modules and
// crashes on it when it scans for leaks at exit, depending only on where the process's memory
// happens to lie (the size of its environment is enough to decide it). Leaks are still found
// without that tracking. ASAN_OPTIONS set in the environment overrides these.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

// libdbus keeps a buffer of its own when SDL's video start fails without a display (the window
// tests then skip); it is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
