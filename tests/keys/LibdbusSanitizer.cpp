// ThreadSanitizer's view of libdbus. The library is not built with the sanitizer, so it sees
// only the library's bare mutex calls, and libdbus takes its global locks and a connection's
// lock in an order that differs between opening, calling and closing a connection: reported
// as a lock-order inversion inside libdbus (all of it on one thread) in every test that opens
// a bus connection. The order is libdbus's own affair; races in our code are still reported.
// The sanitizer asks the program for this list at start; other builds never call it.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libdbus-1.so.3\n"; }
