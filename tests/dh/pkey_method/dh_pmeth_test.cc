// The DH and X9.42 DH key-operation records through key contexts on the
// legacy road: shared secrets against the vector file, plain and padded,
// the short-buffer refusal, the X9.42 derivation, named-group parameter
// generation, key generation, copies, and the controls' answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/dh_pmeth.h"
#include "include/internal/dsa_pmeth.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/dh/pkey_method/dh_pmeth_support.h"
#include "tests/support/bn_hex.h"
#include "tests/support/kat_file.h"

namespace {

using dhpm::Bytes;
using dhpm::Ctx;
using dhpm::Pkey;

constexpr int kNidAes128Wrap = 788;

class DhPkeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

std::vector<qtest::KatCase> secret_cases() {
  std::vector<qtest::KatCase> out;
  for (const qtest::KatCase &c : dhpm::vectors("dh_pkey_method/derive.txt"))
    if (!c.has("KDF")) out.push_back(c);
  return out;
}

const qtest::KatCase &secret_case(const std::string &group) {
  static const std::vector<qtest::KatCase> cases = secret_cases();
  for (const qtest::KatCase &c : cases)
    if (c["Group"] == group) return c;
  ADD_FAILURE() << group;
  return cases.front();
}

// A derive context of one party of the case against the other's public
// value.
Ctx derive_ctx(const qtest::KatCase &c, Pkey &own, Pkey &peer, bool party_b = false) {
  own = dhpm::group_key(c["Group"], c[party_b ? "XB" : "XA"], c[party_b ? "YB" : "YA"]);
  peer = dhpm::group_key(c["Group"], "", c[party_b ? "YA" : "YB"]);
  Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), 1);
  return ctx;
}

int ctrl(EVP_PKEY_CTX *ctx, int cmd, int p1, void *p2 = nullptr) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, -1, cmd, p1, p2);
}

TEST_F(DhPkeyMethod, BuiltInTableHoldsAllTenRecordsWithTheFfcOnesInPlace) {
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 10u);
  EXPECT_EQ(EVP_PKEY_meth_get0(10), nullptr);
  struct Row {
    size_t index;
    int type, flags;
    const EVP_PKEY_METHOD *(*record)(void);
  };
  const Row rows[] = {{1, EVP_PKEY_DH, 0, krvn_dh_pkey_method},
                      {2, EVP_PKEY_DSA, EVP_PKEY_FLAG_AUTOARGLEN, krvn_dsa_pkey_method},
                      {5, EVP_PKEY_DHX, 0, krvn_dhx_pkey_method}};
  for (const Row &row : rows) {
    EXPECT_EQ(EVP_PKEY_meth_get0(row.index), row.record()) << row.type;
    EXPECT_EQ(EVP_PKEY_meth_find(row.type), row.record()) << row.type;
    int id = 0, flags = -1;
    EVP_PKEY_meth_get0_info(&id, &flags, row.record());
    EXPECT_EQ(id, row.type);
    EXPECT_EQ(flags, row.flags) << row.type;
  }
}

// Both parties reach the vector's secret; the stripped form drops the
// leading zero byte every vector's secret starts with, the padded form
// keeps the length of p. DH and X9.42 keys with a method of their own
// take the built-in records.
TEST_F(DhPkeyMethod, DerivesTheVectorSecretsPlainAndPadded) {
  const std::vector<qtest::KatCase> cases = secret_cases();
  ASSERT_EQ(cases.size(), 4u);
  for (const qtest::KatCase &c : cases) {
    SCOPED_TRACE(c["Group"]);
    const Bytes z = qtest::unhex(c["Z"]);
    ASSERT_EQ(z[0], 0);
    for (const bool party_b : {false, true}) {
      Pkey own, peer;
      Ctx ctx = derive_ctx(c, own, peer, party_b);
      ASSERT_EQ(ctx->pmeth, dhpm::type_of_group(dhpm::group_uid(c["Group"])) == EVP_PKEY_DHX
                                ? krvn_dhx_pkey_method()
                                : krvn_dh_pkey_method());
      size_t len = 0;
      ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
      EXPECT_EQ(len, z.size());
      Bytes out(len);
      ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(len)), Bytes(z.begin() + 1, z.end()));
      // The typed setter reaches DH contexts only; the control reaches both.
      ASSERT_EQ(ctrl(ctx.get(), 4112, 1), 1);
      len = out.size();
      ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
      EXPECT_EQ(out, z);
    }
  }
}

