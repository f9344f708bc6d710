// UI objects: the prompt strings, the order in which a method is driven,
// and the checks on the answers a method stores.
#include <cstdio>
#include <cstring>

#include "crypto/ui/ui_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Collects prompts, messages and yes/no questions as UI_STRING entries on a UI, then has a
// UI_METHOD show them and read the answers. The add functions keep the caller's texts and the dup
// functions store copies, which a flag on the entry marks for freeing. UI_process drives the
// method's callbacks in order, and a reader stores its answer with UI_set_result or
// UI_set_result_ex, which check it and write into the caller's result buffer. The caller then
// reads results by index or straight from that buffer.
void free_string(void *p) {
  auto *uis = static_cast<UI_STRING *>(p);
  if (uis == nullptr) return;
  // The flag covers all the texts of an entry together, so they must be all copies or all the
  // caller's. The result buffer and test_buf are not freed here in either case.
  if ((uis->flags & UI_OUT_STRING_FREEABLE) != 0) {
    KRVN_free(const_cast<char *>(uis->out_string));
    if (uis->type == UIT_BOOLEAN) {
      KRVN_free(const_cast<char *>(uis->_.boolean_data.action_desc));
      KRVN_free(const_cast<char *>(uis->_.boolean_data.ok_chars));
      KRVN_free(const_cast<char *>(uis->_.boolean_data.cancel_chars));
    }
  }
  KRVN_free(uis);
}

