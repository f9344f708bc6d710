// A buffer encrypted or decrypted under a password-based algorithm
// identifier, DER items and PKCS#8 private keys wrapped and unwrapped with
// it.
#include <climits>

#include "include/internal/pbe.h"
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// The control that reports the length of a MAC-carrying cipher's tag.
constexpr int kCtrlMacLength = 0x16;

using CipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// The tag length of a cipher that carries its own MAC, 0 for any other,
// -1 when the cipher will not say.
int mac_length(EVP_CIPHER_CTX *ctx) {
  // The flag is tested first, so an ordinary cipher counts as 0 without being sent a control it
  // may not know.
  if ((EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(ctx)) & EVP_CIPH_FLAG_CIPHER_WITH_MAC) == 0) return 0;
  const int n = EVP_CIPHER_CTX_ctrl(ctx, kCtrlMacLength, 0, nullptr);
  // Any negative answer is folded into -1, which keeps a refusal apart from a real length of 0.
  return n < 0 ? -1 : n;
}

// Whether the PBE table knows the number as a pseudo-random function.
bool is_prf(int nid) {
  // A number that is no pseudo-random function is an ordinary answer here, so whatever the failed
  // lookup queued is dropped and does not surface as an error of a call that succeeds.
  ERR_set_mark();
  const int found = EVP_PBE_find(EVP_PBE_TYPE_PRF, nid, nullptr, nullptr, nullptr);
  ERR_pop_to_mark();
  return found != 0;
}

// PBES2 with the cipher and the pseudo-random function named (-1: the
// cipher's own), or the PBE algorithm of that number.
X509_ALGOR *choose_algorithm(bool pbes2, int pbe_nid, const EVP_CIPHER *cipher, unsigned char *salt, int saltlen,
                             int iter, KRVN_LIB_CTX *libctx) {
  // The same pbe_nid plays two parts: under PBES2 it is the pseudo-random function used beside the
  // cipher, otherwise it is the whole algorithm and cipher goes unread.
  if (pbes2) return PKCS5_pbe2_set_iv_ex(cipher, iter, salt, saltlen, nullptr, pbe_nid, libctx);
  return PKCS5_pbe_set_ex(pbe_nid, iter, salt, saltlen, libctx);
}

}  // namespace

namespace krvn::pkcs12 {

// One number picks the scheme by what it turns out to name: a cipher gives PBES2 with that cipher,
// anything else is tried as a PBE algorithm. PKCS8_encrypt_ex decides differently, from a
// pseudo-random function number and a separate cipher, so a number that suits one need not suit
// the other. The caller owns the result; null means the identifier could not be built.
X509_ALGOR *algorithm_for_nid(int nid, int iter, unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx,
                              const char *propq) {
  EVP_CIPHER *fetched = nullptr;
  const EVP_CIPHER *cipher = nullptr;
  if (const char *name = OBJ_nid2sn(nid); name != nullptr) {
    // A PBE algorithm's number is expected to miss here, so the errors of the miss are popped
    // before the fallback below is tried.
    ERR_set_mark();
    cipher = krvn::evp::pbe_cipher_by_name(name, libctx, propq, &fetched);
    ERR_pop_to_mark();
  }
  X509_ALGOR *alg = cipher != nullptr ? PKCS5_pbe2_set_iv_ex(cipher, iter, salt, saltlen, nullptr, -1, libctx)
                                      : PKCS5_pbe_set_ex(nid, iter, salt, saltlen, libctx);
  // Released only after the identifier is built, since cipher may be the fetched object itself.
  EVP_CIPHER_free(fetched);
  return alg;
}

}  // namespace krvn::pkcs12

