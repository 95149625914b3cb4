// Linked into every test: leaks of host libraries that the leak check of a
// sanitized build sets aside. The host's fontconfig loses a block of its
// configuration while it reads it at FcInit, which the font mapper and the
// font fallback call; that is no leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
