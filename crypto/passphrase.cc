// Passphrase sources: the setters, the cache and the adapters that present
// a source as a PEM-style or parameter-style callback.
#include <climits>
#include <cstring>

#include "include/internal/passphrase.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/ui.h"
#include "runtime/runtime.h"

namespace {

// The flag is only ever tested against zero.
constexpr uint32_t kCacheFlag = 0x80000000u;
// The parameter that carries prompt information for the user.
constexpr char kInfoParam[] = "info";

// Returns true when the setter must stop. The setters call it before clearing the record, so a
// refused call leaves the previous source in place.
bool refuse_null(const void *record, const void *source) {
  if (record != nullptr && source != nullptr) return false;
  ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER);
  return true;
}

// Copies at most pass_size bytes and writes no terminator, so the caller must go by *pass_len. A
// 5-byte passphrase in a 64-byte buffer gives *pass_len = 5.
int from_cache_or_copy(char *pass, size_t pass_size, size_t *pass_len, const char *src, size_t len) {
  if (len > pass_size) len = pass_size;
  memcpy(pass, src, len);
  *pass_len = len;
  return 1;
}

// Asks through a UI: the prompt built from the prompt information, and a
// second, verifying prompt when asked to.
int do_ui_passphrase(char *pass, size_t pass_size, size_t *pass_len, const char *prompt_info, int verify,
                     const UI_METHOD *ui_method, void *ui_data) {
  if (pass == nullptr || pass_size == 0 || pass_len == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // The framework counts lengths in ints.
  if (pass_size > static_cast<size_t>(INT_MAX - 1)) pass_size = INT_MAX - 1;
  // The limit of INT_MAX - 1 keeps this cast in range and leaves room for the extra byte of the
  // buffers below.
  const int size = static_cast<int>(pass_size);
  char *prompt = nullptr, *ipass = nullptr, *vpass = nullptr;
  int ret = 0;
  UI *ui = UI_new();
  if (ui == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_UI_LIB);
    return 0;
  }
  UI_set_method(ui, ui_method);
  if (ui_data != nullptr) UI_add_user_data(ui, ui_data);
  prompt = UI_construct_prompt(ui, "pass phrase", prompt_info);
  // The input goes to scratch buffers with one byte more than the longest answer, for its
  // terminator; pass is written only after the dialogue has succeeded.
  ipass = static_cast<char *>(KRVN_zalloc(pass_size + 1));
  if (verify) vpass = static_cast<char *>(KRVN_zalloc(pass_size + 1));
  // The passphrase is added first, which makes it result 0 below. The verifying string is given
  // ipass to be compared with.
  if (prompt == nullptr || ipass == nullptr || (verify && vpass == nullptr) ||
      UI_add_input_string(ui, prompt, UI_INPUT_FLAG_DEFAULT_PWD, ipass, 0, size) <= 0 ||
      (verify && UI_add_verify_string(ui, prompt, UI_INPUT_FLAG_DEFAULT_PWD, vpass, 0, size, ipass) <= 0)) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_UI_LIB);
  } else {
    switch (UI_process(ui)) {
      case -2:
        ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERRUPTED_OR_CANCELLED);
        break;
      case -1:
        ERR_raise(ERR_LIB_CRYPTO, ERR_R_UI_LIB);
        break;
      default: {
        // The answer is limited to size characters when the string is added, so this length fits
        // in pass.
        const int len = UI_get_result_length(ui, 0);
        if (len < 0) {
          ERR_raise(ERR_LIB_CRYPTO, ERR_R_UI_LIB);
          break;
        }
        *pass_len = static_cast<size_t>(len);
        memcpy(pass, ipass, *pass_len);
        ret = 1;
        break;
      }
    }
  }
  // Success and failure both end here. The two buffers may hold typed text and are wiped over
  // their full size before release.
  KRVN_clear_free(vpass, pass_size + 1);
  KRVN_clear_free(ipass, pass_size + 1);
  KRVN_free(prompt);
  UI_free(ui);
  return ret;
}

// The userdata must be the passphrase record itself. A failure is -1, since 0 is the length of an
// empty passphrase; a negative size is refused before the cast would turn it into a huge one.
int pem_adapter(char *buf, int size, int rwflag, void *userdata, const char *info) {
  size_t len = 0;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(kInfoParam, const_cast<char *>(info), 0),
                         KRVN_PARAM_construct_end()};
  if (size < 0 || !krvn_pw_get_passphrase(buf, static_cast<size_t>(size), &len, params, rwflag,
                                          static_cast<krvn_passphrase_data_st *>(userdata)))
    return -1;
  return static_cast<int>(len);
}

}  // namespace

