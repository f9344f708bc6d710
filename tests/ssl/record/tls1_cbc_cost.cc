// One refused CBC record of tests/vectors/ssl/record/tls12_refused.txt,
// named by the argument, read by a TLS 1.2 layer with the library's own
// AES-128-CBC. cbc_costs.py runs it under Valgrind's callgrind, counting
// the instructions of read_counted alone, once for each way a record can
// be wrong: a MAC, padding or padding length that differs costs the same,
// or a peer could tell which it was (the Lucky Thirteen attack).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "include/korvane/evp.h"
#include "tests/ssl/record/taint_read.h"

namespace {

// Kept out of line: the count starts and ends with this call.
__attribute__((noinline)) int read_counted(KRVN_RECORD_LAYER *r, const qtest::KatCase &c) {
  return qtest::rl::read_public(krvn_tls_record_method, r, c);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CASE-NAME\n", argv[0]);
    return 2;
  }
  // Where the stack starts depends on the environment and the arguments,
  // and the copying routines take other paths for other alignments: every
  // case counts from the same place in a page, or the counts would differ
  // by a few instructions that say nothing of the record.
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  volatile char *shift = static_cast<char *>(__builtin_alloca((here & 4095) + 64));
  shift[0] = 0;
  EVP_CIPHER *cbc = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  int ret = -1;
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls12_refused.txt")) {
    if (c["Name"] != argv[1]) continue;
    qtest::rl::CaseInputs inputs{EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr), BIO_new(BIO_s_mem())};
    ret = read_counted(qtest::rl::tls_case_layer(c, cbc, inputs), c);
  }
  EVP_CIPHER_free(cbc);
  if (ret != KRVN_RECORD_RETURN_FATAL) {
    std::fprintf(stderr, "%s: read gave %d, not a refusal\n", argv[1], ret);
    return 1;
  }
  return 0;
}
