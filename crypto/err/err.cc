// Recording and reading the calling task's errors, and marks. A state is
// used by its own task only, so nothing here takes a lock.
#include <cstdio>
#include <cstring>

#include "crypto/err/err_local.h"
#include "include/internal/err_state.h"
#include "include/korvane/crypto.h"
#include "include/korvane/bio.h"
#include "include/internal/err.h"

namespace krvn::err {

// Keeps a task's errors in a ring of slots, where top is the newest error and bottom is the slot
// just before the oldest, so equal indexes mean an empty queue. Recording takes steps in order:
// ERR_new opens a slot, then ERR_set_debug and ERR_set_error fill whichever slot is at top, and
// further calls attach or extend its text. The get and peek functions all go through one reader,
// which first drops slots flagged for lazy clearing. Marks are counters on slots that let a caller
// roll back to an earlier point. Library and reason travel packed in one code, with system errors
// set apart by a flag bit.
uint32_t pack(int lib, int reason) {
  auto r = static_cast<uint32_t>(reason);
  if (lib == ERR_LIB_SYS) return ERR_SYSTEM_FLAG | (r & ERR_SYSTEM_MASK);
  return ((static_cast<uint32_t>(lib) & ERR_LIB_MASK) << ERR_LIB_OFFSET) | (r & ERR_REASON_MASK);
}

// Without release, an owned buffer stays with the slot as an empty string, its size unchanged, so
// the next error can reuse it. Borrowed text is only forgotten, never freed.
void clear_data(ERR_STATE *es, int i, bool release) {
  if ((es->err_data_flags[i] & ERR_TXT_MALLOCED) != 0) {
    if (release) {
      CRYPTO_free(es->err_data[i], nullptr, 0);
    } else if (es->err_data[i] != nullptr) {
      es->err_data[i][0] = '\0';
      es->err_data_flags[i] = ERR_TXT_MALLOCED;
      return;
    }
  }
  es->err_data[i] = nullptr;
  es->err_data_size[i] = 0;
  es->err_data_flags[i] = 0;
}

void clear_slot(ERR_STATE *es, int i, bool release) {
  clear_data(es, i, release);
  es->err_marks[i] = 0;
  es->err_flags[i] = 0;
  es->err_buffer[i] = 0;
  es->err_line[i] = -1;
  // Most slots are empty: clearing the queue skips them without a call.
  if (es->err_file[i] != nullptr) CRYPTO_free(es->err_file[i], nullptr, 0);
  es->err_file[i] = nullptr;
  if (es->err_func[i] != nullptr) CRYPTO_free(es->err_func[i], nullptr, 0);
  es->err_func[i] = nullptr;
}

// With ERR_TXT_MALLOCED in flags the slot takes ownership of data and frees it later. The pointer
// comparison keeps a buffer that is being stored again from being freed first.
void set_data(ERR_STATE *es, int i, char *data, uint32_t size, int flags) {
  if ((es->err_data_flags[i] & ERR_TXT_MALLOCED) != 0 && es->err_data[i] != data)
    CRYPTO_free(es->err_data[i], nullptr, 0);
  es->err_data[i] = data;
  es->err_data_size[i] = size;
  es->err_data_flags[i] = flags;
}

namespace {

// Names are copied without file and line: a failed copy leaves the name
// out rather than recording another error.
char *copy_name(const char *name) {
  // An empty name is stored as null too; the reader turns null back into "".
  if (name == nullptr || *name == '\0') return nullptr;
  size_t n = std::strlen(name) + 1;
  auto *copy = static_cast<char *>(CRYPTO_malloc(static_cast<uint32_t>(n), nullptr, 0));
  if (copy != nullptr) std::memcpy(copy, name, n);
  return copy;
}

}  // namespace

void set_debug(ERR_STATE *es, int i, const char *file, int line, const char *func) {
  CRYPTO_free(es->err_file[i], nullptr, 0);
  es->err_file[i] = copy_name(file);
  es->err_line[i] = line;
  CRYPTO_free(es->err_func[i], nullptr, 0);
  es->err_func[i] = copy_name(func);
}

// When top runs into bottom the ring is full, so bottom moves on and the oldest error is lost. One
// slot is always given up to tell full from empty, which leaves room for ERR_NUM_ERRORS - 1
// errors.
void open_slot(ERR_STATE *es) {
  es->top = next_slot(es->top);
  if (es->top == es->bottom) es->bottom = next_slot(es->bottom);
  clear_slot(es, es->top, false);
}

int format_text(char *buf, size_t len, const char *fmt, va_list args) {
  if (len == 0) return 0;
  // A cut text still fills the buffer; the toolkit's formatter then says -1.
  int n = BIO_vsnprintf(buf, len, fmt, args);
  if (n < 0) n = static_cast<int>(std::strlen(buf));
  return n;
}

}  // namespace krvn::err

