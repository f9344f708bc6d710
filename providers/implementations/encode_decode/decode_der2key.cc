// The decoders that turn one DER object into a key object: PrivateKeyInfo
// and SubjectPublicKeyInfo of every key type and the type-specific
// structures. Every row is the same decoder over a constant description
// naming its readers; the key goes up by reference to the key manager's
// load, which takes it over.
#include "providers/implementations/encode_decode/decoders.h"

#include <cstring>

#include "include/internal/dh.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/dsa.h"
#include "include/internal/ec.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "runtime/runtime.h"

namespace {

// Selection bits: what a caller asks for and what a row can deliver are both expressed in them.
constexpr int kSelPrivate = 0x01;
constexpr int kSelPublic = 0x02;
// Two bits, 0x80 and 0x04; the tests below use a non-zero AND, so either one is enough to ask for
// parameters.
constexpr int kSelAllParams = 0x84;
constexpr int kSelAll = 0x87;

// These must equal the library's object numbers, because read_pki compares them with what
// OBJ_obj2nid returns.
constexpr int kNidRsa = 6;
constexpr int kNidRsaPss = 912;
constexpr int kNidDh = 28;
constexpr int kNidDhx = 920;
constexpr int kNidDsa = 116;
constexpr int kNidEc = 408;
constexpr int kNidSm2 = 1172;
constexpr int kNidX25519 = 1034;
constexpr int kNidX448 = 1035;
constexpr int kNidEd25519 = 1087;
constexpr int kNidEd448 = 1088;

// Declared ahead because the context type and the function types below name it before it is
// defined.
struct Desc;
using Ctx = krvn::prov::KeyDecoderCtx<Desc>;

// Readers get a fresh pointer to the object's first byte.
using Reader = void *(*)(const unsigned char *der, long len);
using PkiReader = void *(*)(const unsigned char *der, long len, const Ctx *ctx);
using Check = bool (*)(const void *key, const Desc *desc);
using Adjust = void (*)(void *key, const Ctx *ctx);
using Free = void (*)(void *key);

// The constant description of one row. Of the readers, only those the row supports are set; a null
// one means that the row does not read that form. adjust and free are called without a null test,
// so every row must fill them.
struct Desc {
  // Goes up as the key's data type, except where data_type turns "EC" into "SM2".
  const char *keytype_name;
  const KRVN_DISPATCH *keymgmt;
  int nid;
  // Bits the row can deliver. A request that shares none of them is refused, and a request of 0 is
  // replaced by the whole mask.
  int selection_mask;
  Reader priv;
  Reader pub;
  Reader params;
  // Unlike the other readers it gets the context, as it needs the expected nid, the library
  // context and the property query.
  PkiReader pki;
  Reader spki;
  // May be null, which accepts every key that the reader returns.
  Check check;
  Adjust adjust;
  Free free;
  const char *data_type(const void *key) const;
};

// Fits a typed d2i function to the Reader signature. The d2i call advances der, but that is this
// function's own copy, so the next reader still starts at the first byte.
template <class T, T *(*D2i)(T **, const unsigned char **, long)>
void *read_d2i(const unsigned char *der, long len) {
  return D2i(nullptr, &der, len);
}

// Parses the PrivateKeyInfo wrapper and builds the key only if its algorithm is the one the row
// stands for. Any mismatch or parse failure gives null.
template <class T, T *(*FromP8)(const PKCS8_PRIV_KEY_INFO *, KRVN_LIB_CTX *, const char *)>
void *read_pki(const unsigned char *der, long len, const Ctx *ctx) {
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &der, len);
  const X509_ALGOR *alg = nullptr;
  T *key = nullptr;
  // The order matters: a failed parse leaves p8 null and must not reach the getter.
  if (p8 != nullptr && PKCS8_pkey_get0(nullptr, nullptr, nullptr, &alg, p8) != 0) {
    const int nid = OBJ_obj2nid(alg->algorithm);
    // An SM2 key's PrivateKeyInfo names id-ecPublicKey.
    if (nid == ctx->desc->nid || (nid == kNidEc && ctx->desc->nid == kNidSm2))
      key = FromP8(p8, krvn_prov_ctx_get0_libctx(ctx->provctx), ctx->propq);
  }
  // alg points into p8, so the wrapper is freed only after the algorithm has been compared and the
  // key built.
  PKCS8_PRIV_KEY_INFO_free(p8);
  return key;
}

