// Key generation through the RSA and RSA-PSS records, and RSA keys as
// text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/pkey_method/pmeth_support.h"

namespace {

using pmtest::Ctx;
using pmtest::Pkey;

// The seed keys are fixture members, so they outlive the contexts that the test bodies create from
// them, and a test can take several contexts of one type from a single seed. The error queue is
// emptied on both sides of a test, so an error that one test provokes on purpose does not show up
// in the next.
class RsaRecordKeygen : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }

  // A generation context the record serves: one made for a key whose RSA
  // key has a method of its own.
  Ctx generating(int type) {
    // The comparison serves as the index: RSA-PSS uses slot 1 and every other type slot 0. A
    // second request for the same type finds its slot filled and reuses the key.
    if (!seed_[type == EVP_PKEY_RSA_PSS]) seed_[type == EVP_PKEY_RSA_PSS] = pmtest::fixture_key("two-prime 496", type);
    Ctx c = pmtest::ctx_for(seed_[type == EVP_PKEY_RSA_PSS]);
    EXPECT_EQ(EVP_PKEY_keygen_init(c.get()), 1);
    return c;
  }

  // The handle starts out null, so when generation stores no key the callers' null checks stop the
  // test. The context is not used up: tests change its settings and generate from it again.
  static Pkey generate(EVP_PKEY_CTX *c) {
    EVP_PKEY *out = nullptr;
    EXPECT_EQ(EVP_PKEY_keygen(c, &out), 1);
    return Pkey(out);
  }

  Pkey seed_[2];
};

// It lives at namespace scope because the progress callback is a captureless lambda and has
// nowhere else to count. Tests reset it before use.
int progress_calls = 0;

TEST_F(RsaRecordKeygen, GeneratesWithTheContextsChoices) {
  Ctx c = generating(EVP_PKEY_RSA);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(c.get(), "rsa_keygen_bits", "1024"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(c.get(), "rsa_keygen_primes", "3"), 1);
  progress_calls = 0;
  EVP_PKEY_CTX_set_cb(c.get(), [](EVP_PKEY_CTX *) {
    ++progress_calls;
    return 1;
  });
  Pkey pk = generate(c.get());
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(pk.get()), EVP_PKEY_RSA);
  const RSA *rsa = EVP_PKEY_get0_RSA(pk.get());
  EXPECT_EQ(RSA_modulus_bits(rsa), 1024);
  // Only primes beyond the first two are counted, so three primes give 1.
  EXPECT_EQ(RSA_get_multi_prime_extra_count(rsa), 1);
  // No exponent has been set on this context yet, so this is the default.
  EXPECT_EQ(BN_get_word(RSA_get0_public_exponent(rsa)), 65537u);
  EXPECT_EQ(RSA_check_key(rsa), 1);
  EXPECT_GT(progress_calls, 0);

  // A public exponent of the caller's is the one the key gets.
  BIGNUM *three = BN_new();
  ASSERT_EQ(BN_set_word(three, 3), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(c.get(), three), 1);
  // The number is released before the generation that needs it, so the context must not depend on
  // the caller's pointer once the set call returns.
  BN_free(three);
  // The context is the one used above. Its size setting is left alone, while the prime count goes
  // from 3 back to 2.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_primes(c.get(), 2), 1);
  Pkey pk3 = generate(c.get());
  ASSERT_NE(pk3, nullptr);
  EXPECT_EQ(BN_get_word(RSA_get0_public_exponent(EVP_PKEY_get0_RSA(pk3.get()))), 3u);
}

// An RSA-PSS key generated with settings carries them as its restriction,
// and signing with it starts from them; without settings it has none.
TEST_F(RsaRecordKeygen, PssKeysCarryTheirGenerationSettings) {
  Ctx c = generating(EVP_PKEY_RSA_PSS);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(c.get(), 1024), 1);
  // This key has to be generated before the PSS settings below, because both keys come from the
  // same context and the settings would otherwise restrict this one too.
  Pkey free_key = generate(c.get());
  ASSERT_NE(free_key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(free_key.get()), EVP_PKEY_RSA_PSS);
  EXPECT_EQ(RSA_get0_pss_params(EVP_PKEY_get0_RSA(free_key.get())), nullptr);

  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(c.get(), "rsa_pss_keygen_md", "SHA256"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(c.get(), "rsa_pss_keygen_saltlen", "24"), 1);
  Pkey pk = generate(c.get());
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(RSA_get0_pss_params(EVP_PKEY_get0_RSA(pk.get())), nullptr);

  // A generated key has the default method; the record serves it again
  // once the key has a method of its own.
  Pkey own = pmtest::wrap(EVP_PKEY_get1_RSA(pk.get()), EVP_PKEY_RSA_PSS);
  Ctx s = pmtest::ctx_for(own);
  ASSERT_EQ(EVP_PKEY_sign_init(s.get()), 1);
  int saltlen = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(s.get(), &saltlen), 1);
  EXPECT_EQ(saltlen, 24);
  const EVP_MD *md = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md(s.get(), &md), 1);
  // No MGF1 digest was chosen for generation, so the mask digest follows the SHA-256 hash.
  EXPECT_EQ(md, EVP_sha256());
  // The generated salt length acts as a minimum: 24 is where signing starts, and 23, one below it,
  // is refused.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), 23), 0);
  ERR_clear_error();
}

