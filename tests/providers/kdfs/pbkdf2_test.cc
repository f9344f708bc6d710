// PBKDF2 through the envelope: the RFC and NIST known answers, the default
// digest and count, output lengths across block edges, and the SP 800-132
// minimums that "pkcs5" = 0 switches on.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

// Compares PBKDF2 output, as hex, with published answers, with a separate HMAC loop for random
// inputs, and with itself across lengths, copies and resets. The one-shot helper makes a new
// context and gives it every input in one array. Tests about state keep one context and pass
// partial arrays, because values stay set from call to call until a reset. A refusal shows as 0
// from set or an empty string from derive; the reason is then read from the error queue, which is
// cleared ahead of the first such check.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

std::string pbkdf2(const std::string &digest, const Bytes &pass, const Bytes &salt, uint64_t iter, size_t len) {
  Kdf kdf("PBKDF2");
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, digest).bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  // The array gets the address of the by-value parameter, which stays alive until derive below has
  // returned.
  p.uint64(KRVN_KDF_PARAM_ITER, &iter);
  return kdf.derive(len, p.get());
}

TEST(Pbkdf2, RfcAndNistCases) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/pbkdf2_rfc.txt"))
    EXPECT_EQ(
        pbkdf2(c["Digest"], unhex(c["Password"]), unhex(c["Salt"]), std::stoull(c["Iterations"]), c["Key"].size() / 2),
        c["Key"])
        << c.where();
  // Passwords in this file are plain text, while those in the RFC file above are hex; the salts
  // are hex in both.
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/pbkdf2_acvp.txt"))
    EXPECT_EQ(
        pbkdf2(c["Digest"], text(c["Password"]), unhex(c["Salt"]), std::stoull(c["Iterations"]), c["Key"].size() / 2),
        c["Key"])
        << c.where();
}

// PBKDF2 as RFC 8018 writes it, over the one-shot HMAC.
std::string by_definition(const EVP_MD *md, const Bytes &pass, const Bytes &salt, uint64_t iter, size_t len) {
  const size_t hlen = static_cast<size_t>(EVP_MD_get_size(md));
  Bytes out;
  // Each pass makes one block T_i of hlen bytes. The index starts at 1, as the standard counts
  // blocks, and the loop makes no block at all for a length of 0.
  for (uint32_t i = 1; out.size() < len; ++i) {
    Bytes msg = salt;
    // Appends the block index in four bytes, highest first: i = 1 gives 00 00 00 01 after the
    // salt.
    for (int shift = 24; shift >= 0; shift -= 8) msg.push_back(static_cast<unsigned char>(i >> shift));
    Bytes u(hlen), t(hlen);
    unsigned int n = 0;
    HMAC(md, pass.data(), static_cast<int>(pass.size()), msg.data(), msg.size(), u.data(), &n);
    t = u;
    // U_1 is already in t, so the count starts at 1: five iterations run this body four times, and
    // a count of 1 skips it.
    for (uint64_t j = 1; j < iter; ++j) {
      // The previous U is copied out so that the HMAC does not read its message from the buffer it
      // writes to.
      Bytes prev = u;
      HMAC(md, pass.data(), static_cast<int>(pass.size()), prev.data(), prev.size(), u.data(), &n);
      for (size_t k = 0; k < hlen; ++k) t[k] ^= u[k];
    }
    out.insert(out.end(), t.begin(), t.end());
  }
  // Only whole blocks were appended, so the tail goes here: 33 bytes with SHA-256 build 64 and
  // drop 31.
  out.resize(len);
  return qtest::hex(out.data(), out.size());
}

// Every digest whose iterations run on the compression alone, with
// passwords across the block size (hashed first above it), and outputs of
// more than one block.
TEST(Pbkdf2, CompressionFormAgreesWithHmacForEveryDigest) {
  std::mt19937 g(6070);
  for (const char *name : {"SHA1", "SHA2-224", "SHA2-256", "SHA2-384", "SHA2-512", "SHA2-512/224", "SHA2-512/256"}) {
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    ASSERT_NE(md, nullptr) << name;
    // The digests have two block sizes, 64 bytes up to SHA2-256 and 128 bytes from SHA2-384 on.
    // The list has the length below, at and above each of them, plus the empty password.
    for (size_t pass_len : {0, 1, 63, 64, 65, 127, 128, 129, 200}) {
      const Bytes pass = kdftest::random_bytes(g, pass_len, pass_len), salt = kdftest::random_bytes(g, 0, 40);
      const uint64_t iter = 1 + g() % 5;
      const size_t len = 1 + g() % 140;
      EXPECT_EQ(pbkdf2(name, pass, salt, iter, len), by_definition(md, pass, salt, iter, len))
          << name << ", password of " << pass_len << " bytes, " << iter << " iterations, " << len << " bytes";
    }
    EVP_MD_free(md);
  }
}

