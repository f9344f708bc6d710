// Fuzz target of message decoding and protection: an input that decodes as
// a message has its protection computed again under a fixed shared secret,
// whatever algorithm and parameters its header names.
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kNidPasswordBasedMac = 782;
// The MAC takes at least 100 rounds; many more only make one input slow.
constexpr int64_t kMaxRounds = 1000;
const unsigned char kSecret[] = "fuzz secret";

// False for MAC parameters asking for more rounds than one input may take.
bool cheap(const KRVN_CMP_MSG *msg) {
  const X509_ALGOR *alg = msg->header->protectionAlg;
  if (alg == nullptr || OBJ_obj2nid(alg->algorithm) != kNidPasswordBasedMac) return true;
  if (alg->parameter == nullptr || alg->parameter->type != V_ASN1_SEQUENCE) return true;
  const ASN1_STRING *param = alg->parameter->value.sequence;
  const unsigned char *p = param->data;
  KRVN_CRMF_PBMPARAMETER *pbmp = d2i_KRVN_CRMF_PBMPARAMETER(nullptr, &p, param->length);
  if (pbmp == nullptr) return true;
  int64_t rounds = 0;
  const bool ok = ASN1_INTEGER_get_int64(&rounds, pbmp->iterationCount) == 1 && rounds <= kMaxRounds;
  KRVN_CRMF_PBMPARAMETER_free(pbmp);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  KRVN_CMP_MSG *msg = d2i_KRVN_CMP_MSG(nullptr, &p, static_cast<long>(size));
  KRVN_CMP_CTX *ctx = msg != nullptr ? KRVN_CMP_CTX_new(nullptr, nullptr) : nullptr;
  if (ctx != nullptr && KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1) == 1 && cheap(msg))
    ASN1_BIT_STRING_free(krvn_cmp_calc_protection(ctx, msg));
  KRVN_CMP_CTX_free(ctx);
  KRVN_CMP_MSG_free(msg);
  ERR_clear_error();
  return 0;
}
