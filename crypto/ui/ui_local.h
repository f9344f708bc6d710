// The records behind UI, UI_STRING and UI_METHOD, shared by the framework's
// files and the requester method.
#ifndef QUORIX_CRYPTO_UI_UI_LOCAL_H
#define QUORIX_CRYPTO_UI_UI_LOCAL_H

#include "include/internal/ui_method.h"
#include "include/korvane/crypto.h"
#include "include/korvane/stack.h"
#include "include/korvane/ui.h"

struct ui_string_st {
  enum UI_string_types type;
  const char *out_string;
  int input_flags;
  char *result_buf;
  size_t result_len;
  union {
    struct {
      int result_minsize;
      int result_maxsize;
      const char *test_buf;
    } string_data;
    struct {
      const char *action_desc;
      const char *ok_chars;
      const char *cancel_chars;
    } boolean_data;
  } _;
  // Bit 1: the texts are the string's own copies.
  int flags;
};

#define UI_OUT_STRING_FREEABLE 0x01

struct ui_st {
  const UI_METHOD *meth;
  KORVANE_STACK *strings;
  void *user_data;
  CRYPTO_EX_DATA ex_data;
  int flags;
  CRYPTO_RWLOCK *lock;
};

#define UI_FLAG_REDOABLE 0x0001
#define UI_FLAG_DUPL_DATA 0x0002
#define UI_FLAG_PRINT_ERRORS 0x0100

#endif
