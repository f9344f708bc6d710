// AES-XTS through the rows' dispatch tables: IEEE Std 1619 and ACVP cases
// with the portable and the vector-permute key set-up, by update and by the
// one-shot call; equal key halves; the data-unit bounds; the tweak kept
// across calls; the stated room; copies; and the envelope.
#include <gtest/gtest.h>

#include "aes_modes_support.h"

namespace {

using namespace amtest;
using pctest::Caps;
using pctest::CapsScope;

// The size counts both key halves, so 32 bytes means AES-128; any other size names the AES-256
// row.
std::string row(size_t key_bytes) { return key_bytes == 32 ? "AES-128-XTS" : "AES-256-XTS"; }

// One known answer already turned to its direction: for decryption, in is the ciphertext and out
// the plaintext, so users need not look at enc to pick them.
struct Unit {
  bool enc;
  Bytes key, iv, in, out;
  std::string where;
};

// The order of the list matters: the envelope test at the end takes the entry at index 1.
std::vector<Unit> known_answers() {
  std::vector<Unit> units;
  for (const auto &v : ctest::vectors("modes/xts.txt")) {
    Bytes key = unhex(v["Key1"]);
    const Bytes k2 = unhex(v["Key2"]);
    // These vectors give the halves separately, while the rows take one key with the data half
    // first and the tweak half after it.
    key.insert(key.end(), k2.begin(), k2.end());
    // Equal halves are refused for encryption; those cases run backwards only.
    if (v["Key1"] != v["Key2"])
      units.push_back({true, key, unhex(v["IV"]), unhex(v["Plaintext"]), unhex(v["Ciphertext"]), v.where()});
    units.push_back({false, key, unhex(v["IV"]), unhex(v["Ciphertext"]), unhex(v["Plaintext"]), v.where()});
  }
  for (const auto &v : ctest::vectors("providers_aes_modes/xts_acvp.txt")) {
    const bool enc = v["Direction"] == "encrypt";
    const Bytes pt = unhex(v["Plaintext"]), ct = unhex(v["Ciphertext"]);
    units.push_back({enc, unhex(v["Key"]), unhex(v["IV"]), enc ? pt : ct, enc ? ct : pt, v.where()});
  }
  return units;
}

class XtsKat : public ::testing::TestWithParam<Caps> {};

TEST_P(XtsKat, EveryUnitByUpdateAndByOneShot) {
  CapsScope caps(GetParam().word);
  for (const Unit &u : known_answers()) {
    SCOPED_TRACE(u.where);
    Cipher c(row(u.key.size()));
    ASSERT_EQ(c.init(u.enc, u.key, u.iv), 1);
    const Outcome r = one_update(c, u.in, u.in.size());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(hex(r.out), hex(u.out));
    // A fresh buffer, so the one-shot call cannot pass on the bytes left by the update.
    Bytes again(u.in.size());
    size_t outl = 0;
    // There is no new initialisation before this call; it gives the same answer because the tweak
    // is not advanced by the update.
    ASSERT_EQ(c.cipher(again.data(), &outl, again.size(), u.in.data(), u.in.size()), 1);
    EXPECT_EQ(outl, u.in.size());
    EXPECT_EQ(hex(again), hex(u.out));
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, XtsKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

TEST(Xts, EqualKeyHalvesAreRefusedOnlyForEncryption) {
  for (size_t half : {16, 32}) {
    const Bytes key(2 * half, 0), iv(16, 0);
    Cipher c(row(2 * half));
    EXPECT_EQ(c.init(true, key, iv), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_XTS_DUPLICATED_KEYS);
    // The same key is accepted for decryption, on a context that has just refused it.
    EXPECT_EQ(c.init(false, key, iv), 1);
  }
}

TEST(Xts, DataUnitBounds) {
  Bytes key(32);
  // Counting bytes make the two halves differ; equal halves would be refused at the encrypting
  // initialisation below.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
  const Bytes iv(16, 9);
  // 2^24 bytes is 2^20 blocks of 16, the largest data unit accepted. The buffers are one byte
  // longer so that the oversized calls still point at real memory.
  const size_t max = size_t{1} << 24;
  Bytes in(max + 1, 0x33), out(max + 1);
  Cipher c(row(32));
  ASSERT_EQ(c.init(true, key, iv), 1);
  size_t outl = 0;
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), in.data(), 15), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), 15), 0);
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), in.data(), 16), 1);
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), in.data(), max), 1);
  EXPECT_EQ(outl, max);
  // ERR_peek_error returns the oldest entry, so the errors queued by the 15-byte calls have to go
  // first.
  ERR_clear_error();
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), in.data(), max + 1), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE);
  // The oversized update leaves two errors, the specific one first and the general one last; the
  // one-shot call below ends with the specific one.
  EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), max + 1), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE);
}

