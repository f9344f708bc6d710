// Ed25519 and Ed448 signatures in the five forms of the Edwards-curve
// signature scheme: pure, with a context string (Ed25519ctx) and over a
// prehash (Ed25519ph, Ed448ph). The scheme hashes inside itself, so a
// message is signed or verified in one call; there is no update.
//
// The plain sign-init and verify-init of every row mean "the data is a
// prehash the caller computed": a ph row signs it as such, a pure row
// refuses it unless "instance" switches the context to a ph form first.
#include <cstring>

#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ecx.h"
#include "include/internal/wpacket.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// 0 is a fresh context's: no instance chosen yet.
constexpr int kEd25519 = 1;
constexpr int kEd25519ctx = 2;
constexpr int kEd25519ph = 3;
constexpr int kEd448 = 4;
constexpr int kEd448ph = 5;

// An Ed448 signature is two halves of 57 bytes each, hence 114.
constexpr size_t kEd448SigSize = 114;
// Both prehashes have this length: SHA-512 yields 64 bytes by nature, and SHAKE256 is asked for
// 64.
constexpr size_t kPrehashLen = 64;
// The scheme encodes the context string's length in one byte, so 255 is the most it can carry.
// ed448_verify relies on this bound when it narrows the length to uint8_t.
constexpr size_t kMaxContextString = 255;
// Without the terminator. The longest name known to set_instance, "Ed25519ctx", has 10 characters,
// so every valid name fits.
constexpr size_t kMaxInstanceName = 49;

// One signing or verifying context, used by every row. It starts zeroed, an init binds a key and a
// row's flags to it, parameters may then adjust the instance and the context string, and sign or
// verify only reads it. Everything but libctx and key is held inline, which is why eddsa_dupctx
// can copy it by assignment.
struct PROV_EDDSA_CTX {
  KRVN_LIB_CTX *libctx;  // borrowed
  // A counted reference owned by the context: taken in eddsa_signverify_init or eddsa_dupctx,
  // dropped in eddsa_freectx or when another key replaces it.
  ECX_KEY *key;
  unsigned char aid_buf[256];
  // 0 when no identifier could be written; the first aid_len bytes of aid_buf are valid otherwise.
  size_t aid_len;
  int instance;
  // The row fixed the instance; "instance" may not change it.
  unsigned int instance_id_preset_flag : 1;
  // The data handed to sign or verify is already the prehash.
  unsigned int prehash_by_caller_flag : 1;
  // Whether Ed25519 prefixes its hash input with the dom2 domain string. The ctx and ph forms do
  // and the pure form must not, or its signatures would not match plain Ed25519. No Ed448 row sets
  // it, as Ed448 always uses its own prefix.
  unsigned int dom2_flag : 1;
  // The instance is a ph form. Together with prehash_by_caller_flag it decides in prehash_input
  // whether the data is hashed, taken as it is or refused.
  unsigned int prehash_flag : 1;
  unsigned int context_string_flag : 1;
  unsigned char context_string[kMaxContextString];
  // Cleared by each init that binds a key, so a context string does not carry over to the next key
  // and must be given again.
  size_t context_string_len;
};

PROV_EDDSA_CTX *as_ctx(void *vctx) { return static_cast<PROV_EDDSA_CTX *>(vctx); }

// What an init of one row sets, besides its key type.
struct InitRow {
  ECX_KEY_TYPE key_type;
  int instance;
  bool preset;
  bool by_caller;
  bool dom2;
  bool prehash;
  bool context_string;
};

