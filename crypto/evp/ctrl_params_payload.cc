// Key parameters of a legacy key, read from its key structure: the value
// steps of the key-parameter table. Each finds its value, points p2 at it
// and lets the default step write it into the caller's record.
#include <cstring>

#include "crypto/evp/ctrl_params_local.h"
#include "runtime/runtime.h"
#include "include/internal/ec.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"

namespace krvn::xlate {

namespace {

// RSA keys hold at most ten primes: two and eight extra.
constexpr size_t kMaxExtraPrimes = 8;

using OwnedBnCtx = krvn::Owned<BN_CTX, BN_CTX_free>;

// On entry p2 is the key being read, not a value. write_bn and write_octets put the value in its
// place, so whatever a step needs from the key has to be fetched before either runs; afterwards
// this cast would take a number or bytes for a key.
const EVP_PKEY *key_of(const ctrl_translation_ctx *ctx) { return static_cast<const EVP_PKEY *>(ctx->p2); }

int base_type(const ctrl_translation_ctx *ctx) { return EVP_PKEY_get_base_id(key_of(ctx)); }

// The cast to T is unchecked, so a typed use has to follow a test of the base type: legacy<DH> on
// an EC key would read the wrong structure. legacy<void> only compares the pointer with null,
// which is why holds_legacy may run before that test.
template <typename T>
const T *legacy(const ctrl_translation_ctx *ctx) {
  return static_cast<const T *>(evp_pkey_get_legacy(const_cast<EVP_PKEY *>(key_of(ctx))));
}

// The key types a step serves, by base type; a key of those types that
// holds no key structure serves nothing.
bool holds_legacy(const ctrl_translation_ctx *ctx) { return legacy<void>(ctx) != nullptr; }

bool record_is(const ctrl_translation_ctx *ctx, uint32_t type) { return ctx->params->data_type == type; }

// The number as the caller's unsigned integer record; a missing number or
// another record type answers 0.
int write_bn(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, const BIGNUM *bn) {
  // Null is how an absent part ends in a quiet 0 with no error queued here: the private exponent
  // of a public RSA key, say, or an extra prime the key does not have.
  if (bn == nullptr || !record_is(ctx, KRVN_PARAM_UNSIGNED_INTEGER)) return 0;
  ctx->p2 = const_cast<BIGNUM *>(bn);
  return default_fixup_args(state, row, ctx);
}

// Bytes as the caller's octet string record.
int write_octets(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, unsigned char *buf, size_t len) {
  // The record type is not looked at here, so callers test for an octet string first. The bytes
  // remain the caller's and must stay allocated until the default step has returned.
  ctx->p2 = buf;
  ctx->sz = len;
  return default_fixup_args(state, row, ctx);
}

bool is_rsa(const ctrl_translation_ctx *ctx) {
  const int t = base_type(ctx);
  // RSA-PSS keys have a base type of their own but the same RSA structure, so both types must pass
  // or PSS keys would yield no parameters.
  return (t == EVP_PKEY_RSA || t == EVP_PKEY_RSA_PSS) && holds_legacy(ctx);
}

enum class Ffc { kP, kQ, kG };

// With raise false an unsupported key type still answers 0 but queues nothing. Only the step for p
// passes true, so asking such a key for p, q and g in turn leaves one error instead of three.
int get_ffc_payload(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, Ffc which, bool raise) {
  if (!holds_legacy(ctx)) return 0;
  const BIGNUM *p = nullptr;
  const BIGNUM *q = nullptr;
  const BIGNUM *g = nullptr;
  switch (base_type(ctx)) {
    case EVP_PKEY_DH: DH_get0_pqg(legacy<DH>(ctx), &p, &q, &g); break;
    case EVP_PKEY_DSA: DSA_get0_pqg(legacy<DSA>(ctx), &p, &q, &g); break;
    default:
      if (raise) ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE);
      return 0;
  }
  return write_bn(state, row, ctx, which == Ffc::kP ? p : which == Ffc::kQ ? q : g);
}

enum class RsaPart { kN, kE, kD };

int get_rsa_key_part(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, RsaPart which) {
  if (!is_rsa(ctx)) return 0;
  const BIGNUM *n = nullptr;
  const BIGNUM *e = nullptr;
  const BIGNUM *d = nullptr;
  RSA_get0_key(legacy<RSA>(ctx), &n, &e, &d);
  return write_bn(state, row, ctx, which == RsaPart::kN ? n : which == RsaPart::kE ? e : d);
}

// The i-th extra prime's value of the key, or null when it has fewer.
enum class Extra { kPrime, kExponent, kCoefficient };

const BIGNUM *extra_of(const RSA *rsa, size_t i, Extra which) {
  const int count = RSA_get_multi_prime_extra_count(rsa);
  // The getters below take no array length, so a count above the eight slots has to be refused
  // before they write. The test of i keeps the result to slots they fill: a three-prime key has a
  // count of 1, so i = 0 is answered and i = 1 gives null.
  if (count <= 0 || static_cast<size_t>(count) > kMaxExtraPrimes || i >= static_cast<size_t>(count)) return nullptr;
  const BIGNUM *values[kMaxExtraPrimes] = {};
  const BIGNUM *others[kMaxExtraPrimes] = {};
  int ok = 0;
  if (which == Extra::kPrime)
    ok = RSA_get0_multi_prime_factors(rsa, values);
  else if (which == Extra::kExponent)
    ok = RSA_get0_multi_prime_crt_params(rsa, values, others);
  else
    ok = RSA_get0_multi_prime_crt_params(rsa, others, values);
  return ok != 0 ? values[i] : nullptr;
}

}  // namespace