// Checks the prompt and the result buffer, then makes the string.
UI_STRING *new_string(const char *prompt, int flags, enum UI_string_types type, int input_flags,
                      char *result_buf) {
  if (prompt == nullptr) {
    ERR_raise(ERR_LIB_UI, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // Information and error strings take no answer, so they may come without a buffer.
  if ((type == UIT_PROMPT || type == UIT_VERIFY || type == UIT_BOOLEAN) && result_buf == nullptr) {
    ERR_raise(ERR_LIB_UI, UI_R_NO_RESULT_BUFFER);
    return nullptr;
  }
  auto *uis = static_cast<UI_STRING *>(KRVN_zalloc(sizeof(UI_STRING)));
  if (uis == nullptr) return nullptr;
  uis->out_string = prompt;
  uis->flags = flags;
  uis->input_flags = input_flags;
  uis->type = type;
  uis->result_buf = result_buf;
  return uis;
}

// Appends; a string that cannot be appended is freed (with its own texts).
int push_string(UI *ui, UI_STRING *uis) {
  // The stack is made on first use; a UI without strings keeps a null pointer, which string_at and
  // UI_process allow for.
  if (ui->strings == nullptr) {
    ui->strings = KORVANE_sk_new_null();
    if (ui->strings == nullptr) {
      free_string(uis);
      return -1;
    }
  }
  int ret = KORVANE_sk_push(ui->strings, uis);
  // A stack result of 0 becomes -1, so that failure is negative for the callers.
  if (ret <= 0) {
    free_string(uis);
    return ret - 1;
  }
  return ret;
}

// The texts of a string that was never made, when they are copies.
void free_texts(int flags, const char *a, const char *b = nullptr, const char *c = nullptr,
                const char *d = nullptr) {
  // Needed because free_string is not reached when new_string fails; without this the copies made
  // by the dup functions would leak.
  if ((flags & UI_OUT_STRING_FREEABLE) == 0) return;
  const char *const texts[] = {a, b, c, d};
  for (const char *t : texts) KRVN_free(const_cast<char *>(t));
}

// Here flags says who owns the prompt, while input_flags is what the caller asked of the input and
// is what UI_get_input_flags returns.
int general_allocate_string(UI *ui, const char *prompt, int flags, enum UI_string_types type, int input_flags,
                            char *result_buf, int minsize, int maxsize, const char *test_buf) {
  UI_STRING *s = new_string(prompt, flags, type, input_flags, result_buf);
  if (s == nullptr) {
    free_texts(flags, prompt);
    return -1;
  }
  s->_.string_data.result_minsize = minsize;
  s->_.string_data.result_maxsize = maxsize;
  s->_.string_data.test_buf = test_buf;
  return push_string(ui, s);
}

int general_allocate_boolean(UI *ui, const char *prompt, const char *action_desc, const char *ok_chars,
                             const char *cancel_chars, int flags, int input_flags, char *result_buf) {
  if (ok_chars == nullptr || cancel_chars == nullptr) {
    ERR_raise(ERR_LIB_UI, ERR_R_PASSED_NULL_PARAMETER);
    free_texts(flags, prompt, action_desc, ok_chars, cancel_chars);
    return -1;
  }
  // A character in both sets is reported on the error queue, but the string is still made.
  // UI_set_result_ex tries ok_chars first, so such a character counts as ok.
  for (const char *p = ok_chars; *p != '\0'; ++p)
    if (strchr(cancel_chars, *p) != nullptr) ERR_raise(ERR_LIB_UI, UI_R_COMMON_OK_AND_CANCEL_CHARACTERS);
  UI_STRING *s = new_string(prompt, flags, UIT_BOOLEAN, input_flags, result_buf);
  if (s == nullptr) {
    free_texts(flags, prompt, action_desc, ok_chars, cancel_chars);
    return -1;
  }
  s->_.boolean_data.action_desc = action_desc;
  s->_.boolean_data.ok_chars = ok_chars;
  s->_.boolean_data.cancel_chars = cancel_chars;
  return push_string(ui, s);
}

// A copy of an optional text; false when one was given and could not be copied.
bool dup_text(const char *in, char **out) {
  *out = nullptr;
  // A missing text is no failure here: a null prompt goes on to new_string, which raises the
  // error, and a null action_desc is accepted.
  if (in == nullptr) return true;
  *out = KRVN_strdup(in);
  return *out != nullptr;
}

// Copies the prompt alone; test_buf stays the caller's and must remain valid while it is used.
// no_copy is the result for a failed copy: UI_dup_input_string passes 0 and the other callers -1,
// so success has to be tested as greater than 0.
int dup_string(UI *ui, const char *prompt, enum UI_string_types type, int flags, char *result_buf, int minsize,
               int maxsize, const char *test_buf, int no_copy) {
  char *copy = nullptr;
  if (!dup_text(prompt, &copy)) return no_copy;
  return general_allocate_string(ui, copy, UI_OUT_STRING_FREEABLE, type, flags, result_buf, minsize, maxsize,
                                 test_buf);
}

UI_STRING *string_at(UI *ui, int i) {
  if (i < 0) {
    ERR_raise(ERR_LIB_UI, UI_R_INDEX_TOO_SMALL);
    return nullptr;
  }
  // A UI with no stack yet is treated as an empty one, so index 0 is already too large.
  if (ui->strings == nullptr || i >= KORVANE_sk_num(ui->strings)) {
    ERR_raise(ERR_LIB_UI, UI_R_INDEX_TOO_LARGE);
    return nullptr;
  }
  return static_cast<UI_STRING *>(KORVANE_sk_value(ui->strings, i));
}

// Boolean strings are left out on purpose of the result getters: for them UI_get0_result_string
// gives null and the length is -1, and the caller reads the answer from its own buffer. The check
// also guards the union, whose string_data part is not the one filled for a boolean.
bool has_result(const UI_STRING *uis) { return uis->type == UIT_PROMPT || uis->type == UIT_VERIFY; }

// Hands one queued error line to the method's writer as an error string.
int print_error(const char *str, size_t len, void *u) {
  UI *ui = static_cast<UI *>(u);
  if (ui->meth->ui_write_string == nullptr) return 0;
  // This entry lives on the stack and is not added to the UI, so the writer must not keep a
  // pointer to it.
  UI_STRING uis;
  memset(&uis, 0, sizeof(uis));
  uis.type = UIT_ERROR;
  uis.out_string = str;
  (void)len;
  return krvn_call(ui->meth->ui_write_string, ui, &uis) > 0 ? 1 : 0;
}

// Frees user data only if UI_dup_user_data made it; data from UI_add_user_data is merely
// forgotten. Clearing pointer and flag together prevents a second destruction.
void destroy_method_data(UI *ui) {
  if ((ui->flags & UI_FLAG_DUPL_DATA) != 0 && ui->meth->ui_destroy_data != nullptr)
    krvn_call(ui->meth->ui_destroy_data, ui, ui->user_data);
  ui->user_data = nullptr;
  ui->flags &= ~UI_FLAG_DUPL_DATA;
}

}  // namespace

extern "C" {

UI *UI_new(void) { return UI_new_method(nullptr); }

UI *UI_new_method(const UI_METHOD *method) {
  auto *ui = static_cast<UI *>(KRVN_zalloc(sizeof(UI)));
  if (ui == nullptr) return nullptr;
  ui->lock = CRYPTO_THREAD_lock_new();
  if (ui->lock == nullptr) {
    ERR_raise(ERR_LIB_UI, ERR_R_CRYPTO_LIB);
    // Nothing but the zeroed block exists yet, so it is released directly rather than through
    // UI_free.
    KRVN_free(ui);
    return nullptr;
  }
  // Falls back to the default method and then to UI_null, because the other functions read
  // ui->meth without checking it, UI_construct_prompt excepted.
  if (method == nullptr) method = UI_get_default_method();
  if (method == nullptr) method = UI_null();
  ui->meth = method;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI, ui, &ui->ex_data)) {
    UI_free(ui);
    return nullptr;
  }
  return ui;
}

