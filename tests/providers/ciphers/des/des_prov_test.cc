// The DES-based rows' own behaviour: two-key as three-key K1 K2 K1, DESX
// without whitening as DES-CBC, keys taken as given, key and IV lengths,
// random keys with parity, 1-bit CFB lengths, restarts and copies, and
// the "decrypt-only" answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

const Bytes kK1 = unhex("0123456789abcdef"), kK2 = unhex("fedcba9876543210"), kK3 = unhex("89abcdef01234567");
const Bytes kIv = unhex("1234567890abcdef");
// 61 is no multiple of 8, so OFB and CFB end inside a block.
const Bytes kData = ctest::pattern(61, 7);

// Rounds down to whole 8-byte blocks, 61 bytes to 56. ECB and CBC need this because run turns
// padding off.
Bytes whole(const Bytes &b) { return Bytes(b.begin(), b.begin() + (b.size() & ~size_t{7})); }

TEST(DesProv, TwoKeyRowsAreThreeKeyWithK1Repeated) {
  for (const char *mode : {"ECB", "CBC", "OFB", "CFB"}) {
    const std::string m = mode;
    const Bytes in = m == "ECB" || m == "CBC" ? whole(kData) : kData;
    const Bytes iv = m == "ECB" ? Bytes{} : kIv;
    const Bytes ede = run("DES-EDE-" + m, true, cat(kK1, kK2), iv, in, 5);
    // run returns nothing on failure, and two failed runs would compare equal below; the size
    // check rules that out.
    ASSERT_EQ(ede.size(), in.size()) << m;
    EXPECT_EQ(hex(ede), hex(run("DES-EDE3-" + m, true, cat(cat(kK1, kK2), kK1), iv, in))) << m;
    EXPECT_EQ(hex(run("DES-EDE-" + m, false, cat(kK1, kK2), iv, ede, 3)), hex(in)) << m;
  }
}

TEST(DesProv, DesxWithoutWhiteningIsDesCbc) {
  const Bytes in = whole(kData), zero(8, 0);
  // The 24-byte DESX key is the DES key followed by two 8-byte whitening values. XOR with zeros
  // changes nothing, which leaves plain DES-CBC.
  const Bytes desx = run("DESX-CBC", true, cat(cat(kK1, zero), zero), kIv, in);
  EXPECT_EQ(hex(desx), hex(run("DES-CBC", true, kK1, kIv, in)));
  // Whitening keys change the result and are undone on decryption.
  const Bytes key = cat(cat(kK1, kK2), kK3);
  const Bytes white = run("DESX", true, key, kIv, in);
  EXPECT_NE(hex(white), hex(desx));
  EXPECT_EQ(hex(run("DESX", false, key, kIv, white)), hex(in));
}

TEST(DesProv, KeysAreTakenAsGiven) {
  // Parity bits play no part, and weak keys are accepted.
  Bytes flipped = kK1;
  // The lowest bit of each DES key byte is its parity bit, which the key schedule ignores. 0x01
  // becomes 0x00 and 0x23 becomes 0x22, yet the ciphertext must stay the same.
  for (auto &b : flipped) b ^= 0x01;
  const Bytes in = whole(kData);
  EXPECT_EQ(hex(run("DES-ECB", true, flipped, {}, in)), hex(run("DES-ECB", true, kK1, {}, in)));
  EXPECT_EQ(hex(run("DES-EDE3-CBC", true, cat(cat(flipped, kK2), kK3), kIv, in)),
            hex(run("DES-EDE3-CBC", true, cat(cat(kK1, kK2), kK3), kIv, in)));
  // Apart from parity, every bit of this key is zero, so all sixteen round keys are equal and
  // encrypting twice restores the input. A row that refused weak keys would return nothing and
  // fail the size check.
  const Bytes weak = unhex("0101010101010101");
  const Bytes once = run("DES-ECB", true, weak, {}, in);
  ASSERT_EQ(once.size(), in.size());
  EXPECT_EQ(hex(run("DES-ECB", true, weak, {}, once)), hex(in)) << "a weak key is its own inverse";
}