// Works only on an EC_KEY, since the pointer is cast unchecked; callers must know the key family
// first.
bool is_sm2_key(const void *key) {
  return (EC_KEY_get_flag_bits(static_cast<const EC_KEY *>(key)) & EC_FLAG_SM2_RANGE) != 0;
}

// A key on the SM2 curve serves both the EC and the SM2 rows; any other
// EC key only the EC rows.
bool ec_check(const void *key, const Desc *desc) {
  // For example, an SM2-curve key read by the "EC" row passes and is later named "SM2" by
  // data_type, while a key on another curve read by the "SM2" row is dropped.
  if (is_sm2_key(key)) return desc->nid == kNidSm2 || desc->nid == kNidEc;
  return desc->nid != kNidSm2;
}

// The same DER reaches the RSA or the RSA-PSS key manager by the key's
// type, and no factor may outgrow the modulus.
bool rsa_check(const void *key, const Desc *desc) {
  RSA *rsa = const_cast<RSA *>(static_cast<const RSA *>(key));
  const int type = RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK);
  // A plain RSA key read by an RSA-PSS row fails here, and so does the reverse.
  const bool type_ok = (type == RSA_FLAG_TYPE_RSA && desc->nid == kNidRsa) ||
                       (type == RSA_FLAG_TYPE_RSASSAPSS && desc->nid == kNidRsaPss);
  // The factor check runs only for a key of the right type.
  return type_ok && krvn_rsa_check_factors(rsa) != 0;
}

// The d2i readers take no library context, so the key gets the provider's one afterwards. Set0 is
// the family's own setter.
template <class T, void (*Set0)(T *, KRVN_LIB_CTX *)>
void adjust(void *key, const Ctx *ctx) {
  Set0(static_cast<T *>(key), krvn_prov_ctx_get0_libctx(ctx->provctx));
}

// Turns a typed free function into the one signature that Desc can hold.
template <class T, void (*F)(T *)>
void free_key(void *key) {
  F(static_cast<T *>(key));
}

// ---- the readers and companions of each key family ----

constexpr Adjust kDhAdjust = adjust<DH, krvn_dh_set0_libctx>;
constexpr Free kDhFree = free_key<DH, DH_free>;
constexpr Adjust kDsaAdjust = adjust<DSA, krvn_dsa_set0_libctx>;
constexpr Free kDsaFree = free_key<DSA, DSA_free>;
constexpr Adjust kEcAdjust = adjust<EC_KEY, krvn_ec_key_set0_libctx>;
constexpr Free kEcFree = free_key<EC_KEY, EC_KEY_free>;
// One pair serves all four ECX key types, as they share the ECX_KEY structure.
constexpr Adjust kEcxAdjust = adjust<ECX_KEY, krvn_ecx_key_set0_libctx>;
constexpr Free kEcxFree = free_key<ECX_KEY, krvn_ecx_key_free>;
constexpr Adjust kRsaAdjust = adjust<RSA, krvn_rsa_set0_libctx>;
constexpr Free kRsaFree = free_key<RSA, RSA_free>;

// Used by both the DH and the DHX rows; the nid test in read_pki decides which of the two accepts
// a key.
constexpr PkiReader kDhPki = read_pki<DH, krvn_dh_key_from_pkcs8>;
constexpr PkiReader kDsaPki = read_pki<DSA, krvn_dsa_key_from_pkcs8>;
constexpr PkiReader kEcPki = read_pki<EC_KEY, krvn_ec_key_from_pkcs8>;
constexpr PkiReader kEcxPki = read_pki<ECX_KEY, krvn_ecx_key_from_pkcs8>;
// Likewise shared by RSA and RSA-PSS, with rsa_check as a second test on the finished key.
constexpr PkiReader kRsaPki = read_pki<RSA, krvn_rsa_key_from_pkcs8>;

constexpr Reader kDhSpki = read_d2i<DH, krvn_d2i_DH_PUBKEY>;
constexpr Reader kDhParams = read_d2i<DH, d2i_DHparams>;
// DHX has its own public key and parameter readers, because its DER structures differ from those
// of DH.
constexpr Reader kDhxSpki = read_d2i<DH, krvn_d2i_DHx_PUBKEY>;
constexpr Reader kDhxParams = read_d2i<DH, d2i_DHxparams>;

