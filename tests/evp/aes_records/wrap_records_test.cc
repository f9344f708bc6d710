// The AES key-wrap records through their own functions: RFC 3394 section 4
// and RFC 5649 section 6, ACVP unwrap cases with integrity failures, the
// size answers of a null output, and the length and overlap refusals.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "records_support.h"

namespace {

using namespace aesrec;

// The standard initial values, given explicitly.
const Bytes kDefaultIv = unhex("a6a6a6a6a6a6a6a6");
const Bytes kDefaultIcv = unhex("a65959a6");

int wrap(const EVP_CIPHER *cipher, int enc, const Bytes &kek, const Bytes *iv, const Bytes &in, Bytes &out) {
  LegacyCtx ctx(cipher, enc);
  if (ctx.init(kek.data(), iv != nullptr ? iv->data() : nullptr) != 1) return -2;
  const int need = ctx.cipher(nullptr, in.data(), in.size());
  if (need <= 0) return need;
  out.assign(static_cast<size_t>(need), 0);
  const int n = ctx.cipher(out.data(), in.data(), in.size());
  if (n > 0) out.resize(static_cast<size_t>(n));
  return n;
}

using WrapRecords = OnAesPath;

// The records keep to the integer routines whatever the capability word
// says, and both the default and the explicit standard IV give the RFC
// results.
TEST_P(WrapRecords, Rfc3394AndRfc5649Vectors) {
  for (const qtest::KatCase &c : ctest::vectors("modes/keywrap.txt")) {
    const Bytes kek = unhex(c["KEK"]), key = unhex(c["Key"]), wrapped = unhex(c["Wrapped"]);
    const bool padded = c["Padded"] == "1";
    const EVP_CIPHER *cipher = wrap_record(kek.size(), padded);
    for (const Bytes *iv : {static_cast<const Bytes *>(nullptr), padded ? &kDefaultIcv : &kDefaultIv}) {
      Bytes out;
      EXPECT_EQ(wrap(cipher, 1, kek, iv, key, out), static_cast<int>(wrapped.size())) << c.where();
      EXPECT_EQ(hex(out), hex(wrapped)) << c.where();
      EXPECT_EQ(wrap(cipher, 0, kek, iv, wrapped, out), static_cast<int>(key.size())) << c.where();
      EXPECT_EQ(hex(out), hex(key)) << c.where();
    }
    // Another initial value is another wrap, and it does not unwrap.
    const Bytes other = padded ? unhex("a65959a7") : unhex("a6a6a6a6a6a6a6a7");
    Bytes out;
    EXPECT_EQ(wrap(cipher, 0, kek, &other, wrapped, out), -1) << c.where();
  }
}

TEST_P(WrapRecords, AcvpUnwrapCasesWithIntegrityFailures) {
  for (const qtest::KatCase &c : ctest::vectors("evp_aes_records/keywrap_acvp_unwrap.txt")) {
    const Bytes kek = unhex(c["KEK"]), wrapped = unhex(c["Wrapped"]);
    Bytes out;
    const int n = wrap(wrap_record(kek.size(), c["Padded"] == "1"), 0, kek, nullptr, wrapped, out);
    if (c.has("Fail")) {
      EXPECT_EQ(n, -1) << c.where();
    } else {
      EXPECT_EQ(hex(out), c["Key"]) << c.where();
      EXPECT_EQ(n, static_cast<int>(c["Key"].size() / 2)) << c.where();
    }
  }
}

// A null output asks for the size; lengths the form cannot take give -1, a
// null input 0 (there is no final output).
TEST_P(WrapRecords, SizeAnswersAndLengthRefusals) {
  const Bytes kek(16, 0x42), in(64, 0x17);
  struct Case {
    bool padded;
    int enc;
    size_t len;
    int result;
  };
  for (const Case &k : std::vector<Case>{{true, 1, 9, 24},
                                         {true, 1, 1, 16},
                                         {true, 1, 16, 24},
                                         {false, 1, 16, 24},
                                         {false, 1, 9, -1},
                                         {false, 1, 0, -1},
                                         {true, 1, 0, -1},
                                         {false, 0, 24, 16},
                                         {true, 0, 24, 16},
                                         {false, 0, 8, -1},
                                         {true, 0, 15, -1},
                                         {true, 0, 20, -1}}) {
    LegacyCtx ctx(wrap_record(16, k.padded), k.enc);
    ASSERT_EQ(ctx.init(kek.data(), nullptr), 1);
    EXPECT_EQ(ctx.cipher(nullptr, in.data(), k.len), k.result)
        << (k.padded ? "padded " : "") << (k.enc ? "wrap of " : "unwrap of ") << k.len;
    EXPECT_EQ(ctx.cipher(nullptr, nullptr, k.len), 0);
  }
}

TEST_P(WrapRecords, UnauthenticValuesAndOverlappingBuffers) {
  const Bytes kek(16, 0x42);
  for (bool padded : {false, true}) {
    LegacyCtx ctx(wrap_record(16, padded), 0);
    ASSERT_EQ(ctx.init(kek.data(), nullptr), 1);
    Bytes junk(16, 0x99), out(16);
    EXPECT_EQ(ctx.cipher(out.data(), junk.data(), junk.size()), -1) << padded;
  }

  LegacyCtx ctx(EVP_aes_128_wrap(), 1);
  ASSERT_EQ(ctx.init(kek.data(), nullptr), 1);
  Bytes buf(48, 0x11);
  EXPECT_EQ(ctx.cipher(buf.data() + 1, buf.data(), 16), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
}

TEST_P(WrapRecords, KeySetUpFailures) {
  const Bytes kek(32, 0x42);
  LegacyCtx none(EVP_aes_128_wrap(), 1);
  EXPECT_EQ(none.init(nullptr, nullptr), 1);
  for (int key_len : {0, -8}) {
    LegacyCtx ctx(EVP_aes_128_wrap(), 1);
    ctx.get()->key_len = key_len;
    EXPECT_EQ(ctx.init(kek.data(), nullptr), 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  }
  LegacyCtx odd(EVP_aes_128_wrap(), 0);
  odd.get()->key_len = 20;
  EXPECT_EQ(odd.init(kek.data(), nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_AES_KEY_SETUP_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Paths, WrapRecords, ::testing::ValuesIn(aes_paths()));

}  // namespace
