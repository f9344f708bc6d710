// Run under Valgrind's memcheck: SM2 decryption through the key API with
// the private scalar marked undefined, so that every branch and address
// computed from it (the product d·C1, the shared point's bytes, the mask,
// the check value) is reported. A good ciphertext and one whose C2 was
// changed go through; only the verdict and the plaintext come out, and are
// marked defined before the program looks at them.
#include <cstdio>
#include <vector>

#include "include/internal/bignum.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;

void mark_private(const EVP_PKEY *pkey, bool secret) {
  const BIGNUM *d = EC_KEY_get0_private_scalar(static_cast<const EC_KEY *>(pkey->keydata));
  const size_t n = sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(d));
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(d), n);
  else
    VALGRIND_MAKE_MEM_DEFINED(bn_get_words(d), n);
}

Bytes encrypt(EVP_PKEY *key, const Bytes &msg) {
  Bytes out;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  size_t len = 0;
  if (ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 &&
      EVP_PKEY_encrypt(ctx, nullptr, &len, msg.data(), msg.size()) == 1) {
    out.resize(len);
    if (EVP_PKEY_encrypt(ctx, out.data(), &len, msg.data(), msg.size()) == 1)
      out.resize(len);
    else
      out.clear();
  }
  EVP_PKEY_CTX_free(ctx);
  return out;
}

struct Run {
  int result = 0;
  Bytes out;
};

Run decrypt(EVP_PKEY *key, const Bytes &ct) {
  Run r;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  size_t len = 0;
  if (ctx != nullptr && EVP_PKEY_decrypt_init(ctx) == 1 &&
      EVP_PKEY_decrypt(ctx, nullptr, &len, ct.data(), ct.size()) == 1) {
    r.out.resize(len);
    mark_private(key, true);
    r.result = EVP_PKEY_decrypt(ctx, r.out.data(), &len, ct.data(), ct.size());
    mark_private(key, false);
    qtest::public_now(r.result);
    qtest::public_now(len);
    qtest::public_bytes(r.out.data(), r.out.size());
    if (r.result == 1 && len <= r.out.size()) r.out.resize(len);
  }
  EVP_PKEY_CTX_free(ctx);
  return r;
}

}  // namespace

int main() {
  EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2");
  const Bytes msg = {'e', 'n', 'c', 'r', 'y', 'p', 't', 'i', 'o', 'n', ' ', 's', 't', 'a', 'n', 'd', 'a', 'r', 'd'};
  const Bytes ct = key != nullptr ? encrypt(key, msg) : Bytes();
  if (ct.size() < 8) {
    EVP_PKEY_free(key);
    return 2;
  }
  // The last byte is C2's: the mask still comes out, the check value fails.
  Bytes bad = ct;
  bad.back() ^= 0x01;
  const Run good_run = decrypt(key, ct), bad_run = decrypt(key, bad);
  int failures = 0;
  const bool good_ok = good_run.result == 1 && good_run.out == msg;
  const bool bad_ok = bad_run.result <= 0;
  failures += good_ok ? 0 : 1;
  failures += bad_ok ? 0 : 1;
  std::printf("%s good ciphertext: result %d\n", good_ok ? "ok  " : "FAIL", good_run.result);
  std::printf("%s changed C2: result %d\n", bad_ok ? "ok  " : "FAIL", bad_run.result);
  EVP_PKEY_free(key);
  return failures != 0;
}
