// Run as a program, the library file does nothing and ends with 20.
#include <cstdlib>

extern "C" __attribute__((used, section(".interp"))) const char frame_interp[] = QUORIX_INTERP;

extern "C" __attribute__((used, noreturn
#if defined(__x86_64__)
                          , force_align_arg_pointer
#endif
                          )) void frame_entry(void) {
  std::_Exit(20);
}
