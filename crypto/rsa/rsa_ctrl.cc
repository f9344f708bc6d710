// The RSA settings of a key context: padding, PSS salt length, MGF1 and
// OAEP digests, OAEP label and the key-generation choices. Numbered
// controls go through the context (which translates them for a provider);
// the named settings go to the operation as parameter records, strictly, so
// an operation that does not know one answers -2.
#include <climits>

#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_setters.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"

namespace {

using krvn::pkey_setters::get_one;
using krvn::pkey_setters::set_one;

constexpr int kAnyOp = -1;
constexpr int kGenOps = KRVN_PKEY_OP_TYPE_GEN;
constexpr int kCryptOps = KRVN_PKEY_OP_TYPE_CRYPT;
constexpr int kSigOps = KRVN_PKEY_OP_TYPE_SIG;
constexpr int kSigCryptOps = KRVN_PKEY_OP_TYPE_NOGEN;
constexpr int kAnyRsa = -1;  // RSA or RSA-PSS

bool is_rsa_or_pss(EVP_PKEY_CTX *ctx) { return EVP_PKEY_CTX_is_a(ctx, "RSA") || EVP_PKEY_CTX_is_a(ctx, "RSA-PSS"); }

// The context checks every named setting shares: -2 for a context whose
// operation does not take it (recorded against the public function),
// -1 for a key of another type, 1 to go on.
int check_ctx(EVP_PKEY_CTX *ctx, int keytype, int optype, const char *func) {
  if (ctx == nullptr || (ctx->operation & optype) == 0) {
    KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
    return -2;
  }
  if (keytype == kAnyRsa) return is_rsa_or_pss(ctx) ? 1 : -1;
  const char *name = evp_pkey_type2name(keytype);
  return name != nullptr && EVP_PKEY_CTX_is_a(ctx, name) ? 1 : -1;
}

int int_set_rsa_md_name(EVP_PKEY_CTX *ctx, int keytype, int optype, const char *mdkey, const char *mdname,
                        const char *propkey, const char *mdprops, const char *func) {
  if (mdname == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
    return -2;
  }
  if (const int ok = check_ctx(ctx, keytype, optype, func); ok <= 0) return ok;
  KRVN_PARAM params[3] = {KRVN_PARAM_construct_utf8_string(mdkey, const_cast<char *>(mdname), 0),
                          KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  // Properties mean something only to a provider's fetch.
  if (ctx->keymgmt != nullptr && propkey != nullptr && mdprops != nullptr)
    params[1] = KRVN_PARAM_construct_utf8_string(propkey, const_cast<char *>(mdprops), 0);
  return evp_pkey_ctx_set_params_strict(ctx, params);
}

int int_get_rsa_md_name(EVP_PKEY_CTX *ctx, int keytype, int optype, const char *mdkey, char *name, size_t namesize,
                        const char *func) {
  if (const int ok = check_ctx(ctx, keytype, optype, func); ok <= 0) return ok;
  KRVN_PARAM record = KRVN_PARAM_construct_utf8_string(mdkey, name, namesize);
  return get_one(ctx, record);
}

// A size-typed generation choice handed over strictly.
int set_gen_size(EVP_PKEY_CTX *ctx, int keytype, const char *param, int value, const char *func) {
  if (const int ok = check_ctx(ctx, keytype, kGenOps, func); ok <= 0) return ok;
  size_t v = static_cast<size_t>(value);
  return set_one(ctx, KRVN_PARAM_construct_size_t(param, &v));
}

}  // namespace

extern "C" {

int RSA_pkey_ctx_ctrl(EVP_PKEY_CTX *ctx, int optype, int cmd, int p1, void *p2) {
  // A legacy method of another key type does not understand RSA commands.
  if (ctx != nullptr && ctx->pmeth != nullptr && ctx->pmeth->pkey_id != EVP_PKEY_RSA &&
      ctx->pmeth->pkey_id != EVP_PKEY_RSA_PSS)
    return -1;
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, p1, p2);
}

int EVP_PKEY_CTX_set_rsa_pad_mode(EVP_PKEY_CTX *ctx, int pad_mode) {
  return RSA_pkey_ctx_ctrl(ctx, kAnyOp, EVP_PKEY_CTRL_RSA_PADDING, pad_mode, nullptr);
}

int EVP_PKEY_CTX_get_rsa_pad_mode(EVP_PKEY_CTX *ctx, int *pad_mode) {
  return RSA_pkey_ctx_ctrl(ctx, kAnyOp, EVP_PKEY_CTRL_GET_RSA_PADDING, 0, pad_mode);
}

int EVP_PKEY_CTX_set_rsa_pss_saltlen(EVP_PKEY_CTX *ctx, int saltlen) {
  return RSA_pkey_ctx_ctrl(ctx, kSigOps, EVP_PKEY_CTRL_RSA_PSS_SALTLEN, saltlen, nullptr);
}

int EVP_PKEY_CTX_get_rsa_pss_saltlen(EVP_PKEY_CTX *ctx, int *saltlen) {
  return RSA_pkey_ctx_ctrl(ctx, kSigOps, EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN, 0, saltlen);
}

int EVP_PKEY_CTX_set_rsa_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return RSA_pkey_ctx_ctrl(ctx, kSigCryptOps, EVP_PKEY_CTRL_RSA_MGF1_MD, 0, const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_get_rsa_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD **md) {
  return RSA_pkey_ctx_ctrl(ctx, kSigCryptOps, EVP_PKEY_CTRL_GET_RSA_MGF1_MD, 0, md);
}

int EVP_PKEY_CTX_set_rsa_mgf1_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops) {
  return int_set_rsa_md_name(ctx, kAnyRsa, kSigCryptOps, "mgf1-digest", mdname, "mgf1-properties", mdprops, __func__);
}