// Pure instance, not preset, data declared a prehash. As it stands, sign and verify refuse it;
// setting "instance" to "Ed25519ph" turns on prehash_flag, leaves by_caller as it is, and makes a
// 64-byte input acceptable.
constexpr InitRow kEd25519Raw{ECX_KEY_TYPE_ED25519, kEd25519, false, true, false, false, false};
// Preset, so "instance" is refused after a message init even though the pure row lists it as
// settable.
constexpr InitRow kEd25519Message{ECX_KEY_TYPE_ED25519, kEd25519, true, false, false, false, false};
// Not preset, and the data is the message itself. Switching to "Ed25519ph" here makes sign hash
// the message with SHA-512 first, where the raw row would expect the finished hash.
constexpr InitRow kEd25519Digest{ECX_KEY_TYPE_ED25519, kEd25519, false, false, false, false, false};
constexpr InitRow kEd25519phRaw{ECX_KEY_TYPE_ED25519, kEd25519ph, true, true, true, true, false};
constexpr InitRow kEd25519phMessage{ECX_KEY_TYPE_ED25519, kEd25519ph, true, false, true, true, false};
// Serves the plain and the message inits alike. by_caller is false, so the data is always the
// message and prehash_input passes it through untouched.
constexpr InitRow kEd25519ctxAny{ECX_KEY_TYPE_ED25519, kEd25519ctx, true, false, true, false, true};
constexpr InitRow kEd448Raw{ECX_KEY_TYPE_ED448, kEd448, false, true, false, false, false};
constexpr InitRow kEd448Message{ECX_KEY_TYPE_ED448, kEd448, true, false, false, false, false};
constexpr InitRow kEd448Digest{ECX_KEY_TYPE_ED448, kEd448, false, false, false, false, false};
// dom2 stays false although this is a ph form: the Ed448 functions receive only the prehash flag
// and the context string.
constexpr InitRow kEd448phRaw{ECX_KEY_TYPE_ED448, kEd448ph, true, true, false, true, false};
constexpr InitRow kEd448phMessage{ECX_KEY_TYPE_ED448, kEd448ph, true, false, false, true, false};

// Declared ahead because the inits end by applying the caller's parameters.
int eddsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

