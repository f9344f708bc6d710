// The fatal stop. Nothing here may allocate or take a lock: it runs when
// the toolkit's own state can no longer be trusted.
#include "include/internal/fatal.h"
#include "include/korvane/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "include/korvane/ui_requester.h"
#include "include/korvane/bio.h"

namespace {

constexpr uint32_t kRequesterKindError = 2;

}  // namespace

extern "C" {

void KORVANE_showfatal(const char *fmta, ...) {
  char text[512];
  va_list args;
  va_start(args, fmta);
  // A text too long for the requester is shown cut.
  BIO_vsnprintf(text, sizeof text, fmta, args);
  va_end(args);
  UI_show_requester(kRequesterKindError, nullptr, text, "Suspend");
}

void KORVANE_die(const char *message, const char *file, int line) {
  KORVANE_showfatal("%s:%d: Korvane internal error: %s\n", file != nullptr ? file : "", line,
                    message != nullptr ? message : "");
  // The requester's only answer is "Suspend": the task must not come back
  // into the toolkit, whatever was chosen.
  std::abort();
}

int KORVANE_isservice(void) { return 0; }

}  // extern "C"