int EVP_PKEY_CTX_get_rsa_mgf1_md_name(EVP_PKEY_CTX *ctx, char *name, size_t namesize) {
  return int_get_rsa_md_name(ctx, kAnyRsa, kSigCryptOps, "mgf1-digest", name, namesize, __func__);
}

int EVP_PKEY_CTX_set_rsa_oaep_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  if (ctx != nullptr && !EVP_PKEY_CTX_is_a(ctx, "RSA")) return -1;
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, kCryptOps, EVP_PKEY_CTRL_RSA_OAEP_MD, 0, const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_get_rsa_oaep_md(EVP_PKEY_CTX *ctx, const EVP_MD **md) {
  if (ctx != nullptr && !EVP_PKEY_CTX_is_a(ctx, "RSA")) return -1;
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, kCryptOps, EVP_PKEY_CTRL_GET_RSA_OAEP_MD, 0, md);
}

int EVP_PKEY_CTX_set_rsa_oaep_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops) {
  return int_set_rsa_md_name(ctx, EVP_PKEY_RSA, kCryptOps, "digest", mdname, "digest-props", mdprops, __func__);
}

int EVP_PKEY_CTX_get_rsa_oaep_md_name(EVP_PKEY_CTX *ctx, char *name, size_t namesize) {
  return int_get_rsa_md_name(ctx, EVP_PKEY_RSA, kCryptOps, "digest", name, namesize, __func__);
}

int EVP_PKEY_CTX_set0_rsa_oaep_label(EVP_PKEY_CTX *ctx, void *label, int llen) {
  if (const int ok = check_ctx(ctx, EVP_PKEY_RSA, kCryptOps, __func__); ok <= 0) return ok;
  // A negative length would describe most of the address space.
  if (llen < 0 || (label == nullptr && llen != 0)) return -1;
  unsigned char empty[1] = {0};
  void *data = label != nullptr ? label : empty;
  const int ret = set_one(ctx, KRVN_PARAM_construct_octet_string("oaep-label", data, static_cast<size_t>(llen)));
  if (ret <= 0) return ret;
  // The operation keeps its own copy, so the caller's label is ours to free.
  KRVN_free(label);
  return 1;
}

int EVP_PKEY_CTX_get0_rsa_oaep_label(EVP_PKEY_CTX *ctx, unsigned char **label) {
  if (const int ok = check_ctx(ctx, EVP_PKEY_RSA, kCryptOps, __func__); ok <= 0) return ok;
  void *found = nullptr;
  KRVN_PARAM record = KRVN_PARAM_construct_octet_ptr("oaep-label", &found, 0);
  if (get_one(ctx, record, false) <= 0 || record.return_size > static_cast<uint32_t>(INT_MAX)) return -1;
  *label = static_cast<unsigned char *>(found);
  return static_cast<int>(record.return_size);
}

int EVP_PKEY_CTX_set_rsa_keygen_bits(EVP_PKEY_CTX *ctx, int bits) {
  return set_gen_size(ctx, kAnyRsa, "bits", bits, __func__);
}

int EVP_PKEY_CTX_set_rsa_keygen_primes(EVP_PKEY_CTX *ctx, int primes) {
  return set_gen_size(ctx, kAnyRsa, "primes", primes, __func__);
}

int EVP_PKEY_CTX_set_rsa_keygen_pubexp(EVP_PKEY_CTX *ctx, BIGNUM *pubexp) {
  const int ret = RSA_pkey_ctx_ctrl(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP, 0, pubexp);
  // A provider copies the value, so the context keeps the number the
  // caller handed over; a legacy method keeps it itself.
  if (ret > 0 && ctx->keymgmt != nullptr && ctx->rsa_pubexp != pubexp) {
    BN_free(ctx->rsa_pubexp);
    ctx->rsa_pubexp = pubexp;
  }
  return ret;
}

int EVP_PKEY_CTX_set1_rsa_keygen_pubexp(EVP_PKEY_CTX *ctx, BIGNUM *pubexp) {
  // A legacy method takes the number it is given, so it gets a copy.
  const bool legacy = ctx != nullptr && ctx->keymgmt == nullptr;
  BIGNUM *e = pubexp;
  if (legacy && (e = BN_dup(pubexp)) == nullptr) return 0;
  const int ret = EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP, 0, e);
  if (legacy && ret <= 0) BN_free(e);
  return ret;
}

int EVP_PKEY_CTX_set_rsa_pss_keygen_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA_PSS, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_MD, 0, const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_set_rsa_pss_keygen_md_name(EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops) {
  return int_set_rsa_md_name(ctx, EVP_PKEY_RSA_PSS, EVP_PKEY_OP_KEYGEN, "digest", mdname, "properties", mdprops,
                             __func__);
}

int EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA_PSS, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_MGF1_MD, 0,
                           const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md_name(EVP_PKEY_CTX *ctx, const char *mdname) {
  return int_set_rsa_md_name(ctx, EVP_PKEY_RSA_PSS, EVP_PKEY_OP_KEYGEN, "mgf1-digest", mdname, nullptr, nullptr,
                             __func__);
}

int EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(EVP_PKEY_CTX *ctx, int saltlen) {
  if (const int ok = check_ctx(ctx, EVP_PKEY_RSA_PSS, kGenOps, __func__); ok <= 0) return ok;
  return set_one(ctx, KRVN_PARAM_construct_int("saltlen", &saltlen));
}

}  // extern "C"
