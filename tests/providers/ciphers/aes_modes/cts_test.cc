// AES-CBC with ciphertext stealing through the rows' dispatch tables: the
// ACVP cases of the three layouts and RFC 3962 appendix B, with the
// portable and the vector-permute key set-up; the layout parameter; one
// update per initialisation; and every length round-tripping.
#include <gtest/gtest.h>

#include "aes_modes_support.h"

namespace {

using namespace amtest;
using pctest::Caps;
using pctest::CapsScope;

std::string row(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 8) + "-CBC-CTS"; }

KRVN_PARAM layout(const char *name) {
  return KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_CTS_MODE, const_cast<char *>(name), 0);
}

// One message in one layout, the chaining value left behind in *next.
Outcome cts(const char *mode, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in, Bytes *next = nullptr) {
  Cipher c(row(key.size()));
  KRVN_PARAM p[] = {layout(mode), KRVN_PARAM_construct_end()};
  // A refused initialisation gives ok = false with an empty output and leaves *next untouched.
  if (c.init(enc, key, iv, p) != 1) return {};
  // Stealing keeps the length, so the stated room is exactly the input length; a row that asked
  // for a padding block would fail here.
  Outcome r = one_update(c, in, in.size());
  if (next != nullptr) {
    next->assign(16, 0);
    KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_UPDATED_IV, next->data(), 16),
                      KRVN_PARAM_construct_end()};
    // The chaining value is read after the final call. EXPECT is used because ASSERT can only
    // return from a void function.
    EXPECT_EQ(c.get_params(q), 1);
  }
  return r;
}

// The parameter is a capability setting, so each known-answer test below runs once per setting.
class CtsKat : public ::testing::TestWithParam<Caps> {};

TEST_P(CtsKat, AcvpCasesOfEveryLayout) {
  // The setting has to be in force before cts() initialises its cipher, since it selects the key
  // set-up.
  CapsScope caps(GetParam().word);
  for (const auto &v : ctest::vectors("providers_aes_modes/cts_acvp.txt")) {
    SCOPED_TRACE(v.where());
    const bool enc = v["Direction"] == "encrypt";
    const Bytes pt = unhex(v["Plaintext"]), ct = unhex(v["Ciphertext"]);
    const Outcome r = cts(v["Mode"].c_str(), enc, unhex(v["Key"]), unhex(v["IV"]), enc ? pt : ct);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(hex(r.out), hex(enc ? ct : pt));
  }
}

TEST_P(CtsKat, Rfc3962InTheCs3LayoutLeavesTheLastFullBlockAsIv) {
  CapsScope caps(GetParam().word);
  const Bytes iv(16, 0);
  for (const auto &v : ctest::vectors("modes/cts_rfc3962.txt")) {
    SCOPED_TRACE(v.where());
    const Bytes key = unhex(v["Key"]), pt = unhex(v["Plaintext"]), ct = unhex(v["Ciphertext"]);
    for (bool enc : {true, false}) {
      Bytes next;
      const Outcome r = cts("CS3", enc, key, iv, enc ? pt : ct, &next);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(hex(r.out), hex(enc ? ct : pt));
      // Both directions must leave the same value, because the next chaining value is a ciphertext
      // block: encryption has just produced it and decryption has just read it.
      EXPECT_EQ(hex(next), v["NextIV"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, CtsKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

// The layouts differ only in where the stolen block goes: CS2 is CS1 for
// whole blocks and CS3 otherwise, and one block is plain CBC in all three.
TEST(Cts, LayoutsRelateAsTheAddendumDefinesThem) {
  const Bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c"), iv = unhex("000102030405060708090a0b0c0d0e0f");
  // One block, whole multiples of 16, and lengths one byte above or below a multiple, so that the
  // stolen part is either 1 byte (17, 33) or 15 bytes (31, 63).
  for (size_t len : {16, 17, 31, 32, 33, 48, 63, 64}) {
    SCOPED_TRACE(len);
    Bytes msg(len);
    // The factor 7 is odd, so the at most 64 bytes are all different modulo 256; no two plaintext
    // blocks match.
    for (size_t i = 0; i < len; ++i) msg[i] = static_cast<unsigned char>(i * 7 + 1);
    const Bytes c1 = cts("CS1", true, key, iv, msg).out, c2 = cts("CS2", true, key, iv, msg).out,
                c3 = cts("CS3", true, key, iv, msg).out;
    // A failed update would leave len + 1 filler bytes and a refused initialisation none, so this
    // check also stops the iterator arithmetic below from running on a bad output.
    ASSERT_EQ(c1.size(), len);
    EXPECT_EQ(hex(c2), hex(len % 16 == 0 ? c1 : c3));
    const size_t r = len % 16;
    if (len == 16) {
      EXPECT_EQ(hex(c3), hex(c1));
    } else if (r == 0) {
      // CS3 swaps the last two whole blocks of the CS1 (plain CBC) output.
      Bytes swapped(c1.begin(), c1.end() - 32);
      // For len = 48 the output blocks 0, 1, 2 become 0, 2, 1.
      swapped.insert(swapped.end(), c1.end() - 16, c1.end());
      swapped.insert(swapped.end(), c1.end() - 32, c1.end() - 16);
      EXPECT_EQ(hex(c3), hex(swapped));
    } else {
      // CS1: ... C(n-1)* || Cn; CS3: ... Cn || C(n-1)*.
      const size_t head = len - 16 - r;
      Bytes moved(c1.begin(), c1.begin() + static_cast<long>(head));
      moved.insert(moved.end(), c1.end() - 16, c1.end());
      moved.insert(moved.end(), c1.begin() + static_cast<long>(head), c1.begin() + static_cast<long>(head + r));
      EXPECT_EQ(hex(c3), hex(moved));
    }
  }
}

TEST(Cts, EveryLengthRoundTripsInEveryLayout) {
  const Bytes key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"), iv(16, 0x42);
  for (const char *mode : {"CS1", "CS2", "CS3"})
    for (size_t len = 16; len <= 80; ++len) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(len));
      Bytes msg(len);
      for (size_t i = 0; i < len; ++i) msg[i] = static_cast<unsigned char>(len + i);
      const Outcome e = cts(mode, true, key, iv, msg);
      ASSERT_TRUE(e.ok);
      // A fresh cipher decrypts with the original IV. A round trip alone would also pass if both
      // directions shared a wrong layout; the known-answer tests are what pin the layout.
      const Outcome d = cts(mode, false, key, iv, e.out);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(hex(d.out), hex(msg));
    }
}

TEST(Cts, OneUpdateOfAtLeastOneBlockPerInitialisation) {
  const Bytes key(16, 1), iv(16, 2), msg(40, 3);
  Cipher c(row(16));
  ASSERT_EQ(c.init(true, key, iv), 1);
  size_t outl = 0;
  Bytes out(64);
  // Fifteen bytes is below one block. This refusal and the next do not use up the single update,
  // as the successful call further down shows.
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), msg.data(), 15), 0);
  EXPECT_EQ(c.update(out.data(), &outl, 39, msg.data(), 40), 0);  // room below the input
  EXPECT_EQ(c.update(nullptr, &outl, out.size(), msg.data(), 40), 1);  // a size query processes nothing
  EXPECT_EQ(outl, 40u);
  ASSERT_EQ(c.update(out.data(), &outl, out.size(), msg.data(), 40), 1);
  // The message was finished by the previous update, so a second one is refused even with good
  // arguments.
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), msg.data(), 40), 0);
  // A null key keeps the schedule already set; supplying only an IV is enough to allow one more
  // update.
  ASSERT_EQ(c.init(true, nullptr, &iv), 1);
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), msg.data(), 40), 1);
}

