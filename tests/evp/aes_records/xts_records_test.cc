// The AES-XTS records through their own functions: IEEE Std 1619 and ACVP
// vectors on either path, the refusal of equal key halves for encryption,
// the data-unit limit, and the copy control's rebasing of the key pointers.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "records_support.h"

namespace {

using namespace aesrec;

const EVP_CIPHER *xts_record(size_t key_len) { return key_len == 32 ? EVP_aes_128_xts() : EVP_aes_256_xts(); }

bool halves_equal(const Bytes &key) {
  return std::equal(key.begin(), key.begin() + key.size() / 2, key.begin() + key.size() / 2);
}

using XtsRecords = OnAesPath;

struct XtsCase {
  std::string where;
  Bytes key, iv, pt, ct;
  int directions;  // 1 encrypt, 2 decrypt, 3 both
};

std::vector<XtsCase> xts_cases() {
  std::vector<XtsCase> out;
  for (const qtest::KatCase &c : ctest::vectors("modes/xts.txt")) {
    Bytes key = unhex(c["Key1"]), key2 = unhex(c["Key2"]);
    key.insert(key.end(), key2.begin(), key2.end());
    out.push_back({c.where(), key, unhex(c["IV"]), unhex(c["Plaintext"]), unhex(c["Ciphertext"]), 3});
  }
  for (const qtest::KatCase &c : ctest::vectors("evp_aes_records/xts_acvp.txt"))
    out.push_back({c.where(), unhex(c["Key"]), unhex(c["IV"]), unhex(c["Plaintext"]), unhex(c["Ciphertext"]),
                   c["Direction"] == "encrypt" ? 1 : 2});
  return out;
}

// Equal halves are refused for encryption only, so such a case is read
// back and its ciphertext checked by decrypting alone.
TEST_P(XtsRecords, Ieee1619AndAcvpVectors) {
  for (const XtsCase &c : xts_cases()) {
    const EVP_CIPHER *cipher = xts_record(c.key.size());
    for (int enc : {1, 0}) {
      if ((c.directions & (enc ? 1 : 2)) == 0) continue;
      LegacyCtx ctx(cipher, enc);
      ASSERT_EQ(ctx.init_ctrl_result(), 1);
      if (enc && halves_equal(c.key)) {
        EXPECT_EQ(ctx.init(c.key, c.iv), 0) << c.where;
        EXPECT_EQ(qtest::take_last_reason(), EVP_R_XTS_DUPLICATED_KEYS) << c.where;
        continue;
      }
      ASSERT_EQ(ctx.init(c.key, c.iv), 1) << c.where;
      const Bytes &in = enc ? c.pt : c.ct;
      Bytes out(in.size());
      ASSERT_EQ(ctx.cipher(out.data(), in.data(), in.size()), 1) << c.where;
      EXPECT_EQ(hex(out), hex(enc ? c.ct : c.pt)) << c.where << (enc ? " encrypt" : " decrypt");
      // One call is one data unit: the tweak is not advanced.
      Bytes again(in.size());
      ASSERT_EQ(ctx.cipher(again.data(), in.data(), in.size()), 1);
      EXPECT_EQ(hex(again), hex(out)) << c.where;
    }
  }
}

TEST_P(XtsRecords, DuplicatedKeyHalvesFailOnlyForEncryption) {
  const Bytes half = ctest::pattern(16, 5), iv(16, 0x11);
  Bytes key = half;
  key.insert(key.end(), half.begin(), half.end());
  LegacyCtx enc(EVP_aes_128_xts(), 1);
  EXPECT_EQ(enc.init(key, iv), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_XTS_DUPLICATED_KEYS);
  EXPECT_EQ(enc.state<EVP_AES_XTS_CTX>()->xts.key1, nullptr) << "a refused key is not set";

  LegacyCtx dec(EVP_aes_128_xts(), 0);
  EXPECT_EQ(dec.init(key, iv), 1);
  Bytes in(32, 0), out(32);
  EXPECT_EQ(dec.cipher(out.data(), in.data(), in.size()), 1);
  // One differing byte is enough for encryption.
  key.back() ^= 1;
  LegacyCtx enc2(EVP_aes_128_xts(), 1);
  EXPECT_EQ(enc2.init(key, iv), 1);
}

// Without key, IV or buffers, or with under one block, nothing runs; a data
// unit may have 2^24 bytes and not one more.
TEST_P(XtsRecords, UnusableStatesAndTheDataUnitLimit) {
  const Bytes key = ctest::pattern(32, 6), iv(16, 0x22);
  Bytes in(32, 1), out(32);

  LegacyCtx no_iv(EVP_aes_128_xts(), 1);
  ASSERT_EQ(no_iv.init(key.data(), nullptr), 1);
  EXPECT_EQ(no_iv.cipher(out.data(), in.data(), 32), 0);
  ASSERT_EQ(no_iv.init(nullptr, iv.data()), 1) << "the IV may come later";
  EXPECT_EQ(no_iv.cipher(out.data(), in.data(), 32), 1);

  LegacyCtx no_key(EVP_aes_128_xts(), 1);
  ASSERT_EQ(no_key.init(nullptr, iv.data()), 1);
  EXPECT_EQ(no_key.cipher(out.data(), in.data(), 32), 0);
  EXPECT_EQ(no_key.init(nullptr, nullptr), 1);

  LegacyCtx ctx(EVP_aes_128_xts(), 1);
  ASSERT_EQ(ctx.init(key, iv), 1);
  EXPECT_EQ(ctx.cipher(out.data(), in.data(), 15), 0);
  EXPECT_EQ(ctx.cipher(nullptr, in.data(), 32), 0);
  EXPECT_EQ(ctx.cipher(out.data(), nullptr, 32), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "these failures report nothing";

  const size_t unit = size_t{1} << 24;
  Bytes big(unit + 1, 0x33), big_out(unit + 1);
  // The limit does not depend on the path: the whole unit runs once.
  if (GetParam().caps == 0) {
    EXPECT_EQ(ctx.cipher(big_out.data(), big.data(), unit), 1);
  }
  EXPECT_EQ(ctx.cipher(big_out.data(), big.data(), unit + 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_XTS_DATA_UNIT_IS_TOO_LARGE);

  LegacyCtx zero(EVP_aes_128_xts(), 1);
  zero.get()->key_len = 0;
  EXPECT_EQ(zero.init(key, iv), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
}

// The envelope copies the state byte for byte and then asks the source to
// move the copy's key pointers into the copy's own schedules.
TEST_P(XtsRecords, CopyControlRebasesTheKeyPointers) {
  const Bytes key = ctest::pattern(64, 7), iv = ctest::pattern(16, 8), pt = ctest::pattern(48, 9);
  LegacyCtx src(EVP_aes_256_xts(), 1);
  ASSERT_EQ(src.init(key, iv), 1);
  Bytes expected(pt.size());
  ASSERT_EQ(src.cipher(expected.data(), pt.data(), pt.size()), 1);

  LegacyCtx dst(EVP_aes_256_xts(), 1);
  std::memcpy(dst.state<EVP_AES_XTS_CTX>(), src.state<EVP_AES_XTS_CTX>(), sizeof(EVP_AES_XTS_CTX));
  std::memcpy(dst.get()->iv, src.get()->iv, 16);
  ASSERT_EQ(src.ctrl(EVP_CTRL_COPY, 0, dst.get()), 1);
  EVP_AES_XTS_CTX *d = dst.state<EVP_AES_XTS_CTX>();
  EXPECT_EQ(d->xts.key1, &d->ks1);
  EXPECT_EQ(d->xts.key2, &d->ks2);
  // The copy works on its own schedules once the source's are gone.
  std::memset(src.state<EVP_AES_XTS_CTX>(), 0, sizeof(EVP_AES_XTS_CTX));
  Bytes out(pt.size());
  ASSERT_EQ(dst.cipher(out.data(), pt.data(), pt.size()), 1);
  EXPECT_EQ(hex(out), hex(expected));

  // Unset pointers stay unset; a pointer elsewhere than the source's own
  // state cannot be moved.
  LegacyCtx fresh(EVP_aes_128_xts(), 1), fresh_copy(EVP_aes_128_xts(), 1);
  EXPECT_EQ(fresh.ctrl(EVP_CTRL_COPY, 0, fresh_copy.get()), 1);
  EXPECT_EQ(fresh_copy.state<EVP_AES_XTS_CTX>()->xts.key1, nullptr);
  AES_KEY elsewhere;
  fresh_copy.state<EVP_AES_XTS_CTX>()->xts.key2 = &elsewhere;
  EXPECT_EQ(fresh.ctrl(EVP_CTRL_COPY, 0, fresh_copy.get()), 0);

  EXPECT_EQ(src.ctrl(EVP_CTRL_SET_KEY_LENGTH, 16, nullptr), -1);
  EXPECT_EQ(src.ctrl(EVP_CTRL_INIT, 0, nullptr), 1);
  EXPECT_EQ(src.state<EVP_AES_XTS_CTX>()->xts.key1, nullptr);
  EXPECT_EQ(src.cipher(out.data(), pt.data(), pt.size()), 0) << "control 0 forgets key and IV";
}

TEST_P(XtsRecords, KeySetUpTakesTheCurrentPath) {
  const krvn_aes_path &path = krvn_aes_current_path();
  const Bytes key = ctest::pattern(32, 10), iv(16, 0);
  for (int enc : {1, 0}) {
    LegacyCtx ctx(EVP_aes_128_xts(), enc);
    ASSERT_EQ(ctx.init(key, iv), 1);
    const XTS128_CONTEXT &x = ctx.state<EVP_AES_XTS_CTX>()->xts;
    EXPECT_EQ(x.block1, enc ? path.encrypt : path.decrypt);
    EXPECT_EQ(x.block2, path.encrypt) << "the tweak is always encrypted";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, XtsRecords, ::testing::ValuesIn(aes_paths()));

}  // namespace