// The secret is computed at the length of p whatever the caller's buffer
// holds: one byte short fails before anything is written, even where the
// stripped secret itself would have fitted.
TEST_F(DhPkeyMethod, ShortBufferIsInvalidSizeAndStaysUntouched) {
  Pkey own, peer;
  Ctx ctx = derive_ctx(secret_case("dh_2048_224"), own, peer);
  for (const int pad : {0, 1}) {
    ASSERT_EQ(ctrl(ctx.get(), 4112, pad), 1);
    Bytes out(255, 0xA5);
    size_t len = out.size();
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0) << pad;
    EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_INVALID_SIZE)) << pad;
    EXPECT_EQ(len, 255u);
    EXPECT_EQ(out, Bytes(255, 0xA5));
  }
}

TEST_F(DhPkeyMethod, DeriveWithoutBothKeysIsKeysNotSet) {
  const qtest::KatCase &c = secret_case("ffdhe2048");
  Pkey own = dhpm::group_key(c["Group"], c["XA"], c["YA"]);
  Bytes out(256);
  size_t len = out.size();
  {
    Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0);
    EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_KEYS_NOT_SET));
  }
  // A peer with its group but no public value has nothing to agree on.
  DH *bare = DH_new_by_nid(dhpm::group_uid("ffdhe2048"));
  Pkey peer = dhpm::wrap(bare, EVP_PKEY_DH);
  Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  ctx->peerkey = peer.get();
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0);
  EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_KEYS_NOT_SET));
  ctx->peerkey = nullptr;
}

// A modulus below the minimum gives no secret: that is a failure, not an
// empty secret.
TEST_F(DhPkeyMethod, NoSecretFromATooSmallModulusIsAFailure) {
  auto small = [](const char *x, const char *y) {
    DH *dh = DH_new();
    EXPECT_EQ(DH_set0_pqg(dh, qtest::bn("17"), nullptr, qtest::bn("05")), 1);
    EXPECT_EQ(DH_set0_key_pair(dh, qtest::bn(y), x != nullptr ? qtest::bn(x) : nullptr), 1);
    return dhpm::wrap(dh, EVP_PKEY_DH);
  };
  Pkey own = small("03", "0A"), peer = small(nullptr, "13");
  Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0), 1);
  Bytes out(1, 0xA5);
  size_t len = out.size();
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0);
  EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_MODULUS_TOO_SMALL));
  EXPECT_EQ(len, 1u);
}

// The X9.42 settings as the typed setters make them, the material handed
// over with set0 (it then belongs to the context).
void set_x942(EVP_PKEY_CTX *ctx, int outlen, const Bytes &ukm) {
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_type(ctx, EVP_PKEY_DH_KDF_X9_42), 1);
  ASSERT_EQ(EVP_PKEY_CTX_get_dh_kdf_type(ctx), EVP_PKEY_DH_KDF_X9_42);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_md(ctx, EVP_sha256()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set0_dh_kdf_oid(ctx, OBJ_nid2obj(kNidAes128Wrap)), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_outlen(ctx, outlen), 1);
  if (ukm.empty()) return;
  auto *copy = static_cast<unsigned char *>(KRVN_memdup(ukm.data(), ukm.size()));
  ASSERT_EQ(EVP_PKEY_CTX_set0_dh_kdf_ukm(ctx, copy, static_cast<int>(ukm.size())), 1);
  unsigned char *held = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get0_dh_kdf_ukm(ctx, &held), static_cast<int>(ukm.size()));
  EXPECT_EQ(Bytes(held, held + ukm.size()), ukm);
}