TEST(Pbkdf2, DefaultsAreSha1And2048Iterations) {
  const Bytes pass = text("password"), salt = text("salt");
  Kdf kdf("PBKDF2");
  Params p;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  EXPECT_EQ(kdf.derive(20, p.get()), pbkdf2("SHA1", pass, salt, 2048, 20));
  uint64_t one = 1;
  Params q;
  q.uint64(KRVN_KDF_PARAM_ITER, &one);
  // This array holds only the count. Password and salt are still those of the first derivation,
  // and the digest is still the default.
  EXPECT_EQ(kdf.derive(20, q.get()), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  // A reset brings the defaults back and forgets the inputs.
  EVP_KDF_CTX_reset(kdf.get());
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(20), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_PASS);
  // The array names no count, so agreement with 2048 iterations shows that the reset also dropped
  // the count of 1 set above.
  EXPECT_EQ(kdf.derive(20, p.get()), pbkdf2("SHA1", pass, salt, 2048, 20));
}

// Each block's prefix is the full derivation's: lengths around the digest
// size give the same bytes as one long derivation cut short.
TEST(Pbkdf2, OutputLengthsAcrossBlocks) {
  const Bytes pass = text("pw"), salt = text("NaCl-salt");
  const std::string full = pbkdf2("SHA256", pass, salt, 3, 96);
  // The full output is three 32-byte blocks. Hex takes two digits a byte, so 33 bytes are compared
  // with its first 66 digits, one byte into the second block.
  for (size_t len : {size_t{1}, size_t{32}, size_t{33}, size_t{95}})
    EXPECT_EQ(pbkdf2("SHA256", pass, salt, 3, len), full.substr(0, 2 * len)) << len;
}

TEST(Pbkdf2, MinimumsOnlyWithChecks) {
  const Bytes pass = text("password"), salt15(15, 's'), salt16(16, 's');
  int checks = 0, no_checks = 1;
  {
    Kdf kdf("PBKDF2");
    Params p;
    // The switch is inverted: 0 turns the minimums on and 1 leaves them off.
    p.integer(KRVN_KDF_PARAM_PKCS5, &checks).bytes(KRVN_KDF_PARAM_SALT, salt15);
    ERR_clear_error();
    EXPECT_EQ(kdf.set(p.get()), 0);  // the checks apply to the same array's salt
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_SALT_LENGTH);
    Params q;
    // The same 15-byte salt passes once the checks are off, so its length alone caused the refusal
    // above.
    q.integer(KRVN_KDF_PARAM_PKCS5, &no_checks).bytes(KRVN_KDF_PARAM_SALT, salt15);
    EXPECT_EQ(kdf.set(q.get()), 1);
  }
  {
    Kdf kdf("PBKDF2");
    Params p;
    p.integer(KRVN_KDF_PARAM_PKCS5, &checks).bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt16);
    ASSERT_EQ(kdf.set(p.get()), 1);
    ERR_clear_error();
    // The key length is known only at derivation, so this minimum is tested there and not in set.
    // It is 112 bits: 13 bytes are 104 bits and fail, 14 bytes are exactly 112 and pass.
    EXPECT_EQ(kdf.derive(13), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_KEY_SIZE_TOO_SMALL);
    EXPECT_EQ(kdf.derive(14).size(), 28u);
    // One below the minimum of 1000. This context still has its checks on from the first array,
    // which the new array need not repeat.
    uint64_t few = 999;
    Params q;
    q.uint64(KRVN_KDF_PARAM_ITER, &few);
    EXPECT_EQ(kdf.set(q.get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_ITERATION_COUNT);
  }
  {
    // A context that was never given the switch takes 999 iterations, so the checks are off by
    // default. A count of zero is refused even then.
    Kdf kdf("PBKDF2");
    uint64_t few = 999, none = 0;
    Params ok, bad;
    ok.uint64(KRVN_KDF_PARAM_ITER, &few);
    bad.uint64(KRVN_KDF_PARAM_ITER, &none);
    EXPECT_EQ(kdf.set(ok.get()), 1);
    ERR_clear_error();
    EXPECT_EQ(kdf.set(bad.get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_ITERATION_COUNT);
  }
}

TEST(Pbkdf2, EmptyPasswordIsAPassword) {
  const Bytes empty, salt = text("salt");
  Kdf kdf("PBKDF2");
  Params no_pass;
  no_pass.bytes(KRVN_KDF_PARAM_SALT, salt);
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(16, no_pass.get()), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_PASS);
  // An empty password that was supplied differs from none supplied: this derives 16 bytes, 32 hex
  // digits, where the call above failed.
  EXPECT_EQ(pbkdf2("SHA1", empty, salt, 2, 16).size(), 32u);
  Kdf no_salt("PBKDF2");
  Params p;
  // The salt's bytes serve as the password here, so the salt is the one input left out.
  p.bytes(KRVN_KDF_PARAM_PASSWORD, salt);
  EXPECT_EQ(no_salt.derive(16, p.get()), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SALT);
  Params xof;
  xof.text(KRVN_KDF_PARAM_DIGEST, "SHAKE128");
  EXPECT_EQ(no_salt.set(xof.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  // PBKDF2 output has no fixed length, so the size query answers with this maximum and not with a
  // digest size.
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
}

TEST(Pbkdf2, CopyDerivesAlike) {
  const Bytes pass = text("pass"), salt = text("salt");
  Kdf kdf("PBKDF2");
  Params p;
  uint64_t iter = 5;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt).uint64(KRVN_KDF_PARAM_ITER, &iter);
  ASSERT_EQ(kdf.set(p.get()), 1);
  // Neither derivation passes parameters, so the copy must have carried over the password, salt
  // and count set above.
  EXPECT_EQ(kdf.derive_from_copy(24), kdf.derive(24));
}

}  // namespace
