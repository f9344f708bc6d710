// Private keys as PKCS#8, plain or encrypted, in DER or PEM: through the
// provider encoders, else converted by the key methods and encrypted
// here; the encrypted DER form read back; and the two PKCS#8 records as
// PEM blocks of their own.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// Writes private keys as PKCS#8 in DER or PEM, and reads the encrypted DER form back. The exported
// key writers all go through write_pkcs8 and differ in the output form and in whether they name a
// cipher or a PBE nid, where -1 stands for no nid. write_pkcs8 settles the passphrase source
// first, then uses the provider encoders or falls to write_legacy, which builds the PKCS#8 record
// itself. The PEM side of that route ends in the record writers further down.
constexpr int kSelPrivateKey = KRVN_KEYMGMT_SELECT_ALL;
constexpr char kEncryptedName[] = "ENCRYPTED PRIVATE KEY";
constexpr char kPlainName[] = "PRIVATE KEY";

using krvn::pem::d2i_as_void;
using krvn::pem::i2d_as_void;

// The key methods' PKCS#8: converted, encrypted when a cipher or a PBE
// algorithm is named, written.
int write_legacy(BIO *bp, const EVP_PKEY *x, bool der, int nid, const EVP_CIPHER *enc, const char *kstr, int klen,
                 pem_password_cb *cb, void *u, const char *func) {
  PKCS8_PRIV_KEY_INFO *p8inf = EVP_PKEY2PKCS8(x);
  if (p8inf == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_PEM, PEM_R_ERROR_CONVERTING_PRIVATE_KEY);
    return 0;
  }
  int ret = 0;
  // Plain output needs both to be absent; a nid other than -1 leads to encryption even when enc is
  // null.
  if (enc == nullptr && nid == -1) {
    ret = der ? i2d_PKCS8_PRIV_KEY_INFO_bio(bp, p8inf) : PEM_write_bio_PKCS8_PRIV_KEY_INFO(bp, p8inf);
  } else {
    char buf[PEM_BUFSIZE];
    // A passphrase from the caller is used with its own klen, and buf is filled only when there is
    // none.
    if (kstr == nullptr) {
      klen = krvn::pem::ask_passphrase(func, cb, buf, 1, u, PEM_R_READ_KEY);
      kstr = buf;
    }
    // A failed question comes back as -1 and skips the encryption, leaving ret at 0. An empty
    // passphrase has length 0 and is still accepted.
    X509_SIG *p8 = klen >= 0 ? PKCS8_encrypt(nid, enc, kstr, klen, nullptr, 0, 0, p8inf) : nullptr;
    // kstr may point into buf, so the wipe has to follow the encryption; nothing reads kstr
    // afterwards.
    KORVANE_cleanse(buf, sizeof buf);
    if (p8 != nullptr) ret = der ? i2d_PKCS8_bio(bp, p8) : PEM_write_bio_PKCS8(bp, p8);
    X509_SIG_free(p8);
  }
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  return ret > 0 ? 1 : 0;
}

int write_pkcs8(BIO *bp, const EVP_PKEY *x, bool der, int nid, const EVP_CIPHER *enc, const char *kstr, int klen,
                pem_password_cb *cb, void *u, const char *func) {
  KRVN_ENCODER_CTX *ectx = KRVN_ENCODER_CTX_new_for_pkey(x, kSelPrivateKey, der ? "DER" : "PEM", "PrivateKeyInfo",
                                                         nullptr);
  if (ectx == nullptr) return 0;
  const auto *pass = reinterpret_cast<const unsigned char *>(kstr);
  // Done before the route is chosen, so both routes see the same source. With kstr and cb null and
  // u pointing to "secret", pass becomes u and klen becomes 6, and write_legacy then has no reason
  // to ask.
  krvn::pem::default_passphrase(&pass, &klen, &cb, u);
  kstr = reinterpret_cast<const char *>(pass);
  int ret = 0;
  // set_encoder_passphrase can pass on a cipher but not a PBE nid, so a nid takes the legacy route
  // even if encoders exist. Once the encoder route is taken, its failure is final and write_legacy
  // is not tried.
  if (nid == -1 && KRVN_ENCODER_CTX_get_num_encoders(ectx) != 0) {
    if (krvn::pem::set_encoder_passphrase(ectx, enc, pass, klen, cb, u) != 0) ret = KRVN_ENCODER_to_bio(ectx, bp);
  } else {
    ret = write_legacy(bp, x, der, nid, enc, kstr, klen, cb, u, func);
  }
  KRVN_ENCODER_CTX_free(ectx);
  return ret;
}

}  // namespace

