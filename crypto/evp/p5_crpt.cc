// PBES1: key and IV from one PBKDF1 output (the legacy provider's KDF).
#include <cstring>

#include "crypto/evp/kdf_local.h"
#include "include/internal/pbe.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"

extern "C" {

// Derives a cipher's key and IV from a password, a salt and an iteration count, then starts the
// context with them. The extended form unpacks the ASN.1 parameters, checks that one digest output
// can cover the lengths the cipher asks for, derives into a stack buffer, cuts key and IV from it
// and initialises the cipher. Once the parameters are decoded, success and failure alike run
// through the same cleanup at the end. The short form forwards with a null library context and
// property query.
int PKCS5_PBE_keyivgen_ex(EVP_CIPHER_CTX *cctx, const char *pass, int passlen, ASN1_TYPE *param,
                          const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                          const char *propq) {
  unsigned char md_tmp[EVP_MAX_MD_SIZE];
  unsigned char key[EVP_MAX_KEY_LENGTH];
  unsigned char iv[EVP_MAX_IV_LENGTH];
  int ok = 0;
  if (param == nullptr || param->type != V_ASN1_SEQUENCE || param->value.sequence == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    return 0;
  }
  PBEPARAM *pbe = static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(PBEPARAM_it(), param));
  if (pbe == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    return 0;
  }
  // As unsigned values, negative lengths turn huge, so the upper bounds below refuse them too.
  const unsigned ivl = static_cast<unsigned>(EVP_CIPHER_get_iv_length(cipher));
  const unsigned kl = static_cast<unsigned>(EVP_CIPHER_get_key_length(cipher));
  // Derivation needs a positive digest size and a digest name; lacking either, ok stays 0.
  const int mdsize = EVP_MD_get_size(md);
  const char *mdname = EVP_MD_get0_name(md);
  // An absent iteration count means one iteration.
  int iter = pbe->iter != nullptr ? static_cast<int>(ASN1_INTEGER_get(pbe->iter)) : 1;
  // The key and the IV are cut from one digest output: a digest too short
  // for them would hand out bytes never derived.
  if (ivl > EVP_MAX_IV_LENGTH || (mdsize > 0 && ivl > 0 && mdsize < EVP_MAX_IV_LENGTH)) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_IV_LENGTH);
  } else if (kl > EVP_MAX_KEY_LENGTH || (mdsize > 0 && kl > static_cast<unsigned>(mdsize))) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
  } else if (mdsize > 0 && mdname != nullptr) {
    passlen = krvn::evp::pbe_password_length(pass, passlen);
    static const char kEmpty[] = "";
    KRVN_PARAM params[] = {
        KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, const_cast<char *>(pass != nullptr ? pass : kEmpty),
                                          static_cast<size_t>(passlen)),
        KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, pbe->salt->data,
                                          static_cast<size_t>(pbe->salt->length)),
        KRVN_PARAM_construct_int(KRVN_KDF_PARAM_ITER, &iter),
        KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(mdname), 0),
        KRVN_PARAM_construct_end()};
    if (krvn::evp::derive_once(libctx, "PBKDF1", propq, md_tmp, static_cast<size_t>(mdsize), params) == 1) {
      memcpy(key, md_tmp, kl);
      // The key is taken from the front and the IV ends at offset EVP_MAX_IV_LENGTH. If that is
      // 16, an 8-byte key is bytes 0 to 7 and an 8-byte IV is bytes 8 to 15.
      memcpy(iv, md_tmp + (EVP_MAX_IV_LENGTH - ivl), ivl);
      ok = EVP_CipherInit_ex(cctx, cipher, nullptr, key, iv, en_de) ? 1 : 0;
    }
  }
  // The buffers are wiped whole, whichever step failed, so no derived bytes stay on the stack.
  KORVANE_cleanse(md_tmp, sizeof(md_tmp));
  KORVANE_cleanse(key, sizeof(key));
  KORVANE_cleanse(iv, sizeof(iv));
  PBEPARAM_free(pbe);
  return ok;
}

int PKCS5_PBE_keyivgen(EVP_CIPHER_CTX *cctx, const char *pass, int passlen, ASN1_TYPE *param,
                       const EVP_CIPHER *cipher, const EVP_MD *md, int en_de) {
  return PKCS5_PBE_keyivgen_ex(cctx, pass, passlen, param, cipher, md, en_de, nullptr, nullptr);
}

}  // extern "C"
