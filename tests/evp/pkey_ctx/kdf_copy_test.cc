// The legacy derivation settings of the DH and EC key-operation records go
// with a copy of the context: with and without extra keying material, the
// copy derives the bytes the original derived, and claims exactly the
// material the original held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/dh/pkey_method/dh_pmeth_support.h"
#include "tests/ec/pkey_method/pkey_method_support.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;
using qtest::PkeyCtx;

constexpr int kNidAes128Wrap = 788;
constexpr int kNidP256 = 415;

// The two keys of one agreement, and a derive context of the first against
// the second.
struct Agreement {
  Pkey own, peer;
  PkeyCtx ctx;
};

// Takes the first vector of the group that has no KDF entry. The peer gets an empty private part,
// as only its public value is needed. When nothing matches, own stays null and the check after the
// loop fails.
Agreement dh_agreement() {
  Agreement a;
  for (const qtest::KatCase &c : dhpm::vectors("dh_pkey_method/derive.txt")) {
    if (c.has("KDF") || c["Group"] != "dh_2048_224") continue;
    a.own = dhpm::group_key(c["Group"], c["XA"], c["YA"]);
    a.peer = dhpm::group_key(c["Group"], "", c["YB"]);
    break;
  }
  EXPECT_NE(a.own, nullptr);
  return a;
}

Agreement ec_agreement() {
  Agreement a;
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors("/ecdh/rfc5903.txt")).at(0);
  a.own = pmtest::ec_key(kNidP256, c["I"]);
  a.peer = pmtest::ec_public(kNidP256, c["GRx"], c["GRy"]);
  return a;
}

// The set0 calls take ownership of the buffer, so it must come from the library's allocator; the
// storage of the vector itself would be freed twice.
unsigned char *owned_copy(const Bytes &ukm) {
  return static_cast<unsigned char *>(KRVN_memdup(ukm.data(), ukm.size()));
}

void set_dh_kdf(EVP_PKEY_CTX *ctx, const Bytes &ukm) {
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_type(ctx, EVP_PKEY_DH_KDF_X9_42), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_md(ctx, EVP_sha256()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set0_dh_kdf_oid(ctx, OBJ_nid2obj(kNidAes128Wrap)), 1);
  // 32 bytes are exactly one SHA-256 output. The EC variant asks for 42, which takes a second hash
  // block and cuts it to 10 bytes.
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_outlen(ctx, 32), 1);
  // Without material the setter is not called at all, so these rows cover a record that never held
  // any, not one given zero bytes.
  if (ukm.empty()) return;
  ASSERT_EQ(EVP_PKEY_CTX_set0_dh_kdf_ukm(ctx, owned_copy(ukm), static_cast<int>(ukm.size())), 1);
}

void set_ec_kdf(EVP_PKEY_CTX *ctx, const Bytes &ukm) {
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctx, EVP_PKEY_ECDH_KDF_X9_63), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_md(ctx, EVP_sha256()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx, 42), 1);
  if (ukm.empty()) return;
  ASSERT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctx, owned_copy(ukm), static_cast<int>(ukm.size())), 1);
}

// Gives the DH and EC getters one signature, so that a Row can point to either.
int dh_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm) { return EVP_PKEY_CTX_get0_dh_kdf_ukm(ctx, ukm); }
int ec_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm) { return EVP_PKEY_CTX_get0_ecdh_kdf_ukm(ctx, ukm); }

// One variant of the test: how to get the keys, how to set the KDF, how to read the material back,
// and the material itself, empty for none.
struct Row {
  const char *name;
  Agreement (*agreement)();
  void (*set_kdf)(EVP_PKEY_CTX *ctx, const Bytes &ukm);
  int (*get_ukm)(EVP_PKEY_CTX *ctx, unsigned char **ukm);
  Bytes ukm;
};

const Row kRows[] = {
    {"DH with UKM", dh_agreement, set_dh_kdf, dh_ukm, {0x75, 0x6b, 0x6d, 0x21}},
    {"DH without UKM", dh_agreement, set_dh_kdf, dh_ukm, {}},
    {"EC with UKM", ec_agreement, set_ec_kdf, ec_ukm, {0x75, 0x6b, 0x6d}},
    {"EC without UKM", ec_agreement, set_ec_kdf, ec_ukm, {}},
};

// Asks for the length first, then derives and trims the result to the length reported by the
// second call. The checks are the non-fatal kind because the function returns a value.
Bytes derive(EVP_PKEY_CTX *ctx) {
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_derive(ctx, nullptr, &len), 1);
  Bytes out(len);
  EXPECT_EQ(EVP_PKEY_derive(ctx, out.data(), &len), 1);
  out.resize(len);
  return out;
}

class KdfCopy : public ::testing::TestWithParam<Row> {
 protected:
  // The test ends by requiring an empty error queue, so records left by earlier tests must not
  // count.
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_P(KdfCopy, CopyDerivesTheSameBytesAndHoldsTheSameMaterial) {
  const Row &row = GetParam();
  Agreement a = row.agreement();
  PkeyCtx ctx(EVP_PKEY_CTX_new(a.own.get(), nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), a.peer.get()), 1);
  row.set_kdf(ctx.get(), row.ukm);
  // Derived before the copy is made, so that it can serve as the expected value after the original
  // context is gone.
  const Bytes want = derive(ctx.get());
  ASSERT_FALSE(want.empty());

  unsigned char *original = nullptr;
  // For rows without material the answer itself is not fixed; the copy only has to give the same
  // one. Any error the getter leaves is cleared for the final check.
  const int original_answer = row.get_ukm(ctx.get(), &original);
  ERR_clear_error();

  PkeyCtx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  // The copy's material is its own: the original is gone before it derives.
  ctx.reset();
  unsigned char *held = nullptr;
  EXPECT_EQ(row.get_ukm(copy.get(), &held), original_answer);
  ERR_clear_error();
  if (row.ukm.empty()) {
    EXPECT_EQ(held, nullptr);
  } else {
    EXPECT_EQ(original_answer, static_cast<int>(row.ukm.size()));
    ASSERT_NE(held, nullptr);
    // The copy was made while the original buffer was still allocated, so separate buffers must
    // have different addresses. Only the address is compared; the original bytes are no longer
    // read.
    EXPECT_NE(held, original);
    EXPECT_EQ(Bytes(held, held + row.ukm.size()), row.ukm);
  }
  EXPECT_EQ(derive(copy.get()), want);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Records, KdfCopy, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "DH with UKM" becomes "DH_with_UKM".
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