// One description per distinct row; the rows of a structure's own name
// ("dh", "rsa", ...) share the type-specific description.
#define KRVN_D2K_FAMILY_DH(name, km, nid, spki, params)                                           \
  {name, km, nid, kSelPrivate, nullptr, nullptr, nullptr, kDhPki, nullptr, nullptr, kDhAdjust, kDhFree}, \
      {name, km, nid, kSelPublic, nullptr, nullptr, nullptr, nullptr, spki, nullptr, kDhAdjust, kDhFree}, \
      {name, km, nid, kSelAllParams, nullptr, nullptr, params, nullptr, nullptr, nullptr, kDhAdjust, kDhFree}

// The third row reads a bare EC private key or bare parameters, and no bare public key. Its mask
// is 0x85, so a request for the public key alone (0x02) is refused.
#define KRVN_D2K_FAMILY_EC(name, km, nid)                                                                    \
  {name, km, nid, kSelPrivate, nullptr, nullptr, nullptr, kEcPki, nullptr, ec_check, kEcAdjust, kEcFree},   \
      {name, km, nid, kSelPublic, nullptr, nullptr, nullptr, nullptr, read_d2i<EC_KEY, d2i_EC_PUBKEY>,     \
       ec_check, kEcAdjust, kEcFree},                                                                        \
      {name, km, nid, kSelPrivate | kSelAllParams, read_d2i<EC_KEY, d2i_ECPrivateKey>, nullptr, read_d2i<EC_KEY, d2i_ECParameters>, \
       nullptr, nullptr, ec_check, kEcAdjust, kEcFree}

// No type-specific row and no check: the nid test guards the private form, and each public reader
// is made for one key type.
#define KRVN_D2K_FAMILY_ECX(name, km, nid, spki)                                                         \
  {name, km, nid, kSelPrivate, nullptr, nullptr, nullptr, kEcxPki, nullptr, nullptr, kEcxAdjust, kEcxFree}, \
      {name, km, nid, kSelPublic, nullptr, nullptr, nullptr, nullptr, read_d2i<ECX_KEY, spki>, nullptr,     \
       kEcxAdjust, kEcxFree}

// Covers only the two wrapped forms. The type-specific row is written out in the table for RSA
// alone, since RSA-PSS has none.
#define KRVN_D2K_FAMILY_RSA(name, km, nid)                                                                  \
  {name, km, nid, kSelPrivate, nullptr, nullptr, nullptr, kRsaPki, nullptr, rsa_check, kRsaAdjust, kRsaFree}, \
      {name, km, nid, kSelPublic, nullptr, nullptr, nullptr, nullptr, read_d2i<RSA, d2i_RSA_PUBKEY>,          \
       rsa_check, kRsaAdjust, kRsaFree}

// The order must follow kDescs entry by entry, because these values index it. A swapped pair would
// still compile and give a dispatch table another row's description.
enum DescIndex {
  kDhPkiD, kDhSpkiD, kDhTsD,
  kDhxPkiD, kDhxSpkiD, kDhxTsD,
  kDsaPkiD, kDsaSpkiD, kDsaTsD,
  kEcPkiD, kEcSpkiD, kEcTsD,
  kEd25519PkiD, kEd25519SpkiD,
  kEd448PkiD, kEd448SpkiD,
  kX25519PkiD, kX25519SpkiD,
  kX448PkiD, kX448SpkiD,
  kSm2PkiD, kSm2SpkiD, kSm2TsD,
  kRsaPkiD, kRsaSpkiD, kRsaTsD,
  kRsaPssPkiD, kRsaPssSpkiD,
  // Sizes the table: 28 rows. One row too many fails to compile, but one too few leaves a zeroed
  // description at the end.
  kDescCount
};

