// Fuzz target of the file store's loaders: KRVN_STORE_attach over the
// input (after its first byte) as the "file" scheme reads a file, then
// every result loaded until the end or an error, each result's data taken
// out by its type. The first byte picks the result type expected (bits 0
// to 2; 0 any) and whether a passphrase (the pem target's) answers when one
// is asked (bit 3).
// Inputs whose key derivation would be costly (qfuzz::affordable) and
// PKCS#12 files are skipped: the pkcs12 target reads those under its own
// bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/store.h"
#include "include/korvane/ui.h"

namespace {

constexpr int kMaxResults = 32;

int passphrase(char *buf, int size, int, void *) {
  // The pem target's passphrase, so the encrypted keys of its corpus open.
  static constexpr char kPass[] = "Sesame-Passphrase";
  if (size < static_cast<int>(sizeof kPass)) return -1;
  std::memcpy(buf, kPass, sizeof kPass);
  return static_cast<int>(sizeof kPass - 1);
}

bool is_pkcs12(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  PKCS12 *p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
  PKCS12_free(p12);
  return p12 != nullptr;
}

void take(const KRVN_STORE_INFO *info) {
  const int type = KRVN_STORE_INFO_get_type(info);
  if (KRVN_STORE_INFO_type_string(type) == nullptr) std::abort();
  if (type == KRVN_STORE_INFO_NAME) {
    if (KRVN_STORE_INFO_get0_NAME(info) == nullptr) std::abort();
    KRVN_STORE_INFO_get0_NAME_description(info);
    return;
  }
  if (KRVN_STORE_INFO_get0_data(type, info) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static UI_METHOD *const ui = UI_UTIL_wrap_read_pem_callback(passphrase, 0);
  const uint8_t *body = data + 1;
  const size_t len = size - 1;
  if (!qfuzz::affordable(body, len) || is_pkcs12(body, len)) {
    qfuzz::settle();
    return 0;
  }
  BIO *in = qfuzz::mem_in(body, len);
  KRVN_STORE_CTX *ctx = in != nullptr ? KRVN_STORE_attach(in, "file", nullptr, nullptr, (data[0] & 8) != 0 ? ui : nullptr,
                                                          nullptr, nullptr, nullptr, nullptr)
                                      : nullptr;
  if (ctx != nullptr) {
    if (const int expected = data[0] & 7; expected >= 1 && expected <= KRVN_STORE_INFO_CRL)
      KRVN_STORE_expect(ctx, expected);
    for (int n = 0; n < kMaxResults && KRVN_STORE_eof(ctx) == 0; n++) {
      KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
      if (info == nullptr) {
        if (KRVN_STORE_error(ctx) != 0) break;
        continue;
      }
      take(info);
      KRVN_STORE_INFO_free(info);
    }
    KRVN_STORE_close(ctx);
  }
  BIO_free(in);
  qfuzz::settle();
  return 0;
}
