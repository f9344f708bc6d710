// The password-based MAC of request messages and message protection:
// parameters with a fresh salt, and the MAC value under a shared secret,
// keyed by a digest iterated over secret and salt.
#include <cstddef>
#include <cstdint>

#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

namespace {

// Fewer rounds make the shared secret cheap to guess; many more make a
// received message an easy way to burn the receiver's time.
constexpr int64_t kMinIterations = 100;
// Both limits are themselves allowed. They are applied when parameters are created and again in
// base_key, because received parameters never passed through KRVN_CRMF_pbmp_new.
constexpr int64_t kMaxIterations = 100000;
// Room for the text form of a digest's object identifier or name, which is then used to fetch it.
constexpr size_t kNameLen = 50;
constexpr int kMacTextLen = 128;

using Params = krvn::Owned<KRVN_CRMF_PBMPARAMETER, KRVN_CRMF_PBMPARAMETER_free>;
using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Md = krvn::Owned<EVP_MD, EVP_MD_free>;

// Stores the object with its parameters absent, which is what V_ASN1_UNDEF asks for.
int set_algor(X509_ALGOR *alg, int nid) {
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  return obj != nullptr && X509_ALGOR_set0(alg, obj, V_ASN1_UNDEF, nullptr) != 0;
}

// The one-way function over secret and salt, then over its own result
// until it has run iterations times; the key is left in base (digest size).
int base_key(const EVP_MD *md, const KRVN_CRMF_PBMPARAMETER *pbmp, const unsigned char *sec, size_t seclen,
             unsigned char *base, unsigned int *baselen) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) == 0 || EVP_DigestUpdate(ctx.get(), sec, seclen) == 0 ||
      EVP_DigestUpdate(ctx.get(), pbmp->salt->data, static_cast<size_t>(pbmp->salt->length)) == 0 ||
      EVP_DigestFinal_ex(ctx.get(), base, baselen) == 0)
    return 0;
  // The count is checked before the loop, so a received message cannot demand more than
  // kMaxIterations rounds.
  int64_t iterations = 0;
  if (pbmp->iterationCount == nullptr || ASN1_INTEGER_get_int64(&iterations, pbmp->iterationCount) == 0 ||
      iterations < kMinIterations || iterations > kMaxIterations)
    KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_BAD_PBM_ITERATIONCOUNT, 0);
  // The digest over secret and salt was round one, so the loop starts at 1: a count of 500 runs it
  // for i = 1 to 499, which makes 500 rounds in all. Each round reads base and writes its result
  // back to it.
  for (int64_t i = 1; i < iterations; ++i) {
    if (EVP_DigestInit_ex(ctx.get(), md, nullptr) == 0 || EVP_DigestUpdate(ctx.get(), base, *baselen) == 0 ||
        EVP_DigestFinal_ex(ctx.get(), base, baselen) == 0)
      return 0;
  }
  return 1;
}

// HMAC with the digest the MAC identifier's pseudo-random-function row
// names, whatever MAC it names.
int hmac_by_prf(KRVN_LIB_CTX *libctx, const char *propq, const X509_ALGOR *mac, const unsigned char *key,
                size_t keylen, const unsigned char *msg, size_t msglen, unsigned char *out, size_t *outlen) {
  char name[kNameLen];
  int md_nid = 0;
  // The table maps the MAC's NID to a digest NID, for example HMAC with SHA-1 to SHA-1. A MAC
  // without such a row cannot be used here.
  if (EVP_PBE_find(EVP_PBE_TYPE_PRF, OBJ_obj2nid(mac->algorithm), nullptr, &md_nid, nullptr) == 0 ||
      OBJ_obj2txt(name, sizeof(name), OBJ_nid2obj(md_nid), 0) <= 0)
    KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_ALGORITHM, 0);
  return EVP_Q_mac(libctx, "HMAC", propq, name, nullptr, key, keylen, msg, msglen, out, EVP_MAX_MD_SIZE, outlen) !=
         nullptr;
}

// Derives the key with the one-way function and then computes the HMAC with it; the two digests
// are chosen separately and may differ. The output buffer must hold EVP_MAX_MD_SIZE bytes, and
// pbmp->mac must have been checked by the caller.
int compute_mac(KRVN_LIB_CTX *libctx, const char *propq, const KRVN_CRMF_PBMPARAMETER *pbmp,
                const unsigned char *msg, size_t msglen, const unsigned char *sec, size_t seclen,
                unsigned char *out, size_t *outlen) {
  char name[kNameLen];
  if (pbmp->owf == nullptr || OBJ_obj2txt(name, sizeof(name), pbmp->owf->algorithm, 0) <= 0)
    KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_ALGORITHM, 0);
  Md owf(EVP_MD_fetch(libctx, name, propq));
  KRVN_RAISE_RETURN_IF(!owf, ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_ALGORITHM, 0);
  KRVN_RAISE_RETURN_IF(pbmp->salt == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);

  unsigned char base[EVP_MAX_MD_SIZE];
  unsigned int baselen = 0;
  const int ok = base_key(owf.get(), pbmp, sec, seclen, base, &baselen) != 0 &&
                 hmac_by_prf(libctx, propq, pbmp->mac, base, baselen, msg, msglen, out, outlen) != 0;
  // Runs whether or not the steps above succeeded, and over the whole array, since base_key can
  // fail after it has already written key material.
  KORVANE_cleanse(base, sizeof(base));
  return ok;
}

}  // namespace

