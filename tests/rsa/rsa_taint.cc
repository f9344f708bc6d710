// A secret-taint run for Valgrind's memcheck: the private key's numbers and
// every decrypted block are marked undefined, so any conditional jump or
// address that depends on them is reported. ctest runs it under memcheck on
// the release build.
// Results are declared defined again before this program looks at them.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/rsa.h"
#include "rsa_support.h"

namespace {

using rsatest::Bytes;

void taint(const BIGNUM *a) {
  if (a != nullptr) VALGRIND_MAKE_MEM_UNDEFINED(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->dmax));
}

int declassify(int v) {
  VALGRIND_MAKE_MEM_DEFINED(&v, sizeof(v));
  return v;
}

}  // namespace

int main() {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  rsatest::Rsa r = rsatest::key_from(k);
  RSA *rsa = r.get();
  const int num = RSA_modulus_bytes(rsa);
  const Bytes msg = qtest::unhex("000102030405060708090a0b0c0d0e0f");
  Bytes ct_v15(static_cast<size_t>(num)), ct_oaep(static_cast<size_t>(num)), out(static_cast<size_t>(num));
  // Ciphertexts and a first private operation (the caches) before tainting.
  if (RSA_encrypt_with_public_key(16, msg.data(), ct_v15.data(), rsa, RSA_PKCS1_PADDING) != num ||
      RSA_encrypt_with_public_key(16, msg.data(), ct_oaep.data(), rsa, RSA_PKCS1_OAEP_PADDING) != num ||
      RSA_decrypt_with_private_key(num, ct_v15.data(), out.data(), rsa, RSA_PKCS1_PADDING) != 16)
    return 2;
  for (const BIGNUM *secret : {rsa->d, rsa->p, rsa->q, rsa->dmp1, rsa->dmq1, rsa->iqmp}) taint(secret);

  int failures = 0;
  Bytes bad = ct_v15;
  bad[10] ^= 0x55;
  for (int mode : {RSA_PKCS1_PADDING, RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING}) {
    for (const Bytes *ct : {static_cast<const Bytes *>(&ct_v15), static_cast<const Bytes *>(&bad)}) {
      const int len = declassify(RSA_decrypt_with_private_key(num, ct->data(), out.data(), rsa, mode));
      VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
      if (ct == &ct_v15 && len != 16) ++failures;
    }
  }
  if (declassify(RSA_decrypt_with_private_key(num, ct_oaep.data(), out.data(), rsa, RSA_PKCS1_OAEP_PADDING)) != 16)
    ++failures;
  VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
  if (declassify(RSA_encrypt_with_private_key(num, ct_oaep.data(), out.data(), rsa, RSA_NO_PADDING)) != num)
    ++failures;
  VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());

  // The checks on their own, with the decrypted block secret: a TLS
  // pre-master secret with a right and a wrong version.
  Bytes block(static_cast<size_t>(num), 0xA5);
  block[0] = 0;
  block[1] = 2;
  block[static_cast<size_t>(num) - 49] = 0;
  block[static_cast<size_t>(num) - 48] = 3;
  block[static_cast<size_t>(num) - 47] = 3;
  for (int version : {0x0303, 0x0302}) {
    Bytes secret = block;
    VALGRIND_MAKE_MEM_UNDEFINED(secret.data(), secret.size());
    const int len = declassify(krvn_rsa_padding_check_PKCS1_type_2_TLS(
        nullptr, out.data(), 48, secret.data(), secret.size(), version, 0x0301));
    if (len != 48) ++failures;
  }
  std::printf("%s\n", failures == 0 ? "taint run: no result failed" : "taint run: results failed");
  return failures == 0 ? 0 : 1;
}