// An EC key without a group takes the same path as one whose curve has no name: name stays null
// and the step succeeds with the record untouched.
int get_payload_group_name(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const char *name = nullptr;
  if (!holds_legacy(ctx)) return 0;
  switch (base_type(ctx)) {
    case EVP_PKEY_DH:
      name = krvn_ffc_named_group_name(krvn_ffc_named_group_by_nid(DH_get_nid(legacy<DH>(ctx))));
      break;
    case EVP_PKEY_EC: {
      const EC_GROUP *group = EC_KEY_get0_ec_group(legacy<EC_KEY>(ctx));
      if (group != nullptr) name = krvn_ec_curve_nid2name(EC_GROUP_get_curve_nid(group));
      break;
    }
    default: KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE, 0);
  }
  // A key of unnamed parameters has no group name to give.
  if (name == nullptr) return 1;
  // The record type is tested only once there is a name to write, so a key without one succeeds
  // whatever type the caller passed.
  if (!record_is(ctx, KRVN_PARAM_UTF8_STRING)) return 0;
  ctx->p2 = const_cast<char *>(name);
  return default_fixup_args(state, row, ctx);
}

int get_payload_private_key(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  // The record test comes first, so a wrong record type answers 0 without an error even for a key
  // type that would otherwise raise one.
  if (!record_is(ctx, KRVN_PARAM_UNSIGNED_INTEGER) || !holds_legacy(ctx)) return 0;
  switch (base_type(ctx)) {
    case EVP_PKEY_DH: return write_bn(state, row, ctx, DH_get0_private_key(legacy<DH>(ctx)));
    case EVP_PKEY_EC: return write_bn(state, row, ctx, EC_KEY_get0_private_scalar(legacy<EC_KEY>(ctx)));
    default: KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE, 0);
  }
}

int get_payload_public_key(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  if (!holds_legacy(ctx)) return 0;
  switch (base_type(ctx)) {
    case EVP_PKEY_DH:
    case EVP_PKEY_DHX: {
      const DH *dh = legacy<DH>(ctx);
      const BIGNUM *pub = DH_get0_public_key(dh);
      // The caller's record type picks the form of a DH public key: a plain number here, or below
      // a byte string of fixed length.
      if (record_is(ctx, KRVN_PARAM_UNSIGNED_INTEGER)) return write_bn(state, row, ctx, pub);
      const BIGNUM *p = DH_get0_prime(dh);
      if (!record_is(ctx, KRVN_PARAM_OCTET_STRING) || pub == nullptr || p == nullptr) return 0;
      // The prime sets the length, so the string has one size for a given group. With a 2048-bit
      // prime len is 256, and a public value of 255 bytes gets one leading zero.
      const int len = BN_num_bytes(p);
      // At least one byte is requested, because a request for none may return null and would then
      // pass for a failed allocation.
      krvn::OwnedBytes<> buf(static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(len > 0 ? len : 1))));
      // BN_bn2binpad answers -1 when the number needs more than len bytes, so a public value
      // longer than the prime is refused and not cut.
      if (buf.get() == nullptr || BN_bn2binpad(pub, buf.get(), len) < 0) return 0;
      return write_octets(state, row, ctx, buf.get(), static_cast<size_t>(len));
    }
    case EVP_PKEY_DSA: return write_bn(state, row, ctx, DSA_get0_public_key(legacy<DSA>(ctx)));
    case EVP_PKEY_EC: {
      if (!record_is(ctx, KRVN_PARAM_OCTET_STRING)) return 0;
      const EC_KEY *ec = legacy<EC_KEY>(ctx);
      const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
      const EC_POINT *point = EC_KEY_get0_public_point(ec);
      if (group == nullptr || point == nullptr) return 0;
      OwnedBnCtx bnctx(BN_CTX_new_ex(krvn_ec_key_libctx(ec)));
      if (bnctx.get() == nullptr) return 0;
      unsigned char *raw = nullptr;
      // The compressed form is one tag byte and the x coordinate: 33 bytes for a P-256 key.
      const size_t len = EC_POINT_point2oct_alloc(group, point, POINT_CONVERSION_COMPRESSED, &raw, bnctx.get());
      // Ownership is taken before the length is tested, so every return from here on frees the
      // bytes. They go when this case returns, and ctx->p2 must not be read after that.
      krvn::OwnedBytes<> buf(raw);
      if (len == 0) return 0;
      return write_octets(state, row, ctx, buf.get(), len);
    }
    default: KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE, 0);
  }
}