using namespace krvn::err;

namespace {

// Lazily cleared slots leave the queue at the next read, from either end.
void drop_cleared(ERR_STATE *es) {
  // Only flagged slots at the two ends are removed. One between two live errors stays until it
  // becomes the newest or the oldest.
  while (es->bottom != es->top) {
    if ((es->err_flags[es->top] & ERR_FLAG_CLEAR) != 0) {
      clear_slot(es, es->top, false);
      es->top = prev_slot(es->top);
      continue;
    }
    int oldest = next_slot(es->bottom);
    if ((es->err_flags[oldest] & ERR_FLAG_CLEAR) != 0) {
      es->bottom = oldest;
      clear_slot(es, oldest, false);
      continue;
    }
    break;
  }
}

// The newest slot back to the newest marked one: the number of errors
// passed and the slot where the walk stopped (`bottom` when unmarked).
int walk_to_mark(const ERR_STATE *es, int *stop) {
  // Flagged slots still count here, because nothing on this path drops them.
  int i = es->top;
  int count = 0;
  while (i != es->bottom && es->err_marks[i] == 0) {
    ++count;
    i = prev_slot(i);
  }
  *stop = i;
  return count;
}

}  // namespace

extern "C" {

// Without this call the setters below would overwrite the newest error instead of adding one.
void ERR_new(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es != nullptr) open_slot(es);
}

void ERR_set_debug(const char *file, int line, const char *func) {
  ERR_STATE *es = krvn_err_get_state();
  if (es != nullptr) set_debug(es, es->top, file, line, func);
}

void ERR_set_error(int lib, int reason, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(lib, reason, fmt, args);
  va_end(args);
}

// Fills the top slot without opening a new one. A null fmt records only the code and leaves the
// slot without text.
void ERR_vset_error(int lib, int reason, const char *fmt, va_list args) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  int i = es->top;
  char *buf = nullptr;
  uint32_t size = 0;
  int flags = 0;
  if (fmt != nullptr) {
    // An owned buffer is reused; a borrowed text is left alone.
    if ((es->err_data_flags[i] & ERR_TXT_MALLOCED) != 0) {
      buf = es->err_data[i];
      size = es->err_data_size[i];
    }
    // The buffer is detached while it is resized, so the slot never points at memory that realloc
    // has moved or freed.
    es->err_data[i] = nullptr;
    es->err_data_size[i] = 0;
    es->err_data_flags[i] = 0;
    if (buf == nullptr) size = 0;
    // If growing fails, the smaller buffer is kept and the text is cut to fit it.
    if (size < ERR_MAX_DATA_SIZE) {
      if (void *grown = CRYPTO_realloc(buf, ERR_MAX_DATA_SIZE, nullptr, 0)) {
        buf = static_cast<char *>(grown);
        size = ERR_MAX_DATA_SIZE;
      }
    }
    // Last resort: one byte, which holds just an empty string.
    if (buf == nullptr) {
      buf = static_cast<char *>(CRYPTO_malloc(1, nullptr, 0));
      size = buf != nullptr ? 1 : 0;
    }
    if (buf != nullptr) {
      int n = format_text(buf, size, fmt, args);
      // Hands back the unused tail: a text of 9 characters keeps 10 bytes. If shrinking fails, the
      // larger buffer simply stays.
      if (static_cast<uint32_t>(n) + 1 < size) {
        if (void *shrunk = CRYPTO_realloc(buf, static_cast<uint32_t>(n) + 1, nullptr, 0)) {
          buf = static_cast<char *>(shrunk);
          size = static_cast<uint32_t>(n) + 1;
        }
      }
      flags = ERR_TXT_MALLOCED | ERR_TXT_STRING;
    }
  }
  // With a null fmt this empties the old text but keeps its buffer; otherwise the slot was already
  // detached above.
  clear_data(es, i, false);
  es->err_buffer[i] = pack(lib, reason);
  if (fmt != nullptr && buf != nullptr) set_data(es, i, buf, size, flags);
}

