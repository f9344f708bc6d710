// AES key wrap with and without padding, forward and inverse, through the
// rows' dispatch tables: the ACVP cases, RFC 3394 section 4 and RFC 5649
// section 6; the length rules and the room a wrap needs; integrity
// failures wiping their output; and the envelope on a fetched row.
#include <algorithm>

#include <gtest/gtest.h>

#include "aes_modes_support.h"

namespace {

using namespace amtest;

// For example, row(16, true, true) gives "AES-128-WRAP-PAD-INV"; the padding suffix comes before
// the inverse one.
std::string row(size_t kek_bytes, bool padded, bool inverse) {
  return "AES-" + std::to_string(kek_bytes * 8) + "-WRAP" + (padded ? "-PAD" : "") + (inverse ? "-INV" : "");
}

// One wrap or unwrap with ample room.
Outcome run(const std::string &name, bool wrap, const Bytes &kek, const Bytes &in, const Bytes *iv = nullptr) {
  Cipher c(name);
  // A null iv selects the default initial value. If initialisation is refused the result has ok =
  // false and no output.
  if (c.init(wrap, &kek, iv) != 1) return {};
  // Sixteen spare bytes cover the worst growth: a plain wrap adds 8, while a padded wrap of 1 byte
  // pads to 8 and adds 8, giving 16 bytes, 15 more than it read.
  return one_update(c, in, in.size() + 16);
}

TEST(KeyWrap, AcvpCasesForwardAndInverse) {
  for (const auto &v : ctest::vectors("providers_aes_modes/kw_acvp.txt")) {
    SCOPED_TRACE(v.where());
    const Bytes kek = unhex(v["KEK"]), wrapped = unhex(v["Wrapped"]);
    const std::string name = row(kek.size(), v["Padded"] == "1", v["Inverse"] == "1");
    if (v["Direction"] == "encrypt") {
      const Outcome r = run(name, true, kek, unhex(v["Key"]));
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(hex(r.out), hex(wrapped));
    } else if (v.has("Fail")) {
      EXPECT_FALSE(run(name, false, kek, wrapped).ok);
      // The reason separates a failed integrity check from a length refusal, which would report
      // PROV_R_INVALID_INPUT_LENGTH.
      EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
    } else {
      const Outcome r = run(name, false, kek, wrapped);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(hex(r.out), v["Key"]);
    }
  }
}

TEST(KeyWrap, RfcExamplesBothWays) {
  for (const auto &v : ctest::vectors("modes/keywrap.txt")) {
    SCOPED_TRACE(v.where());
    const Bytes kek = unhex(v["KEK"]), key = unhex(v["Key"]), wrapped = unhex(v["Wrapped"]);
    const std::string name = row(kek.size(), v["Padded"] == "1", false);
    const Outcome w = run(name, true, kek, key);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(hex(w.out), hex(wrapped));
    // The unwrap takes the published bytes, not w.out, so each direction is held to the vector
    // separately.
    const Outcome u = run(name, false, kek, wrapped);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(hex(u.out), hex(key));
  }
}

// A changed byte, a wrong key or the other designated function: refused,
// and what the unwrap had written is zeros.
TEST(KeyWrap, FailedUnwrapsAreRefusedAndWiped) {
  const Bytes kek = unhex("000102030405060708090a0b0c0d0e0f"), key = unhex("00112233445566778899aabbccddeeff");
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded);
    const Bytes wrapped = run(row(16, padded, false), true, kek, key).out;
    // The 16-byte key is a whole number of semiblocks, so the padded and plain forms both give 16
    // + 8 = 24 bytes and the attempts can share the same sizes.
    ASSERT_EQ(wrapped.size(), 24u);
    Bytes changed = wrapped;
    changed[5] ^= 1;
    Bytes other = kek;
    other[0] ^= 0x80;
    // Every attempt is an unwrap; the last one has the right key and intact data and differs only
    // in the cipher function that the row uses.
    struct Attempt {
      std::string name;
      Bytes kek, in;
    } attempts[] = {{row(16, padded, false), kek, changed},
                    {row(16, padded, false), other, wrapped},
                    {row(16, padded, true), kek, wrapped}};
    for (const Attempt &a : attempts) {
      SCOPED_TRACE(a.name);
      Cipher c(a.name);
      ASSERT_EQ(c.init(false, &a.kek, nullptr), 1);
      // The nonzero fill matters: zeros found afterwards must have been written by the unwrap.
      Bytes out(32, 0xa5);
      size_t outl = 99;
      EXPECT_EQ(c.update(out.data(), &outl, out.size(), a.in.data(), a.in.size()), 0);
      EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
      // 24 wrapped bytes carry at most 16 bytes of plaintext, so the first 16 bytes, 32 hex
      // digits, are what has to be zero.
      EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 16)), std::string(32, '0'));
    }
  }
}