int get_payload_public_key_ec(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  KRVN_RAISE_RETURN_IF(base_type(ctx) != EVP_PKEY_EC, ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE, 0);
  if (!record_is(ctx, KRVN_PARAM_UNSIGNED_INTEGER)) return 0;
  const EC_KEY *ec = legacy<EC_KEY>(ctx);
  if (ec == nullptr) return 0;
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
  const EC_POINT *point = EC_KEY_get0_public_point(ec);
  if (group == nullptr || point == nullptr) return 0;
  OwnedBnCtx bnctx(BN_CTX_new_ex(krvn_ec_key_libctx(ec)));
  if (bnctx.get() == nullptr) return 0;
  krvn::BnCtxScope frame(bnctx.get());
  BIGNUM *x = frame.get();
  BIGNUM *y = frame.get();
  // Both coordinates are computed whichever one is wanted. Testing y alone is enough where a
  // failed request makes later ones from the same context fail too, as with BN_CTX_get.
  if (y == nullptr || EC_POINT_get_affine_coordinates(group, point, x, y, bnctx.get()) == 0) return 0;
  // Only the first two characters of the record's key decide, so a longer name starting with qx
  // also selects x. A key with neither prefix answers 0.
  const bool want_x = std::strncmp(ctx->params->key, "qx", 2) == 0;
  if (!want_x && std::strncmp(ctx->params->key, "qy", 2) != 0) return 0;
  // x and y belong to frame, so the default step has to finish with the number before this
  // function returns.
  return write_bn(state, row, ctx, want_x ? x : y);
}

int get_dh_dsa_payload_p(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_ffc_payload(state, row, ctx, Ffc::kP, true);
}

int get_dh_dsa_payload_q(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_ffc_payload(state, row, ctx, Ffc::kQ, false);
}

int get_dh_dsa_payload_g(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_ffc_payload(state, row, ctx, Ffc::kG, false);
}

int get_rsa_payload_n(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_key_part(state, row, ctx, RsaPart::kN);
}

int get_rsa_payload_e(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_key_part(state, row, ctx, RsaPart::kE);
}

int get_rsa_payload_d(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_key_part(state, row, ctx, RsaPart::kD);
}

// k counts all primes from zero: 0 is p, 1 is q, and from 2 on the extra primes start again at
// index 0. The last of ten primes is k = 9, extra prime 7. A k beyond the key's primes gets null
// from extra_of and answers 0.
int get_rsa_payload_factor(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k) {
  if (!is_rsa(ctx)) return 0;
  const RSA *rsa = legacy<RSA>(ctx);
  if (k >= 2) return write_bn(state, row, ctx, extra_of(rsa, k - 2, Extra::kPrime));
  const BIGNUM *p = nullptr;
  const BIGNUM *q = nullptr;
  RSA_get0_factors(rsa, &p, &q);
  return write_bn(state, row, ctx, k == 0 ? p : q);
}

int get_rsa_payload_exponent(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k) {
  if (!is_rsa(ctx)) return 0;
  const RSA *rsa = legacy<RSA>(ctx);
  if (k >= 2) return write_bn(state, row, ctx, extra_of(rsa, k - 2, Extra::kExponent));
  const BIGNUM *dmp1 = nullptr;
  const BIGNUM *dmq1 = nullptr;
  RSA_get0_crt_params(rsa, &dmp1, &dmq1, nullptr);
  return write_bn(state, row, ctx, k == 0 ? dmp1 : dmq1);
}

// The first two primes share a single coefficient, so the extra ones start at k = 1 here and not
// at 2. A ten-prime key therefore has exponents for k = 0 to 9 but coefficients only for k = 0 to
// 8.
int get_rsa_payload_coefficient(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k) {
  if (!is_rsa(ctx)) return 0;
  const RSA *rsa = legacy<RSA>(ctx);
  if (k >= 1) return write_bn(state, row, ctx, extra_of(rsa, k - 1, Extra::kCoefficient));
  const BIGNUM *iqmp = nullptr;
  RSA_get0_crt_params(rsa, nullptr, nullptr, &iqmp);
  return write_bn(state, row, ctx, iqmp);
}

int get_ec_decoded_from_explicit_params(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  KRVN_RAISE_RETURN_IF(base_type(ctx) != EVP_PKEY_EC, ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_TYPE, 0);
  if (!record_is(ctx, KRVN_PARAM_INTEGER)) return 0;
  const EC_KEY *ec = legacy<EC_KEY>(ctx);
  // An EC key without a group raises an error here, where the other EC steps answer a quiet 0.
  KRVN_RAISE_RETURN_IF(ec == nullptr || EC_KEY_get0_ec_group(ec) == nullptr, ERR_LIB_EVP, EVP_R_INVALID_KEY, 0);
  // This value travels in p1 as an int, not behind p2. Any nonzero answer becomes 1, so the record
  // holds 0 or 1.
  ctx->p1 = EC_KEY_decoded_from_explicit_params(ec) != 0 ? 1 : 0;
  return default_fixup_args(state, row, ctx);
}

}  // namespace krvn::xlate
