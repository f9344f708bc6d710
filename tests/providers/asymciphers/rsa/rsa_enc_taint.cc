// Run under Valgrind's memcheck: the cipher's decryptions with the private
// key's numbers marked undefined, so that every branch and address that
// depends on the key, and so on the decrypted block, is reported. Good and
// bad blocks of each padding go through the provider's own entries; the
// synthetic message of implicit rejection, the TLS pre-master choice and
// the length and answer the provider selects from them must leave no
// trace. Results are marked defined before the program looks at them.
#include <cstdio>
#include <string>
#include <vector>

#include "include/internal/bignum.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "providers/implementations/asymciphers/asymciphers.h"
#include "tests/support/core_table.h"
#include "tests/support/kat_file.h"
#include "tests/support/rsa_taint.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;
const KRVN_DISPATCH *const kTable = krvn_rsa_asym_cipher_functions;

struct Run {
  int result;
  size_t len;
  Bytes out;
};

// One decryption through the provider's entries, the context set up with
// the parameters before the key is marked.
Run decrypt(RSA *rsa, KRVN_PARAM *params, const Bytes &ct, size_t room) {
  auto *newctx = qtest::provider_fn<KRVN_FUNC_asym_cipher_newctx_fn>(kTable, KRVN_FUNC_ASYM_CIPHER_NEWCTX);
  auto *init = qtest::provider_fn<KRVN_FUNC_asym_cipher_init_fn>(kTable, KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT);
  auto *run = qtest::provider_fn<KRVN_FUNC_asym_cipher_cipher_fn>(kTable, KRVN_FUNC_ASYM_CIPHER_DECRYPT);
  auto *freectx = qtest::provider_fn<KRVN_FUNC_asym_cipher_freectx_fn>(kTable, KRVN_FUNC_ASYM_CIPHER_FREECTX);
  Run r{0, room, Bytes(room, 0)};
  void *ctx = newctx(nullptr);
  if (ctx == nullptr || init(ctx, rsa, params) != 1) {
    freectx(ctx);
    return r;
  }
  qtest::mark_rsa_key(rsa, true);
  r.result = run(ctx, r.out.data(), &r.len, room, ct.data(), ct.size());
  qtest::mark_rsa_key(rsa, false);
  qtest::public_now(r.result);
  qtest::public_now(r.len);
  qtest::public_bytes(r.out.data(), r.out.size());
  freectx(ctx);
  if (r.result == 1 && r.len <= room) r.out.resize(r.len);
  return r;
}

Bytes encrypt(RSA *rsa, const Bytes &msg, int pad) {
  Bytes ct(static_cast<size_t>(RSA_modulus_bytes(rsa)));
  if (RSA_encrypt_with_public_key(static_cast<int>(msg.size()), msg.data(), ct.data(), rsa, pad) !=
      static_cast<int>(ct.size()))
    ct.clear();
  return ct;
}

BIGNUM *bn(const std::string &hex) {
  BIGNUM *b = nullptr;
  return BN_hex2bn(&b, hex.c_str()) != 0 ? b : nullptr;
}

// The first key of the RSA fixture file, two primes with their CRT values.
RSA *fixture_key() {
  const std::vector<qtest::KatCase> keys = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa/keys.txt");
  const qtest::KatCase &k = keys.at(0);
  RSA *rsa = RSA_new();
  if (rsa == nullptr || !RSA_set0_key(rsa, bn(k["N"]), bn(k["E"]), bn(k["D"])) ||
      !RSA_set0_factors(rsa, bn(k["P"]), bn(k["Q"])) ||
      !RSA_set0_crt_params(rsa, bn(k["DP"]), bn(k["DQ"]), bn(k["QInv"]))) {
    RSA_free(rsa);
    return nullptr;
  }
  return rsa;
}

}  // namespace

int main() {
  RSA *rsa = fixture_key();
  if (rsa == nullptr) return 2;
  const size_t k = static_cast<size_t>(RSA_modulus_bytes(rsa));
  const Bytes msg(16, 0x4D);
  const Bytes v15 = encrypt(rsa, msg, RSA_PKCS1_PADDING), oaep = encrypt(rsa, msg, RSA_PKCS1_OAEP_PADDING);
  Bytes premaster(48, 0x33);
  premaster[0] = 3;
  premaster[1] = 3;
  const Bytes tls = encrypt(rsa, premaster, RSA_PKCS1_PADDING);
  if (v15.empty() || oaep.empty() || tls.empty()) {
    RSA_free(rsa);
    return 2;
  }
  Bytes bad_v15 = v15, bad_oaep = oaep;
  bad_v15[7] ^= 0x40;
  bad_oaep[7] ^= 0x40;

  int pad_oaep = RSA_PKCS1_OAEP_PADDING, pad_tls = 7;
  unsigned off = 0, v0303 = 0x0303, v0302 = 0x0302;
  KRVN_PARAM implicit[] = {KRVN_PARAM_construct_end()};
  KRVN_PARAM explicit_check[] = {KRVN_PARAM_construct_uint("implicit-rejection", &off), KRVN_PARAM_construct_end()};
  KRVN_PARAM with_oaep[] = {KRVN_PARAM_construct_int("pad-mode", &pad_oaep), KRVN_PARAM_construct_end()};
  KRVN_PARAM tls_right[] = {KRVN_PARAM_construct_int("pad-mode", &pad_tls),
                            KRVN_PARAM_construct_uint("tls-client-version", &v0303), KRVN_PARAM_construct_end()};
  KRVN_PARAM tls_wrong[] = {KRVN_PARAM_construct_int("pad-mode", &pad_tls),
                            KRVN_PARAM_construct_uint("tls-client-version", &v0302), KRVN_PARAM_construct_end()};
  // A first private operation fills the key's caches (the primes'
  // Montgomery forms, the blinding) before any marking.
  Bytes warm(k);
  if (RSA_decrypt_with_private_key(static_cast<int>(k), v15.data(), warm.data(), rsa, RSA_PKCS1_PADDING) != 16) {
    RSA_free(rsa);
    return 2;
  }

  struct Case {
    const char *what;
    KRVN_PARAM *params;
    const Bytes &ct;
    size_t room;
    int result;
    const Bytes *expect;  // null: any output of a successful run
  } cases[] = {
      {"PKCS #1, implicit rejection, good block", implicit, v15, k, 1, &msg},
      {"PKCS #1, implicit rejection, bad block", implicit, bad_v15, k, 1, nullptr},
      {"PKCS #1, explicit, good block", explicit_check, v15, k, 1, &msg},
      {"PKCS #1, explicit, bad block", explicit_check, bad_v15, k, 0, nullptr},
      {"OAEP, good block", with_oaep, oaep, k, 1, &msg},
      {"OAEP, bad block", with_oaep, bad_oaep, k, 0, nullptr},
      {"TLS pre-master, right version", tls_right, tls, 48, 1, &premaster},
      {"TLS pre-master, wrong version", tls_wrong, tls, 48, 1, nullptr},
      {"TLS pre-master, bad block", tls_right, bad_v15, 48, 1, nullptr},
  };
  int failures = 0;
  for (const Case &c : cases) {
    const Run r = decrypt(rsa, c.params, c.ct, c.room);
    const bool ok = r.result == c.result && (c.expect == nullptr || r.out == *c.expect);
    failures += ok ? 0 : 1;
    std::printf("%s %s: result %d, length %zu\n", ok ? "ok  " : "FAIL", c.what, r.result, r.len);
  }
  RSA_free(rsa);
  return failures != 0;
}