// Replaces any text in the newest slot, freeing an owned one. When flags has ERR_TXT_MALLOCED,
// data belongs to the slot from here on.
void ERR_set_error_data(char *data, int flags) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  clear_data(es, es->top, true);
  uint32_t size = data != nullptr ? static_cast<uint32_t>(std::strlen(data) + 1) : 0;
  set_data(es, es->top, data, size, flags);
}

void ERR_add_error_data(int num, ...) {
  va_list args;
  va_start(args, num);
  ERR_add_error_vdata(num, args);
  va_end(args);
}

// Appends num strings to the owned text of the newest slot, or starts a new text if there is none
// or it is borrowed. The text is detached meanwhile, so a failed growth loses the earlier text as
// well.
void ERR_add_error_vdata(int num, va_list args) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  int i = es->top;
  constexpr int kText = ERR_TXT_MALLOCED | ERR_TXT_STRING;
  char *str;
  uint32_t size;
  if ((es->err_data_flags[i] & kText) == kText && es->err_data[i] != nullptr) {
    str = es->err_data[i];
    size = es->err_data_size[i];
    es->err_data[i] = nullptr;
    es->err_data_size[i] = 0;
    es->err_data_flags[i] = 0;
  } else {
    size = 81;
    str = static_cast<char *>(CRYPTO_malloc(size, nullptr, 0));
    if (str == nullptr) return;
    str[0] = '\0';
  }
  size_t len = std::strlen(str);
  for (int k = 0; k < num; ++k) {
    const char *a = va_arg(args, const char *);
    if (a == nullptr) a = "<NULL>";
    size_t alen = std::strlen(a);
    // Equality must grow too, for the terminator. In the first 81 bytes 80 characters fit; with 81
    // the buffer becomes 101 bytes, 20 of them beyond the text.
    if (len + alen >= size) {
      // 32-bit sizes: a text that cannot grow any further is dropped.
      if (len + alen + 20 > UINT32_MAX) {
        CRYPTO_free(str, nullptr, 0);
        return;
      }
      auto grown_size = static_cast<uint32_t>(len + alen + 20);
      auto *grown = static_cast<char *>(CRYPTO_realloc(str, grown_size, nullptr, 0));
      if (grown == nullptr) {
        CRYPTO_free(str, nullptr, 0);
        return;
      }
      str = grown;
      size = grown_size;
    }
    std::memcpy(str + len, a, alen + 1);
    len += alen;
  }
  // State and top are read afresh, so the text goes to whichever slot is newest now.
  es = krvn_err_get_state();
  if (es == nullptr) {
    CRYPTO_free(str, nullptr, 0);
    return;
  }
  clear_data(es, es->top, false);
  set_data(es, es->top, str, size, kText);
}

// Only flags the newest error, without branching on the value of clear; the next read does the
// removal.
void err_clear_last_constant_time(int clear) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  // All ones for a nonzero argument, zero otherwise.
  uint32_t c = static_cast<uint32_t>(clear);
  // A nonzero c has its top bit set in either c or its negation. For 4, 4 | 0xFFFFFFFC shifts down
  // to 1 and the mask is 0xFFFFFFFF; for 0 it stays 0.
  uint32_t mask = 0u - ((c | (0u - c)) >> 31);
  es->err_flags[es->top] |= static_cast<int>(mask & ERR_FLAG_CLEAR);
}

uint32_t krvn_err_get_error_values(int mode, const char **file, int *line, const char **func,
                                   const char **data, int *flags) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return 0;
  drop_cleared(es);
  if (es->bottom == es->top) return 0;
  // The oldest error sits one past bottom, since bottom itself holds none.
  int i = mode == KRVN_ERR_MODE_PEEK_LAST ? es->top : next_slot(es->bottom);
  uint32_t code = es->err_buffer[i];
  if (mode == KRVN_ERR_MODE_POP) {
    // Popping moves bottom onto the slot but leaves names and text in place, so the pointers
    // handed out last until the slot is cleared or refilled.
    es->bottom = i;
    es->err_buffer[i] = 0;
  }
  if (file != nullptr) *file = es->err_file[i] != nullptr ? es->err_file[i] : "";
  if (line != nullptr) *line = es->err_line[i];
  if (func != nullptr) *func = es->err_func[i] != nullptr ? es->err_func[i] : "";
  if (flags != nullptr) *flags = es->err_data_flags[i];
  if (data == nullptr) {
    // The caller did not ask for the text, so it is dropped with the pop.
    if (mode == KRVN_ERR_MODE_POP) clear_data(es, i, false);
  } else if (es->err_data[i] == nullptr) {
    *data = "";
    if (flags != nullptr) *flags = 0;
  } else {
    *data = es->err_data[i];
  }
  return code;
}