void UI_free(UI *ui) {
  if (ui == nullptr) return;
  // Comes first because the method's callback receives the UI, which should still have its strings
  // and extra data.
  destroy_method_data(ui);
  KORVANE_sk_pop_free(ui->strings, free_string);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, ui, &ui->ex_data);
  CRYPTO_THREAD_lock_free(ui->lock);
  KRVN_free(ui);
}

// The prompt is stored by pointer and must outlive the UI's use of it; the 0 marks it as not ours
// to free. result_buf needs maxsize + 1 bytes, since UI_set_result_ex adds a NUL after the answer.
int UI_add_input_string(UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize) {
  return general_allocate_string(ui, prompt, 0, UIT_PROMPT, flags, result_buf, minsize, maxsize, nullptr);
}

int UI_dup_input_string(UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize) {
  return dup_string(ui, prompt, UIT_PROMPT, flags, result_buf, minsize, maxsize, nullptr, 0);
}

int UI_add_verify_string(UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize,
                         const char *test_buf) {
  return general_allocate_string(ui, prompt, 0, UIT_VERIFY, flags, result_buf, minsize, maxsize, test_buf);
}

int UI_dup_verify_string(UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize,
                         const char *test_buf) {
  return dup_string(ui, prompt, UIT_VERIFY, flags, result_buf, minsize, maxsize, test_buf, -1);
}

int UI_add_input_boolean(UI *ui, const char *prompt, const char *action_desc, const char *ok_chars,
                         const char *cancel_chars, int flags, char *result_buf) {
  return general_allocate_boolean(ui, prompt, action_desc, ok_chars, cancel_chars, 0, flags, result_buf);
}

int UI_dup_input_boolean(UI *ui, const char *prompt, const char *action_desc, const char *ok_chars,
                         const char *cancel_chars, int flags, char *result_buf) {
  // Starting from null lets the failure path free all four, whichever copy failed. After this step
  // general_allocate_boolean owns the copies and frees them if it fails.
  char *p = nullptr, *a = nullptr, *o = nullptr, *c = nullptr;
  if (!dup_text(prompt, &p) || !dup_text(action_desc, &a) || !dup_text(ok_chars, &o) ||
      !dup_text(cancel_chars, &c)) {
    free_texts(UI_OUT_STRING_FREEABLE, p, a, o, c);
    return -1;
  }
  return general_allocate_boolean(ui, p, a, o, c, UI_OUT_STRING_FREEABLE, flags, result_buf);
}

int UI_add_info_string(UI *ui, const char *text) {
  return general_allocate_string(ui, text, 0, UIT_INFO, 0, nullptr, 0, 0, nullptr);
}