// The context must come zeroed: the first init releases ctx->key before storing the new one, and
// the flags and lengths are read as they stand. The property query argument is not used.
void *eddsa_newctx(void *provctx, const char *) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_EDDSA_CTX *>(KRVN_zalloc(sizeof(PROV_EDDSA_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  return ctx;
}

// The writer fills its buffer from the end; the identifier is moved to the
// start so that "algorithm-id" can hand out the buffer as it stands.
void write_algorithm_id(PROV_EDDSA_CTX *ctx, int (*writer)(WPACKET *, int, ECX_KEY *)) {
  WPACKET pkt;
  size_t len = 0;
  // Cleared first, so that any failure below leaves an empty identifier and not the length of an
  // earlier one. The function reports nothing: an init succeeds even when the identifier could not
  // be written.
  ctx->aid_len = 0;
  if (wpacket_init_der(&pkt, ctx->aid_buf, sizeof(ctx->aid_buf)) == 0) return;
  if (writer(&pkt, -1, ctx->key) && wpacket_finish(&pkt) && wpacket_get_total_written(&pkt, &len)) {
    // Source and destination lie in the same buffer and may overlap, which memcpy does not allow.
    std::memmove(ctx->aid_buf, wpacket_get_curr(&pkt), len);
    ctx->aid_len = len;
  }
  wpacket_cleanup(&pkt);
}

// Binds the key and returns the context to a neutral state: no flags from the previous row, no
// context string, no identifier. It leaves instance and prehash_by_caller_flag alone; apply_row
// sets both right afterwards.
int eddsa_signverify_init(PROV_EDDSA_CTX *ctx, ECX_KEY *key) {
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  if (key == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NO_KEY_SET);
    return 0;
  }
  if (krvn_ecx_key_up_ref(key) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The new reference was taken before the old one is dropped. In the other order, a second init
  // with the key already held could free it while it is still needed.
  krvn_ecx_key_free(ctx->key);
  ctx->key = key;
  ctx->instance_id_preset_flag = 0;
  ctx->dom2_flag = 0;
  ctx->prehash_flag = 0;
  ctx->context_string_flag = 0;
  ctx->context_string_len = 0;
  ctx->aid_len = 0;
  // The writer reads ctx->key, so the identifier can only be made once the key is stored.
  switch (key->type) {
    case ECX_KEY_TYPE_ED25519: write_algorithm_id(ctx, krvn_DER_w_algorithmIdentifier_ED25519); return 1;
    case ECX_KEY_TYPE_ED448: write_algorithm_id(ctx, krvn_DER_w_algorithmIdentifier_ED448); return 1;
    default: break;
  }
  ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
  krvn_ecx_key_free(ctx->key);
  // Cleared after the release, so that eddsa_freectx or the next init does not drop the same
  // reference again.
  ctx->key = nullptr;
  return 0;
}

void apply_row(PROV_EDDSA_CTX *ctx, const InitRow &row) {
  ctx->instance = row.instance;
  ctx->instance_id_preset_flag = row.preset;
  ctx->prehash_by_caller_flag = row.by_caller;
  ctx->dom2_flag = row.dom2;
  ctx->prehash_flag = row.prehash;
  ctx->context_string_flag = row.context_string;
}

// The order matters. The binding clears the flags, so the row must be applied after it; the
// parameters come last because "instance" is checked against the row's preset flag and overwrites
// the row's choice.
int init_for_row(PROV_EDDSA_CTX *ctx, void *vkey, const KRVN_PARAM params[], const InitRow &row) {
  if (!eddsa_signverify_init(ctx, static_cast<ECX_KEY *>(vkey))) return 0;
  // An Ed448 key given to an Ed25519 row fails here, before any flag of that row is set.
  if (ctx->key->type != row.key_type) return 0;
  apply_row(ctx, row);
  return eddsa_set_ctx_params(ctx, params);
}

// A dispatch entry has no room for a row argument, so the row is a template parameter and each row
// gets a plain function of its own. Sign and verify use the same one, since nothing in the context
// depends on the direction.
template <const InitRow &Row>
int eddsa_init(void *vctx, void *vkey, const KRVN_PARAM params[]) {
  return init_for_row(as_ctx(vctx), vkey, params, Row);
}

// EdDSA hashes with the digest its curve fixes; a caller naming one is
// asking for something this scheme does not do.
bool digest_named(const char *mdname) { return mdname != nullptr && mdname[0] != '\0'; }
constexpr const char *kNoDigestText = "Explicit digest not allowed with EdDSA operations";

int digest_signverify_init(PROV_EDDSA_CTX *ctx, void *vkey, const KRVN_PARAM params[], const InitRow &row) {
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  // An init without a key on a context that has one keeps the key, the instance and the context
  // string, and applies only the new parameters. With neither key, the call goes on and fails with
  // PROV_R_NO_KEY_SET.
  if (vkey == nullptr && ctx->key != nullptr) return eddsa_set_ctx_params(ctx, params);
  return init_for_row(ctx, vkey, params, row);
}

// A null or empty digest name passes. The comma expression records the error and then yields 0 as
// the result.
int ed25519_digest_signverify_init(void *vctx, const char *mdname, void *vkey, const KRVN_PARAM params[]) {
  if (digest_named(mdname)) return ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, kNoDigestText), 0;
  return digest_signverify_init(as_ctx(vctx), vkey, params, kEd25519Digest);
}

int ed448_digest_signverify_init(void *vctx, const char *mdname, void *vkey, const KRVN_PARAM params[]) {
  if (digest_named(mdname)) return ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, kNoDigestText), 0;
  return digest_signverify_init(as_ctx(vctx), vkey, params, kEd448Digest);
}

// The helpers below answer what the operation is to record, so that the
// record names the operation: kGoOn to carry on, kFailQuietly to fail with
// no record of its own, or a reason.
constexpr int kGoOn = 0;
constexpr int kFailQuietly = -1;
// A size query was answered, so the operation must stop at once and yet succeed. It is negative
// like kFailQuietly because only positive values are reasons to record.
constexpr int kSizeAnswered = -2;

// The data to sign or verify in a ph form is the 64-byte prehash: the
// caller's own when it said so at init, else computed here by hash (which
// answers as above). A pure form given a caller's prehash has nothing sound
// to sign.
using PrehashFn = int (*)(const PROV_EDDSA_CTX *, const unsigned char *, size_t, unsigned char (&)[kPrehashLen]);

