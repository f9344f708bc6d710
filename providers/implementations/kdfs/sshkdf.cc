// The SSH transport's key derivation (RFC 4253 section 7.2): one of the six
// keys of a key exchange, chosen by its letter, from the shared secret K,
// the exchange hash H and the session identifier. K arrives already in the
// encoding the exchange hashed it in. Every input is secret or binds one,
// so all three are wiped when replaced or dropped.
#include <cstring>

#include "include/korvane/core_names.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::take_bytes;

// Bounds the stack buffer that every digest is finished into, so a digest with more than 64 bytes
// of output must not reach the derivation.
constexpr size_t kBlock = 64;  // the largest digest output

// Inputs gather here over one or more parameter calls and stay for later derivations. A null key,
// xcghash or session_id means not given yet, and the derive refuses to run until all three are
// set. Frame below names each member by pointer, so a new member needs its entry there too.
struct KDF_SSHKDF {
  void *provctx;
  PROV_DIGEST digest;
  unsigned char *key;
  size_t key_len;
  unsigned char *xcghash;
  size_t xcghash_len;
  // Zero means that no letter has been chosen; it cannot clash with a real one, as the setter
  // accepts only 'A' to 'F'.
  char type;
  unsigned char *session_id;
  size_t session_id_len;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_SSHKDF, kdf::Provider<&KDF_SSHKDF::provctx>,
                             kdf::Secret<&KDF_SSHKDF::key, &KDF_SSHKDF::key_len>,
                             kdf::Secret<&KDF_SSHKDF::xcghash, &KDF_SSHKDF::xcghash_len>,
                             kdf::Secret<&KDF_SSHKDF::session_id, &KDF_SSHKDF::session_id_len>,
                             kdf::Digest<&KDF_SSHKDF::digest>, kdf::Value<&KDF_SSHKDF::type>>;

// The first block hashes K | H | letter | session id; every later one
// K | H | all output so far, so the key can be longer than one digest.
int SSHKDF(const EVP_MD *md, const unsigned char *key, size_t key_len, const unsigned char *xcghash,
           size_t xcghash_len, const unsigned char *session_id, size_t session_id_len, char type, unsigned char *okey,
           size_t okey_len) {
  EVP_MD_CTX *md_ctx = EVP_MD_CTX_new();
  if (md_ctx == nullptr) return 0;
  unsigned char digest[kBlock];
  unsigned int dsize = 0;
  // The chain stops at the first failing step and leaves ok at 0, so the digest buffer is read
  // only after a successful final.
  int ok = EVP_DigestInit_ex(md_ctx, md, nullptr) != 0 && EVP_DigestUpdate(md_ctx, key, key_len) != 0 &&
           EVP_DigestUpdate(md_ctx, xcghash, xcghash_len) != 0 && EVP_DigestUpdate(md_ctx, &type, 1) != 0 &&
           EVP_DigestUpdate(md_ctx, session_id, session_id_len) != 0 &&
           EVP_DigestFinal_ex(md_ctx, digest, &dsize) != 0;
  size_t cursize = 0;
  // With no output wanted the copy is skipped, the loop below is not entered and the call succeeds
  // without touching okey.
  if (ok != 0 && okey_len != 0) {
    cursize = okey_len < dsize ? okey_len : dsize;
    std::memcpy(okey, digest, cursize);
  }
  // With SHA-256 and 80 bytes wanted, the first block gives 32 bytes, the second hashes K | H |
  // those 32 for 32 more, and the third hashes K | H | all 64 and gives the last 16.
  while (ok != 0 && cursize < okey_len) {
    // The earlier output is read back from okey itself, so it must stay unaltered in the caller's
    // buffer until the last block is done.
    ok = EVP_DigestInit_ex(md_ctx, md, nullptr) != 0 && EVP_DigestUpdate(md_ctx, key, key_len) != 0 &&
         EVP_DigestUpdate(md_ctx, xcghash, xcghash_len) != 0 && EVP_DigestUpdate(md_ctx, okey, cursize) != 0 &&
         EVP_DigestFinal_ex(md_ctx, digest, &dsize) != 0;
    if (ok == 0) break;
    const size_t take = okey_len - cursize < dsize ? okey_len - cursize : dsize;
    std::memcpy(okey + cursize, digest, take);
    cursize += take;
  }
  EVP_MD_CTX_free(md_ctx);
  // The last block can hold key bytes beyond those handed out, so the buffer is wiped on failure
  // as well as on success.
  KORVANE_cleanse(digest, sizeof digest);
  return ok;
}

// Parameters are applied one after another and each is optional: an absent one keeps its stored
// value. A failure part way leaves those already applied in place.
int kdf_sshkdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SSHKDF *>(vctx);
  if (params == nullptr) return 1;
  // The digest is reloaded only when its name is given; properties on their own change nothing.
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr &&
      krvn::prov::load_fixed_digest(&ctx->digest, params, libctx_of(ctx)) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KEY); p != nullptr) {
    if (take_bytes(p, ctx->key, ctx->key_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SSHKDF_XCGHASH); p != nullptr) {
    if (take_bytes(p, ctx->xcghash, ctx->xcghash_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SSHKDF_SESSION_ID); p != nullptr) {
    if (take_bytes(p, ctx->session_id, ctx->session_id_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SSHKDF_TYPE); p != nullptr) {
    const char *kdftype = nullptr;
    // The letter must be a string of exactly one character, so both an empty string and "AB" are
    // refused here, before the range is looked at.
    if (KRVN_PARAM_get_utf8_string_ptr(p, &kdftype) == 0 || kdftype == nullptr || p->data_size != 1) return 0;
    if (kdftype[0] < 'A' || kdftype[0] > 'F') {
      ERR_raise(ERR_LIB_PROV, PROV_R_VALUE_ERROR);
      return 0;
    }
    ctx->type = kdftype[0];
  }
  return 1;
}

int kdf_sshkdf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SSHKDF *>(vctx);
  // Parameters passed with the derive are stored first, so they can supply what is still missing,
  // and they remain set for the next call.
  if (!krvn_prov_is_running() || kdf_sshkdf_set_ctx_params(ctx, params) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  int reason = 0;
  if (md == nullptr)
    reason = PROV_R_MISSING_MESSAGE_DIGEST;
  else if (ctx->key == nullptr)
    reason = PROV_R_MISSING_KEY;
  else if (ctx->xcghash == nullptr)
    reason = PROV_R_MISSING_XCGHASH;
  else if (ctx->session_id == nullptr)
    reason = PROV_R_MISSING_SESSION_ID;
  else if (ctx->type == 0)
    reason = PROV_R_MISSING_TYPE;
  // Only the first missing input is reported, in the order of the tests above.
  if (reason != 0) {
    ERR_raise(ERR_LIB_PROV, reason);
    return 0;
  }
  return SSHKDF(md, ctx->key, ctx->key_len, ctx->xcghash, ctx->xcghash_len, ctx->session_id, ctx->session_id_len,
                ctx->type, key, keylen);
}

// Lists what the setter reads; a parameter added there belongs here too. The table is static, so
// the returned pointer stays valid.
const KRVN_PARAM *kdf_sshkdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SSHKDF_XCGHASH, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SSHKDF_SESSION_ID, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SSHKDF_TYPE, KRVN_PARAM_UTF8_STRING, 0),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_sshkdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_sshkdf_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_sshkdf_settable_ctx_params, krvn::prov::get_unlimited_size<1>,
                             kdf_sshkdf_set_ctx_params)};

}  // extern "C"