// Each family macro expands to rows in the order private, public and, where it has one,
// type-specific, matching the names in DescIndex.
constexpr Desc kDescs[kDescCount] = {
    KRVN_D2K_FAMILY_DH("DH", krvn_dh_keymgmt_functions, kNidDh, kDhSpki, kDhParams),
    KRVN_D2K_FAMILY_DH("DHX", krvn_dhx_keymgmt_functions, kNidDhx, kDhxSpki, kDhxParams),
    {"DSA", krvn_dsa_keymgmt_functions, kNidDsa, kSelPrivate, nullptr, nullptr, nullptr, kDsaPki, nullptr, nullptr,
     kDsaAdjust, kDsaFree},
    {"DSA", krvn_dsa_keymgmt_functions, kNidDsa, kSelPublic, nullptr, nullptr, nullptr, nullptr,
     read_d2i<DSA, d2i_DSA_PUBKEY>, nullptr, kDsaAdjust, kDsaFree},
    {"DSA", krvn_dsa_keymgmt_functions, kNidDsa, kSelAll, read_d2i<DSA, d2i_DSAPrivateKey>,
     read_d2i<DSA, d2i_DSAPublicKey>, read_d2i<DSA, d2i_DSAparams>, nullptr, nullptr, nullptr, kDsaAdjust, kDsaFree},
    KRVN_D2K_FAMILY_EC("EC", krvn_ec_keymgmt_functions, kNidEc),
    KRVN_D2K_FAMILY_ECX("ED25519", krvn_ed25519_keymgmt_functions, kNidEd25519, krvn_d2i_ED25519_PUBKEY),
    KRVN_D2K_FAMILY_ECX("ED448", krvn_ed448_keymgmt_functions, kNidEd448, krvn_d2i_ED448_PUBKEY),
    KRVN_D2K_FAMILY_ECX("X25519", krvn_x25519_keymgmt_functions, kNidX25519, krvn_d2i_X25519_PUBKEY),
    KRVN_D2K_FAMILY_ECX("X448", krvn_x448_keymgmt_functions, kNidX448, krvn_d2i_X448_PUBKEY),
    KRVN_D2K_FAMILY_EC("SM2", krvn_sm2_keymgmt_functions, kNidSm2),
    KRVN_D2K_FAMILY_RSA("RSA", krvn_rsa_keymgmt_functions, kNidRsa),
    {"RSA", krvn_rsa_keymgmt_functions, kNidRsa, kSelPrivate | kSelPublic, read_d2i<RSA, d2i_RSAPrivateKey>,
     read_d2i<RSA, d2i_RSAPublicKey>, nullptr, nullptr, nullptr, rsa_check, kRsaAdjust, kRsaFree},
    KRVN_D2K_FAMILY_RSA("RSA-PSS", krvn_rsapss_keymgmt_functions, kNidRsaPss),
};
#undef KRVN_D2K_FAMILY_DH
#undef KRVN_D2K_FAMILY_EC
#undef KRVN_D2K_FAMILY_ECX
#undef KRVN_D2K_FAMILY_RSA

// ---- the decoder ----

// One step of the decode: the first reader the row has of those given.
// A key, or a non-zero selection that allows only this step, ends the
// search; the mark is settled either way.
enum class Step { kKey, kStop, kNext };

// Runs at most one reader: pki if given, else first, else second. It relies on the error mark set
// by read_key, and kNext leaves that mark in place for the following step.
Step try_step(void *&key, const Ctx *ctx, const unsigned char *der, long len, PkiReader pki, Reader first,
              Reader second) {
  if (pki != nullptr)
    key = pki(der, len, ctx);
  else if (first != nullptr)
    key = first(der, len);
  else if (second != nullptr)
    key = second(der, len);
  if (key != nullptr) {
    // Drops the errors raised since the mark, including those of earlier readers that failed
    // before this one succeeded.
    ERR_pop_to_mark();
    return Step::kKey;
  }
  // This is the caller's own selection, not the working one. If it is non-zero, the first step
  // tried is also the last; only a request of 0 lets the search move on.
  if (ctx->selection != 0) {
    // Removes the mark but keeps the errors queued.
    ERR_clear_last_mark();
    return Step::kStop;
  }
  return Step::kNext;
}

// Tries private, then public, then parameters, as far as the selection allows. With a request of
// 0, the DSA type-specific row works from 0x87 and can go through all three readers on the same
// bytes.
void *read_key(const Ctx *ctx, int selection, const unsigned char *der, long len) {
  const Desc *d = ctx->desc;
  void *key = nullptr;
  // One mark covers all the steps, so exactly one path must settle it: a step that ends the
  // search, or the last test below.
  ERR_set_mark();
  Step step = Step::kNext;
  if ((selection & kSelPrivate) != 0) step = try_step(key, ctx, der, len, d->pki, d->priv, nullptr);
  // A row has either spki or pub, so their order in the call does not change the result.
  if (step == Step::kNext && (selection & kSelPublic) != 0)
    step = try_step(key, ctx, der, len, nullptr, d->spki, d->pub);
  if (step == Step::kNext && (selection & kSelAllParams) != 0)
    step = try_step(key, ctx, der, len, nullptr, d->params, nullptr);
  // Every reader tried failed: their errors stay for the chain to judge.
  if (step == Step::kNext) ERR_clear_last_mark();
  return key;
}