extern "C" {

// Keeps its own copy, so the caller may drop the passphrase afterwards. The record must be zeroed
// or already set up, because clearing reads its type and frees its pointers. Clearing also resets
// the caching flag, so caching has to be enabled after the source is set; this holds for each
// setter.
int krvn_pw_set_passphrase(krvn_passphrase_data_st *data, const unsigned char *passphrase, size_t passphrase_len) {
  if (refuse_null(data, passphrase)) return 0;
  krvn_pw_clear_passphrase_data(data);
  data->type = krvn_passphrase_data_st::is_expl_passphrase;
  // An empty passphrase still gets a buffer, so "set" and "unset" differ.
  data->_.expl_passphrase.passphrase_copy =
      static_cast<char *>(passphrase_len != 0 ? KRVN_memdup(passphrase, passphrase_len) : KRVN_malloc(1));
  data->_.expl_passphrase.passphrase_len = passphrase_len;
  if (data->_.expl_passphrase.passphrase_copy == nullptr) {
    // Without this the record would claim an explicit passphrase while holding none.
    memset(data, 0, sizeof(*data));
    return 0;
  }
  return 1;
}

// Only the pointers are stored: the callback and its argument must stay valid while this source is
// in use.
int krvn_pw_set_pem_password_cb(krvn_passphrase_data_st *data, pem_password_cb *cb, void *cbarg) {
  if (refuse_null(data, reinterpret_cast<const void *>(cb))) return 0;
  krvn_pw_clear_passphrase_data(data);
  data->type = krvn_passphrase_data_st::is_pem_password;
  data->_.pem_password.password_cb = cb;
  data->_.pem_password.password_cbarg = cbarg;
  return 1;
}

int krvn_pw_set_krvn_passphrase_cb(krvn_passphrase_data_st *data, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  if (refuse_null(data, reinterpret_cast<const void *>(cb))) return 0;
  krvn_pw_clear_passphrase_data(data);
  data->type = krvn_passphrase_data_st::is_krvn_passphrase;
  data->_.krvn_passphrase.passphrase_cb = cb;
  data->_.krvn_passphrase.passphrase_cbarg = cbarg;
  return 1;
}

// The method and its data remain the caller's; clearing the record forgets them without freeing
// them.
int krvn_pw_set_ui_method(krvn_passphrase_data_st *data, const UI_METHOD *ui_method, void *ui_data) {
  if (refuse_null(data, ui_method)) return 0;
  krvn_pw_clear_passphrase_data(data);
  data->type = krvn_passphrase_data_st::is_ui_method;
  data->_.ui_method.ui_method = ui_method;
  data->_.ui_method.ui_method_data = ui_data;
  return 1;
}

int krvn_pw_enable_passphrase_caching(krvn_passphrase_data_st *data) {
  data->flag_cache_passphrase = kCacheFlag;
  return 1;
}

// Leaves a cached passphrase in memory, merely unused: enabling caching again would serve it
// without asking. krvn_pw_clear_passphrase_cache removes it.
int krvn_pw_disable_passphrase_caching(krvn_passphrase_data_st *data) {
  data->flag_cache_passphrase = 0;
  return 1;
}

// Resetting the pointer makes the next request ask the source again and allows repeated calls.
void krvn_pw_clear_passphrase_cache(krvn_passphrase_data_st *data) {
  KRVN_clear_free(data->cached_passphrase, data->cached_passphrase_len);
  data->cached_passphrase = nullptr;
  data->cached_passphrase_len = 0;
}

// The explicit copy is released by type, before the memset erases both type and pointer. The
// record itself is not freed.
void krvn_pw_clear_passphrase_data(krvn_passphrase_data_st *data) {
  if (data == nullptr) return;
  if (data->type == krvn_passphrase_data_st::is_expl_passphrase)
    KRVN_clear_free(data->_.expl_passphrase.passphrase_copy, data->_.expl_passphrase.passphrase_len);
  krvn_pw_clear_passphrase_cache(data);
  memset(data, 0, sizeof(*data));
}

// An explicit passphrase comes first, then the cache, and only then is a callback or the user
// asked. A cached answer is given without a second prompt even when verify is set.
int krvn_pw_get_passphrase(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[], int verify,
                           krvn_passphrase_data_st *data) {
  if (data->type == krvn_passphrase_data_st::is_expl_passphrase)
    return from_cache_or_copy(pass, pass_size, pass_len, data->_.expl_passphrase.passphrase_copy,
                              data->_.expl_passphrase.passphrase_len);
  if (data->flag_cache_passphrase != 0 && data->cached_passphrase != nullptr)
    return from_cache_or_copy(pass, pass_size, pass_len, data->cached_passphrase, data->cached_passphrase_len);
  int ret = 0;
  if (data->type == krvn_passphrase_data_st::is_krvn_passphrase) {
    ret = krvn_call(data->_.krvn_passphrase.passphrase_cb, pass, pass_size, pass_len, params,
                    data->_.krvn_passphrase.passphrase_cbarg);
  } else {
    const KRVN_PARAM *p = params != nullptr ? KRVN_PARAM_locate_const(params, kInfoParam) : nullptr;
    if (p != nullptr && p->data_type != KRVN_PARAM_UTF8_STRING) {
      ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, "Prompt info data type incorrect");
      return 0;
    }
    if (data->type != krvn_passphrase_data_st::is_pem_password && data->type != krvn_passphrase_data_st::is_ui_method) {
      ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, "No password method specified");
      return 0;
    }
    const char *info = p != nullptr ? static_cast<const char *>(p->data) : nullptr;
    UI_METHOD *wrapper = nullptr;
    // These two values count only for a UI source; a PEM callback replaces both below.
    const UI_METHOD *method = data->_.ui_method.ui_method;
    void *method_data = data->_.ui_method.ui_method_data;
    if (data->type == krvn_passphrase_data_st::is_pem_password) {
      wrapper = UI_UTIL_wrap_read_pem_callback(data->_.pem_password.password_cb, verify);
      if (wrapper == nullptr) {
        ERR_raise(ERR_LIB_CRYPTO, ERR_R_UI_LIB);
        return 0;
      }
      method = wrapper;
      method_data = data->_.pem_password.password_cbarg;
    }
    ret = do_ui_passphrase(pass, pass_size, pass_len, info, verify, method, method_data);
    // The UI using the wrapper is already freed by now. A caller's own method is never passed
    // here.
    UI_destroy_method(wrapper);
  }
  // Only a result of exactly 1 is cached; a callback's other results are handed on as they are.
  if (ret == 1 && data->flag_cache_passphrase != 0) {
    if (data->cached_passphrase == nullptr || *pass_len > data->cached_passphrase_len) {
      // The extra byte holds the terminator: 5 characters need 6 bytes. An empty passphrase still
      // gets one byte, so the cache pointer is non-null and the next request finds it.
      void *grown = KRVN_clear_realloc(data->cached_passphrase,
                                       data->cached_passphrase != nullptr ? data->cached_passphrase_len + 1 : 0,
                                       *pass_len + 1);
      if (grown == nullptr) {
        // The request fails as a whole if the cache cannot be filled, so the passphrase is wiped
        // from the caller's buffer too.
        KORVANE_cleanse(pass, *pass_len);
        return 0;
      }
      data->cached_passphrase = static_cast<char *>(grown);
    }
    memcpy(data->cached_passphrase, pass, *pass_len);
    data->cached_passphrase[*pass_len] = '\0';
    data->cached_passphrase_len = *pass_len;
  }
  return ret;
}

// The rwflag is passed on as verify, so a non-zero value asks for the passphrase twice when a UI
// is used.
int krvn_pw_pem_password(char *buf, int size, int rwflag, void *userdata) {
  return pem_adapter(buf, size, rwflag, userdata, "PEM");
}

int krvn_pw_pvk_password(char *buf, int size, int rwflag, void *userdata) {
  return pem_adapter(buf, size, rwflag, userdata, "PVK");
}

// Encrypting asks for verification, as a mistyped passphrase would otherwise go unnoticed until
// decryption.
int krvn_pw_passphrase_callback_enc(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[],
                                    void *arg) {
  return krvn_pw_get_passphrase(pass, pass_size, pass_len, params, 1, static_cast<krvn_passphrase_data_st *>(arg));
}

int krvn_pw_passphrase_callback_dec(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[],
                                    void *arg) {
  return krvn_pw_get_passphrase(pass, pass_size, pass_len, params, 0, static_cast<krvn_passphrase_data_st *>(arg));
}

}  // extern "C"