// The envelope copies no generation context, so the record's copy is
// called as a copying caller would: the copy generates with the source's
// prime count.
TEST_F(RsaRecordKeygen, ACopyGeneratesWithTheSourcesPrimes) {
  Ctx src = generating(EVP_PKEY_RSA);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(src.get(), 1024), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_primes(src.get(), 3), 1);
  Ctx dst = generating(EVP_PKEY_RSA);
  const EVP_PKEY_METHOD *pmeth = dst->pmeth;
  // The destination already holds record state from its own initialisation. That state is given up
  // first, so that the copy fills an empty context.
  pmeth->cleanup(dst.get());
  ASSERT_EQ(pmeth->copy(dst.get(), src.get()), 1);
  // Freeing the source before generating shows that the copy does not lean on the source's state.
  // The destination was never given a prime count itself, so the extra prime can only come from
  // the copy.
  src.reset();
  Pkey pk = generate(dst.get());
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(EVP_PKEY_get0_RSA(pk.get())), 1);
}

// The text is copied out by its length because the pointer refers to memory the BIO owns, which is
// gone once the BIO is freed.
std::string text_of(BIO *b) {
  char *data = nullptr;
  const long len = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(len));
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};

std::string printed(const std::function<int(BIO *)> &print) {
  std::unique_ptr<BIO, BioFree> b(BIO_new(BIO_s_mem()));
  EXPECT_EQ(print(b.get()), 1);
  return text_of(b.get());
}

TEST(RsaPrint, PublicAndPrivateKeys) {
  RSA *pub = RSA_new();
  const qtest::KatCase &k2048 = rsatest::fixture("two-prime 2048");
  ASSERT_EQ(RSA_set0_key(pub, rsatest::bn(k2048["N"]), rsatest::bn(k2048["E"]), nullptr), 1);
  const std::string pub_text = printed([&](BIO *b) { return RSA_print(b, pub, 0); });
  // The inner search finds the first newline and the outer one the second, so the substring is
  // exactly the first two lines.
  EXPECT_EQ(pub_text.substr(0, pub_text.find("\n", pub_text.find("\n") + 1) + 1),
            "RSA Public-Key: (2048 bit)\nModulus:\n");
  // The top byte 0xaf has its high bit set, so the number is printed with a zero byte in front of
  // it.
  EXPECT_NE(pub_text.find("\n    00:af:c7:c5:f0:"), std::string::npos);
  EXPECT_NE(pub_text.find("\nExponent: 65537 (0x10001)\n"), std::string::npos);
  EXPECT_EQ(pub_text.find("prime1:"), std::string::npos);
  RSA_free(pub);

  rsatest::Rsa three = rsatest::key_from(rsatest::fixture("three-prime 3072"));
  const std::string priv_text = printed([&](BIO *b) { return RSA_print(b, three.get(), 2); });
  EXPECT_EQ(priv_text.substr(0, priv_text.find("\n") + 1), "  RSA Private-Key: (3072 bit, 3 primes)\n");
  size_t at = 0;
  // Each search starts where the previous label was found, so the labels must appear in this order
  // and not merely be present. The two leading spaces come from the indent of 2.
  for (const char *label : {"\n  modulus:\n", "\n  publicExponent: 65537 (0x10001)\n", "\n  privateExponent:\n",
                            "\n  prime1:\n", "\n  prime2:\n", "\n  exponent1:\n", "\n  exponent2:\n",
                            "\n  coefficient:\n", "\n  prime3:", "\n  exponent3:", "\n  coefficient3:"}) {
    const size_t next = priv_text.find(label, at);
    ASSERT_NE(next, std::string::npos) << label;
    at = next;
  }
  // The print held a reference of its own and gave it back.
  EXPECT_EQ(three->references, 1);
}

TEST(RsaPrint, PssRestrictions) {
  Pkey plain = pmtest::fixture_key("two-prime 2048", EVP_PKEY_RSA_PSS);
  const std::string free_text =
      printed([&](BIO *b) { return EVP_PKEY_print_public(b, plain.get(), 0, nullptr); });
  // The expected first line is 31 characters long, counting its newline.
  EXPECT_EQ(free_text.substr(0, 31), "RSA-PSS Public-Key: (2048 bit)\n");
  EXPECT_NE(free_text.find("\nNo PSS parameter restrictions\n"), std::string::npos);

  // With no mask digest given, the text below still names sha256, taken from the hash. The salt
  // length 32 is printed as 0x20.
  RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(EVP_sha256(), nullptr, 32);
  ASSERT_NE(pss, nullptr);
  ASSERT_EQ(krvn_rsa_set0_pss_params(pmtest::rsa_of(plain.get()), pss), 1);
  const std::string text = printed([&](BIO *b) { return EVP_PKEY_print_public(b, plain.get(), 0, nullptr); });
  EXPECT_NE(text.find("\nPSS parameter restrictions:\n"
                      "  Hash Algorithm: sha256\n"
                      "  Mask Algorithm: mgf1 with sha256\n"
                      "  Minimum Salt Length: 0x20\n"
                      "  Trailer Field: 0x01 (default)\n"),
            std::string::npos)
      << text;

  // SHA-1 with a 20-byte salt (0x14) matches the default values, which the text marks as such.
  // Setting it replaces the SHA-256 restriction on the same key.
  RSA_PSS_PARAMS *defaults = krvn_rsa_pss_params_create(EVP_sha1(), nullptr, 20);
  ASSERT_EQ(krvn_rsa_set0_pss_params(pmtest::rsa_of(plain.get()), defaults), 1);
  const std::string dtext = printed([&](BIO *b) { return EVP_PKEY_print_public(b, plain.get(), 0, nullptr); });
  EXPECT_NE(dtext.find("\nPSS parameter restrictions:\n"
                       "  Hash Algorithm: sha1 (default)\n"
                       "  Mask Algorithm: mgf1 with sha1 (default)\n"
                       "  Minimum Salt Length: 0x14 (default)\n"),
            std::string::npos)
      << dtext;
}

}  // namespace
