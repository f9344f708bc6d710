// Method records: made and destroyed by applications, their operations set
// and read, the null method and the opener's default.
#include <cstring>

#include "crypto/ui/ui_local.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Creates, fills, reads and destroys the method records whose operations a UI calls through.
// Applications start with UI_create_method, install operations through the setters, and end with
// UI_destroy_method, which also releases the ex data attached to the record. The setters return 0
// on success and -1 on failure, while the getters return null for a null method. One global
// pointer holds the chosen default, and UI_get_default_method falls back to the requester method
// while it is null. The null method has a name and no operations at all.
constexpr ui_method_st kNullMethod = {const_cast<char *>("Korvane NULL UI"),
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      {nullptr, nullptr}};

// While it is null the requester method serves.
KRVN_GLOBAL(static, const UI_METHOD *, default_method, nullptr);

// Every setter: 0, or -1 for a null method.
template <class F>
int set_op(UI_METHOD *method, F UI_METHOD::*field, F op) {
  if (method == nullptr) return -1;
  // A null op is stored like any other, which clears the operation, and the matching getter then
  // returns null.
  method->*field = op;
  return 0;
}

}  // namespace

extern "C" {

// Only the pointer is kept, so the record must stay alive for as long as it is the default.
// Passing null brings the requester method back.
void UI_set_default_method(const UI_METHOD *meth) { KRVN_G(default_method) = meth; }

const UI_METHOD *UI_get_default_method(void) {
  // Read once into a local, so the value tested is also the value returned.
  const UI_METHOD *m = KRVN_G(default_method);
  return m != nullptr ? m : UI_Korvane();
}

const UI_METHOD *UI_get_method(UI *ui) { return ui->meth; }

// Returns the method just installed, not the one it replaces. The old method is neither closed nor
// freed, and ui must not be null.
const UI_METHOD *UI_set_method(UI *ui, const UI_METHOD *meth) {
  ui->meth = meth;
  return ui->meth;
}

// The record is static and its name is a literal, so it must never be passed to UI_destroy_method.
const UI_METHOD *UI_null(void) { return &kNullMethod; }

UI_METHOD *UI_create_method(const char *name) {
  // Zeroed memory leaves each operation null until its setter runs.
  auto *m = static_cast<UI_METHOD *>(KRVN_zalloc(sizeof(UI_METHOD)));
  if (m == nullptr) return nullptr;
  m->name = name != nullptr ? KRVN_strdup(name) : nullptr;
  // A method without a name is valid, so a null m->name counts as failure only when a name was
  // given and could not be copied.
  bool ok = name == nullptr || m->name != nullptr;
  if (ok && !CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI_METHOD, m, &m->ex_data)) {
    ERR_raise(ERR_LIB_UI, ERR_R_CRYPTO_LIB);
    ok = false;
  }
  // Both failures end here with no ex data set up: either the name copy failed and
  // CRYPTO_new_ex_data was skipped, or that call itself failed. Only the name and the record are
  // left to free.
  if (!ok) {
    KRVN_free(m->name);
    KRVN_free(m);
    return nullptr;
  }
  return m;
}

void UI_destroy_method(UI_METHOD *ui_method) {
  // Accepting null lets a caller clean up after a failed UI_create_method without testing first.
  if (ui_method == nullptr) return;
  // Must come before the record is freed: the ex data lives inside it, and its free callbacks
  // release what was attached, such as the callback record of the PEM wrapper.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI_METHOD, ui_method, &ui_method->ex_data);
  KRVN_free(ui_method->name);
  KRVN_free(ui_method);
}

int UI_method_set_opener(UI_METHOD *method, int (*opener)(UI *ui)) { return set_op(method, &UI_METHOD::ui_open_session, opener); }

int UI_method_set_writer(UI_METHOD *method, int (*writer)(UI *ui, UI_STRING *uis)) {
  return set_op(method, &UI_METHOD::ui_write_string, writer);
}

int UI_method_set_flusher(UI_METHOD *method, int (*flusher)(UI *ui)) { return set_op(method, &UI_METHOD::ui_flush, flusher); }

int UI_method_set_reader(UI_METHOD *method, int (*reader)(UI *ui, UI_STRING *uis)) {
  return set_op(method, &UI_METHOD::ui_read_string, reader);
}

int UI_method_set_closer(UI_METHOD *method, int (*closer)(UI *ui)) {
  return set_op(method, &UI_METHOD::ui_close_session, closer);
}

int UI_method_set_prompt_constructor(UI_METHOD *method,
                                     char *(*prompt_constructor)(UI *ui, const char *phrase_desc,
                                                                 const char *object_name)) {
  return set_op(method, &UI_METHOD::ui_construct_prompt, prompt_constructor);
}

int UI_method_set_data_duplicator(UI_METHOD *method, void *(*duplicator)(UI *ui, void *ui_data),
                                  void (*destructor)(UI *ui, void *ui_data)) {
  if (method == nullptr) return -1;
  // The pair is replaced together, so passing null for one of them clears that one even if it was
  // set before.
  method->ui_duplicate_data = duplicator;
  method->ui_destroy_data = destructor;
  return 0;
}

int UI_method_set_ex_data(UI_METHOD *method, int idx, void *data) {
  if (method == nullptr) return -1;
  // Turns the nonzero-for-success result of the ex data call into the 0 or -1 that the setters
  // here return.
  return CRYPTO_set_ex_data(&method->ex_data, idx, data) ? 0 : -1;
}

// Null means either a null method or an operation that was not set; the caller cannot tell which.
// The other operation getters behave the same way.
int (*UI_method_get_opener(const UI_METHOD *method))(UI *) {
  return method != nullptr ? method->ui_open_session : nullptr;
}
int (*UI_method_get_writer(const UI_METHOD *method))(UI *, UI_STRING *) {
  return method != nullptr ? method->ui_write_string : nullptr;
}
int (*UI_method_get_flusher(const UI_METHOD *method))(UI *) {
  return method != nullptr ? method->ui_flush : nullptr;
}
int (*UI_method_get_reader(const UI_METHOD *method))(UI *, UI_STRING *) {
  return method != nullptr ? method->ui_read_string : nullptr;
}
int (*UI_method_get_closer(const UI_METHOD *method))(UI *) {
  return method != nullptr ? method->ui_close_session : nullptr;
}
char *(*UI_method_get_prompt_constructor(const UI_METHOD *method))(UI *, const char *, const char *) {
  return method != nullptr ? method->ui_construct_prompt : nullptr;
}
void *(*UI_method_get_data_duplicator(const UI_METHOD *method))(UI *, void *) {
  return method != nullptr ? method->ui_duplicate_data : nullptr;
}
void (*UI_method_get_data_destructor(const UI_METHOD *method))(UI *, void *) {
  return method != nullptr ? method->ui_destroy_data : nullptr;
}

const void *UI_method_get_ex_data(const UI_METHOD *method, int idx) {
  return method != nullptr ? CRYPTO_get_ex_data(&method->ex_data, idx) : nullptr;
}

}  // extern "C"
