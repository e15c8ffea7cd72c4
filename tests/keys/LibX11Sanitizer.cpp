// ThreadSanitizer's view of libX11 after its X server has gone away. The library is not built
// with the sanitizer. When a connection breaks, Xlib's own error path unlocks the display's lock
// once more after the keyboard's handler returns (the handler marks the keyboard lost instead of
// ending the program), which the sanitizer reports as an unlock of an unlocked mutex inside
// libX11. The display is never used again after that; races in our code are still reported.
// The sanitizer asks the program for this list at start; other builds never call it.
extern "C" const char* __tsan_default_suppressions() { return "mutex:libX11.so.6\n"; }
