// A library with one per-opener global and, unless CLEAN is defined, one
// writable global outside that section: the globals check must refuse it,
// also when the file's symbol table no longer names it. Hidden, as every
// global of the library is, so only the symbol table that strip removes
// knows it.
__attribute__((section("krvn_data"), used)) int opener_value = 1;
#ifndef CLEAN
__attribute__((visibility("hidden"), used)) int stray_value = 2;
#endif
extern "C" int fixture_read() { return opener_value; }
