// Fuzz target of the checks a received message passes: an input that
// decodes as a message is checked against a fresh client context with a
// shared secret, the message tests' CA as trust anchor, a fixed
// transaction ID and sender nonce, a log that swallows every line, and a
// callback that admits unprotected messages.
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace {

constexpr int kNidPasswordBasedMac = 782;
// One input may ask for up to 100000 rounds of the MAC's one-way function;
// a thousand keep it fast.
constexpr long kMaxMacRounds = 1000;
const unsigned char kSecret[] = "insta";
const unsigned char kTransactionId[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const unsigned char kSenderNonce[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

X509 *ca_cert() {
  static X509 *cert = [] {
    BIO *in = BIO_new_file(QUORIX_VECTORS_DIR "/cmp/pki/ca_cert.der", "rb");
    X509 *c = in != nullptr ? d2i_X509_bio(in, nullptr) : nullptr;
    BIO_free(in);
    if (c == nullptr) __builtin_trap();
    return c;
  }();
  return cert;
}

int swallow(const char *, const char *, int, int, const char *) { return 1; }
int admit_unprotected(const KRVN_CMP_CTX *, const KRVN_CMP_MSG *, int invalid, int) { return invalid == 0 ? 1 : 0; }

bool mac_affordable(const KRVN_CMP_MSG *msg) {
  const X509_ALGOR *alg = msg->header->protectionAlg;
  if (alg == nullptr || OBJ_obj2nid(alg->algorithm) != kNidPasswordBasedMac) return true;
  if (alg->parameter == nullptr || alg->parameter->type != V_ASN1_SEQUENCE) return true;
  const unsigned char *p = alg->parameter->value.sequence->data;
  KRVN_CRMF_PBMPARAMETER *params = d2i_KRVN_CRMF_PBMPARAMETER(nullptr, &p, alg->parameter->value.sequence->length);
  const long rounds = params != nullptr ? ASN1_INTEGER_get(params->iterationCount) : 0;
  KRVN_CRMF_PBMPARAMETER_free(params);
  return rounds <= kMaxMacRounds;
}

bool set_octets(KRVN_CMP_CTX *ctx, int (*set1)(KRVN_CMP_CTX *, const ASN1_OCTET_STRING *), const unsigned char *v,
                size_t len) {
  ASN1_OCTET_STRING *s = ASN1_OCTET_STRING_new();
  const bool ok = s != nullptr && ASN1_OCTET_STRING_set(s, v, static_cast<int>(len)) == 1 && set1(ctx, s) == 1;
  ASN1_OCTET_STRING_free(s);
  return ok;
}

KRVN_CMP_CTX *client() {
  KRVN_CMP_CTX *ctx = KRVN_CMP_CTX_new(nullptr, nullptr);
  if (ctx == nullptr) return nullptr;
  X509_STORE *store = X509_STORE_new();
  if (store == nullptr || X509_STORE_add_cert(store, ca_cert()) != 1 || KRVN_CMP_CTX_set0_trustedStore(ctx, store) != 1)
    X509_STORE_free(store);
  if (ctx->trustedStore == nullptr || KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1) != 1 ||
      !set_octets(ctx, KRVN_CMP_CTX_set1_transactionID, kTransactionId, sizeof kTransactionId) ||
      !set_octets(ctx, KRVN_CMP_CTX_set1_senderNonce, kSenderNonce, sizeof kSenderNonce) ||
      KRVN_CMP_CTX_set_log_cb(ctx, swallow) != 1 ||
      KRVN_CMP_CTX_set_option(ctx, KRVN_CMP_OPT_LOG_VERBOSITY, KRVN_CMP_LOG_DEBUG) != 1) {
    KRVN_CMP_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  KRVN_CMP_MSG *msg = d2i_KRVN_CMP_MSG(nullptr, &p, static_cast<long>(size));
  KRVN_CMP_CTX *ctx = msg != nullptr && mac_affordable(msg) ? client() : nullptr;
  if (ctx != nullptr) krvn_cmp_msg_check_update(ctx, msg, admit_unprotected, 0);
  KRVN_CMP_CTX_free(ctx);
  KRVN_CMP_MSG_free(msg);
  ERR_clear_error();
  return 0;
}
