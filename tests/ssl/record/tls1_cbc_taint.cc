// Run under Valgrind's memcheck: MAC-then-encrypt CBC records of TLS 1.2
// and SSL 3.0 read by a layer whose MAC key is marked undefined, with
// every decrypted buffer marked undefined as the cipher leaves it. Padding
// removal, the MAC over the unpadded data and the comparison then show any
// branch or address that depends on the plaintext, its padding length or
// the key. Good records and records with a bad MAC, bad padding and a
// padding length beyond the record go through; only the verdicts may be
// told.
#include <cstdio>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "ssl/record/methods/recmethod_local.h"
#include "tests/ssl/record/taint_read.h"
#include "tests/support/kat_file.h"
#include "tests/support/secret_taint.h"

namespace {

// The case's record read whole; its return code, or 0 if the layer could
// not be made.
int read_case(const qtest::KatCase &c, const EVP_CIPHER *cbc) {
  qtest::rl::CaseInputs inputs{EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr), BIO_new(BIO_s_mem())};
  KRVN_RECORD_LAYER *r =
      qtest::rl::tls_case_layer(c, cbc, inputs, [](unsigned char *p, size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); });
  return qtest::rl::read_public(krvn_tls_record_method, r, c);
}

}  // namespace

int main() {
  const char *const good[] = {"TLS 1.2 AES-128-CBC HMAC-SHA256, first record",
                              "TLS 1.2 AES-128-CBC HMAC-SHA256, a whole block of padding",
                              "TLS 1.2 AES-128-CBC HMAC-SHA1, the last sequence number but one",
                              "SSL 3.0 AES-128-CBC, SHA-1 MAC", "SSL 3.0 AES-128-CBC, MD5 MAC"};
  const char *const bad[] = {"wrong MAC byte", "wrong padding byte", "padding length byte beyond the record",
                             "wrong MAC byte, SHA-1", "SSL 3.0: wrong MAC byte"};
  qtest::rl::SecretCbc secret;
  qtest::rl1::WrappedCbc &cbc = secret.cbc;
  int failures = 0;
  auto run = [&](const char *file, const char *const *names, size_t n, int want) {
    size_t seen = 0;
    for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR "/ssl/record/") + file)) {
      for (size_t i = 0; i < n; ++i) {
        if (c["Name"] != names[i]) continue;
        ++seen;
        const int got = read_case(c, cbc.get());
        if (got != want) {
          std::fprintf(stderr, "%s: %d, not %d\n", names[i], got, want);
          ++failures;
        }
      }
    }
    if (seen != n) {
      std::fprintf(stderr, "%s: %zu of %zu cases found\n", file, seen, n);
      ++failures;
    }
  };
  run("tls12_records.txt", good, sizeof(good) / sizeof(good[0]), KRVN_RECORD_RETURN_SUCCESS);
  run("tls12_refused.txt", bad, sizeof(bad) / sizeof(bad[0]), KRVN_RECORD_RETURN_FATAL);
  return failures == 0 ? 0 : 1;
}
