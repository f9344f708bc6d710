// SM2 public-key encryption: C1 = k·G, the mask from the X9.63 derivation
// over the shared point k·P = d·C1, C2 = M xor mask and the check value
// C3 = H(x2 || M || y2), carried as DER SEQUENCE { C1x, C1y, C3, C2 }.
//
// k, d and the shared point are secrets: k lives in secure memory sized to
// bits(n) + 1 before it is drawn, both products take the ladder (the shared
// one the form that leaves its coordinates unpublished), the shared
// coordinates and the mask are wiped on every path, and the check
// value is compared in constant time. A decryption that fails leaves no
// byte of the unverified plaintext behind.
#include <climits>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/ec.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/sm2_crypt.h"
#include "include/korvane/sm2err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

const ASN1_TEMPLATE kCiphertextFields[] = {
    KRVN_ASN1_TT(0, 0, SM2_Ciphertext, C1x, BIGNUM),
    KRVN_ASN1_TT(0, 0, SM2_Ciphertext, C1y, BIGNUM),
    KRVN_ASN1_TT(0, 0, SM2_Ciphertext, C3, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, SM2_Ciphertext, C2, ASN1_OCTET_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(SM2_Ciphertext, SM2_Ciphertext, kCiphertextFields, nullptr)
KRVN_ITEM_FUNCS(SM2_Ciphertext)

namespace {

using OwnedBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedPoint = krvn::Owned<EC_POINT, EC_POINT_clear_free>;
using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedMd = krvn::Owned<EVP_MD, EVP_MD_free>;
using OwnedOctets = krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;
using OwnedCiphertext = krvn::Owned<SM2_Ciphertext, SM2_Ciphertext_free>;

// The byte length of the field prime; 0 for a group without one.
size_t field_bytes(const EC_GROUP *group) {
  const BIGNUM *p = group != nullptr ? EC_GROUP_get0_field(group) : nullptr;
  return p != nullptr ? static_cast<size_t>(BN_num_bytes(p)) : 0;
}

size_t digest_bytes(const EVP_MD *md) {
  const int d = md != nullptr ? EVP_MD_get_size(md) : 0;
  return d > 0 ? static_cast<size_t>(d) : 0;
}

krvn::SecretBytes secret_block(size_t len) {
  return krvn::SecretBytes(static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(len))), len);
}

// Reads every byte whatever it holds, so the time says nothing of where a
// mask first differs from zero; the verdict itself is public, as it draws
// k again or refuses the ciphertext.
bool all_zero(const unsigned char *p, size_t len) {
  unsigned char acc = 0;
  for (size_t i = 0; i < len; ++i) acc = static_cast<unsigned char>(acc | p[i]);
  return krvn::ct::declassify(static_cast<uint32_t>(acc)) == 0;
}

// (x2, y2) = scalar·point, the shared point of either side. The secret
// ladder leaves its coordinates at the field's width and unpublished: the
// general product would hand them out normalised, their length following
// their value.
bool shared_point(const EC_GROUP *group, const BIGNUM *scalar, const EC_POINT *point, BIGNUM *x2, BIGNUM *y2,
                  BN_CTX *ctx) {
  OwnedPoint product(EC_POINT_new(group));
  return product && krvn_ec_scalar_mul_ladder_secret(group, product.get(), scalar, point, ctx) &&
         krvn_ec_ladder_affine_xy(group, product.get(), x2, y2, ctx);
}

// x2 || y2, each exactly F bytes.
bool write_shared_point(const BIGNUM *x, const BIGNUM *y, unsigned char *xy, size_t f) {
  const int len = static_cast<int>(f);
  return BN_bn2binpad(x, xy, len) == len && BN_bn2binpad(y, xy + f, len) == len;
}

// C3 = H(x2 || M || y2) over the shared-point string.
bool check_value(EVP_MD_CTX *mdctx, const EVP_MD *md, const unsigned char *xy, size_t f,
                 const unsigned char *msg, size_t msg_len, unsigned char *out) {
  return EVP_DigestInit_ex(mdctx, md, nullptr) && EVP_DigestUpdate(mdctx, xy, f) &&
         EVP_DigestUpdate(mdctx, msg, msg_len) && EVP_DigestUpdate(mdctx, xy + f, f) &&
         EVP_DigestFinal_ex(mdctx, out, nullptr);
}

// The caller's plaintext buffer is zeroed on the way out unless the
// decryption has succeeded.
class WipeUnlessDone {
 public:
  WipeUnlessDone(unsigned char *buf, size_t len) : buf_(buf), len_(len) {}
  WipeUnlessDone(const WipeUnlessDone &) = delete;
  WipeUnlessDone &operator=(const WipeUnlessDone &) = delete;
  ~WipeUnlessDone() {
    if (!done_ && buf_ != nullptr) std::memset(buf_, 0, len_);
  }
  void done() { done_ = true; }

 private:
  unsigned char *buf_;
  size_t len_;
  bool done_ = false;
};

}  // namespace

