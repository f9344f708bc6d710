// The key derivation of PKCS #12 (RFC 7292 appendix B.2): the diversifier
// block D, salt and password stretched to whole hash blocks, hashed and
// re-hashed, and the blocks of I stepped by the output for every next
// piece. The caller gives the password already in its BMP encoding.
#include <cstdint>
#include <cstring>

#include "include/korvane/evp.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/kdfs/password_inputs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::PasswordInputs;

// Stretches password and salt into key bytes by hashing a block filled with the id, followed by
// the padded salt and password, and re-hashing the result iter times in total. The setter stores
// digest, inputs, id and count in the context, and the derive entry applies its parameters, checks
// the inputs and passes the lot to pkcs12kdf_derive. When one digest is too short for the request,
// that function modifies its salt and password blocks with the last digest and hashes again. The
// order matters, as each round builds on the blocks left by the one before.
struct KDF_PKCS12 {
  void *provctx;
  PasswordInputs in;
  uint64_t iter;
  int id;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_PKCS12, kdf::Provider<&KDF_PKCS12::provctx>,
                             krvn::prov::PasswordInputsAt<&KDF_PKCS12::in>, kdf::Value<&KDF_PKCS12::iter>,
                             kdf::Value<&KDF_PKCS12::id>>;

int kdf_pkcs12_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PKCS12 *>(vctx);
  if (params == nullptr) return 1;
  if (set_inputs(ctx->in, params, libctx_of(ctx)) == 0) return 0;
  // An absent id keeps the stored one. The full int is kept here; only its low byte enters the
  // derivation.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "id"); p != nullptr && KRVN_PARAM_get_int(p, &ctx->id) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_ITER);
      p != nullptr && KRVN_PARAM_get_uint64(p, &ctx->iter) == 0)
    return 0;
  return 1;
}

// A copy of src repeated to fill len bytes (len a whole number of blocks).
void fill_repeating(unsigned char *dst, size_t len, const unsigned char *src, size_t srclen) {
  // srclen must not be zero, because of the modulo. The last copy may be partial: 64 bytes from a
  // 20-byte digest are three copies and 4 more bytes.
  for (size_t i = 0; i < len; ++i) dst[i] = src[i % srclen];
}

int pkcs12kdf_derive(const unsigned char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, int id,
                     uint64_t iter, const EVP_MD *md, unsigned char *out, size_t n) {
  EVP_MD_CTX *mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_EVP_LIB);
    return 0;
  }
  const int vi = md != nullptr ? EVP_MD_get_block_size(md) : 0;
  const int ui = md != nullptr ? EVP_MD_get_size(md) : 0;
  // Both sizes must be positive, as v is a divisor below and u sizes a buffer and drives the
  // output loop.
  if (vi <= 0 || ui <= 0) {
    EVP_MD_CTX_free(mctx);
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_SIZE);
    return 0;
  }
  const size_t v = static_cast<size_t>(vi), u = static_cast<size_t>(ui);
  // Rounds each length up to whole blocks: with v = 64, an 8-byte salt gives slen = 64 and a
  // 66-byte password gives plen = 128. An empty input gives 0 and adds no block.
  const size_t slen = v * ((saltlen + v - 1) / v), plen = passlen == 0 ? 0 : v * ((passlen + v - 1) / v);
  const size_t ilen = slen + plen;
  auto *D = static_cast<unsigned char *>(KRVN_malloc(v));
  auto *A = static_cast<unsigned char *>(KRVN_malloc(u));
  auto *B = static_cast<unsigned char *>(KRVN_malloc(v));
  // At least one byte is requested, since an allocation of zero bytes may return null and would
  // look like a failure. The wipe at the end uses the same size.
  auto *I = static_cast<unsigned char *>(KRVN_malloc(ilen == 0 ? 1 : ilen));
  int ok = D != nullptr && A != nullptr && B != nullptr && I != nullptr;
  if (ok) {
    std::memset(D, id & 0xff, v);
    // A non-zero slen implies a non-zero saltlen, which fill_repeating requires; the same goes for
    // the password.
    if (slen != 0) fill_repeating(I, slen, salt, saltlen);
    if (plen != 0) fill_repeating(I + slen, plen, pass, passlen);
  }
  while (ok) {
    ok = EVP_DigestInit_ex(mctx, md, nullptr) != 0 && EVP_DigestUpdate(mctx, D, v) != 0 &&
         EVP_DigestUpdate(mctx, I, ilen) != 0 && EVP_DigestFinal_ex(mctx, A, nullptr) != 0;
    for (uint64_t j = 1; ok && j < iter; ++j)
      ok = EVP_DigestInit_ex(mctx, md, nullptr) != 0 && EVP_DigestUpdate(mctx, A, u) != 0 &&
           EVP_DigestFinal_ex(mctx, A, nullptr) != 0;
    if (!ok) break;
    const size_t take = n < u ? n : u;
    std::memcpy(out, A, take);
    if (u >= n) break;
    n -= u;
    out += u;
    fill_repeating(B, v, A, u);
    // Ij = (Ij + B + 1) mod 2^(8v), last byte first.
    for (size_t j = 0; j < ilen; j += v) {
      // Starting the carry at 1 supplies the "+ 1" of the formula. It restarts for each block, as
      // the blocks are separate numbers.
      unsigned int carry = 1;
      for (size_t k = v; k-- > 0;) {
        // With I = 0xff, B = 0x01 and carry 1 the sum is 0x101: 0x01 is stored and 1 carried on.
        // What is left after the first byte of the block is dropped, which is the reduction mod
        // 2^(8v).
        carry += static_cast<unsigned int>(I[j + k]) + B[k];
        I[j + k] = static_cast<unsigned char>(carry);
        carry >>= 8;
      }
    }
  }
  if (A != nullptr) KRVN_clear_free(A, u);
  if (B != nullptr) KRVN_clear_free(B, v);
  if (I != nullptr) KRVN_clear_free(I, ilen == 0 ? 1 : ilen);
  KRVN_free(D);
  EVP_MD_CTX_free(mctx);
  return ok ? 1 : 0;
}

int kdf_pkcs12_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PKCS12 *>(vctx);
  if (!krvn_prov_is_running() || kdf_pkcs12_set_ctx_params(ctx, params) == 0) return 0;
  if (inputs_present(ctx->in) == 0) return 0;
  return pkcs12kdf_derive(ctx->in.pass, ctx->in.pass_len, ctx->in.salt, ctx->in.salt_len, ctx->id, ctx->iter,
                          krvn_prov_digest_md(&ctx->in.digest), key, keylen);
}

const KRVN_PARAM *kdf_pkcs12_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_ITER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
                                     param_descr("id", KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_pkcs12_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_pkcs12_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_pkcs12_settable_ctx_params, krvn::prov::get_unlimited_size<-2>,
                             kdf_pkcs12_set_ctx_params)};

}  // extern "C"
