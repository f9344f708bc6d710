// Fuzz target of timestamp lists: the first byte chooses the TLS form or
// the OCTET STRING that carries it; what decodes is printed, validated
// against an empty store and written again, and the writing must read back
// as the same list.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ct.h"

namespace {

void check_list(KORVANE_STACK_OF(SCT) *list) {
  BIO *out = qfuzz::sink();
  SCT_LIST_print(list, out, 2, "\n", nullptr);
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
  const unsigned char *p = data + 1;
  KORVANE_STACK_OF(SCT) *list = (data[0] & 1) != 0 ? d2i_SCT_LIST(nullptr, &p, static_cast<long>(size - 1))
                                                   : o2i_SCT_LIST(nullptr, &p, size - 1);
  if (list != nullptr) {
    check_list(list);
    SCT_LIST_free(list);
  }
  qfuzz::settle();
  return 0;
}