extern "C" {

int krvn_sm2_ciphertext_size(const EC_KEY *key, const EVP_MD *digest, size_t msg_len,
                             size_t *ct_size) {
  const size_t f = field_bytes(EC_KEY_get0_ec_group(key));
  const size_t d = digest_bytes(digest);
  if (f == 0 || d == 0 || msg_len > static_cast<size_t>(INT_MAX) || f >= static_cast<size_t>(INT_MAX))
    return 0;
  const int coord = ASN1_object_size(0, static_cast<int>(f) + 1, V_ASN1_INTEGER);
  const int c3 = ASN1_object_size(0, static_cast<int>(d), V_ASN1_OCTET_STRING);
  const int c2 = ASN1_object_size(0, static_cast<int>(msg_len), V_ASN1_OCTET_STRING);
  if (coord < 0 || c3 < 0 || c2 < 0) return 0;
  const long long content = 2LL * coord + c3 + c2;
  if (content > INT_MAX) return 0;
  const int total = ASN1_object_size(1, static_cast<int>(content), V_ASN1_SEQUENCE);
  if (total < 0) return 0;
  *ct_size = static_cast<size_t>(total);
  return 1;
}

int krvn_sm2_plaintext_size(const unsigned char *ct, size_t ct_size, size_t *pt_size) {
  const unsigned char *p = ct;
  OwnedCiphertext value;
  if (ct != nullptr && ct_size <= static_cast<size_t>(LONG_MAX))
    value.reset(d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ct_size)));
  // Bytes after the record would be a second reading of the same ciphertext.
  KRVN_RAISE_RETURN_IF(!value || p != ct + ct_size, ERR_LIB_SM2, SM2_R_INVALID_ENCODING, 0);
  *pt_size = static_cast<size_t>(ASN1_STRING_length(value->C2));
  return 1;
}