TEST(KeyWrap, InverseFormsRoundTripOnTheirOwn) {
  // The key is 21 bytes, not a multiple of 8, so it suits only the padded rows; the plain rows get
  // its first 16 bytes.
  const Bytes kek(32, 0x5c), key = unhex("00112233445566778899aabbccddeeff0001020304");
  for (bool padded : {false, true}) {
    const Bytes in = padded ? key : Bytes(key.begin(), key.begin() + 16);
    const Outcome w = run(row(32, padded, true), true, kek, in);
    ASSERT_TRUE(w.ok);
    EXPECT_NE(hex(w.out), hex(run(row(32, padded, false), true, kek, in).out));
    EXPECT_EQ(hex(run(row(32, padded, true), false, kek, w.out).out), hex(in));
    // Output of the inverse form must also fail the forward form's integrity check, not just
    // differ from its output.
    EXPECT_FALSE(run(row(32, padded, false), false, kek, w.out).ok);
  }
}

TEST(KeyWrap, LengthRulesAndSizeQueries) {
  // Each case passes a prefix of these 24 bytes, so no case may state a length above 24.
  const Bytes kek(32, 7), in(24, 9);
  struct Case {
    const char *name;
    bool wrap;
    size_t n;
    int reason;     // 0: succeeds
    size_t answer;  // the size query's answer, or the bytes written
  } cases[] = {
      {"AES-256-WRAP", true, 12, PROV_R_INVALID_INPUT_LENGTH, 0},
      {"AES-256-WRAP-PAD", true, 12, 0, 24},
      {"AES-256-WRAP-PAD", true, 13, 0, 24},
      {"AES-256-WRAP", true, 8, PROV_R_CIPHER_OPERATION_FAILED, 16},  // passes the checks, the wrap refuses it
      {"AES-256-WRAP", false, 15, PROV_R_INVALID_INPUT_LENGTH, 0},
      {"AES-256-WRAP-PAD", false, 20, PROV_R_INVALID_INPUT_LENGTH, 0},
      {"AES-256-WRAP", false, 8, PROV_R_INVALID_INPUT_LENGTH, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.n) + (k.wrap ? " wrap" : " unwrap"));
    Cipher c(k.name);
    ASSERT_EQ(c.init(k.wrap, &kek, nullptr), 1);
    size_t outl = 0;
    Bytes out(64);
    // A null output asks for the size. The length rules are applied here too, but no wrapping
    // happens, so the 8-byte plain wrap gets the answer 16 and fails only in the real update
    // below.
    const int query = c.update(nullptr, &outl, out.size(), in.data(), k.n);
    if (k.reason == PROV_R_INVALID_INPUT_LENGTH) {
      EXPECT_EQ(query, 0);
      EXPECT_EQ(pctest::last_reason(), k.reason);
      // Such a length is already refused at the query, so the real update is not tried.
      continue;
    }
    EXPECT_EQ(query, 1);
    EXPECT_EQ(outl, k.answer);
    const int done = c.update(out.data(), &outl, out.size(), in.data(), k.n);
    EXPECT_EQ(done, k.reason == 0 ? 1 : 0);
    if (k.reason != 0) {
      EXPECT_EQ(pctest::last_reason(), k.reason);
    }
  }
  // Unwrapping 24 padded bytes: the query answers the upper bound.
  Cipher c("AES-256-WRAP-PAD");
  ASSERT_EQ(c.init(false, &kek, nullptr), 1);
  size_t outl = 0;
  EXPECT_EQ(c.update(nullptr, &outl, 64, in.data(), 24), 1);
  // 24 bytes unwrap to 16 padded bytes, of which 9 to 16 are real. The exact count is inside the
  // encrypted data, so a query that decrypts nothing can only answer 16.
  EXPECT_EQ(outl, 16u);
}

