// The error queue's record and the operations its files share.
#ifndef QUORIX_CRYPTO_ERR_ERR_LOCAL_H
#define QUORIX_CRYPTO_ERR_ERR_LOCAL_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "include/korvane/err.h"

// One task's queue: a ring of ERR_NUM_ERRORS slots, newest at `top`, the
// oldest just after `bottom`; one slot always stays free, so it holds 15.
struct err_state_st {
  int err_flags[ERR_NUM_ERRORS];
  int err_marks[ERR_NUM_ERRORS];
  uint32_t err_buffer[ERR_NUM_ERRORS];
  char *err_data[ERR_NUM_ERRORS];
  uint32_t err_data_size[ERR_NUM_ERRORS];
  int err_data_flags[ERR_NUM_ERRORS];
  char *err_file[ERR_NUM_ERRORS];
  int err_line[ERR_NUM_ERRORS];
  char *err_func[ERR_NUM_ERRORS];
  int top;
  int bottom;
};

namespace krvn::err {

inline int prev_slot(int i) { return i > 0 ? i - 1 : ERR_NUM_ERRORS - 1; }
inline int next_slot(int i) { return (i + 1) % ERR_NUM_ERRORS; }

uint32_t pack(int lib, int reason);
// Empties a slot's data; `release` frees an owned buffer instead of keeping it for reuse.
void clear_data(ERR_STATE *es, int i, bool release);
// Empties a whole slot.
void clear_slot(ERR_STATE *es, int i, bool release);
// Hands a text to a slot, freeing a buffer the slot still owns.
void set_data(ERR_STATE *es, int i, char *data, uint32_t size, int flags);
// Replaces the slot's copies of file and function name and its line.
void set_debug(ERR_STATE *es, int i, const char *file, int line, const char *func);
// Opens a fresh newest slot, dropping the oldest error of a full ring.
void open_slot(ERR_STATE *es);
// The one place a data text is formatted; the result is always terminated.
int format_text(char *buf, size_t len, const char *fmt, va_list args);

}  // namespace krvn::err

extern "C" {
// Ends the opener's key of task states (toolkit clean-up).
void krvn_err_end_state_key(void);
}

#endif