// The get functions remove the oldest error; those that take no data pointer discard its text as
// well.
uint32_t ERR_get_error(void) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_POP, nullptr, nullptr, nullptr, nullptr, nullptr);
}
uint32_t ERR_get_error_line(const char **file, int *line) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_POP, file, line, nullptr, nullptr, nullptr);
}
uint32_t ERR_get_error_line_data(const char **file, int *line, const char **data, int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_POP, file, line, nullptr, data, flags);
}
uint32_t ERR_get_error_all(const char **file, int *line, const char **func, const char **data,
                           int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_POP, file, line, func, data, flags);
}

// The peek functions leave the error queued; the plain ones read the oldest, the "last" ones the
// newest.
uint32_t ERR_peek_error(void) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, nullptr, nullptr, nullptr, nullptr, nullptr);
}
uint32_t ERR_peek_error_line(const char **file, int *line) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, file, line, nullptr, nullptr, nullptr);
}
uint32_t ERR_peek_error_func(const char **func) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, nullptr, nullptr, func, nullptr, nullptr);
}
uint32_t ERR_peek_error_data(const char **data, int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, nullptr, nullptr, nullptr, data, flags);
}
uint32_t ERR_peek_error_line_data(const char **file, int *line, const char **data, int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, file, line, nullptr, data, flags);
}
uint32_t ERR_peek_error_all(const char **file, int *line, const char **func, const char **data,
                            int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK, file, line, func, data, flags);
}

uint32_t ERR_peek_last_error(void) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
}
uint32_t ERR_peek_last_error_line(const char **file, int *line) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, file, line, nullptr, nullptr, nullptr);
}
uint32_t ERR_peek_last_error_func(const char **func) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, nullptr, nullptr, func, nullptr,
                                   nullptr);
}
uint32_t ERR_peek_last_error_data(const char **data, int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, nullptr, nullptr, nullptr, data, flags);
}
uint32_t ERR_peek_last_error_line_data(const char **file, int *line, const char **data,
                                       int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, file, line, nullptr, data, flags);
}
uint32_t ERR_peek_last_error_all(const char **file, int *line, const char **func,
                                 const char **data, int *flags) {
  return krvn_err_get_error_values(KRVN_ERR_MODE_PEEK_LAST, file, line, func, data, flags);
}

// Covers every slot, not just the queued ones, so leftovers of popped errors go too. Owned text
// buffers are kept for reuse.
void ERR_clear_error(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return;
  for (int i = 0; i < ERR_NUM_ERRORS; ++i) clear_slot(es, i, false);
  es->top = es->bottom = 0;
}

int ERR_set_mark(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr || es->bottom == es->top) return 0;
  // A counter, so marks nest: two marks on one error need two calls to undo. An empty queue has no
  // slot to carry a mark.
  ++es->err_marks[es->top];
  return 1;
}

int ERR_pop(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr || es->bottom == es->top) return 0;
  clear_slot(es, es->top, false);
  es->top = prev_slot(es->top);
  return 1;
}

// Removes errors newer than the latest mark, then takes one mark off; the marked error itself
// stays. With no mark the whole queue is emptied and the result is 0.
int ERR_pop_to_mark(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return 0;
  while (es->bottom != es->top && es->err_marks[es->top] == 0) {
    clear_slot(es, es->top, false);
    es->top = prev_slot(es->top);
  }
  if (es->bottom == es->top) return 0;
  --es->err_marks[es->top];
  return 1;
}

// Takes off the latest mark but keeps the errors recorded after it.
int ERR_clear_last_mark(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return 0;
  int stop;
  walk_to_mark(es, &stop);
  if (stop == es->bottom) return 0;
  --es->err_marks[stop];
  return 1;
}

// With no mark set, this is the length of the whole queue.
int ERR_count_to_mark(void) {
  ERR_STATE *es = krvn_err_get_state();
  if (es == nullptr) return 0;
  int stop;
  return walk_to_mark(es, &stop);
}

}  // extern "C"
