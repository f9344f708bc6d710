// The user-interface method record: the framework calls through it, and
// the library's shell builds one of its own for 68k callers' prompts.
#ifndef QUORIX_INTERNAL_UI_METHOD_H
#define QUORIX_INTERNAL_UI_METHOD_H

#include "include/korvane/crypto.h"
#include "include/korvane/ui.h"

struct ui_method_st {
  char *name;
  int (*ui_open_session)(UI *ui);
  int (*ui_write_string)(UI *ui, UI_STRING *uis);
  int (*ui_flush)(UI *ui);
  int (*ui_read_string)(UI *ui, UI_STRING *uis);
  int (*ui_close_session)(UI *ui);
  void *(*ui_duplicate_data)(UI *ui, void *ui_data);
  void (*ui_destroy_data)(UI *ui, void *ui_data);
  char *(*ui_construct_prompt)(UI *ui, const char *phrase_desc, const char *object_name);
  CRYPTO_EX_DATA ex_data;
};

#endif