extern "C" {

// The caller owns the result, and each early return frees the partly filled record. The same
// record has to reach the other side, which needs the salt, the count and both algorithms to
// derive the same key.
KRVN_CRMF_PBMPARAMETER *KRVN_CRMF_pbmp_new(KRVN_LIB_CTX *libctx, size_t slen, int owfnid, size_t itercnt,
                                           int macnid) {
  Params pbm(KRVN_CRMF_PBMPARAMETER_new());
  if (!pbm) return nullptr;
  // A salt length of 0 is accepted and gives an empty salt; the one byte only keeps the allocation
  // from being of size zero.
  krvn::OwnedBytes<> salt(static_cast<unsigned char *>(KRVN_malloc(slen == 0 ? 1 : slen)));
  if (!salt) return nullptr;
  KRVN_RAISE_RETURN_IF(RAND_bytes_ex(libctx, salt.get(), slen, 0) <= 0, ERR_LIB_CRMF,
                       CRMF_R_FAILURE_OBTAINING_RANDOM, nullptr);
  // The setter takes an int, so longer lengths must be turned away before the cast.
  if (slen > INT32_MAX || ASN1_OCTET_STRING_set(pbm->salt, salt.get(), static_cast<int>(slen)) == 0) return nullptr;
  KRVN_RAISE_RETURN_IF(!set_algor(pbm->owf, owfnid), ERR_LIB_CRMF, CRMF_R_SETTING_OWF_ALGOR_FAILURE, nullptr);
  // Compared as size_t before the cast below, so a huge count cannot turn into a negative number
  // and slip under the upper limit.
  KRVN_RAISE_RETURN_IF(itercnt < static_cast<size_t>(kMinIterations), ERR_LIB_CRMF, CRMF_R_ITERATIONCOUNT_BELOW_100,
                       nullptr);
  KRVN_RAISE_RETURN_IF(itercnt > static_cast<size_t>(kMaxIterations), ERR_LIB_CRMF, CRMF_R_BAD_PBM_ITERATIONCOUNT,
                       nullptr);
  KRVN_RAISE_RETURN_IF(ASN1_INTEGER_set_int64(pbm->iterationCount, static_cast<int64_t>(itercnt)) == 0,
                       ERR_LIB_CRMF, CRMF_R_CRMFERROR, nullptr);
  KRVN_RAISE_RETURN_IF(!set_algor(pbm->mac, macnid), ERR_LIB_CRMF, CRMF_R_SETTING_MAC_ALGOR_FAILURE, nullptr);
  return pbm.release();
}

// On success *out is a new buffer that the caller frees, and outlen may be null. On failure
// neither is written. An empty message still needs a non-null msg.
int KRVN_CRMF_pbm_new(KRVN_LIB_CTX *libctx, const char *propq, const KRVN_CRMF_PBMPARAMETER *pbmp,
                      const unsigned char *msg, size_t msglen, const unsigned char *sec, size_t seclen,
                      unsigned char **out, size_t *outlen) {
  // Checked apart from the other arguments because the failure path below reads the MAC's
  // identifier to describe the error.
  KRVN_RAISE_RETURN_IF(pbmp == nullptr || pbmp->mac == nullptr || pbmp->mac->algorithm == nullptr, ERR_LIB_CRMF,
                       CRMF_R_NULL_ARGUMENT, 0);
  krvn::OwnedBytes<> mac;
  size_t maclen = 0;
  bool ok = false;
  if (out == nullptr || msg == nullptr || sec == nullptr) {
    ERR_raise(ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT);
  } else {
    // Sized for the largest digest, as the actual length is known only after the HMAC has run.
    mac.reset(static_cast<unsigned char *>(KRVN_malloc(EVP_MAX_MD_SIZE)));
    ok = mac && compute_mac(libctx, propq, pbmp, msg, msglen, sec, seclen, mac.get(), &maclen) != 0;
  }
  if (!ok) {
    // The MAC's name tells a log which protection failed.
    char text[kMacTextLen];
    if (OBJ_obj2txt(text, sizeof(text), pbmp->mac->algorithm, 0) > 0) ERR_add_error_data(1, text);
    return 0;
  }
  *out = mac.release();
  if (outlen != nullptr) *outlen = maclen;
  return 1;
}

}  // extern "C"