int UI_dup_info_string(UI *ui, const char *text) {
  return dup_string(ui, text, UIT_INFO, 0, nullptr, 0, 0, nullptr, -1);
}

int UI_add_error_string(UI *ui, const char *text) {
  return general_allocate_string(ui, text, 0, UIT_ERROR, 0, nullptr, 0, 0, nullptr);
}

int UI_dup_error_string(UI *ui, const char *text) {
  return dup_string(ui, text, UIT_ERROR, 0, nullptr, 0, 0, nullptr, -1);
}

// A method's own constructor replaces this one entirely, including the handling of a null
// phrase_desc. Otherwise the caller gets a newly allocated string to free, or null.
char *UI_construct_prompt(UI *ui, const char *phrase_desc, const char *object_name) {
  if (ui != nullptr && ui->meth != nullptr && ui->meth->ui_construct_prompt != nullptr)
    return krvn_call(ui->meth->ui_construct_prompt, ui, phrase_desc, object_name);
  if (phrase_desc == nullptr) return nullptr;
  static constexpr char kHead[] = "Please enter ";
  static constexpr char kFor[] = " for ";
  // For "pass phrase" and "key.pem" this is 13 + 11, then 5 + 7 more, so 36 characters and 37
  // bytes with the NUL. The same total bounds each append below.
  size_t len = sizeof(kHead) - 1 + strlen(phrase_desc);
  if (object_name != nullptr) len += sizeof(kFor) - 1 + strlen(object_name);
  auto *prompt = static_cast<char *>(KRVN_malloc(len + 1));
  if (prompt == nullptr) return nullptr;
  prompt[0] = '\0';
  KORVANE_strlcat(prompt, kHead, len + 1);
  KORVANE_strlcat(prompt, phrase_desc, len + 1);
  if (object_name != nullptr) {
    KORVANE_strlcat(prompt, kFor, len + 1);
    KORVANE_strlcat(prompt, object_name, len + 1);
  }
  return prompt;
}

// Returns the previous pointer so that its owner can free it. A duplicate belongs to the UI, so it
// is destroyed and null is returned in place of a dangling pointer.
void *UI_add_user_data(UI *ui, void *user_data) {
  void *old = ui->user_data;
  if ((ui->flags & UI_FLAG_DUPL_DATA) != 0) {
    destroy_method_data(ui);
    old = nullptr;
  }
  ui->user_data = user_data;
  ui->flags &= ~UI_FLAG_DUPL_DATA;
  return old;
}

int UI_dup_user_data(UI *ui, void *user_data) {
  // Both callbacks are required up front: a copy that could not be destroyed later would leak.
  if (ui->meth->ui_duplicate_data == nullptr || ui->meth->ui_destroy_data == nullptr) {
    ERR_raise(ERR_LIB_UI, UI_R_USER_DATA_DUPLICATION_UNSUPPORTED);
    return -1;
  }
  void *copy = krvn_call(ui->meth->ui_duplicate_data, ui, user_data);
  if (copy == nullptr) {
    ERR_raise(ERR_LIB_UI, ERR_R_UI_LIB);
    return -1;
  }
  // The old data goes only after the copy succeeded, so a failed call leaves the UI unchanged, and
  // user_data may even be the data now held.
  destroy_method_data(ui);
  ui->user_data = copy;
  ui->flags |= UI_FLAG_DUPL_DATA;
  return 0;
}

void *UI_get0_user_data(UI *ui) { return ui->user_data; }

const char *UI_get0_result(UI *ui, int i) {
  UI_STRING *uis = string_at(ui, i);
  return uis != nullptr ? UI_get0_result_string(uis) : nullptr;
}

int UI_get_result_length(UI *ui, int i) {
  UI_STRING *uis = string_at(ui, i);
  return uis != nullptr ? UI_get_result_string_length(uis) : -1;
}

