// SM4-XTS through its dispatch table: the two tweak conventions, the data
// unit bounds, the stated output room of both entries, equal key halves,
// the "xts_standard" parameter, the tweak kept across calls, copies. And
// Camellia with ciphertext stealing: the "cts_mode" parameter and round
// trips in every layout.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "tests/providers/ciphers/aes_modes/aes_modes_support.h"

namespace {

using namespace amtest;

// The SM4 tests pass each data unit in a single call, because a context starts every unit from its
// stored IV, and choose the tweak convention by name after init. The Camellia tests set the
// stealing layout as a parameter, on a live context or together with init, then read it back or
// check round trips. Refusals are judged by the return value together with the error queue, so the
// queue is cleared wherever a test expects a failure to leave no reason.
const Bytes kKey = ctest::pattern(32, 21);
const Bytes kIv = ctest::pattern(16, 22);

// Returns the answer of set_params unchanged, so callers can expect a refusal (0) as well as
// success (1).
int set_text(Cipher &c, const char *name, const char *text) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(name, const_cast<char *>(text), 0), KRVN_PARAM_construct_end()};
  return c.set_params(p);
}

// The buffer holds a name of up to 15 characters and its terminator. A failed read gives a text
// that matches no layout name, so the caller's comparison reports it.
std::string get_text(Cipher &c, const char *name) {
  char buf[16] = {};
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(name, buf, sizeof(buf)), KRVN_PARAM_construct_end()};
  return c.get_params(p) == 1 ? std::string(buf) : "(failed)";
}

// One unit through a fresh SM4-XTS context in a convention ("" for the
// fresh context's).
Outcome xts_unit(bool enc, const char *standard, const Bytes &key, const Bytes &in) {
  Cipher c("SM4-XTS");
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(c.init(enc, key, kIv), 1);
  if (*standard != 0) {
    EXPECT_EQ(set_text(c, KRVN_CIPHER_PARAM_XTS_STANDARD, standard), 1);
  }
  return one_update(c, in, in.size());
}

TEST(Sm4Xts, ConventionsShareTheFirstBlockOnly) {
  // Two blocks are the shortest input that shows the difference: both conventions start from the
  // same encrypted IV and differ in how they step the tweak to the next block.
  const Bytes in = ctest::pattern(32, 23);
  const Outcome fresh = xts_unit(true, "", kKey, in), gb = xts_unit(true, "gb", kKey, in),
                ieee = xts_unit(true, "ieee", kKey, in);
  ASSERT_TRUE(fresh.ok && gb.ok && ieee.ok);
  EXPECT_EQ(hex(fresh.out), hex(gb.out)) << "a fresh context uses the GB/T convention";
  // 32 hex digits are the first 16-byte block.
  EXPECT_EQ(hex(gb.out).substr(0, 32), hex(ieee.out).substr(0, 32));
  EXPECT_NE(hex(gb.out).substr(32), hex(ieee.out).substr(32));
}

TEST(Sm4Xts, UnitsRoundTripInBothConventionsWithStealing) {
  for (const char *standard : {"GB", "IEEE"})
    for (size_t len : {16, 17, 31, 32, 100}) {
      // 16 and 32 are whole blocks; 17, 31 and 100 (six blocks and 4 bytes) need stealing. A round
      // trip shows only that the two directions agree with each other, not that the ciphertext is
      // the standard's.
      const Bytes pt = ctest::pattern(len, 24);
      const Outcome ct = xts_unit(true, standard, kKey, pt);
      ASSERT_TRUE(ct.ok) << standard << " " << len;
      const Outcome back = xts_unit(false, standard, kKey, ct.out);
      ASSERT_TRUE(back.ok);
      EXPECT_EQ(hex(back.out), hex(pt)) << standard << " " << len;
    }
}

TEST(Sm4Xts, DataUnitBoundsAndStatedRoom) {
  // 2^24 bytes are 2^20 blocks of 16, the largest unit accepted. The buffers hold one byte more so
  // that the refused call also has real memory behind it.
  const size_t max = size_t{1} << 24;
  Bytes in(max + 1, 0x5a), out(max + 1);
  Cipher c("SM4-XTS");
  ASSERT_EQ(c.init(true, kKey, kIv), 1);
  size_t outl = 0;
  ERR_clear_error();
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), 15), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a short unit fails without a reason";
  // The same context goes on after a refused unit, with no new init.
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), 16), 1);
  EXPECT_EQ(outl, 16u);
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), max), 1);
  EXPECT_EQ(c.cipher(out.data(), &outl, out.size(), in.data(), max + 1), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_XTS_DATA_UNIT_IS_TOO_LARGE);
  // Both entries refuse a stated room below the unit.
  EXPECT_EQ(c.cipher(out.data(), &outl, 31, in.data(), 32), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(c.update(out.data(), &outl, 31, in.data(), 32), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  // The same short unit leaves a reason when it comes through update, unlike the cipher entry
  // above.
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), in.data(), 15), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
}

