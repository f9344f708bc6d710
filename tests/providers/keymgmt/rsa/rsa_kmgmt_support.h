// What the RSA key-manager tests share: the two dispatch tables and a call
// of one of their entries, a provider context over the default library
// context, parameter arrays from a builder, and the fixture keys as
// parameter arrays and as key objects of either type.
#ifndef QUORIX_TESTS_PROVIDERS_KEYMGMT_RSA_RSA_KMGMT_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEYMGMT_RSA_RSA_KMGMT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "include/internal/rsa_backend.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace rsakm {

using rsatest::Params;
using rsatest::Rsa;

inline const KRVN_DISPATCH *entry(const KRVN_DISPATCH *table, int id) {
  for (; table->function_id != 0; ++table)
    if (table->function_id == id) return table;
  return nullptr;
}

// The entry's function in its own type; a missing entry fails the test.
template <class F>
F *fn(const KRVN_DISPATCH *table, int id) {
  const KRVN_DISPATCH *e = entry(table, id);
  EXPECT_NE(e, nullptr) << "no entry " << id;
  return e != nullptr ? reinterpret_cast<F *>(e->function) : nullptr;
}

// A provider context over the default library context, as the provider's
// own would be.
struct ProvCtx {
  ProvCtx() : ctx(krvn_prov_ctx_new()) { krvn_prov_ctx_set0_libctx(ctx, nullptr); }
  ~ProvCtx() { krvn_prov_ctx_free(ctx); }
  PROV_CTX *ctx;
};

// n and e, and with `with_private` d, the primes, CRT exponents and
// coefficients of one fixture key, under the names a key manager reads.
inline void add_key(Params &p, const qtest::KatCase &k, bool with_private) {
  p.bn("n", k["N"]).bn("e", k["E"]);
  if (!with_private) return;
  p.bn("d", k["D"]).bn("rsa-factor1", k["P"]).bn("rsa-factor2", k["Q"]);
  for (int i = 3; k.has("R" + std::to_string(i)); ++i)
    p.bn("rsa-factor" + std::to_string(i), k["R" + std::to_string(i)]);
  p.bn("rsa-exponent1", k["DP"]).bn("rsa-exponent2", k["DQ"]);
  for (int i = 3; k.has("D" + std::to_string(i)); ++i)
    p.bn("rsa-exponent" + std::to_string(i), k["D" + std::to_string(i)]);
  p.bn("rsa-coefficient1", k["QInv"]);
  for (int i = 3; k.has("T" + std::to_string(i)); ++i)
    p.bn("rsa-coefficient" + std::to_string(i - 1), k["T" + std::to_string(i)]);
}

// A fixture key as an object stamped RSA (0) or RSA-PSS (0x1000).
inline Rsa typed_key(const std::string &name, int type) {
  Rsa r = rsatest::key_from(rsatest::fixture(name));
  RSA_clear_flags(r.get(), RSA_FLAG_TYPE_MASK);
  RSA_set_flags(r.get(), type);
  return r;
}

using Pkey = qtest::Pkey;
using PkeyCtx = qtest::PkeyCtx;

inline const std::vector<qtest::KatCase> &certtool_pss_keys() {
  static const std::vector<qtest::KatCase> keys =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_kmgmt/certtool_pss.txt");
  return keys;
}

inline const std::vector<qtest::KatCase> &certtool_rsa_keys() {
  static const std::vector<qtest::KatCase> keys =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_enc/certtool_keys.txt");
  return keys;
}

// The key of a PKCS #8 private-key info, typed by its algorithm.
inline Rsa key_from_pkcs8(const std::string &hex) {
  const std::vector<unsigned char> der = qtest::unhex(hex);
  const unsigned char *in = der.data();
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(der.size()));
  EXPECT_NE(p8, nullptr);
  if (p8 == nullptr) return nullptr;
  Rsa r(krvn_rsa_key_from_pkcs8(p8, nullptr, nullptr));
  PKCS8_PRIV_KEY_INFO_free(p8);
  return r;
}

// A PKCS #1 RSAPrivateKey, typed RSA.
inline Rsa key_from_pkcs1(const std::string &hex) {
  const std::vector<unsigned char> der = qtest::unhex(hex);
  const unsigned char *in = der.data();
  return Rsa(d2i_RSAPrivateKey(nullptr, &in, static_cast<long>(der.size())));
}

}  // namespace rsakm

#endif