// Settles what is really signed. tbs and tbslen are references: for a ph form hashed here they are
// redirected to md, so a 5-byte message leaves as 64 bytes. In every other accepted case they keep
// the caller's data.
int prehash_input(const PROV_EDDSA_CTX *ctx, const unsigned char *&tbs, size_t &tbslen,
                  unsigned char (&md)[kPrehashLen], PrehashFn hash) {
  if (!ctx->prehash_flag)
    return ctx->prehash_by_caller_flag ? PROV_R_INVALID_EDDSA_INSTANCE_FOR_ATTEMPTED_OPERATION : kGoOn;
  // The caller's prehash is checked by length alone: 64 bytes pass, while a 32-byte SHA-256 value
  // is refused. Which hash made it cannot be told from here.
  if (ctx->prehash_by_caller_flag) return tbslen == kPrehashLen ? kGoOn : PROV_R_INVALID_DIGEST_LENGTH;
  const int r = hash(ctx, tbs, tbslen, md);
  if (r != kGoOn) return r;
  // md belongs to the calling sign or verify function and must live until the signature primitive
  // has returned, because tbs now points into it.
  tbs = md;
  tbslen = kPrehashLen;
  return kGoOn;
}

// The prehash Ed25519ph prescribes. The reported length is compared with 64 so that the whole
// buffer is known to be filled before it is signed.
int sha512_prehash(const PROV_EDDSA_CTX *ctx, const unsigned char *tbs, size_t tbslen,
                   unsigned char (&md)[kPrehashLen]) {
  size_t mdlen = 0;
  if (EVP_Q_digest(ctx->libctx, "SHA512", nullptr, tbs, tbslen, md, &mdlen) == 0 || mdlen != kPrehashLen)
    return PROV_R_INVALID_PREHASHED_DIGEST_LENGTH;
  return kGoOn;
}

// The prehash Ed448ph prescribes. SHAKE256 has extendable output, so the length is asked for
// explicitly through EVP_DigestFinalXOF instead of taken from the digest.
int shake256_prehash(const PROV_EDDSA_CTX *ctx, const unsigned char *tbs, size_t tbslen,
                     unsigned char (&md)[kPrehashLen]) {
  EVP_MD *shake = EVP_MD_fetch(ctx->libctx, "SHAKE256", nullptr);
  EVP_MD_CTX *hash_ctx = EVP_MD_CTX_new();
  // The chain stops at the first failure, so neither a missing digest nor a missing hash context
  // is ever used. Both releases below run on success and on failure.
  const bool ok = shake != nullptr && hash_ctx != nullptr && EVP_DigestInit_ex(hash_ctx, shake, nullptr) == 1 &&
                  EVP_DigestUpdate(hash_ctx, tbs, tbslen) == 1 &&
                  EVP_DigestFinalXOF(hash_ctx, md, kPrehashLen) == 1;
  EVP_MD_CTX_free(hash_ctx);
  EVP_MD_free(shake);
  return ok ? kGoOn : kFailQuietly;
}

// Common to both curves: the size query, the buffer and the private key.
int sign_preamble(const PROV_EDDSA_CTX *ctx, unsigned char *sig, size_t *siglen, size_t sigsize, size_t needed) {
  if (!krvn_prov_is_running() || ctx == nullptr || siglen == nullptr) return kFailQuietly;
  // Answered before the buffer and key checks, so the size can be asked for before any key is set;
  // the caller's data is not looked at either.
  if (sig == nullptr) {
    *siglen = needed;
    return kSizeAnswered;
  }
  // A larger buffer is fine. The length reported at the end is the signature's, not the buffer's.
  if (sigsize < needed) return PROV_R_OUTPUT_BUFFER_TOO_SMALL;
  if (ctx->key == nullptr || ctx->key->privkey == nullptr) return PROV_R_NOT_A_PRIVATE_KEY;
  return kGoOn;
}

// Ends an operation on a helper's answer other than kGoOn, recording a
// reason under the operation's own name.
#define EDDSA_END_ON(answer)                                 \
  do {                                                       \
    const int answer_ = (answer);                            \
    if (answer_ > 0) ERR_raise(ERR_LIB_PROV, answer_);       \
    return answer_ == kSizeAnswered ? 1 : 0;                 \
  } while (0)