TEST(Sm4Xts, KeysAndParameters) {
  // Equal halves are accepted both ways.
  const Bytes half = ctest::pattern(16, 25);
  // Both 16-byte halves are the same, so the data key equals the tweak key. A check that the
  // halves differ, added to init, would fail here.
  Bytes same(half);
  same.insert(same.end(), half.begin(), half.end());
  const Bytes pt = ctest::pattern(48, 26);
  const Outcome ct = xts_unit(true, "", same, pt);
  ASSERT_TRUE(ct.ok);
  EXPECT_EQ(hex(xts_unit(false, "", same, ct.out).out), hex(pt));

  Cipher c("SM4-XTS");
  // 16 bytes are one half only; the row wants 32. The refusal does not spoil the context, which
  // takes a full key next.
  const Bytes short_key(16, 1);
  EXPECT_EQ(c.init(true, short_key, kIv), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH);
  ASSERT_EQ(c.init(true, kKey, kIv), 1);
  EXPECT_EQ(set_text(c, KRVN_CIPHER_PARAM_XTS_STANDARD, "AES"), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
  // The refused name above left its reason in the queue, and the check for an empty queue would
  // find it.
  ERR_clear_error();
  EXPECT_EQ(c.set_uint(KRVN_CIPHER_PARAM_XTS_STANDARD, 1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a parameter of another type fails without a reason";
  EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_KEYLEN, 32), 1) << "nothing else is settable, and nothing else is read";
}

TEST(Sm4Xts, TheTweakStaysAndCopiesRunAlone) {
  const Bytes pt = ctest::pattern(40, 27);
  Cipher c("SM4-XTS");
  ASSERT_EQ(c.init(true, kKey, kIv), 1);
  // IEEE is not the default, so a copy that lost the setting would differ after the first block of
  // these 40 bytes.
  ASSERT_EQ(set_text(c, KRVN_CIPHER_PARAM_XTS_STANDARD, "IEEE"), 1);
  const Outcome first = one_update(c, pt, pt.size());
  const Outcome second = one_update(c, pt, pt.size());
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(hex(first.out), hex(second.out)) << "no new IV: the same tweak";
  // The duplicate is taken from a context that has already processed two units, and must still
  // start from the original tweak.
  Cipher copy(c.dispatch(), c.dup());
  ASSERT_NE(copy.get(), nullptr);
  const Outcome dup = one_update(copy, pt, pt.size());
  ASSERT_TRUE(dup.ok);
  EXPECT_EQ(hex(dup.out), hex(first.out)) << "the copy keeps the convention and keys";
}

TEST(CamelliaCts, TheLayoutParameter) {
  for (const char *row : {"CAMELLIA-128-CBC-CTS", "CAMELLIA-192-CBC-CTS", "CAMELLIA-256-CBC-CTS"}) {
    Cipher c(row);
    // The layout can be read and set before any key is given.
    EXPECT_EQ(get_text(c, KRVN_CIPHER_PARAM_CTS_MODE), "CS1") << row;
    for (const char *name : {"cs3", "Cs3", "CS3"}) {
      // Going back to CS2 each time makes sure that the CS3 read below comes from this spelling
      // and not from the round before. The name reads back in capitals however it was set.
      ASSERT_EQ(set_text(c, KRVN_CIPHER_PARAM_CTS_MODE, "CS2"), 1);
      EXPECT_EQ(set_text(c, KRVN_CIPHER_PARAM_CTS_MODE, name), 1) << name;
      EXPECT_EQ(get_text(c, KRVN_CIPHER_PARAM_CTS_MODE), "CS3") << name;
    }
    EXPECT_EQ(set_text(c, KRVN_CIPHER_PARAM_CTS_MODE, "CS4"), 0);
    EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
    EXPECT_EQ(get_text(c, KRVN_CIPHER_PARAM_CTS_MODE), "CS3") << "a refused name leaves the layout";
  }
  Fetched f = fetch("CAMELLIA-128-CBC-CTS");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(EVP_CIPHER_get_mode(f.get()), EVP_CIPH_CBC_MODE);
  // Starts at 0 so that the 1 can only come from the call. The row reports plain CBC as its mode,
  // and this parameter tells it apart.
  int cts = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CTS, &cts), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_CIPHER_get_params(f.get(), p), 1);
  EXPECT_EQ(cts, 1);
}

// Every layout round-trips; on whole blocks CS1 and CS2 are plain CBC.
TEST(CamelliaCts, RoundTripsInEveryLayout) {
  const Bytes key = ctest::pattern(16, 28), iv = ctest::pattern(16, 29);
  for (const char *layout : {"CS1", "CS2", "CS3"})
    for (size_t len : {16, 17, 31, 32, 47, 64}) {
      const Bytes pt = ctest::pattern(len, 30);
      Cipher enc("CAMELLIA-128-CBC-CTS"), dec("CAMELLIA-128-CBC-CTS");
      // Here the layout travels with init, and both directions get the same array; a decryptor in
      // another layout would take the last blocks in the wrong order.
      KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_CTS_MODE, const_cast<char *>(layout), 0),
                        KRVN_PARAM_construct_end()};
      ASSERT_EQ(enc.init(true, key, iv, p), 1);
      ASSERT_EQ(dec.init(false, key, iv, p), 1);
      // The whole message goes in at once, since stealing rearranges its end.
      const Outcome ct = one_update(enc, pt, pt.size());
      ASSERT_TRUE(ct.ok) << layout << " " << len;
      EXPECT_EQ(hex(one_update(dec, ct.out, ct.out.size()).out), hex(pt)) << layout << " " << len;
      // CS3 swaps the last two blocks even when the length is a multiple of 16, as at 32 or 64, so
      // it cannot be held against plain CBC.
      if (len % 16 == 0 && std::string(layout) != "CS3") {
        // Only the first len bytes of the CBC output are compared, so anything after them does not
        // count.
        EXPECT_EQ(hex(ct.out), hex(envelope("CAMELLIA-128-CBC", true, key, iv, pt).out.data(), len)) << layout;
      }
    }
}

}  // namespace