// A padded wrap writes up to 15 bytes more than it reads: a stated room
// below that is refused before anything is written.
TEST(KeyWrap, RoomBelowTheWrappedLengthIsRefused) {
  const Bytes kek(24, 3), key(20, 4);
  // The 20-byte key pads to 24 and wraps to 32. The rooms tried are the input length, the input
  // plus 8, and one byte short of enough.
  for (size_t room : {20, 28, 31}) {
    SCOPED_TRACE(room);
    Cipher c("AES-192-WRAP-PAD");
    ASSERT_EQ(c.init(true, &kek, nullptr), 1);
    Bytes out(40, 0xa5);
    size_t outl = 0;
    EXPECT_EQ(c.update(out.data(), &outl, room, key.data(), key.size()), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    // All 40 bytes are compared, so a partial write within the stated room would show as well as
    // one beyond it.
    EXPECT_EQ(hex(out), hex(Bytes(40, 0xa5)));
  }
  Cipher c("AES-192-WRAP-PAD");
  ASSERT_EQ(c.init(true, &kek, nullptr), 1);
  // Exactly 32 bytes is enough, which fixes the limit from the other side.
  EXPECT_TRUE(one_update(c, key, 32).ok);
}

TEST(KeyWrap, CallersInitialValues) {
  const Bytes kek(16, 1), key(16, 2), iv8 = unhex("0102030405060708"), iv4 = unhex("a1b2c3d4");
  {
    Cipher c("AES-128-WRAP-PAD");
    // The padded form takes a 4-byte initial value, because the other half of its 8-byte block
    // carries the message length; 8 bytes suit only the plain form.
    EXPECT_EQ(c.init(true, &kek, &iv8), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_IV_LENGTH);
  }
  for (const std::string name : {"AES-128-WRAP", "AES-128-WRAP-PAD"}) {
    SCOPED_TRACE(name);
    const Bytes &iv = name == "AES-128-WRAP" ? iv8 : iv4;
    const Outcome w = run(name, true, kek, key, &iv);
    ASSERT_TRUE(w.ok);
    EXPECT_NE(hex(w.out), hex(run(name, true, kek, key).out));
    EXPECT_EQ(hex(run(name, false, kek, w.out, &iv).out), hex(key));
    // Unwrapping with the default value must fail: the recovered initial value is the integrity
    // check, and here it is the caller's.
    EXPECT_FALSE(run(name, false, kek, w.out).ok);
  }
}

TEST(KeyWrap, KeyLengthAndFixedAnswers) {
  Cipher c("AES-128-WRAP-PAD");
  const Bytes short_kek(15, 0);
  EXPECT_EQ(c.init(true, &short_kek, nullptr), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_KEYLEN, 16), 1);
  // 24 bytes is a valid AES key length in general, but the row's length is fixed and only its own
  // value is accepted.
  EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_KEYLEN, 24), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(c.ctx()->iv_length, 4u);
  EXPECT_EQ(c.ctx()->block_size, 8u);
  EXPECT_EQ(c.ctx()->mode, static_cast<uint32_t>(EVP_CIPH_WRAP_MODE));
}

// Through the envelope, by alias and object identifier; padded wraps of
// lengths that are not whole semiblocks grow by up to 15 bytes, and the
// envelope states room for them.
TEST(KeyWrap, Envelope) {
  const Bytes kek = unhex("000102030405060708090a0b0c0d0e0f"), key = unhex("00112233445566778899aabbccddeeff");
  for (const char *name : {"AES-128-WRAP", "id-aes128-wrap", "2.16.840.1.101.3.4.1.5"}) {
    SCOPED_TRACE(name);
    // The empty IV reaches the envelope's initialisation as a null pointer.
    const Outcome w = envelope(name, true, kek, {}, key);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(hex(w.out), "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5");
    const Outcome u = envelope(name, false, kek, {}, w.out);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(hex(u.out), hex(key));
  }
  EXPECT_TRUE(envelope("AES-128-WRAP-PAD", true, kek, {}, key).ok);
  for (size_t n : {1, 7, 13, 20}) {
    SCOPED_TRACE(n);
    // This range is built for every n, so std::min keeps its end inside the 16-byte key when n is
    // 20; the next line then uses a filled buffer of 20 bytes instead.
    const Bytes part(key.begin(), key.begin() + std::min<size_t>(n, key.size()));
    const Bytes in = n <= key.size() ? part : Bytes(n, 0x5c);
    const Outcome w = envelope("AES-128-WRAP-PAD", true, kek, {}, in);
    ASSERT_TRUE(w.ok);
    // Round up to whole semiblocks, then add one: 1 and 7 give 16, 13 gives 24 and 20 gives 32.
    EXPECT_EQ(w.out.size(), (n + 7) / 8 * 8 + 8);
    const Outcome u = envelope("AES-128-WRAP-PAD", false, kek, {}, w.out);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(hex(u.out), hex(in));
  }
}

}  // namespace