TEST(Cts, LayoutNamesInAnyCaseAndNoOthers) {
  Cipher c(row(32));
  char name[8] = {};
  KRVN_PARAM get[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_CTS_MODE, name, sizeof(name)),
                      KRVN_PARAM_construct_end()};
  // Read before any key is set, so this is the row's default layout.
  ASSERT_EQ(c.get_params(get), 1);
  EXPECT_STREQ(name, "CS1");
  // Lower case is accepted on input, but the name read back is the upper-case form.
  KRVN_PARAM lower[] = {layout("cs3"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(c.set_params(lower), 1);
  ASSERT_EQ(c.get_params(get), 1);
  EXPECT_STREQ(name, "CS3");
  // An unknown number, a bare prefix and a trailing space: the whole name has to match.
  for (const char *bad : {"CS4", "CS", "CS1 "}) {
    KRVN_PARAM p[] = {layout(bad), KRVN_PARAM_construct_end()};
    EXPECT_EQ(c.set_params(p), 0) << bad;
    EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER) << bad;
  }
  // A value of the wrong parameter type is refused with the same reason as an unknown name.
  unsigned int three = 3;
  KRVN_PARAM number[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_CTS_MODE, &three), KRVN_PARAM_construct_end()};
  EXPECT_EQ(c.set_params(number), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
}

// Through the envelope: fetched by name, the layout set on the context.
TEST(Cts, EnvelopeRunsTheFirstRfc3962Example) {
  const auto cases = ctest::vectors("modes/cts_rfc3962.txt");
  // A reference into cases, which therefore has to stay alive for the whole test.
  const auto &v = cases.front();
  Fetched cipher = fetch("AES-128-CBC-CTS");
  ASSERT_NE(cipher, nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  const Bytes key = unhex(v["Key"]), iv(16, 0), pt = unhex(v["Plaintext"]);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, cipher.get(), nullptr, key.data(), iv.data()), 1);
  KRVN_PARAM p[] = {layout("CS3"), KRVN_PARAM_construct_end()};
  // The layout is set after the key and IV but before the first update, which processes the whole
  // message and so needs it already chosen.
  ASSERT_EQ(EVP_CIPHER_CTX_set_params(ctx, p), 1);
  Bytes out(pt.size() + 16);
  int outl = 0, fl = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx, out.data(), &outl, pt.data(), static_cast<int>(pt.size())), 1);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + outl, &fl), 1);
  out.resize(static_cast<size_t>(outl + fl));
  EXPECT_EQ(hex(out), v["Ciphertext"]);
  EVP_CIPHER_CTX_free(ctx);
}

}  // namespace
