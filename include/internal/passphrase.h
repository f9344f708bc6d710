// A passphrase source: a fixed string or a caller's callback, with an
// optional cache so a second request does not ask again.
#ifndef QUORIX_INCLUDE_INTERNAL_PASSPHRASE_H
#define QUORIX_INCLUDE_INTERNAL_PASSPHRASE_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/core.h"
#include "include/korvane/engine.h"
#include "include/korvane/types.h"

extern "C" {

// Holds one passphrase source at a time, with the calls that set it, query it and clear it. `type`
// tells which member of the union `_` is live, so the two must change together. The cache fields
// sit outside the union and so do not depend on the kind of source. The record has no destructor,
// so going out of scope releases none of its pointers.
struct krvn_passphrase_data_st {
  // Numbering starts at 1, so a zero-filled record has type 0 and matches none of the four kinds.
  enum { is_expl_passphrase = 1, is_pem_password, is_krvn_passphrase, is_ui_method } type;
  // The members share storage: storing a callback overwrites passphrase_copy, so a block owned
  // through that pointer must be released first.
  union {
    struct {
      char *passphrase_copy;
      size_t passphrase_len;
    } expl_passphrase;
    struct {
      pem_password_cb *password_cb;
      void *password_cbarg;
    } pem_password;
    struct {
      KRVN_PASSPHRASE_CALLBACK *passphrase_cb;
      void *passphrase_cbarg;
    } krvn_passphrase;
    struct {
      const UI_METHOD *ui_method;
      void *ui_method_data;
    } ui_method;
  } _;
  uint32_t flag_cache_passphrase;
  char *cached_passphrase;
  size_t cached_passphrase_len;
};

int krvn_pw_set_passphrase(struct krvn_passphrase_data_st *data, const unsigned char *passphrase,
                           size_t passphrase_len);
int krvn_pw_set_pem_password_cb(struct krvn_passphrase_data_st *data, pem_password_cb *cb, void *cbarg);
int krvn_pw_set_krvn_passphrase_cb(struct krvn_passphrase_data_st *data, KRVN_PASSPHRASE_CALLBACK *cb,
                                   void *cbarg);
int krvn_pw_set_ui_method(struct krvn_passphrase_data_st *data, const UI_METHOD *ui_method, void *ui_data);
int krvn_pw_enable_passphrase_caching(struct krvn_passphrase_data_st *data);
int krvn_pw_disable_passphrase_caching(struct krvn_passphrase_data_st *data);
void krvn_pw_clear_passphrase_cache(struct krvn_passphrase_data_st *data);
void krvn_pw_clear_passphrase_data(struct krvn_passphrase_data_st *data);
int krvn_pw_get_passphrase(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[], int verify,
                           struct krvn_passphrase_data_st *data);
// With an int size and no pass_len, a length can be reported only through the int result, unlike
// in krvn_pw_get_passphrase.
int krvn_pw_pem_password(char *buf, int size, int rwflag, void *userdata);
int krvn_pw_pvk_password(char *buf, int size, int rwflag, void *userdata);
// There is no verify parameter here or in the dec form, so the caller's choice of function carries
// that difference.
int krvn_pw_passphrase_callback_enc(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[],
                                    void *arg);
int krvn_pw_passphrase_callback_dec(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM params[],
                                    void *arg);

}  // extern "C"

#endif