extern "C" {

// Sets up the cipher from the password and the identifier, then runs the input through one update
// and one final call. A cipher with its own MAC has its tag kept at the end of the ciphertext:
// decryption cuts it off first, encryption appends it last. en_de is 0 to decrypt and nonzero to
// encrypt, and the caller frees the new buffer.
unsigned char *PKCS12_pbe_crypt_ex(const X509_ALGOR *algor, const char *pass, int passlen,
                                   const unsigned char *in, int inlen, unsigned char **data, int *datalen,
                                   int en_de, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(algor == nullptr || inlen < 0 || (in == nullptr && inlen > 0), ERR_LIB_PKCS12,
                       ERR_R_PASSED_NULL_PARAMETER, nullptr);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_PKCS12, ERR_R_EVP_LIB, nullptr);
  if (EVP_PBE_CipherInit_ex(algor->algorithm, pass, passlen, algor->parameter, ctx.get(), en_de, libctx, propq) ==
      0)
    return nullptr;
  // The block size and the tag length can be asked for only now that the initialisation has given
  // the context its cipher; both feed the buffer size.
  const int block = EVP_CIPHER_CTX_get_block_size(ctx.get());
  KRVN_RAISE_RETURN_IF(block <= 0, ERR_LIB_PKCS12, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const int mac = mac_length(ctx.get());
  KRVN_RAISE_RETURN_IF(mac < 0, ERR_LIB_PKCS12, ERR_R_INTERNAL_ERROR, nullptr);
  int data_len = inlen;
  if (mac > 0 && en_de == 0) {
    // An input shorter than the tag cannot be split. With a 16-byte tag, 48 bytes give 32 of data
    // and a tag at offset 32, while 10 bytes would give a negative length.
    KRVN_RAISE_RETURN_IF(inlen < mac, ERR_LIB_PKCS12, PKCS12_R_UNSUPPORTED_PKCS12_MODE, nullptr);
    data_len = inlen - mac;
    // The expected tag is handed over before any data, so the cipher has it when it comes to
    // check; the update below then sees only the data_len bytes in front of it.
    KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, mac,
                                             const_cast<unsigned char *>(in + data_len)) <= 0,
                         ERR_LIB_PKCS12, ERR_R_INTERNAL_ERROR, nullptr);
  }
  // Written as a subtraction because the sum on the next line could itself overflow an int.
  KRVN_RAISE_RETURN_IF(inlen > INT_MAX - block - mac, ERR_LIB_PKCS12, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  // Padding can add up to one block. Encrypting 20 bytes with a 16-byte block and a 16-byte tag
  // reserves 52, of which 32 of padded text and 16 of tag are used. A block of at least 1 keeps
  // the size above zero for empty input.
  const auto room = static_cast<size_t>(inlen + block + (en_de != 0 ? mac : 0));
  auto *out = static_cast<unsigned char *>(KRVN_malloc(room));
  if (out == nullptr) return nullptr;
  int n = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &n, in, data_len) == 0) {
    // The whole allocation is wiped, since a failed step does not say how much plaintext it has
    // already written.
    KRVN_clear_free(out, room);
    KRVN_RAISE_RETURN(ERR_LIB_PKCS12, ERR_R_EVP_LIB, nullptr);
  }
  int last = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out + n, &last) == 0) {
    KRVN_clear_free(out, room);
    // When decrypting with padding, a wrong password usually shows up here, hence the hint. A
    // wrong key can still leave valid padding by chance, and then the decoding in
    // PKCS12_item_decrypt_d2i_ex has to catch it. Only a passlen of exactly 0 gets the first text;
    // an empty string passed with -1 gets the second.
    ERR_raise_data(ERR_LIB_PKCS12, PKCS12_R_PKCS12_CIPHERFINAL_ERROR,
                   passlen == 0 ? "empty password" : "maybe wrong password");
    return nullptr;
  }
  n += last;
  if (mac > 0 && en_de != 0) {
    // The tag is ready only after the final call, and goes right behind the last ciphertext byte,
    // where decryption looks for it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, mac, out + n) <= 0) {
      KRVN_clear_free(out, room);
      KRVN_RAISE_RETURN(ERR_LIB_PKCS12, ERR_R_INTERNAL_ERROR, nullptr);
    }
    n += mac;
  }
  // Both outputs are optional and written only on success. The buffer in *data is the one
  // returned, so it must be freed once, not twice.
  if (data != nullptr) *data = out;
  if (datalen != nullptr) *datalen = n;
  return out;
}

unsigned char *PKCS12_pbe_crypt(const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in,
                                int inlen, unsigned char **data, int *datalen, int en_de) {
  return PKCS12_pbe_crypt_ex(algor, pass, passlen, in, inlen, data, datalen, en_de, nullptr, nullptr);
}