TEST_F(DhPkeyMethod, X942DerivationMatchesTheVectorsAndNeedsItsExactLength) {
  int checked = 0;
  for (const qtest::KatCase &c : dhpm::vectors("dh_pkey_method/derive.txt")) {
    if (!c.has("KDF")) continue;
    const size_t outlen = std::stoul(c["Outlen"]);
    SCOPED_TRACE(outlen);
    Pkey own, peer;
    Ctx ctx = derive_ctx(secret_case(c["Group"]), own, peer);
    set_x942(ctx.get(), static_cast<int>(outlen), c.has("UKM") ? qtest::unhex(c["UKM"]) : Bytes());
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, outlen);
    Bytes out(outlen);
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
    EXPECT_EQ(qtest::hex(out.data(), out.size()), qtest::hex(qtest::unhex(c["Out"]).data(), outlen));
    // A copy derives alike from its own material.
    Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
    ASSERT_NE(copy, nullptr);
    ctx.reset();
    Bytes again(outlen);
    ASSERT_EQ(EVP_PKEY_derive(copy.get(), again.data(), &len), 1);
    EXPECT_EQ(again, out);
    len = outlen / 2;
    EXPECT_EQ(EVP_PKEY_derive(copy.get(), again.data(), &len), 0);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

TEST_F(DhPkeyMethod, X942DerivationWithoutObjectOrLengthFails) {
  Pkey own, peer;
  Ctx ctx = derive_ctx(secret_case("dh_2048_224"), own, peer);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_type(ctx.get(), EVP_PKEY_DH_KDF_X9_42), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_md(ctx.get(), EVP_sha256()), 1);
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 0);  // no length
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_kdf_outlen(ctx.get(), 32), 1);
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 0);  // no object
  ASSERT_EQ(EVP_PKEY_CTX_set0_dh_kdf_oid(ctx.get(), OBJ_nid2obj(kNidAes128Wrap)), 1);
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
}

// A fresh context copies, and its copy has no derivation object.
TEST_F(DhPkeyMethod, FreshContextCopiesWithoutObject) {
  dhpm::Registered reg(EVP_PKEY_DHX);
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DHX, nullptr));
  ASSERT_NE(ctx, nullptr);
  Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(copy.get()), 1);
  ASN1_OBJECT *oid = OBJ_nid2obj(kNidAes128Wrap);
  EXPECT_EQ(EVP_PKEY_CTX_get0_dh_kdf_oid(copy.get(), &oid), 1);
  EXPECT_EQ(oid, nullptr);
}

// One context walks through the controls in order, so each row sees the
// settings the rows before it left.
TEST_F(DhPkeyMethod, ControlsAnswerAsTheSettingsAllow) {
  dhpm::Registered reg(EVP_PKEY_DH);
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  struct Row {
    int cmd, p1, want;
  };
  const Row rows[] = {
      {4097, 255, -2},  {4097, 1024, 1}, {4098, 5, 1},    {4100, 160, -2}, {4101, 3, -2},  {4101, -1, -2},
      {4101, 2, 1},     {4098, 2, -2},   {4100, 160, 1},  {4099, 4, -2},   {4099, 0, -2},  {4111, 0, -2},
      {4111, 1126, 1},  {4099, 2, -2},   {4111, 1127, -2}, {4102, -2, 1},  {4102, 3, -2},  {4102, 2, 1},
      {4102, -2, 2},    {4105, 0, -2},   {4105, 16, 1},   {4112, 1, 1},    {2, 0, 1},      {4113, 0, -2},
      // A negative material length would have the derivation read past it.
      {4107, -1, 0},    {4107, 0, 1},
  };
  for (const Row &r : rows) EXPECT_EQ(ctrl(ctx.get(), r.cmd, r.p1), r.want) << r.cmd << " " << r.p1;
  int outlen = 0;
  EXPECT_EQ(ctrl(ctx.get(), 4106, 0, &outlen), 1);
  EXPECT_EQ(outlen, 16);
  unsigned char *ukm = reinterpret_cast<unsigned char *>(&outlen);
  EXPECT_EQ(ctrl(ctx.get(), 4108, 0, &ukm), 0);
  EXPECT_EQ(ukm, nullptr);
}

TEST_F(DhPkeyMethod, TextControlsSetTheGroupAndRefuseUnknownNames) {
  dhpm::Registered reg(EVP_PKEY_DH);
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_rfc5114", "4"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_rfc5114", "2"), 1);
  EXPECT_EQ(ctrl(ctx.get(), 4099, 1), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_rfc5114", "0"), 1);
  EXPECT_EQ(ctrl(ctx.get(), 4099, 1), 1);  // cleared, so settable again
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_param", "no such group"), -2);
  EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_INVALID_PARAMETER_NAME));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_type", "1"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_type", "7"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_prime_len", "2048"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_no_such_control", "1"), -2);
}

