// The policy checks on RSA, DSA and DH keys, and which key operations an
// RSA key of each type may serve.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "include/internal/ffc.h"
#include "providers/common/securitycheck.h"

namespace {

// A number of exactly the given bits: the checks read sizes only.
BIGNUM *bits(int n) {
  BIGNUM *b = BN_new();
  // The top bit fixes the size and bit 0 makes the number odd. For n = 17, bits 16 and 0 give
  // 65537; for n = 2 the result is 3. The numbers aren't checked for being prime.
  EXPECT_EQ(BN_set_bit(b, n - 1), 1);
  EXPECT_EQ(BN_set_bit(b, 0), 1);
  return b;
}

// A public key only: the modulus, the exponent 65537 and no private exponent. The key takes over
// both numbers, so RSA_free is the only release a caller needs.
RSA *rsa_of(int modulus_bits) {
  RSA *rsa = RSA_new();
  EXPECT_EQ(RSA_set0_key(rsa, bits(modulus_bits), bits(17), nullptr), 1);
  return rsa;
}

TEST(ProvSecurityCheck, RsaOperationsOfEachKeyType) {
  RSA *plain = rsa_of(2048);
  RSA *pss = rsa_of(2048);
  // The flag is the only way the two keys differ in kind, so a different answer for the same
  // operation comes from the key type and not from the size.
  RSA_set_flags(pss, RSA_FLAG_TYPE_RSASSAPSS);
  struct Case {
    // In these rows protect is 1 for sign, sign-message, encrypt and encapsulate, and 0 for the
    // operations that consume their results. A PSS key is allowed only the two signing and the two
    // verifying operations.
    int op;
    int protect;
    bool pss_allowed;
  };
  // sign, sign-message, verify, verify-message, verify-recover, encrypt,
  // decrypt, encapsulate, decapsulate.
  const Case cases[] = {{16, 1, true},    {16384, 1, true}, {32, 0, true},   {32768, 0, true}, {64, 0, false},
                        {512, 1, false},  {1024, 0, false}, {4096, 1, false}, {8192, 0, false}};
  for (const Case &c : cases) {
    // Neither 0 nor 1, so a refused call that still wrote its output would be noticed.
    int protect = -1;
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_key_op_get_protect(plain, c.op, &protect), 1) << c.op;
    EXPECT_EQ(protect, c.protect) << c.op;
    // Set back because the call on the plain key has just written to it.
    protect = -1;
    EXPECT_EQ(krvn_rsa_key_op_get_protect(pss, c.op, &protect), c.pss_allowed ? 1 : 0) << c.op;
    if (c.pss_allowed) {
      EXPECT_EQ(protect, c.protect) << c.op;
      continue;
    }
    EXPECT_EQ(protect, -1) << c.op;
    const char *data = nullptr;
    // Takes the newest record, which is the refusal of the PSS key. For operation 64 its text must
    // read "operation: 64".
    const uint32_t e = ERR_peek_last_error_data(&data, nullptr);
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_PROV);
    EXPECT_EQ(ERR_GET_REASON(e), PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
    EXPECT_EQ(std::string(data), "operation: " + std::to_string(c.op));
  }
  // No operation at all, and three single bits that the table above doesn't use. The plain key is
  // used so that the key type can't be the cause of the refusal.
  for (int unknown : {0, 128, 2048, 65536}) {
    int protect = -1;
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_key_op_get_protect(plain, unknown, &protect), 0);
    EXPECT_EQ(protect, -1);
    const char *data = nullptr;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error_data(&data, nullptr)), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
    EXPECT_EQ(std::string(data), "invalid operation: " + std::to_string(unknown));
  }
  RSA_free(plain);
  RSA_free(pss);
}

