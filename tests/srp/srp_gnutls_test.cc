// The known groups, verifiers and the verifier files' base64 form beside
// GnuTLS, a peer that speaks TLS-SRP (host only).
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/srp/srp_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/srp.h"
#include "tests/bn/bn_support.h"
#include "srp_support.h"

namespace {

using bntest::Bn;

// The number is a new one owned by the result; the datum's bytes remain the caller's to free.
Bn from_datum(const gnutls_datum_t &d) { return Bn(BN_bin2bn(d.data, static_cast<int>(d.size), nullptr)); }

// The shortest big-endian form: leading zero bytes are gone, and zero gives an empty vector.
std::vector<unsigned char> to_bytes(const BIGNUM *a) {
  std::vector<unsigned char> out(static_cast<size_t>(BN_num_bytes(a)));
  BN_bn2bin(a, out.data());
  return out;
}

// The datum only points into v, so v must outlive it and keep its size. The non-const reference
// keeps temporaries out.
gnutls_datum_t datum(std::vector<unsigned char> &v) { return {v.data(), static_cast<unsigned>(v.size())}; }

TEST(SrpGnutls, KnownGroupsAreThePeersGroups) {
  const struct {
    const char *id;
    const gnutls_datum_t *N, *g;
  } peer[] = {
      {"1024", &gnutls_srp_1024_group_prime, &gnutls_srp_1024_group_generator},
      {"1536", &gnutls_srp_1536_group_prime, &gnutls_srp_1536_group_generator},
      {"2048", &gnutls_srp_2048_group_prime, &gnutls_srp_2048_group_generator},
      {"3072", &gnutls_srp_3072_group_prime, &gnutls_srp_3072_group_generator},
      {"4096", &gnutls_srp_4096_group_prime, &gnutls_srp_4096_group_generator},
      {"8192", &gnutls_srp_8192_group_prime, &gnutls_srp_8192_group_generator},
  };
  for (const auto &p : peer) {
    SCOPED_TRACE(p.id);
    const SRP_gN *gN = SRP_get_default_gN(p.id);
    ASSERT_NE(gN, nullptr);
    EXPECT_EQ(BN_cmp(gN->N, from_datum(*p.N).get()), 0);
    EXPECT_EQ(BN_cmp(gN->g, from_datum(*p.g).get()), 0);
  }
}

TEST(SrpGnutls, VerifiersAgree) {
  const auto c = srptest::appendix_b();
  // A null salt stands for the one in the published vector. "0001020304" loses its leading zero as
  // a number, so both libraries are given 01 02 03 04.
  const struct {
    const char *group, *user, *pass, *salt;
  } cases[] = {
      {"1024", "alice", "password123", nullptr},
      {"2048", "bob", "", "0001020304"},
      {"4096", "", "pw", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.group);
    const SRP_gN *gN = SRP_get_default_gN(t.group);
    Bn s = bntest::hex(t.salt != nullptr ? t.salt : c["s"]);
    BIGNUM *salt = s.get(), *verifier = nullptr;
    ASSERT_EQ(SRP_create_verifier_BN(t.user, t.pass, &salt, &verifier, gN->N, gN->g), 1);
    Bn v(verifier);
    // These vectors hold the bytes the datums below point to, so they need names that last past
    // the GnuTLS call.
    auto sb = to_bytes(s.get()), gb = to_bytes(gN->g), Nb = to_bytes(gN->N);
    gnutls_datum_t sd = datum(sb), gd = datum(gb), Nd = datum(Nb), res{};
    ASSERT_EQ(gnutls_srp_verifier(t.user, t.pass, &sd, &gd, &Nd, &res), 0);
    // Compared as numbers, so a leading zero byte in the peer's result would make no difference.
    EXPECT_EQ(BN_cmp(v.get(), from_datum(res).get()), 0);
    // GnuTLS allocated the result, so its own free function releases it.
    gnutls_free(res.data);
  }
}

TEST(SrpGnutls, TextFormAgreesBothWays) {
  // The lengths run through each remainder modulo 3, so the text ends in whole and in partial
  // groups of four characters.
  for (size_t n = 1; n <= 70; n++) {
    SCOPED_TRACE(n);
    std::vector<unsigned char> bytes(n);
    // The first byte is 0xC5 at each length, so no input starts with a zero byte; the next ones
    // are 0xD8 and 0xFF.
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<unsigned char>(0xC5 ^ (i * 29));
    std::string ours(krvn_srp_b64_size(static_cast<int>(n)), '\0');
    ASSERT_EQ(krvn_srp_tob64(ours.data(), bytes.data(), static_cast<int>(n)), 1);
    // Cuts the string at its first NUL, so that its size is that of the text and not of the
    // buffer.
    ours = ours.c_str();
    gnutls_datum_t in = datum(bytes), theirs{};
    ASSERT_EQ(gnutls_srp_base64_encode2(&in, &theirs), 0);
    EXPECT_EQ(ours, std::string(reinterpret_cast<char *>(theirs.data), theirs.size));
    gnutls_free(theirs.data);

    // Borrows the storage of ours, which must stay unchanged until the decoding is done.
    gnutls_datum_t text{reinterpret_cast<unsigned char *>(ours.data()), static_cast<unsigned>(ours.size())};
    gnutls_datum_t back{};
    ASSERT_EQ(gnutls_srp_base64_decode2(&text, &back), 0);
    EXPECT_EQ(std::vector<unsigned char>(back.data, back.data + back.size), bytes);
    gnutls_free(back.data);
  }
}

}  // namespace