TEST(DesProv, KeyAndIvLengthsAreChecked) {
  struct Case {
    const char *row;
    size_t key, iv;
    int reason;  // 0: accepted
  };
  // Besides wrong key sizes, the table covers rows that take no IV at all: ECB and DES3-WRAP must
  // refuse 8 bytes, while ECB accepts length 0.
  const Case cases[] = {
      {"DES-CBC", 7, 8, PROV_R_INVALID_KEY_LENGTH},      {"DES-CBC", 8, 8, 0},
      {"DES-EDE3-CBC", 16, 8, PROV_R_INVALID_KEY_LENGTH}, {"DES-EDE-CBC", 24, 8, PROV_R_INVALID_KEY_LENGTH},
      {"DESX-CBC", 8, 8, PROV_R_INVALID_KEY_LENGTH},     {"DESX-CBC", 24, 8, 0},
      {"DES-EDE3-ECB", 24, 8, PROV_R_INVALID_IV_LENGTH}, {"DES-EDE3-ECB", 24, 0, 0},
      {"DES3-WRAP", 24, 8, PROV_R_INVALID_IV_LENGTH},    {"DES-ECB", 8, 8, PROV_R_INVALID_IV_LENGTH},
      {"DES-CFB", 8, 7, PROV_R_INVALID_IV_LENGTH},
  };
  for (const Case &c : cases) {
    Cipher ci(any_row(c.row));
    const Bytes key(c.key, 0x23), iv(c.iv, 0x45);
    // Clears errors left by earlier cases, so that an accepted init reads back reason 0.
    ERR_clear_error();
    // An IV of length 0 is given as a pointer with no bytes.
    const unsigned char dummy = 0;
    auto *f = pdtest::fn<KRVN_FUNC_cipher_encrypt_init_fn>(ci.dispatch(), KRVN_FUNC_CIPHER_ENCRYPT_INIT);
    const int ok = f(ci.get(), key.data(), key.size(), c.iv ? iv.data() : &dummy, c.iv, nullptr);
    EXPECT_EQ(ok, c.reason == 0 ? 1 : 0) << c.row << " " << c.key << "/" << c.iv;
    EXPECT_EQ(pctest::last_reason(), c.reason) << c.row;
  }
}

// True when each byte has an odd number of set bits: 0x01 passes, 0x03 does not.
bool odd_parity(const Bytes &key) {
  for (unsigned char b : key)
    if (__builtin_popcount(b) % 2 != 1) return false;
  return true;
}

TEST(DesProv, RandomKeysHaveOddParityAndLeaveTheContextAlone) {
  const std::pair<const char *, size_t> rows[] = {{"DES-EDE3-CBC", 24}, {"DES-EDE-ECB", 16}, {"DES3-WRAP", 24},
                                                  {"DES-CBC", 8},       {"DES-CFB1", 8},     {"DESX-CBC", 24}};
  for (auto [row, len] : rows) {
    Cipher ci(any_row(row));
    Bytes seen[2];
    for (Bytes &key : seen) {
      // Four guard bytes follow the key. The parameter states only len bytes, so the guard must
      // still read 0xaa afterwards.
      key.assign(len + 4, 0xaa);
      KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_RANDOM_KEY, key.data(), len),
                        KRVN_PARAM_construct_end()};
      ASSERT_EQ(ci.get_params(p), 1) << row;
      EXPECT_TRUE(odd_parity(Bytes(key.begin(), key.begin() + len))) << row << " " << hex(key);
      EXPECT_EQ(hex(Bytes(key.begin() + len, key.end())), "aaaaaaaa") << row << ": written past the key";
    }
    EXPECT_NE(hex(seen[0]), hex(seen[1])) << row;
    // Asking for a random key only fills the caller's buffer; it must not key the context.
    EXPECT_EQ(ci.ctx()->key_set, 0u) << row;

    // A buffer shorter than the key is refused, not overrun.
    Bytes shortbuf(len - 1, 0xaa);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_RANDOM_KEY, shortbuf.data(), len - 1),
                      KRVN_PARAM_construct_end()};
    EXPECT_EQ(ci.get_params(p), 0) << row;
    EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER) << row;
    EXPECT_EQ(hex(shortbuf), hex(Bytes(len - 1, 0xaa))) << row;
  }
}

// Runs one update with "use-bits" as given over len units into a buffer
// that starts as 0xff.
Bytes cfb1(const std::string &row, const Bytes &key, bool bits, size_t len, const Bytes &in, bool enc = true) {
  Cipher ci(any_row(row));
  EXPECT_EQ(ci.init(enc, key, kIv), 1);
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_USE_BITS, bits ? 1 : 0), 1);
  // Starting from all ones shows which bits the update left alone.
  Bytes out(in.size(), 0xff);
  size_t outl = 0;
  // The stated room counts in the same units as the length, as the
  // envelope states it.
  EXPECT_EQ(ci.cipher(out.data(), &outl, std::max(out.size(), len), in.data(), len), 1);
  return out;
}