int krvn_sm2_encrypt(const EC_KEY *key, const EVP_MD *digest, const uint8_t *msg, size_t msg_len,
                     uint8_t *ciphertext_buf, size_t *ciphertext_len) {
  const EC_GROUP *group = key != nullptr ? EC_KEY_get0_ec_group(key) : nullptr;
  const EC_POINT *pub = key != nullptr ? EC_KEY_get0_public_point(key) : nullptr;
  KRVN_RAISE_RETURN_IF(group == nullptr || pub == nullptr || digest == nullptr ||
                           ciphertext_buf == nullptr || ciphertext_len == nullptr,
                       ERR_LIB_SM2, ERR_R_PASSED_NULL_PARAMETER, 0);
  // An empty message has an empty mask, all zero on every draw: the
  // draw-again rule would never end.
  KRVN_RAISE_RETURN_IF(msg_len == 0 || msg == nullptr || msg_len > static_cast<size_t>(INT_MAX),
                       ERR_LIB_SM2, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_LIB_CTX *libctx = krvn_ec_key_libctx(key);
  const char *propq = krvn_ec_key_get0_propq(key);

  OwnedMdCtx mdctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mdctx, ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  const size_t d = digest_bytes(digest);
  const size_t f = field_bytes(group);
  KRVN_RAISE_RETURN_IF(d == 0 || f == 0, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);

  OwnedPoint kG(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(!kG, ERR_LIB_SM2, ERR_R_EC_LIB, 0);
  OwnedCtx ctx(BN_CTX_secure_new_ex(libctx));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  OwnedBn k(BN_secure_new()), x1(BN_new()), y1(BN_new()), x2(BN_secure_new()),
      y2(BN_secure_new());
  KRVN_RAISE_RETURN_IF(!k || !x1 || !y1 || !x2 || !y2, ERR_LIB_SM2, ERR_R_BN_LIB, 0);

  krvn::SecretBytes xy = secret_block(2 * f);
  krvn::OwnedBytes<> c3(static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(d))));
  if (xy.get() == nullptr || !c3) return 0;
  std::memset(ciphertext_buf, 0, *ciphertext_len);
  krvn::SecretBytes mask = secret_block(msg_len);
  if (mask.get() == nullptr) return 0;

  const BIGNUM *order = EC_GROUP_get0_order(group);
  KRVN_RAISE_RETURN_IF(order == nullptr, ERR_LIB_SM2, ERR_R_EC_LIB, 0);
  // k is as wide as its largest value before it is drawn, so its storage
  // and the ladder's step count never follow its value.
  KRVN_RAISE_RETURN_IF(!BN_set_bit(k.get(), BN_num_bits(order)), ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  BN_set_flags(k.get(), BN_FLG_CONSTTIME);
  for (;;) {
    KRVN_RAISE_RETURN_IF(!krvn_bn_priv_rand_range_fixed_top(k.get(), order, 0, ctx.get()),
                         ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
    // k = 0 would make C1 the point at infinity, which has no encoding; a
    // k drawn again is a public fact.
    if (krvn::ct::declassify(krvn_bn_is_word_fixed_top(k.get(), 0)) != 0) continue;
    KRVN_RAISE_RETURN_IF(
        !EC_POINT_mul(group, kG.get(), k.get(), nullptr, nullptr, ctx.get()) ||
            !EC_POINT_get_affine_coordinates(group, kG.get(), x1.get(), y1.get(), ctx.get()) ||
            !shared_point(group, k.get(), pub, x2.get(), y2.get(), ctx.get()),
        ERR_LIB_SM2, ERR_R_EC_LIB, 0);
    KRVN_RAISE_RETURN_IF(!write_shared_point(x2.get(), y2.get(), xy.get(), f), ERR_LIB_SM2,
                         ERR_R_INTERNAL_ERROR, 0);
    KRVN_RAISE_RETURN_IF(!krvn_ecdh_kdf_X9_63(mask.get(), msg_len, xy.get(), 2 * f, nullptr, 0,
                                              digest, libctx, propq),
                         ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
    if (!all_zero(mask.get(), msg_len)) break;
    KORVANE_cleanse(xy.get(), xy.size());
  }
  unsigned char *c2 = mask.get();
  for (size_t i = 0; i < msg_len; ++i) c2[i] = static_cast<unsigned char>(c2[i] ^ msg[i]);

  OwnedMd fetched(EVP_MD_fetch(libctx, EVP_MD_get0_name(digest), propq));
  KRVN_RAISE_RETURN_IF(!fetched, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(!check_value(mdctx.get(), fetched.get(), xy.get(), f, msg, msg_len, c3.get()),
                       ERR_LIB_SM2, ERR_R_EVP_LIB, 0);

  OwnedOctets c3_field(ASN1_OCTET_STRING_new()), c2_field(ASN1_OCTET_STRING_new());
  KRVN_RAISE_RETURN_IF(!c3_field || !c2_field, ERR_LIB_SM2, ERR_R_ASN1_LIB, 0);
  KRVN_RAISE_RETURN_IF(!ASN1_OCTET_STRING_set(c3_field.get(), c3.get(), static_cast<int>(d)) ||
                           !ASN1_OCTET_STRING_set(c2_field.get(), c2, static_cast<int>(msg_len)),
                       ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
  const SM2_Ciphertext record = {x1.get(), y1.get(), c3_field.get(), c2_field.get()};
  const int len = i2d_SM2_Ciphertext(&record, nullptr);
  KRVN_RAISE_RETURN_IF(len < 0, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
  // The caller's size is the buffer's: a longer encoding is not written.
  KRVN_RAISE_RETURN_IF(static_cast<size_t>(len) > *ciphertext_len, ERR_LIB_SM2,
                       SM2_R_BUFFER_TOO_SMALL, 0);
  unsigned char *out = ciphertext_buf;
  KRVN_RAISE_RETURN_IF(i2d_SM2_Ciphertext(&record, &out) != len, ERR_LIB_SM2,
                       ERR_R_INTERNAL_ERROR, 0);
  *ciphertext_len = static_cast<size_t>(len);
  return 1;
}

int krvn_sm2_decrypt(const EC_KEY *key, const EVP_MD *digest, const uint8_t *ciphertext,
                     size_t ciphertext_len, uint8_t *ptext_buf, size_t *ptext_len) {
  KRVN_RAISE_RETURN_IF(key == nullptr || ptext_buf == nullptr || ptext_len == nullptr, ERR_LIB_SM2,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  const EC_GROUP *group = EC_KEY_get0_ec_group(key);
  const size_t f = field_bytes(group);
  const size_t d = digest_bytes(digest);
  WipeUnlessDone wipe(ptext_buf, *ptext_len);
  if (f == 0 || d == 0) return 0;
  std::memset(ptext_buf, 0xFF, *ptext_len);

  const unsigned char *p = ciphertext;
  OwnedCiphertext value;
  if (ciphertext != nullptr && ciphertext_len <= static_cast<size_t>(LONG_MAX))
    value.reset(d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ciphertext_len)));
  // Bytes after the record would be a second reading of the same ciphertext.
  KRVN_RAISE_RETURN_IF(!value || p != ciphertext + ciphertext_len, ERR_LIB_SM2, SM2_R_ASN1_ERROR,
                       0);
  KRVN_RAISE_RETURN_IF(static_cast<size_t>(ASN1_STRING_length(value->C3)) != d, ERR_LIB_SM2,
                       SM2_R_INVALID_ENCODING, 0);
  const size_t msg_len = static_cast<size_t>(ASN1_STRING_length(value->C2));
  const unsigned char *c2 = ASN1_STRING_get0_data(value->C2);
  KRVN_RAISE_RETURN_IF(*ptext_len < msg_len, ERR_LIB_SM2, SM2_R_BUFFER_TOO_SMALL, 0);
  // An empty C2 has an all-zero (empty) mask, which no encryption gives.
  KRVN_RAISE_RETURN_IF(msg_len == 0, ERR_LIB_SM2, SM2_R_INVALID_ENCODING, 0);

  KRVN_LIB_CTX *libctx = krvn_ec_key_libctx(key);
  OwnedCtx ctx(BN_CTX_secure_new_ex(libctx));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  OwnedBn x2(BN_secure_new()), y2(BN_secure_new());
  KRVN_RAISE_RETURN_IF(!x2 || !y2, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  krvn::SecretBytes mask = secret_block(msg_len);
  krvn::SecretBytes xy = secret_block(2 * f);
  krvn::OwnedBytes<> computed(static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(d))));
  if (mask.get() == nullptr || xy.get() == nullptr || !computed) return 0;

  const BIGNUM *priv = EC_KEY_get0_private_scalar(key);
  OwnedPoint c1(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(
      priv == nullptr || !c1 ||
          !EC_POINT_set_affine_coordinates(group, c1.get(), value->C1x, value->C1y, ctx.get()) ||
          !shared_point(group, priv, c1.get(), x2.get(), y2.get(), ctx.get()),
      ERR_LIB_SM2, ERR_R_EC_LIB, 0);
  KRVN_RAISE_RETURN_IF(!write_shared_point(x2.get(), y2.get(), xy.get(), f) ||
                           !krvn_ecdh_kdf_X9_63(mask.get(), msg_len, xy.get(), 2 * f, nullptr, 0,
                                                digest, libctx, krvn_ec_key_get0_propq(key)),
                       ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(all_zero(mask.get(), msg_len), ERR_LIB_SM2, SM2_R_INVALID_ENCODING, 0);
  for (size_t i = 0; i < msg_len; ++i)
    ptext_buf[i] = static_cast<unsigned char>(c2[i] ^ mask.get()[i]);

  OwnedMdCtx mdctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mdctx, ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  KRVN_RAISE_RETURN_IF(!check_value(mdctx.get(), digest, xy.get(), f, ptext_buf, msg_len,
                                    computed.get()),
                       ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  // Whether the check value matches is the decryption's public answer.
  KRVN_RAISE_RETURN_IF(krvn::ct::declassify(CRYPTO_memcmp(computed.get(), ASN1_STRING_get0_data(value->C3), d)) != 0,
                       ERR_LIB_SM2, SM2_R_INVALID_DIGEST, 0);
  *ptext_len = msg_len;
  wipe.done();
  return 1;
}

}  // extern "C"