// Runs sign_preamble, then prehash_input, then the primitive, each only if the one before allowed
// it. The output length is written only after success, or for a size query, so a failed signature
// leaves the caller's siglen as it was.
int ed25519_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                 size_t tbslen) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (const int r = sign_preamble(ctx, sig, siglen, sigsize, ED25519_SIGSIZE); r != kGoOn) EDDSA_END_ON(r);
  unsigned char md[kPrehashLen];
  if (const int r = prehash_input(ctx, tbs, tbslen, md, sha512_prehash); r != kGoOn) EDDSA_END_ON(r);
  const ECX_KEY *key = ctx->key;
  // A pair the key record derived itself needs no check; recomputing its
  // public key would make every signature cost nearly twice as much.
  auto *const sign = key->pair_checked != 0 ? krvn_ed25519_sign_own_pair : krvn_ed25519_sign;
  // All three form flags go down with the context string, because the primitive builds the domain
  // prefix from them. For "Ed25519ph" that means dom2 and prehash set, with tbs already the
  // 64-byte hash.
  if (sign(sig, tbs, tbslen, key->pubkey, key->privkey, ctx->dom2_flag, ctx->prehash_flag, ctx->context_string_flag,
           ctx->context_string, ctx->context_string_len, ctx->libctx, nullptr) != 1) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_SIGN);
    return 0;
  }
  *siglen = ED25519_SIGSIZE;
  return 1;
}

int ed448_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
               size_t tbslen) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (const int r = sign_preamble(ctx, sig, siglen, sigsize, kEd448SigSize); r != kGoOn) EDDSA_END_ON(r);
  unsigned char md[kPrehashLen];
  if (const int r = prehash_input(ctx, tbs, tbslen, md, shake256_prehash); r != kGoOn) EDDSA_END_ON(r);
  const ECX_KEY *key = ctx->key;
  // No dom2 flag here: Ed448's prefix is part of every form, and the prehash flag and the context
  // string are what vary in it.
  if (krvn_ed448_sign(ctx->libctx, sig, tbs, tbslen, key->pubkey, key->privkey, ctx->context_string,
                      ctx->context_string_len, ctx->prehash_flag, key->propq) != 1) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_SIGN);
    return 0;
  }
  *siglen = kEd448SigSize;
  return 1;
}

int ed25519_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  // Ed25519 signatures have one fixed length, so any other is rejected before the data is hashed.
  // These failures record no reason.
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr || siglen != ED25519_SIGSIZE) return 0;
  unsigned char md[kPrehashLen];
  // The same prehash step as in signing, with the same flags; a verifier initialised with a row of
  // another form would check different bytes and reject the signature.
  if (const int r = prehash_input(ctx, tbs, tbslen, md, sha512_prehash); r != kGoOn) EDDSA_END_ON(r);
  return krvn_ed25519_verify(tbs, tbslen, sig, ctx->key->pubkey, ctx->dom2_flag, ctx->prehash_flag,
                             ctx->context_string_flag, ctx->context_string, ctx->context_string_len, ctx->libctx,
                             ctx->key->propq);
}

int ed448_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr || siglen != kEd448SigSize) return 0;
  unsigned char md[kPrehashLen];
  if (const int r = prehash_input(ctx, tbs, tbslen, md, shake256_prehash); r != kGoOn) EDDSA_END_ON(r);
  // The narrowing loses nothing, since eddsa_set_ctx_params stores at most 255 bytes.
  return krvn_ed448_verify(ctx->libctx, tbs, tbslen, sig, ctx->key->pubkey, ctx->context_string,
                           static_cast<uint8_t>(ctx->context_string_len), ctx->prehash_flag, ctx->key->propq);
}

void eddsa_freectx(void *vctx) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  krvn_ecx_key_free(ctx->key);
  KRVN_free(ctx);
}

void *eddsa_dupctx(void *vctx) {
  const PROV_EDDSA_CTX *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<PROV_EDDSA_CTX *>(KRVN_malloc(sizeof(PROV_EDDSA_CTX)));
  if (dst == nullptr) return nullptr;
  *dst = *src;
  // The assignment copied the key pointer without counting it. The copy needs its own reference,
  // or freeing both contexts would release the key once too often.
  if (src->key != nullptr && krvn_ecx_key_up_ref(src->key) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    // Only the memory is freed. Going through eddsa_freectx would drop a reference the copy never
    // obtained.
    KRVN_free(dst);
    return nullptr;
  }
  return dst;
}

