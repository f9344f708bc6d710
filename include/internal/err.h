// The toolkit's short forms of raising an error. Each is a macro so that
// the record names the line that uses it and, through KRVN_FILE and
// __func__, the module and function around it.
#ifndef QUORIX_INTERNAL_ERR_H
#define QUORIX_INTERNAL_ERR_H

#include "include/korvane/err.h"

// Marks the newest record cleared when clear is non-zero, with no branch on
// it, so a padding check can drop its error without telling how it ended.
extern "C" void err_clear_last_constant_time(int clear);

// Raises (lib, reason) and returns value from the calling function.
#define KRVN_RAISE_RETURN(lib, reason, value) \
  do {                                        \
    ERR_raise((lib), (reason));               \
    return value;                             \
  } while (0)

// The guard: when cond holds, raises (lib, reason) and returns value.
#define KRVN_RAISE_RETURN_IF(cond, lib, reason, value) \
  do {                                                 \
    if (cond) KRVN_RAISE_RETURN(lib, reason, value);   \
  } while (0)

// Raises (lib, reason) recorded against func, the public function a shared
// helper works for, at this line of this module.
#define KRVN_RAISE_FOR(func, lib, reason) KRVN_RAISE_AT(KRVN_FILE, __LINE__, (func), (lib), (reason))

// The same with a formatted text, as ERR_raise_data records it.
#define KRVN_RAISE_DATA_FOR(func, lib, reason, ...) \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, (func)), ERR_set_error((lib), (reason), __VA_ARGS__))

// The guard for a shared helper: when cond holds, raises (lib, reason)
// recorded against func and returns value.
#define KRVN_RAISE_FOR_RETURN_IF(cond, func, lib, reason, value) \
  do {                                                          \
    if (cond) {                                                 \
      KRVN_RAISE_FOR((func), (lib), (reason));                  \
      return value;                                             \
    }                                                           \
  } while (0)

// Raises (lib, reason) with the place given in full: for callers that pass
// their own file and line down, and for modules recorded under another name.
#define KRVN_RAISE_AT(file, line, func, lib, reason) \
  (ERR_new(), ERR_set_debug((file), (line), (func)), ERR_set_error((lib), (reason), NULL))

#endif