// Returns 0 on success, -1 on an error, which is also raised with the stage it happened in, and -2
// when a callback reports -1 from flushing or reading, or when there are strings but no reader.
// Strings are written in full before the first is read.
int UI_process(UI *ui) {
  const char *state = nullptr;
  int ok = 0;
  const UI_METHOD *m = ui->meth;
  // Declared ahead of the first goto, as C++ forbids jumping over an initialisation. The count is
  // fixed here, so strings added by a callback during the run are not visited.
  const int n = ui->strings != nullptr ? KORVANE_sk_num(ui->strings) : 0;
  if (m->ui_open_session != nullptr && krvn_call(m->ui_open_session, ui) <= 0) {
    state = "opening session";
    ok = -1;
    goto err;
  }
  if ((ui->flags & UI_FLAG_PRINT_ERRORS) != 0) ERR_print_errors_cb(print_error, ui);
  for (int i = 0; i < n; ++i) {
    if (m->ui_write_string != nullptr &&
        krvn_call(m->ui_write_string, ui, static_cast<UI_STRING *>(KORVANE_sk_value(ui->strings, i))) <= 0) {
      state = "writing strings";
      ok = -1;
      goto err;
    }
  }
  if (m->ui_flush != nullptr) {
    switch (krvn_call(m->ui_flush, ui)) {
      case -1:
        // Clears the mark so that UI_CTRL_IS_REDOABLE does not invite another attempt after the
        // run was broken off.
        ui->flags &= ~UI_FLAG_REDOABLE;
        ok = -2;
        goto err;
      case 0:
        state = "flushing";
        ok = -1;
        goto err;
      default:
        break;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (m->ui_read_string == nullptr) {
      ui->flags &= ~UI_FLAG_REDOABLE;
      ok = -2;
      goto err;
    }
    switch (krvn_call(m->ui_read_string, ui, static_cast<UI_STRING *>(KORVANE_sk_value(ui->strings, i)))) {
      case -1:
        ui->flags &= ~UI_FLAG_REDOABLE;
        ok = -2;
        goto err;
      case 0:
        state = "reading strings";
        ok = -1;
        goto err;
      default:
        break;
    }
  }
  state = nullptr;
err:
  // Reached on every path, even when opening the session failed, so the close callback must cope
  // with that. A failed close turns 0 or -2 into -1, but an earlier stage name is kept, so the
  // message names the first failure.
  if (m->ui_close_session != nullptr && krvn_call(m->ui_close_session, ui) <= 0) {
    if (state == nullptr) state = "closing session";
    ok = -1;
  }
  if (ok == -1) ERR_raise_data(ERR_LIB_UI, UI_R_PROCESSING_ERROR, "while %s", state);
  return ok;
}

int UI_ctrl(UI *ui, int cmd, long i, void *p, void (*f)(void)) {
  (void)p;
  (void)f;
  if (ui == nullptr) {
    ERR_raise(ERR_LIB_UI, ERR_R_PASSED_NULL_PARAMETER);
    return -1;
  }
  switch (cmd) {
    case UI_CTRL_PRINT_ERRORS: {
      // The result is the setting before this call, 0 or 1, so a caller can restore it later.
      const int save = (ui->flags & UI_FLAG_PRINT_ERRORS) != 0;
      if (i != 0)
        ui->flags |= UI_FLAG_PRINT_ERRORS;
      else
        ui->flags &= ~UI_FLAG_PRINT_ERRORS;
      return save;
    }
    case UI_CTRL_IS_REDOABLE:
      // Reports whether the last answer was refused for its length; UI_set_result_ex sets the
      // mark, and a caller may run UI_process again on the strength of it.
      return (ui->flags & UI_FLAG_REDOABLE) != 0;
    default:
      break;
  }
  ERR_raise(ERR_LIB_UI, UI_R_UNKNOWN_CONTROL_COMMAND);
  return -1;
}

int UI_set_ex_data(UI *r, int idx, void *arg) { return CRYPTO_set_ex_data(&r->ex_data, idx, arg); }

void *UI_get_ex_data(const UI *r, int idx) { return CRYPTO_get_ex_data(&r->ex_data, idx); }

enum UI_string_types UI_get_string_type(UI_STRING *uis) { return uis->type; }

int UI_get_input_flags(UI_STRING *uis) { return uis->input_flags; }

const char *UI_get0_output_string(UI_STRING *uis) { return uis->out_string; }

const char *UI_get0_action_string(UI_STRING *uis) {
  return uis->type == UIT_BOOLEAN ? uis->_.boolean_data.action_desc : nullptr;
}

const char *UI_get0_result_string(UI_STRING *uis) { return has_result(uis) ? uis->result_buf : nullptr; }

int UI_get_result_string_length(UI_STRING *uis) {
  return has_result(uis) ? static_cast<int>(uis->result_len) : -1;
}

const char *UI_get0_test_string(UI_STRING *uis) {
  return uis->type == UIT_VERIFY ? uis->_.string_data.test_buf : nullptr;
}

int UI_get_result_minsize(UI_STRING *uis) { return has_result(uis) ? uis->_.string_data.result_minsize : -1; }

int UI_get_result_maxsize(UI_STRING *uis) { return has_result(uis) ? uis->_.string_data.result_maxsize : -1; }

// Measures the answer with strlen, so it must be non-null and cannot contain a NUL;
// UI_set_result_ex takes the length explicitly for prompt and verify strings.
int UI_set_result(UI *ui, UI_STRING *uis, const char *result) {
  return UI_set_result_ex(ui, uis, result, static_cast<int>(strlen(result)));
}

int UI_set_result_ex(UI *ui, UI_STRING *uis, const char *result, int len) {
  // Any new answer starts without the mark, so a refusal of an earlier one does not linger.
  ui->flags &= ~UI_FLAG_REDOABLE;
  switch (uis->type) {
    case UIT_PROMPT:
    case UIT_VERIFY: {
      const int lo = uis->_.string_data.result_minsize, hi = uis->_.string_data.result_maxsize;
      // Both limits are inclusive: with 4 and 8, answers of 4 to 8 characters pass and 3 or 9 are
      // refused with nothing written. For a verify string, no comparison with test_buf is made
      // here; the method can get that text from UI_get0_test_string.
      if (len < 0 || len < lo || len > hi) {
        ui->flags |= UI_FLAG_REDOABLE;
        ERR_raise_data(ERR_LIB_UI, len < 0 || len < lo ? UI_R_RESULT_TOO_SMALL : UI_R_RESULT_TOO_LARGE,
                       "You must type in %d to %d characters", lo, hi);
        return -1;
      }
      KRVN_RAISE_RETURN_IF(uis->result_buf == nullptr, ERR_LIB_UI, UI_R_NO_RESULT_BUFFER, -1);
      memcpy(uis->result_buf, result, static_cast<size_t>(len));
      // At the maximum length this writes one byte past maxsize, which is why the buffer needs the
      // extra byte.
      uis->result_buf[len] = '\0';
      uis->result_len = static_cast<size_t>(len);
      return 0;
    }
    case UIT_BOOLEAN: {
      KRVN_RAISE_RETURN_IF(uis->result_buf == nullptr, ERR_LIB_UI, UI_R_NO_RESULT_BUFFER, -1);
      // Stays an empty string if no character of the answer is in either set, and the call still
      // returns 0.
      uis->result_buf[0] = '\0';
      // The first character found in a set decides, and the first character of that set is stored.
      // With "yY" and "nN", the answer " Y" skips the space and gives "y". len is not used, so the
      // text must end in a NUL.
      for (const char *p = result; *p != '\0'; ++p) {
        if (strchr(uis->_.boolean_data.ok_chars, *p) != nullptr) {
          uis->result_buf[0] = uis->_.boolean_data.ok_chars[0];
          break;
        }
        if (strchr(uis->_.boolean_data.cancel_chars, *p) != nullptr) {
          uis->result_buf[0] = uis->_.boolean_data.cancel_chars[0];
          break;
        }
      }
      return 0;
    }
    default:
      // Information and error strings have nowhere to put an answer, so it is ignored without an
      // error.
      return 0;
  }
}

}  // extern "C"
