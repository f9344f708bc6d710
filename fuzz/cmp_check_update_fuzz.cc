// Fuzz target of the checks a received message passes: an input that
// decodes as a message is checked against a fresh client context with a
// shared secret, the message tests' CA as trust anchor, a fixed
// transaction ID and sender nonce, a log that swallows every line, and a
// callback that admits unprotected messages.
#include <cstdint>

#include "fuzz/cmp_support.h"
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

const unsigned char kSecret[] = "insta";
const unsigned char kTransactionId[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const unsigned char kSenderNonce[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

int admit_unprotected(const KRVN_CMP_CTX *, const KRVN_CMP_MSG *, int invalid, int) { return invalid == 0 ? 1 : 0; }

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
  if (store == nullptr || X509_STORE_add_cert(store, qfuzz::cmp::pki_cert("ca")) != 1 ||
      KRVN_CMP_CTX_set0_trustedStore(ctx, store) != 1)
    X509_STORE_free(store);
  if (ctx->trustedStore == nullptr || KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1) != 1 ||
      !set_octets(ctx, KRVN_CMP_CTX_set1_transactionID, kTransactionId, sizeof kTransactionId) ||
      !set_octets(ctx, KRVN_CMP_CTX_set1_senderNonce, kSenderNonce, sizeof kSenderNonce) ||
      KRVN_CMP_CTX_set_log_cb(ctx, qfuzz::cmp::swallow) != 1 ||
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
  KRVN_CMP_CTX *ctx = msg != nullptr && qfuzz::cmp::mac_affordable(msg) ? client() : nullptr;
  if (ctx != nullptr) krvn_cmp_msg_check_update(ctx, msg, admit_unprotected, 0);
  KRVN_CMP_CTX_free(ctx);
  KRVN_CMP_MSG_free(msg);
  ERR_clear_error();
  return 0;
}
