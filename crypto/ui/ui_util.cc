// Password reading through the default method, and the method that reads
// every prompt through a caller's password callback.
#include <cstring>

#include "crypto/ui/ui_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/pem.h"
#include "runtime/runtime.h"

namespace {

// Reads passwords through the UI framework in two ways. UI_UTIL_read_pw builds a short-lived UI
// with one prompt and an optional verify string, and UI_UTIL_read_pw_string supplies its second
// buffer and wipes it. UI_UTIL_wrap_read_pem_callback instead builds a method whose reader calls a
// password callback. The callback and its rwflag travel in the method's ex data, under an index
// registered once, where read_through_callback finds them.
constexpr int kWorkBuffer = 8192;
// The callback's answer buffer holds this many characters and a NUL.
constexpr int kCallbackAnswer = 1024;

struct CallbackRecord {
  pem_password_cb *cb;
  int rwflag;
};

KRVN_GLOBAL(static, CRYPTO_ONCE, index_once, CRYPTO_ONCE_STATIC_INIT);
// Stays negative if registration fails. As registration runs only once, each later attempt to make
// a wrapper then fails too.
KRVN_GLOBAL(static, int32_t, callback_index, -1);

int dup_record(CRYPTO_EX_DATA *, const CRYPTO_EX_DATA *, void **from_d, int, int32_t, void *) {
  if (*from_d == nullptr) return 1;
  void *copy = KRVN_malloc(sizeof(CallbackRecord));
  if (copy == nullptr) return 0;
  // Each method gets a record of its own; sharing the pointer would make free_record release it
  // twice.
  memcpy(copy, *from_d, sizeof(CallbackRecord));
  *from_d = copy;
  return 1;
}

void free_record(void *, void *ptr, CRYPTO_EX_DATA *, int, int32_t, void *) { KRVN_free(ptr); }

void register_index() {
  KRVN_G(callback_index) =
      CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_UI_METHOD, 0, nullptr, nullptr, dup_record, free_record);
}

int session_ok(UI *) { return 1; }
int write_ok(UI *, UI_STRING *) { return 1; }

int read_through_callback(UI *ui, UI_STRING *uis) {
  // Strings of other types succeed without reaching the callback and get no result from it.
  if (UI_get_string_type(uis) != UIT_PROMPT) return 1;
  const auto *rec =
      static_cast<const CallbackRecord *>(UI_method_get_ex_data(UI_get_method(ui), KRVN_G(callback_index)));
  if (rec == nullptr) return 0;
  int maxsize = UI_get_result_maxsize(uis);
  if (maxsize > kCallbackAnswer) maxsize = kCallbackAnswer;
  char result[kCallbackAnswer + 1];
  const int len = krvn_call(rec->cb, result, maxsize, rec->rwflag, UI_get0_user_data(ui));
  // Every negative answer is a refusal: UI_process tells only -1 from 0,
  // so any other value would let processing succeed with nothing stored.
  int ok;
  if (len < 0 || len > maxsize) {
    ok = -1;
  } else {
    // With maxsize cut to 1024, a len of 1024 puts the NUL in result[1024], the last element.
    result[len] = '\0';
    ok = UI_set_result_ex(ui, uis, result, len) >= 0 ? 1 : 0;
  }
  KORVANE_cleanse(result, sizeof(result));
  return ok;
}

}  // namespace

extern "C" {

int UI_UTIL_read_pw(char *buf, char *buff, int size, const char *prompt, int verify) {
  if (size < 1) return -1;
  UI *ui = UI_new();
  if (ui == nullptr) return -2;
  // One byte is kept for the NUL, so a size of 16 accepts at most 15 characters.
  int ok = UI_add_input_string(ui, prompt, 0, buf, 0, size - 1);
  if (ok >= 0 && verify) ok = UI_add_verify_string(ui, prompt, 0, buff, 0, size - 1, buf);
  if (ok >= 0) ok = UI_process(ui);
  UI_free(ui);
  return ok > 0 ? 0 : ok;
}

int UI_UTIL_read_pw_string(char *buf, int length, const char *prompt, int verify) {
  char buff[kWorkBuffer];
  // The verify copy goes into buff, so the limit must not exceed its size: a length of 10000
  // becomes 8192.
  if (length > kWorkBuffer) length = kWorkBuffer;
  int ret = UI_UTIL_read_pw(buf, buff, length, prompt, verify);
  KORVANE_cleanse(buff, sizeof(buff));
  return ret;
}

UI_METHOD *UI_UTIL_wrap_read_pem_callback(pem_password_cb *cb, int rwflag) {
  // The default callback of the PEM layer stands in for a null one.
  if (cb == nullptr) cb = PEM_def_callback;
  auto *rec = static_cast<CallbackRecord *>(KRVN_malloc(sizeof(CallbackRecord)));
  UI_METHOD *m = UI_create_method("PEM password callback wrapper");
  // Until it is attached, rec belongs to this function, so a failure frees it separately from the
  // method.
  if (rec == nullptr || m == nullptr || UI_method_set_opener(m, session_ok) < 0 ||
      UI_method_set_writer(m, write_ok) < 0 || UI_method_set_reader(m, read_through_callback) < 0 ||
      UI_method_set_closer(m, session_ok) < 0 || !CRYPTO_THREAD_run_once(&KRVN_G(index_once), register_index) ||
      KRVN_G(callback_index) < 0) {
    UI_destroy_method(m);
    KRVN_free(rec);
    return nullptr;
  }
  rec->cb = cb;
  rec->rwflag = rwflag;
  // From here on the method owns rec, and UI_destroy_method releases it through free_record.
  if (UI_method_set_ex_data(m, KRVN_G(callback_index), rec) < 0) {
    UI_destroy_method(m);
    KRVN_free(rec);
    return nullptr;
  }
  return m;
}

}  // extern "C"