extern "C" {

int PEM_write_bio_PKCS8PrivateKey(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen,
                                  pem_password_cb *cb, void *u) {
  // __func__ travels down so that errors are recorded against the function the caller used, not
  // the shared helper.
  return write_pkcs8(bp, x, false, -1, enc, kstr, klen, cb, u, __func__);
}

int PEM_write_bio_PKCS8PrivateKey_nid(BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen,
                                      pem_password_cb *cb, void *u) {
  return write_pkcs8(bp, x, false, nid, nullptr, kstr, klen, cb, u, __func__);
}

int i2d_PKCS8PrivateKey_bio(BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen,
                            pem_password_cb *cb, void *u) {
  return write_pkcs8(bp, x, true, -1, enc, kstr, klen, cb, u, __func__);
}

int i2d_PKCS8PrivateKey_nid_bio(BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen,
                                pem_password_cb *cb, void *u) {
  return write_pkcs8(bp, x, true, nid, nullptr, kstr, klen, cb, u, __func__);
}

EVP_PKEY *d2i_PKCS8PrivateKey_bio(BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u) {
  auto *sig = d2i_PKCS8_bio(bp, nullptr);
  if (sig == nullptr) return nullptr;
  char buf[PEM_BUFSIZE];
  const int klen = krvn::pem::ask_passphrase(__func__, cb, buf, 0, u, PEM_R_BAD_PASSWORD_READ);
  PKCS8_PRIV_KEY_INFO *p8inf = klen >= 0 ? PKCS8_decrypt(sig, buf, klen) : nullptr;
  // The record and the passphrase are released before the result is tested, so the early return
  // below has nothing left to clean up.
  X509_SIG_free(sig);
  KORVANE_cleanse(buf, sizeof buf);
  if (p8inf == nullptr) return nullptr;
  EVP_PKEY *key = EVP_PKCS82PKEY(p8inf);
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  // The old *x is freed, so it must be null or a valid key on entry. The returned pointer and *x
  // then share one reference, and on failure *x is left alone.
  if (key != nullptr && x != nullptr) {
    EVP_PKEY_free(*x);
    *x = key;
  }
  return key;
}

X509_SIG *PEM_read_bio_PKCS8(BIO *bp, X509_SIG **x, pem_password_cb *cb, void *u) {
  // This name has no alias row, so only a block called exactly that is taken. The result is still
  // encrypted: cb serves just the PEM header encryption, not the PKCS#8 layer inside.
  return static_cast<X509_SIG *>(PEM_ASN1_read_bio(d2i_as_void<X509_SIG, d2i_X509_SIG>, kEncryptedName, bp,
                                                   reinterpret_cast<void **>(x), cb, u));
}

int PEM_write_bio_PKCS8(BIO *bp, const X509_SIG *x) {
  // No cipher is passed because the record already carries its own encryption.
  return PEM_ASN1_write_bio(i2d_as_void<X509_SIG, i2d_X509_SIG>, kEncryptedName, bp, x, nullptr, nullptr, 0,
                            nullptr, nullptr);
}

PKCS8_PRIV_KEY_INFO *PEM_read_bio_PKCS8_PRIV_KEY_INFO(BIO *bp, PKCS8_PRIV_KEY_INFO **x, pem_password_cb *cb,
                                                      void *u) {
  // Matches "PRIVATE KEY" exactly; a typed name such as "RSA PRIVATE KEY" is skipped, since the
  // key type lookup runs only for "ANY PRIVATE KEY".
  return static_cast<PKCS8_PRIV_KEY_INFO *>(
      PEM_ASN1_read_bio(d2i_as_void<PKCS8_PRIV_KEY_INFO, d2i_PKCS8_PRIV_KEY_INFO>, kPlainName, bp,
                        reinterpret_cast<void **>(x), cb, u));
}

int PEM_write_bio_PKCS8_PRIV_KEY_INFO(BIO *bp, const PKCS8_PRIV_KEY_INFO *x) {
  return PEM_ASN1_write_bio(i2d_as_void<PKCS8_PRIV_KEY_INFO, i2d_PKCS8_PRIV_KEY_INFO>, kPlainName, bp, x, nullptr,
                            nullptr, 0, nullptr, nullptr);
}

}  // extern "C"