// The tweak is not advanced: the same unit twice gives the same output; a
// new tweak needs a new initialisation.
TEST(Xts, TheTweakStaysUntilTheNextInitialisation) {
  const Bytes key = unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0");
  const Bytes iv(16, 1), other(16, 2), unit(48, 0x5a);
  Cipher c(row(32));
  ASSERT_EQ(c.init(true, key, iv), 1);
  const Bytes first = one_update(c, unit, 48).out;
  EXPECT_EQ(hex(one_update(c, unit, 48).out), hex(first));
  // A null key keeps the schedules and replaces the tweak alone.
  ASSERT_EQ(c.init(true, nullptr, &other), 1);
  EXPECT_NE(hex(one_update(c, unit, 48).out), hex(first));
}

// Both entries refuse a stated room below the unit, before writing.
TEST(Xts, RoomBelowTheUnitIsRefused) {
  const Bytes key = unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0"), iv(16, 1);
  // 33 bytes against a stated room of 32 is one byte short.
  const Bytes in(33, 7);
  Cipher c(row(32));
  ASSERT_EQ(c.init(true, key, iv), 1);
  Bytes out(40, 0xa5);
  size_t outl = 0;
  EXPECT_EQ(c.cipher(out.data(), &outl, 32, in.data(), in.size()), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(c.update(out.data(), &outl, 32, in.data(), in.size()), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  // Checked once after both calls, over the full buffer: neither may have written a byte.
  EXPECT_EQ(hex(out), hex(Bytes(40, 0xa5)));
}

TEST(Xts, MissingKeyOrTweakAndKeyLengths) {
  const Bytes key32(32, 0), iv(16, 0), in(32, 1);
  Bytes key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
  Bytes out(32);
  size_t outl = 0;
  {
    Cipher c(row(32));
    EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), in.size()), 0);  // no key
    // A key without a tweak is accepted at initialisation; it is the later cipher call that is
    // refused.
    ASSERT_EQ(c.init(true, &key, nullptr), 1);
    EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), in.size()), 0);  // no tweak
    const Bytes short_key(16, 1);
    EXPECT_EQ(c.init(true, short_key, iv), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH);
    EXPECT_EQ(c.init(true, key, Bytes(12, 0)), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_IV_LENGTH);
    EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_KEYLEN, 32), 1);
    // The refusals above left entries in the queue, which would spoil the check that the next one
    // adds none.
    ERR_clear_error();
    EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_KEYLEN, 64), 0);
    // Unlike the key wrap rows, this refusal of a wrong key length reports no error.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// A copy runs on its own schedules: freeing the source leaves it working.
TEST(Xts, CopiesOwnTheirSchedules) {
  const Bytes key = unhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0"), iv(16, 3);
  const Bytes unit(40, 0x11);
  Bytes expected;
  // Declared outside the inner block so that the copy outlives the cipher it was taken from.
  void *copy = nullptr;
  const KRVN_DISPATCH *t = pctest::table(row(32));
  {
    Cipher c(t);
    ASSERT_EQ(c.init(true, key, iv), 1);
    expected = one_update(c, unit, 40).out;
    copy = c.dup();
    ASSERT_NE(copy, nullptr);
  }
  Cipher d(t, copy);
  EXPECT_EQ(hex(one_update(d, unit, 40).out), hex(expected));
}

TEST(Xts, EnvelopeByObjectIdentifier) {
  // Copied by value: the vector is a temporary, so a reference to its element would dangle after
  // this statement.
  const Unit u = known_answers()[1];
  // The identifier used below names the AES-128 row, so the chosen unit must have a 32-byte key.
  ASSERT_EQ(u.key.size(), 32u);
  const Outcome r = envelope("1.3.111.2.1619.0.1.1", u.enc, u.key, u.iv, u.in);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(hex(r.out), hex(u.out));
}

}  // namespace
