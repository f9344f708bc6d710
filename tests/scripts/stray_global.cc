// A library with one per-opener global and, unless CLEAN is defined, one
// writable global outside that section: the globals check must refuse it.
__attribute__((section("krvn_data"), used)) int opener_value = 1;
#ifndef CLEAN
int stray_value = 2;
#endif
extern "C" int fixture_read() { return opener_value; }