// An EC row hands an SM2 key up as SM2.
const char *Desc::data_type(const void *key) const {
  // The name is compared first, so is_sm2_key never sees a key that is not an EC_KEY; "SM2" rows
  // already carry the right name.
  if (std::strcmp(keytype_name, "EC") == 0 && is_sm2_key(key)) return "SM2";
  return keytype_name;
}

// Returns 0 only when the selection does not fit the row. Input that is not a key of this row's
// kind is no failure: the result is 1 with no key, which lets the caller try another decoder.
int read_der(Ctx *ctx, KRVN_CORE_BIO *cin, int selection, KRVN_PASSPHRASE_CALLBACK *, void *, void **out) {
  const Desc *d = ctx->desc;
  // Stored as given, 0 included, because try_step must tell an open request from a specific one.
  ctx->selection = selection;
  // An open request stands for everything the row can read.
  const int working = selection != 0 ? selection : d->selection_mask;
  KRVN_RAISE_RETURN_IF((working & d->selection_mask) == 0, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT, 0);

  // der is what gets parsed; copy is tracked apart because only a copy made for this call may be
  // wiped and freed here.
  const unsigned char *der = nullptr;
  unsigned char *copy = nullptr;
  long len = 0;
  // Not one whole DER object: not this decoder's input.
  if (krvn_read_der_view(ctx->provctx, cin, &der, &len, &copy) == 0) return 1;

  void *key = read_key(ctx, working, der, len);
  // A rejected key has not been handed to anyone, so it is freed here and then reported as no key.
  if (key != nullptr && d->check != nullptr && !d->check(key, d)) {
    d->free(key);
    key = nullptr;
  }
  // Comes after the check, so only a key that is kept gets the library context.
  if (key != nullptr) d->adjust(key, ctx);
  // The bytes may be a private key: a copy is wiped, the stream's are its owner's.
  KRVN_clear_free(copy, static_cast<size_t>(len));
  *out = key;
  // Also reached without a key; a null in out is then the only sign that nothing was decoded.
  return 1;
}

using Frame = krvn::prov::KeyDecoder<Desc, read_der>;

}  // namespace

extern "C" {

// Every row runs the same decoder; only its description differs.
#define KRVN_D2K_FUNCTIONS(name, index)                                                                      \
  const KRVN_DISPATCH name[] = {KRVN_KEY_DECODER_ROW_ENTRIES(Frame, kDescs, index), KRVN_DECODER_PROPERTY_ENTRIES(Ctx), \
                                KRVN_DISPATCH_END};
// The second argument picks the row of kDescs, so it has to name the same key type and structure
// as the table. A wrong index compiles and would offer one key type's decoder under another's
// name.
KRVN_D2K_FUNCTIONS(krvn_der2key_dh_pki_functions, kDhPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dh_spki_functions, kDhSpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dh_ts_functions, kDhTsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dhx_pki_functions, kDhxPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dhx_spki_functions, kDhxSpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dhx_ts_functions, kDhxTsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dsa_pki_functions, kDsaPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dsa_spki_functions, kDsaSpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_dsa_ts_functions, kDsaTsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ec_pki_functions, kEcPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ec_spki_functions, kEcSpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ec_ts_functions, kEcTsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ed25519_pki_functions, kEd25519PkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ed25519_spki_functions, kEd25519SpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ed448_pki_functions, kEd448PkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_ed448_spki_functions, kEd448SpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_x25519_pki_functions, kX25519PkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_x25519_spki_functions, kX25519SpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_x448_pki_functions, kX448PkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_x448_spki_functions, kX448SpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_sm2_pki_functions, kSm2PkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_sm2_spki_functions, kSm2SpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_sm2_ts_functions, kSm2TsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_rsa_pki_functions, kRsaPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_rsa_spki_functions, kRsaSpkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_rsa_ts_functions, kRsaTsD)
KRVN_D2K_FUNCTIONS(krvn_der2key_rsapss_pki_functions, kRsaPssPkiD)
KRVN_D2K_FUNCTIONS(krvn_der2key_rsapss_spki_functions, kRsaPssSpkiD)
#undef KRVN_D2K_FUNCTIONS

}  // extern "C"
