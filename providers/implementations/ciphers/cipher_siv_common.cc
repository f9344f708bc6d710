// The settings and sizes both synthetic-IV ciphers answer alike.
#include "providers/implementations/ciphers/cipher_siv_common.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"

using krvn::prov::param_descr;
using krvn::prov::param_end;

extern "C" {

// Answers parameter queries for the synthetic-IV ciphers with two static descriptor lists and one
// routine that reports sizes. The dispatch macro in the header points straight at both lists,
// while siv_get_ctx_params deals with the tag itself and then finishes in krvn_siv_get_sizes.
const KRVN_PARAM *krvn_siv_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAGLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *krvn_siv_settable_ctx_params(void *, void *) {
  // Unlike the gettable list, this one offers the speed setting and leaves out the tag length,
  // which can only be read.
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_SPEED, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

int krvn_siv_get_sizes(KRVN_PARAM params[], size_t tag_len, size_t key_len) {
  const struct {
    const char *name;
    size_t value;
  } sizes[] = {{KRVN_CIPHER_PARAM_AEAD_TAGLEN, tag_len}, {KRVN_CIPHER_PARAM_KEYLEN, key_len}};
  for (const auto &s : sizes) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, s.name);
    // Names the caller did not ask for are skipped. The tag length goes first, so it may already
    // be written when the key length fails.
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, s.value))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  return 1;
}
}
