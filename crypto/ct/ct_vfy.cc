// Timestamps checked against the trusted logs: the log found by ID, the
// data it signed rebuilt (RFC 6962, section 3.2) and its signature checked,
// timestamps from the future refused; each timestamp keeps its verdict.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

constexpr unsigned char kCertificateTimestamp = 0;
constexpr size_t kMaxEntryLength = 0xFFFFFF;

void put_be(unsigned char *out, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * (n - 1 - i)));
}

// Feeds the signed data: version, signature type, timestamp, entry type,
// the issuer key hash for precertificates, the entry and the extensions,
// each behind its length.
int feed_signed_data(EVP_MD_CTX *md, const SCT_CTX *sctx, const SCT *sct) {
  const bool precert = sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT;
  const unsigned char *entry = precert ? sctx->preder : sctx->certder;
  const size_t entry_len = precert ? sctx->prederlen : sctx->certderlen;
  if (entry == nullptr || entry_len > kMaxEntryLength || sct->ext_len > 0xFFFF) return 0;
  unsigned char head[12];
  head[0] = static_cast<unsigned char>(sct->version);
  head[1] = kCertificateTimestamp;
  put_be(head + 2, sct->timestamp, 8);
  put_be(head + 10, static_cast<uint64_t>(sct->entry_type), 2);
  unsigned char entry_len_field[3];
  put_be(entry_len_field, entry_len, 3);
  unsigned char ext_len_field[2];
  put_be(ext_len_field, sct->ext_len, 2);
  return EVP_DigestVerifyUpdate(md, head, sizeof(head)) &&
         (!precert || EVP_DigestVerifyUpdate(md, sctx->ihash, sctx->ihashlen)) &&
         EVP_DigestVerifyUpdate(md, entry_len_field, sizeof(entry_len_field)) &&
         EVP_DigestVerifyUpdate(md, entry, entry_len) &&
         EVP_DigestVerifyUpdate(md, ext_len_field, sizeof(ext_len_field)) &&
         (sct->ext_len == 0 || EVP_DigestVerifyUpdate(md, sct->ext, sct->ext_len));
}

// The verification context of `sct` from the policy context; null when one
// cannot be made (the caller's internal failure) or `*unverified` when the
// certificate cannot be prepared or a precertificate has no issuer.
SCT_CTX *verification_context(const SCT *sct, const CTLOG *log, const CT_POLICY_EVAL_CTX *ctx, bool *unverified) {
  krvn::Owned<SCT_CTX, SCT_CTX_free> sctx(SCT_CTX_new(ctx->libctx, ctx->propq));
  if (!sctx) return nullptr;
  X509_PUBKEY *pub = nullptr;
  const int set = X509_PUBKEY_set(&pub, log->public_key) && SCT_CTX_set1_pubkey(sctx.get(), pub);
  X509_PUBKEY_free(pub);
  if (!set) return nullptr;
  if (sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT) {
    if (ctx->issuer == nullptr) {
      *unverified = true;
      return nullptr;
    }
    if (!SCT_CTX_set1_issuer(sctx.get(), ctx->issuer)) return nullptr;
  }
  SCT_CTX_set_time(sctx.get(), ctx->epoch_time_in_ms);
  if (!SCT_CTX_set1_cert(sctx.get(), ctx->cert, nullptr)) {
    *unverified = true;
    return nullptr;
  }
  return sctx.release();
}

}  // namespace

int SCT_CTX_verify(const SCT_CTX *sctx, const SCT *sct) {
  KRVN_RAISE_RETURN_IF(!SCT_is_complete(sct) || sctx->pkey == nullptr || sct->entry_type == CT_LOG_ENTRY_TYPE_NOT_SET ||
                           (sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT && sctx->ihash == nullptr),
                       ERR_LIB_CT, CT_R_SCT_NOT_SET, 0);
  KRVN_RAISE_RETURN_IF(sct->version != SCT_VERSION_V1, ERR_LIB_CT, CT_R_SCT_UNSUPPORTED_VERSION, 0);
  KRVN_RAISE_RETURN_IF(
      sct->log_id_len != sctx->pkeyhashlen || std::memcmp(sct->log_id, sctx->pkeyhash, sctx->pkeyhashlen) != 0,
      ERR_LIB_CT, CT_R_SCT_LOG_ID_MISMATCH, 0);
  KRVN_RAISE_RETURN_IF(sct->timestamp > sctx->epoch_time_in_ms, ERR_LIB_CT, CT_R_SCT_FUTURE_TIMESTAMP, 0);
  krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free> md(EVP_MD_CTX_new());
  if (!md) return 0;
  if (EVP_DigestVerifyInit_ex(md.get(), nullptr, "SHA2-256", sctx->libctx, sctx->propq, sctx->pkey, nullptr) <= 0 ||
      !feed_signed_data(md.get(), sctx, sct))
    return 0;
  const int ret = EVP_DigestVerifyFinal(md.get(), sct->sig, sct->sig_len);
  KRVN_RAISE_RETURN_IF(ret == 0, ERR_LIB_CT, CT_R_SCT_INVALID_SIGNATURE, 0);
  return ret;
}

extern "C" int SCT_validate(SCT *sct, const CT_POLICY_EVAL_CTX *ctx) {
  // Without a certificate or logs nothing can be checked: the caller's
  // fault, not the timestamp's.
  KRVN_RAISE_RETURN_IF(ctx->cert == nullptr || ctx->log_store == nullptr, ERR_LIB_CT, ERR_R_PASSED_INVALID_ARGUMENT,
                       -1);
  if (sct->version != SCT_VERSION_V1) {
    sct->validation_status = SCT_VALIDATION_STATUS_UNKNOWN_VERSION;
    return 0;
  }
  const CTLOG *log = CTLOG_STORE_get0_log_by_id(ctx->log_store, sct->log_id, sct->log_id_len);
  if (log == nullptr) {
    sct->validation_status = SCT_VALIDATION_STATUS_UNKNOWN_LOG;
    return 0;
  }
  bool unverified = false;
  krvn::Owned<SCT_CTX, SCT_CTX_free> sctx(verification_context(sct, log, ctx, &unverified));
  if (!sctx) {
    if (!unverified) return -1;
    sct->validation_status = SCT_VALIDATION_STATUS_UNVERIFIED;
    return 0;
  }
  sct->validation_status =
      SCT_CTX_verify(sctx.get(), sct) == 1 ? SCT_VALIDATION_STATUS_VALID : SCT_VALIDATION_STATUS_INVALID;
  return sct->validation_status == SCT_VALIDATION_STATUS_VALID ? 1 : 0;
}

extern "C" int SCT_LIST_validate(const KORVANE_STACK_OF(SCT) * scts, CT_POLICY_EVAL_CTX *ctx) {
  int are_scts_valid = 1;
  for (int i = 0; i < sk_SCT_num(scts); ++i) {
    SCT *sct = sk_SCT_value(scts, i);
    if (sct == nullptr) continue;
    const int valid = SCT_validate(sct, ctx);
    if (valid < 0) return valid;
    if (valid == 0) are_scts_valid = 0;
  }
  return are_scts_valid;
}