// Parameters from a named group: the RFC 5114 ones make X9.42 keys with
// the RFC's numbers, the safe-prime ones DH keys.
TEST_F(DhPkeyMethod, ParameterGenerationTakesNamedGroups) {
  struct Row {
    int ctx_type;
    const char *name, *value, *group;
    int key_type;
  };
  const Row rows[] = {{EVP_PKEY_DHX, "dh_rfc5114", "2", "dh_2048_224", EVP_PKEY_DHX},
                      {EVP_PKEY_DH, "dh_param", "ffdhe2048", "ffdhe2048", EVP_PKEY_DH}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.group);
    dhpm::Registered reg(r.ctx_type);
    Ctx ctx(EVP_PKEY_CTX_new_id(r.ctx_type, nullptr));
    ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), r.name, r.value), 1);
    EVP_PKEY *made = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &made), 1);
    Pkey params(made);
    EXPECT_EQ(EVP_PKEY_get_id(made), r.key_type);
    Pkey group = dhpm::group_key(r.group, "", "02");
    EXPECT_EQ(BN_cmp(DH_get0_prime(dhpm::dh_of(made)), DH_get0_prime(dhpm::dh_of(group.get()))), 0);
    EXPECT_EQ(BN_cmp(DH_get0_subprime(dhpm::dh_of(made)), DH_get0_subprime(dhpm::dh_of(group.get()))), 0);
    EXPECT_EQ(BN_cmp(DH_get0_generator(dhpm::dh_of(made)), DH_get0_generator(dhpm::dh_of(group.get()))), 0);
  }
}

// FIPS 186-4 parameters at the smallest size it allows, with the
// subgroup size the context chose.
TEST_F(DhPkeyMethod, Fips186ParameterGenerationMakesX942Keys) {
  dhpm::Registered reg(EVP_PKEY_DHX);
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DHX, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  ASSERT_EQ(ctrl(ctx.get(), 4101, DH_PARAMGEN_TYPE_FIPS_186_4), 1);
  ASSERT_EQ(ctrl(ctx.get(), 4097, 1024), 1);
  EVP_PKEY *made = nullptr;
  ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &made), 1);
  Pkey params(made);
  EXPECT_EQ(EVP_PKEY_get_id(made), EVP_PKEY_DHX);
  EXPECT_EQ(BN_num_bits(DH_get0_prime(dhpm::dh_of(made))), 1024);
  EXPECT_EQ(BN_num_bits(DH_get0_subprime(dhpm::dh_of(made))), 160);
  int res = 0;
  EXPECT_EQ(DH_check(dhpm::dh_of(made), &res), 1);
  EXPECT_EQ(res, 0);
}

TEST_F(DhPkeyMethod, KeyGenerationUsesTheContextKeyOrTheGroup) {
  const qtest::KatCase &c = secret_case("dh_2048_256");
  Pkey params = dhpm::group_key(c["Group"], "", c["YB"]);
  for (const bool from_key : {true, false}) {
    SCOPED_TRACE(from_key);
    dhpm::Registered reg(EVP_PKEY_DHX);
    Ctx ctx(from_key ? EVP_PKEY_CTX_new(params.get(), nullptr) : EVP_PKEY_CTX_new_id(EVP_PKEY_DHX, nullptr));
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
    if (!from_key) {
      ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_rfc5114", "3"), 1);
    }
    EVP_PKEY *made = nullptr;
    ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &made), 1);
    Pkey key(made);
    EXPECT_EQ(EVP_PKEY_get_id(made), EVP_PKEY_DHX);
    const DH *dh = dhpm::dh_of(made);
    EXPECT_EQ(BN_cmp(DH_get0_prime(dh), DH_get0_prime(dhpm::dh_of(params.get()))), 0);
    ASSERT_NE(DH_get0_private_key(dh), nullptr);
    int res = -1;
    EXPECT_EQ(DH_check_pub_key(dh, DH_get0_public_key(dh), &res), 1);
    EXPECT_EQ(res, 0);
  }
  dhpm::Registered reg(EVP_PKEY_DH);
  Ctx bare(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(bare.get()), 1);
  EVP_PKEY *made = nullptr;
  EXPECT_LE(EVP_PKEY_keygen(bare.get(), &made), 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(dhpm::raised(ERR_LIB_DH, DH_R_NO_PARAMETERS_SET));
}

}  // namespace