TEST(ProvSecurityCheck, RsaModulusSizes) {
  struct Case {
    int bits;
    int protected_ok;
    int unprotected_ok;
  };
  // Pairs on either side of both floors: 1023 and 1024 for unprotected use, 2047 and 2048 for
  // protected use. A 1024-bit key therefore passes only with protect 0.
  for (const Case &c : {Case{1023, 0, 0}, Case{1024, 0, 1}, Case{2047, 0, 1}, Case{2048, 1, 1}, Case{4096, 1, 1}}) {
    RSA *rsa = rsa_of(c.bits);
    EXPECT_EQ(krvn_rsa_check_key_size(rsa, 1), c.protected_ok) << c.bits;
    EXPECT_EQ(krvn_rsa_check_key_size(rsa, 0), c.unprotected_ok) << c.bits;
    RSA_free(rsa);
  }
  // A key without a modulus is refused even at the lower floor, and so is a null key.
  RSA *empty = RSA_new();
  EXPECT_EQ(krvn_rsa_check_key_size(empty, 0), 0);
  RSA_free(empty);
  EXPECT_EQ(krvn_rsa_check_key_size(nullptr, 0), 0);
}

TEST(ProvSecurityCheck, DsaSizesForSigningAndVerifying) {
  struct Case {
    int l, n;
    int sign_ok, verify_ok;
  };
  // Verifying accepts every pair that signing does, and also a 160-bit q with a p of 512, 1024 or
  // 2048 bits. Size alone isn't enough: 3072/256 passes while 3072/224 fails both ways.
  const Case cases[] = {{512, 128, 0, 0},  {512, 160, 0, 1},   {1024, 160, 0, 1}, {2048, 160, 0, 1},
                        {2048, 224, 1, 1}, {2048, 256, 1, 1},  {3072, 256, 1, 1}, {3072, 224, 0, 0},
                        {4096, 256, 0, 0}};
  for (const Case &c : cases) {
    DSA *dsa = DSA_new();
    // The generator is one bit shorter than p, which keeps it below p. The key owns all three
    // numbers from here on.
    ASSERT_EQ(DSA_set0_pqg(dsa, bits(c.l), bits(c.n), bits(c.l - 1)), 1);
    EXPECT_EQ(krvn_dsa_check_key(dsa, 1), c.sign_ok) << c.l << "/" << c.n;
    EXPECT_EQ(krvn_dsa_check_key(dsa, 0), c.verify_ok) << c.l << "/" << c.n;
    DSA_free(dsa);
  }
  DSA *empty = DSA_new();
  EXPECT_EQ(krvn_dsa_check_key(empty, 0), 0);
  DSA_free(empty);
  EXPECT_EQ(krvn_dsa_check_key(nullptr, 1), 0);
}

TEST(ProvSecurityCheck, DhGroups) {
  struct Case {
    int l, n;
    int ok;
  };
  // Only 2048/224 and 2048/256 pass. 3072/256 is refused here although the DSA table above accepts
  // that pair.
  for (const Case &c : {Case{1024, 160, 0}, Case{2048, 224, 1}, Case{2048, 256, 1}, Case{2048, 160, 0},
                        Case{3072, 256, 0}}) {
    DH *dh = DH_new();
    ASSERT_EQ(DH_set0_pqg(dh, bits(c.l), bits(c.n), bits(c.l - 1)), 1);
    EXPECT_EQ(krvn_dh_check_key(dh), c.ok) << c.l << "/" << c.n;
    DH_free(dh);
  }
  // The named safe-prime groups pass whatever their size above the floor.
  for (const char *name : {"ffdhe2048", "ffdhe3072", "modp_4096"}) {
    // The name leads to a group, the group to its identifier, and the identifier to a DH object
    // with that group's parameters. These pass at 3072 and 4096 bits, where the explicit 3072/256
    // parameters above do not.
    DH *dh = DH_new_by_nid(krvn_ffc_named_group_get_uid(krvn_ffc_name_to_dh_named_group(name)));
    ASSERT_NE(dh, nullptr) << name;
    EXPECT_EQ(krvn_dh_check_key(dh), 1) << name;
    DH_free(dh);
  }
  // A 2048-bit p with generator 3 but no q: without a q there is no accepted pair, so the key is
  // refused.
  DH *no_q = DH_new();
  ASSERT_EQ(DH_set0_pqg(no_q, bits(2048), nullptr, bits(2)), 1);
  EXPECT_EQ(krvn_dh_check_key(no_q), 0);
  DH_free(no_q);
  EXPECT_EQ(krvn_dh_check_key(nullptr), 0);
}

}  // namespace