TEST(DesProv, OneBitCfbLengths) {
  const Bytes key3 = cat(cat(kK1, kK2), kK3), in = ctest::pattern(4, 3);
  const Bytes bytes = cfb1("DES-EDE3-CFB1", key3, false, 4, in);
  // With the bit flag, exactly 13 bits: the first byte and the top five
  // bits of the second; the rest of the second byte keeps its 1 bits.
  const Bytes bits = cfb1("DES-EDE3-CFB1", key3, true, 13, in);
  // CFB output depends only on the input so far, so the first 13 bits must match those of the
  // byte-counted run.
  EXPECT_EQ(bits[0], bytes[0]);
  EXPECT_EQ(bits[1] & 0xf8, bytes[1] & 0xf8);
  EXPECT_EQ(bits[1] & 0x07, 0x07);
  EXPECT_EQ(bits[2], 0xff);
  // Two hex digits are one byte, so this checks that the first 8 of the 13 bits decrypt to the
  // input.
  EXPECT_EQ(hex(cfb1("DES-EDE3-CFB1", key3, true, 13, bits, false)).substr(0, 2), hex(in).substr(0, 2));
  // Single DES counts bytes whatever the flag says.
  EXPECT_EQ(hex(cfb1("DES-CFB1", kK1, true, 4, in)), hex(cfb1("DES-CFB1", kK1, false, 4, in)));
  EXPECT_EQ(hex(cfb1("DES-CFB1", kK1, false, 4, in)), hex(cfb1("DES-EDE3-CFB1", cat(cat(kK1, kK1), kK1), false, 4, in)));
}

TEST(DesProv, ReinitialisingWithoutIvRestartsTheChain) {
  for (const char *row : {"DES-CFB", "DES-CBC", "DES-EDE3-OFB", "DESX-CBC"}) {
    Cipher ci(any_row(row));
    // DESX and EDE3 rows take 24-byte keys, the single-DES rows 8.
    const Bytes key = std::string(row).rfind("DESX", 0) == 0 || std::string(row).find("EDE3") != std::string::npos
                          ? cat(cat(kK1, kK2), kK3)
                          : kK1;
    ASSERT_EQ(ci.init(true, key, kIv), 1);
    ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
    const Bytes first = ci.run(whole(kData), 0);
    // Null key and IV keep the key and go back to the IV first given, not to the last chaining
    // value. The padding setting has to survive as well: padding the 56 bytes would make the
    // second CBC output longer than the first.
    ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
    EXPECT_EQ(hex(ci.run(whole(kData), 0)), hex(first)) << row;
  }
}

TEST(DesProv, CopiesCarryOnFromTheSamePoint) {
  for (const char *row : {"DES-EDE3-CBC", "DES-EDE-CFB", "DES-OFB", "DESX-CBC"}) {
    const std::string r = row;
    const Bytes key = r == "DES-OFB" ? kK1 : r == "DES-EDE-CFB" ? cat(kK1, kK2) : cat(cat(kK1, kK2), kK3);
    Cipher ci(any_row(row));
    ASSERT_EQ(ci.init(true, key, kIv), 1);
    ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
    Bytes head(16);
    size_t outl = 0;
    // Eleven bytes stop 3 bytes into the second block. CBC rows then hold 3 bytes of input back,
    // and CFB and OFB stand partway through a keystream block; the copy has to take over that
    // state.
    ASSERT_EQ(ci.update(head.data(), &outl, head.size(), kData.data(), 11), 1);
    Cipher copy(ci.dispatch(), ci.dup());
    ASSERT_NE(copy.get(), nullptr) << row;
    const Bytes rest(kData.begin() + 11, kData.begin() + 43);
    // The copy runs before or after the original without either moving the other on, so the two
    // contexts must not share chaining state.
    EXPECT_EQ(hex(copy.run(rest, 0)), hex(ci.run(rest, 0))) << row;
  }
}

TEST(DesProv, DecryptOnlyIsAnsweredByTheTripleDesRowsAlone) {
  const std::pair<const char *, bool> rows[] = {{"DES-EDE3-ECB", true}, {"DES-EDE-CFB", true}, {"DESX-CBC", true},
                                                {"DES3-WRAP", false},   {"DES-CBC", false}};
  for (auto [row, answers] : rows) {
    // 7 is a marker: a row that does not know the parameter leaves it in place, and the call still
    // succeeds. Rows that do answer write 0.
    int v = 7, randkey = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_DECRYPT_ONLY, &v),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_HAS_RAND_KEY, &randkey), KRVN_PARAM_construct_end()};
    ASSERT_EQ(pdtest::fn<KRVN_FUNC_cipher_get_params_fn>(any_row(row), KRVN_FUNC_CIPHER_GET_PARAMS)(p), 1) << row;
    EXPECT_EQ(v, answers ? 0 : 7) << row;
    // Each row listed reports that it can make random keys, including those silent on
    // decrypt-only.
    EXPECT_EQ(randkey, 1) << row;
  }
}

}  // namespace