int eddsa_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_SIGNATURE_PARAM_ALGORITHM_ID);
  // With no identifier written, aid_len is 0 and that length is what is handed to the setter.
  if (p != nullptr && !KRVN_PARAM_set_octet_string(p, ctx->aid_buf, ctx->aid_len)) return 0;
  return 1;
}

constexpr KRVN_PARAM kGettable[] = {
    param_descr(KRVN_SIGNATURE_PARAM_ALGORITHM_ID, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(KRVN_SIGNATURE_PARAM_INSTANCE, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(KRVN_SIGNATURE_PARAM_CONTEXT_STRING, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *eddsa_gettable_ctx_params(void *, void *) { return kGettable; }

// The pure rows may switch instance; the others have theirs fixed.
constexpr KRVN_PARAM kSettablePure[] = {
    param_descr(KRVN_SIGNATURE_PARAM_INSTANCE, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(KRVN_SIGNATURE_PARAM_CONTEXT_STRING, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};
// Without "instance" in the list; a caller that sends it anyway is stopped by the preset flag,
// which every init of these rows sets.
constexpr KRVN_PARAM kSettableVariant[] = {
    param_descr(KRVN_SIGNATURE_PARAM_CONTEXT_STRING, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *eddsa_settable_ctx_params(void *, void *) { return kSettablePure; }
const KRVN_PARAM *eddsa_settable_variant_ctx_params(void *, void *) { return kSettableVariant; }

// A name of the other curve leaves the instance as it was and is no
// failure; a name of neither curve is.
bool set_instance(PROV_EDDSA_CTX *ctx, const char *name) {
  struct Choice {
    const char *name;
    ECX_KEY_TYPE type;
    int instance;
    bool dom2, prehash, context_string;
  };
  static constexpr Choice kChoices[] = {
      {"Ed25519", ECX_KEY_TYPE_ED25519, kEd25519, false, false, false},
      {"Ed25519ctx", ECX_KEY_TYPE_ED25519, kEd25519ctx, true, false, true},
      {"Ed25519ph", ECX_KEY_TYPE_ED25519, kEd25519ph, true, true, false},
      {"Ed448", ECX_KEY_TYPE_ED448, kEd448, false, false, false},
      {"Ed448ph", ECX_KEY_TYPE_ED448, kEd448ph, false, true, false},
  };
  for (const Choice &c : kChoices) {
    if (KORVANE_strcasecmp(name, c.name) != 0) continue;
    // The name is compared without regard to case, but takes effect only for a key of the same
    // curve. With an Ed25519 key, "ED25519PH" selects the ph form, while "Ed448ph" is accepted and
    // changes nothing.
    if (ctx->key != nullptr && ctx->key->type == c.type) {
      ctx->instance = c.instance;
      ctx->dom2_flag = c.dom2;
      ctx->prehash_flag = c.prehash;
      ctx->context_string_flag = c.context_string;
    }
    // A name chosen by the caller does not count as preset, so a later call may switch again until
    // an init fixes the instance.
    ctx->instance_id_preset_flag = 0;
    return true;
  }
  return false;
}

// Sets the instance before the context string. The two are not applied as one: if the context
// string fails, an instance set in the same call stays. A null list succeeds, which lets every
// init end here without testing its parameters.
int eddsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_EDDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_SIGNATURE_PARAM_INSTANCE);
  if (p != nullptr) {
    if (ctx->instance_id_preset_flag) {
      ERR_raise_data(ERR_LIB_PROV, PROV_R_NO_INSTANCE_ALLOWED,
                     "the EdDSA instance is preset, you may not try to specify it");
      return 0;
    }
    // One byte more than the longest name, for the terminator. namep is a separate pointer because
    // the getter takes the buffer's address by reference.
    char name[kMaxInstanceName + 1];
    char *namep = name;
    if (!KRVN_PARAM_get_utf8_string(p, &namep, sizeof(name)) || !set_instance(ctx, name)) return 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_SIGNATURE_PARAM_CONTEXT_STRING);
  if (p != nullptr) {
    // The getter is told the size of the inline array, so a string of 256 bytes or more cannot be
    // stored.
    void *cs = ctx->context_string;
    if (!KRVN_PARAM_get_octet_string(p, &cs, sizeof(ctx->context_string), &ctx->context_string_len)) {
      // After a failed read the bytes and the length may not belong together; 0 keeps a partial
      // string from entering a signature.
      ctx->context_string_len = 0;
      return 0;
    }
  }
  return 1;
}

template <ECX_KEY_TYPE Type>
const char **eddsa_query_key_types() {
  // Read-only: the operation's type promises callers no more than reading.
  static const char *const ed25519[] = {"ED25519", nullptr};
  static const char *const ed448[] = {"ED448", nullptr};
  return const_cast<const char **>(Type == ECX_KEY_TYPE_ED25519 ? ed25519 : ed448);
}

}  // namespace

// Every row shares the context, its parameters and its lifetime; the rows
// differ in their inits, their curve and whether "instance" is settable.
#define EDDSA_COMMON_ENTRIES(type, settable)                                               \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, eddsa_newctx),                           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, eddsa_freectx),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, eddsa_dupctx),                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, eddsa_get_ctx_params),       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, eddsa_gettable_ctx_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, eddsa_set_ctx_params),       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, settable),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES, eddsa_query_key_types<type>)

// raw serves the plain inits, where the data is normally the caller's prehash, and message serves
// the message inits, where the data is the message. The rows are template arguments, so each must
// be a constant with static storage.
#define EDDSA_INIT_ENTRIES(raw, message)                                                    \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, eddsa_init<raw>),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, eddsa_init<raw>),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT, eddsa_init<message>),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT, eddsa_init<message>)

extern "C" {

// The digest-sign and digest-verify entries reuse the one-shot functions: what differs is the
// init, which leaves by_caller off and the instance open. They exist only for the two pure
// algorithms.
const KRVN_DISPATCH krvn_ed25519_signature_functions[] = {
    EDDSA_COMMON_ENTRIES(ECX_KEY_TYPE_ED25519, eddsa_settable_ctx_params),
    EDDSA_INIT_ENTRIES(kEd25519Raw, kEd25519Message),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ed25519_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ed25519_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, ed25519_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, ed25519_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, ed25519_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY, ed25519_verify),
    KRVN_DISPATCH_END,
};

// No digest entries, so the form is fixed by an init of this row. A plain init takes a 64-byte
// SHA-512 value; a message init has sha512_prehash compute it.
const KRVN_DISPATCH krvn_ed25519ph_signature_functions[] = {
    EDDSA_COMMON_ENTRIES(ECX_KEY_TYPE_ED25519, eddsa_settable_variant_ctx_params),
    EDDSA_INIT_ENTRIES(kEd25519phRaw, kEd25519phMessage),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ed25519_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ed25519_verify),
    KRVN_DISPATCH_END,
};

// One row for both kinds of init: this form has no prehash, so there is nothing a caller could
// have computed beforehand.
const KRVN_DISPATCH krvn_ed25519ctx_signature_functions[] = {
    EDDSA_COMMON_ENTRIES(ECX_KEY_TYPE_ED25519, eddsa_settable_variant_ctx_params),
    EDDSA_INIT_ENTRIES(kEd25519ctxAny, kEd25519ctxAny),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ed25519_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ed25519_verify),
    KRVN_DISPATCH_END,
};

// Shaped like the Ed25519 table. The key type given to the common entries must match the curve of
// the rows and of the sign and verify functions, as sign and verify do not check the key's type
// again.
const KRVN_DISPATCH krvn_ed448_signature_functions[] = {
    EDDSA_COMMON_ENTRIES(ECX_KEY_TYPE_ED448, eddsa_settable_ctx_params),
    EDDSA_INIT_ENTRIES(kEd448Raw, kEd448Message),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ed448_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ed448_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, ed448_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, ed448_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, ed448_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY, ed448_verify),
    KRVN_DISPATCH_END,
};

// As for Ed25519ph, but the 64 bytes a plain init expects are SHAKE256 output.
const KRVN_DISPATCH krvn_ed448ph_signature_functions[] = {
    EDDSA_COMMON_ENTRIES(ECX_KEY_TYPE_ED448, eddsa_settable_variant_ctx_params),
    EDDSA_INIT_ENTRIES(kEd448phRaw, kEd448phMessage),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ed448_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ed448_verify),
    KRVN_DISPATCH_END,
};

}  // extern "C"
