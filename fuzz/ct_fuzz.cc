// Fuzz target of timestamp lists: the first byte chooses the TLS form or
// the OCTET STRING that carries it (bit 0) and whether the policy context
// knows the issuer (bit 1). What decodes is validated with
// SCT_LIST_validate under a fixed policy context: the embedded-list
// vectors' final certificate and CA, their log's store, a time a day after
// the log's timestamp. Then it is printed with that store, and written
// again, and the writing must read back as the same list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ct.h"

namespace {

// The timestamp of tests/vectors/ct/embedded/embedded.txt and a day.
constexpr uint64_t kEvaluationTime = 1798632000000ULL + 86400000ULL;

struct Fixed {
  X509 *cert, *issuer;
  CTLOG_STORE *logs;
};

const Fixed &fixed() {
  static const Fixed f = [] {
    Fixed made{qfuzz::vector_hex_cert("ct/embedded/embedded.txt", "Final"),
               qfuzz::vector_der_cert("ct/embedded/ca_cert.der"), CTLOG_STORE_new()};
    const std::string list = std::string(QUORIX_VECTORS_DIR) + "/ct/embedded/log_list.cnf";
    if (made.logs == nullptr || CTLOG_STORE_load_file(made.logs, list.c_str()) != 1) std::abort();
    return made;
  }();
  return f;
}

// Every timestamp has its verdict once the list is validated, and the
// list is valid only when each one is.
void validate(KORVANE_STACK_OF(SCT) *list, bool with_issuer) {
  CT_POLICY_EVAL_CTX *ctx = CT_POLICY_EVAL_CTX_new();
  if (ctx == nullptr) return;
  if (CT_POLICY_EVAL_CTX_set1_cert(ctx, fixed().cert) == 1 &&
      (!with_issuer || CT_POLICY_EVAL_CTX_set1_issuer(ctx, fixed().issuer) == 1)) {
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(ctx, fixed().logs);
    CT_POLICY_EVAL_CTX_set_time(ctx, kEvaluationTime);
    const int r = SCT_LIST_validate(list, ctx);
    if (r >= 0) {
      bool all_valid = true;
      for (int i = 0; i < sk_SCT_num(list); i++) {
        const sct_validation_status_t status = SCT_get_validation_status(sk_SCT_value(list, i));
        if (status == SCT_VALIDATION_STATUS_NOT_SET) std::abort();
        all_valid = all_valid && status == SCT_VALIDATION_STATUS_VALID;
      }
      if ((r == 1) != all_valid) std::abort();
    }
  }
  CT_POLICY_EVAL_CTX_free(ctx);
}

void check_list(KORVANE_STACK_OF(SCT) *list) {
  BIO *out = qfuzz::sink();
  SCT_LIST_print(list, out, 2, "\n", fixed().logs);
  BIO_free(out);
  unsigned char *tls = nullptr;
  const int len = i2o_SCT_LIST(list, &tls);
  if (len < 0) return;
  const unsigned char *p = tls;
  KORVANE_STACK_OF(SCT) *again = o2i_SCT_LIST(nullptr, &p, static_cast<size_t>(len));
  if (again == nullptr || sk_SCT_num(again) != sk_SCT_num(list)) std::abort();
  unsigned char *tls2 = nullptr;
  if (i2o_SCT_LIST(again, &tls2) != len || std::memcmp(tls, tls2, static_cast<size_t>(len)) != 0) std::abort();
  KRVN_free(tls2);
  SCT_LIST_free(again);
  KRVN_free(tls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fixed();
  const unsigned char *p = data + 1;
  KORVANE_STACK_OF(SCT) *list = (data[0] & 1) != 0 ? d2i_SCT_LIST(nullptr, &p, static_cast<long>(size - 1))
                                                   : o2i_SCT_LIST(nullptr, &p, size - 1);
  if (list != nullptr) {
    validate(list, (data[0] & 2) == 0);
    check_list(list);
    SCT_LIST_free(list);
  }
  qfuzz::settle();
  return 0;
}
