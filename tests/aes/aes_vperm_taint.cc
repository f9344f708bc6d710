// Run under Valgrind's memcheck: the key and the data of each SP 800-38A
// ECB and CBC case are marked undefined, so that any branch or memory index
// that the vector-permute path's key schedule, block routines or CBC
// compute from them is reported. On this host the vpaes entries are the
// portable twin, the same vector-permute source compiled without a vector
// unit. Outputs are marked defined before they are compared.
#include <cstdio>

#include "include/internal/aes_vperm.h"
#include "tests/support/cipher_support.h"
#include "tests/support/secret_taint.h"

namespace {

using ctest::Bytes;

void mark_secret(Bytes &b) { VALGRIND_MAKE_MEM_UNDEFINED(b.data(), b.size()); }

bool public_equal(Bytes &got, const Bytes &want) {
  VALGRIND_MAKE_MEM_DEFINED(got.data(), got.size());
  return got == want;
}

// Both schedules, then the blocks one by one (ECB) or chained (CBC) in
// each direction; 0 when every output is the standard's.
int run(const qtest::KatCase &c) {
  const bool cbc = c["Mode"] == "CBC";
  Bytes key = ctest::unhex(c["Key"]), pt = ctest::unhex(c["Plaintext"]), ct = ctest::unhex(c["Ciphertext"]);
  const Bytes want_pt = pt, want_ct = ct;
  const int bits = static_cast<int>(key.size() * 8);
  AES_KEY ek, dk;
  mark_secret(key);
  vpaes_set_encrypt_key(key.data(), bits, &ek);
  vpaes_set_decrypt_key(key.data(), bits, &dk);
  mark_secret(pt);
  mark_secret(ct);
  Bytes enc(pt.size()), dec(ct.size());
  if (cbc) {
    Bytes iv = ctest::unhex(c["IV"]), iv2 = iv;
    vpaes_cbc_encrypt(pt.data(), enc.data(), pt.size(), &ek, iv.data(), AES_ENCRYPT);
    vpaes_cbc_encrypt(ct.data(), dec.data(), ct.size(), &dk, iv2.data(), AES_DECRYPT);
  } else {
    for (size_t at = 0; at < pt.size(); at += 16) {
      vpaes_encrypt(pt.data() + at, enc.data() + at, &ek);
      vpaes_decrypt(ct.data() + at, dec.data() + at, &dk);
    }
  }
  const int failures = !public_equal(enc, want_ct) + !public_equal(dec, want_pt);
  if (failures != 0) std::fprintf(stderr, "%s: wrong output\n", c.where().c_str());
  return failures;
}

}  // namespace

int main() {
  int failures = 0, cases = 0;
  for (const qtest::KatCase &c : ctest::vectors("modes/sp800_38a.txt")) {
    if (c["Mode"] != "ECB" && c["Mode"] != "CBC") continue;
    failures += run(c);
    ++cases;
  }
  if (cases == 0) {
    std::fprintf(stderr, "no ECB or CBC case read\n");
    return 1;
  }
  if (failures != 0) std::fprintf(stderr, "%d outputs failed\n", failures);
  return failures != 0;
}
