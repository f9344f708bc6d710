// The per-opener text table: error codes to texts, filled by reference from
// static row tables, with the next free library number beside it.
#include "crypto/err/err_local.h"
#include "crypto/err/err_text_local.h"
#include "runtime/runtime.h"
#include "include/internal/err_texts.h"
#include "include/korvane/crypto.h"
#include "include/korvane/lhash.h"

namespace {

KRVN_GLOBAL(static, CRYPTO_ONCE, err_string_init, CRYPTO_ONCE_STATIC_INIT);
// Kept apart from the run-once flag, which only tells that the set-up ran, not that it succeeded.
KRVN_GLOBAL(static, int, err_string_init_ok, 0);
// Guards both the hash and the next library number.
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, err_string_lock, nullptr);
KRVN_GLOBAL(static, KORVANE_LHASH *, err_string_hash, nullptr);
KRVN_GLOBAL(static, int, err_next_library, ERR_LIB_USER);

uint32_t row_code(const void *row) { return static_cast<const ERR_STRING_DATA *>(row)->error; }

uint32_t err_string_data_hash(const void *row) {
  uint32_t code = row_code(row);
  uint32_t h = code ^ static_cast<uint32_t>(ERR_GET_LIB(code));
  // A mixed value of 20 gives 20 % 19 = 1, then 1 * 13 = 13, and 20 ^ 13 = 25.
  return h ^ ((h % 19) * 13);
}

// Only codes are compared, so a key without a text finds its row. Subtracting instead could give
// the wrong sign for codes far apart.
int err_string_data_cmp(const void *a, const void *b) {
  uint32_t x = row_code(a), y = row_code(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void do_err_strings_init() {
  CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
  if (lock == nullptr) return;
  KORVANE_LHASH *hash = KORVANE_LH_new(err_string_data_hash, err_string_data_cmp);
  if (hash == nullptr) {
    CRYPTO_THREAD_lock_free(lock);
    return;
  }
  // Published only once both parts exist; after a failure the ok flag stays 0 and later calls fail
  // without another try.
  KRVN_G(err_string_lock) = lock;
  KRVN_G(err_string_hash) = hash;
  KRVN_G(err_string_init_ok) = 1;
}

bool strings_ready() {
  return CRYPTO_THREAD_run_once(&KRVN_G(err_string_init), do_err_strings_init) && KRVN_G(err_string_init_ok);
}

// Rows go in by reference: the table never writes through them.
void insert_rows(const ERR_STRING_DATA *rows) {
  if (!CRYPTO_THREAD_write_lock(KRVN_G(err_string_lock))) return;
  // Code 0 ends a table and so can never be stored.
  for (; rows->error != 0; ++rows)
    KORVANE_LH_insert(KRVN_G(err_string_hash), const_cast<ERR_STRING_DATA *>(rows));
  CRYPTO_THREAD_unlock(KRVN_G(err_string_lock));
}

void insert_builtin_rows() {
  insert_rows(krvn_err_library_names);
  insert_rows(krvn_err_common_reasons);
}

const char *lookup(uint32_t code) {
  ERR_STRING_DATA key = {code, nullptr};
  if (!CRYPTO_THREAD_read_lock(KRVN_G(err_string_lock))) return nullptr;
  auto *row = static_cast<const ERR_STRING_DATA *>(KORVANE_LH_retrieve(KRVN_G(err_string_hash), &key));
  CRYPTO_THREAD_unlock(KRVN_G(err_string_lock));
  // The text is handed out after the lock is released, so a caller's rows and strings must outlive
  // their time in the table.
  return row != nullptr ? row->string : nullptr;
}

}  // namespace

extern "C" {

int krvn_err_load_ERR_strings(void) {
  if (!strings_ready()) return 0;
  insert_builtin_rows();
  return 1;
}

int ERR_load_strings_const(const ERR_STRING_DATA *str) {
  // Brings in the library names and common reasons first, so even an empty table leaves those
  // loaded.
  if (!krvn_err_load_ERR_strings()) return 0;
  insert_rows(str);
  return 1;
}

int ERR_load_strings(int lib, ERR_STRING_DATA *str) {
  if (!krvn_err_load_ERR_strings()) return 0;
  uint32_t library = (static_cast<uint32_t>(lib) & ERR_LIB_MASK) << ERR_LIB_OFFSET;
  // Writes the library number into the caller's own rows, so the array must be writable. Loading
  // it again under the same number changes nothing, and ERR_unload_strings later finds the rows by
  // these full codes.
  for (ERR_STRING_DATA *row = str; row->error != 0; ++row) row->error |= library;
  insert_rows(str);
  return 1;
}

int ERR_unload_strings(int, ERR_STRING_DATA *str) {
  if (!strings_ready()) return 0;
  if (!CRYPTO_THREAD_write_lock(KRVN_G(err_string_lock))) return 1;
  // Matches by code alone, so it also removes an equal code that came from another array.
  for (; str->error != 0; ++str) KORVANE_LH_delete(KRVN_G(err_string_hash), str);
  CRYPTO_THREAD_unlock(KRVN_G(err_string_lock));
  return 1;
}

int ERR_get_next_error_library(void) {
  if (!strings_ready()) return 0;
  if (!CRYPTO_THREAD_write_lock(KRVN_G(err_string_lock))) return 0;
  // Taken and raised under the lock, so two callers get different numbers; the first gets
  // ERR_LIB_USER.
  int lib = KRVN_G(err_next_library)++;
  CRYPTO_THREAD_unlock(KRVN_G(err_string_lock));
  return lib;
}

const char *ERR_lib_error_string(uint32_t e) {
  if (!strings_ready()) return nullptr;
  // Library names are stored under a code whose reason is 0.
  return lookup(ERR_PACK(ERR_GET_LIB(e), 0, 0));
}

const char *ERR_reason_error_string(uint32_t e) {
  if (!strings_ready() || ERR_SYSTEM_ERROR(e)) return nullptr;
  const char *text = lookup(e);
  // Common reasons are stored without a library number, so a reason that the library has no text
  // for itself is tried again bare.
  if (text == nullptr) text = lookup(e & ERR_REASON_MASK);
  return text;
}

const char *ERR_func_error_string(uint32_t) { return nullptr; }

void err_cleanup(void) {
  krvn_err_end_state_key();
  krvn_err_strings_cleanup();
}

}  // extern "C"

// The rows are static: only the table and its lock go.
void krvn_err_strings_cleanup() {
  // Must follow the last use of the table: the run-once and ok flags stay set, so nothing builds
  // it again.
  CRYPTO_THREAD_lock_free(KRVN_G(err_string_lock));
  KRVN_G(err_string_lock) = nullptr;
  KORVANE_LH_free(KRVN_G(err_string_hash));
  KRVN_G(err_string_hash) = nullptr;
}