X509_SIG *PKCS8_encrypt_ex(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen,
                           unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8,
                           KRVN_LIB_CTX *libctx, const char *propq) {
  // -1 or a pseudo-random function's number means PBES2, which needs a cipher from the caller; any
  // other number is taken as a complete PBE algorithm.
  const bool pbes2 = pbe_nid == -1 || is_prf(pbe_nid);
  KRVN_RAISE_RETURN_IF(pbes2 && cipher == nullptr, ERR_LIB_PKCS12, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  X509_ALGOR *alg = choose_algorithm(pbes2, pbe_nid, cipher, salt, saltlen, iter, libctx);
  KRVN_RAISE_RETURN_IF(alg == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  X509_SIG *sig = PKCS8_set0_pbe_ex(pass, passlen, p8, alg, libctx, propq);
  // The identifier passes to the X509_SIG only on success, so after a failure it is still ours to
  // free.
  if (sig == nullptr) X509_ALGOR_free(alg);
  return sig;
}

X509_SIG *PKCS8_encrypt(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen, unsigned char *salt,
                        int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8) {
  return PKCS8_encrypt_ex(pbe_nid, cipher, pass, passlen, salt, saltlen, iter, p8, nullptr, nullptr);
}

PKCS8_PRIV_KEY_INFO *PKCS8_decrypt_ex(const X509_SIG *p8, const char *pass, int passlen, KRVN_LIB_CTX *libctx,
                                      const char *propq) {
  KRVN_RAISE_RETURN_IF(p8 == nullptr, ERR_LIB_PKCS12, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return static_cast<PKCS8_PRIV_KEY_INFO *>(PKCS12_item_decrypt_d2i_ex(
      p8->algor, PKCS8_PRIV_KEY_INFO_it(), pass, passlen, p8->digest, 1, libctx, propq));
}

PKCS8_PRIV_KEY_INFO *PKCS8_decrypt(const X509_SIG *p8, const char *pass, int passlen) {
  return PKCS8_decrypt_ex(p8, pass, passlen, nullptr, nullptr);
}

// On success the result owns pbe; on failure pbe stays with the caller. p8inf is only encoded and
// remains the caller's either way.
X509_SIG *PKCS8_set0_pbe_ex(const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe,
                            KRVN_LIB_CTX *libctx, const char *propq) {
  ASN1_OCTET_STRING *enc =
      PKCS12_item_i2d_encrypt_ex(pbe, PKCS8_PRIV_KEY_INFO_it(), pass, passlen, p8inf, 1, libctx, propq);
  KRVN_RAISE_RETURN_IF(enc == nullptr, ERR_LIB_PKCS12, PKCS12_R_ENCRYPT_ERROR, nullptr);
  X509_SIG *sig = X509_SIG_new();
  if (sig == nullptr) {
    ASN1_OCTET_STRING_free(enc);
    KRVN_RAISE_RETURN(ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  }
  // X509_SIG_new has filled both fields with empty objects, which would leak if they were simply
  // overwritten.
  X509_ALGOR_free(sig->algor);
  sig->algor = pbe;
  ASN1_OCTET_STRING_free(sig->digest);
  sig->digest = enc;
  return sig;
}

X509_SIG *PKCS8_set0_pbe(const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe) {
  return PKCS8_set0_pbe_ex(pass, passlen, p8inf, pbe, nullptr, nullptr);
}

void *PKCS12_item_decrypt_d2i_ex(const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                 const ASN1_OCTET_STRING *oct, int zbuf, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(oct == nullptr || it == nullptr, ERR_LIB_PKCS12, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  unsigned char *plain = nullptr;
  int plain_len = 0;
  if (PKCS12_pbe_crypt_ex(algor, pass, passlen, oct->data, oct->length, &plain, &plain_len, 0, libctx, propq) ==
      nullptr)
    return nullptr;
  // Decoding advances the pointer it is given, so it works on a copy and plain keeps the start for
  // the wipe.
  const unsigned char *p = plain;
  void *ret = ASN1_item_d2i_ex(nullptr, &p, plain_len, it, libctx, propq);
  // Wiped whatever zbuf says: a decrypted body may hold a key.
  (void)zbuf;
  KRVN_clear_free(plain, static_cast<size_t>(plain_len));
  KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, nullptr);
  return ret;
}

void *PKCS12_item_decrypt_d2i(const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                              const ASN1_OCTET_STRING *oct, int zbuf) {
  return PKCS12_item_decrypt_d2i_ex(algor, it, pass, passlen, oct, zbuf, nullptr, nullptr);
}

ASN1_OCTET_STRING *PKCS12_item_i2d_encrypt_ex(X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                              void *obj, int zbuf, KRVN_LIB_CTX *ctx, const char *propq) {
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> oct(ASN1_OCTET_STRING_new());
  KRVN_RAISE_RETURN_IF(!oct, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  unsigned char *der = nullptr;
  // A null der makes the encoder allocate the buffer itself.
  const int der_len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(obj), &der, it);
  KRVN_RAISE_RETURN_IF(der == nullptr || der_len <= 0, ERR_LIB_PKCS12, PKCS12_R_ENCODE_ERROR, nullptr);
  unsigned char *enc = nullptr;
  int enc_len = 0;
  const bool ok = PKCS12_pbe_crypt_ex(algor, pass, passlen, der, der_len, &enc, &enc_len, 1, ctx, propq) != nullptr;
  (void)zbuf;
  // The encoding is plaintext and may be a private key, so it is wiped before the outcome is
  // looked at, on failure as on success.
  KRVN_clear_free(der, static_cast<size_t>(der_len));
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_PKCS12, PKCS12_R_ENCRYPT_ERROR, nullptr);
  // The string takes over enc without copying, so enc must not be freed here.
  ASN1_STRING_set0(oct.get(), enc, enc_len);
  return oct.release();
}

ASN1_OCTET_STRING *PKCS12_item_i2d_encrypt(X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                           void *obj, int zbuf) {
  return PKCS12_item_i2d_encrypt_ex(algor, it, pass, passlen, obj, zbuf, nullptr, nullptr);
}

}  // extern "C"
