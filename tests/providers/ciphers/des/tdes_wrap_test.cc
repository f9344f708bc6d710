// The triple-DES key wrap through its dispatch table: lengths, round trips
// in place and between buffers, fresh IVs, tampering, and the sizes it
// states and demands.
#include <gtest/gtest.h>

#include "des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

// Both values are 24 bytes: kKek keys the cipher in each Wrapper, while kKey is the data being
// wrapped.
const Bytes kKek = unhex("255e0d1c07b646dfb3134cc843ba8aa71f025b7c0838251f");
const Bytes kKey = unhex("2923bf85e06dd6ae529149f1f1bae9eab3a7da3d860d3e98");

// Holds one freshly initialised wrap or unwrap context. The IV passed is empty because wrapping
// draws its own and unwrapping recovers it from the input. The constructor checks with EXPECT,
// since the ASSERT macros return from the enclosing function and cannot be used in a constructor.
struct Wrapper {
  explicit Wrapper(bool enc) : ci(any_row("DES3-WRAP")) { EXPECT_EQ(ci.init(enc, kKek, Bytes{}), 1); }
  int cipher(unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t n) {
    return ci.cipher(out, outl, outsize, in, n);
  }
  Cipher ci;
};

// A wrap is 16 bytes longer than its key, an 8-byte IV and an 8-byte checksum, so the 24-byte kKey
// gives 40 bytes.
Bytes wrap(const Bytes &key) {
  Wrapper w(true);
  Bytes out(key.size() + 16);
  size_t outl = 0;
  EXPECT_EQ(w.cipher(out.data(), &outl, out.size(), key.data(), key.size()), 1);
  EXPECT_EQ(outl, key.size() + 16);
  return out;
}

TEST(TdesWrap, RoundTripsBetweenBuffersAndInPlace) {
  const Bytes w1 = wrap(kKey), w2 = wrap(kKey);
  EXPECT_NE(hex(w1), hex(w2)) << "each wrap draws its own IV";
  for (const Bytes &w : {w1, w2}) {
    Wrapper u(false);
    // The buffer has the wrapped size of 40, but only the first outl bytes, 24 here, are the key,
    // so the comparison cuts the rest off.
    Bytes out(w.size());
    size_t outl = 0;
    ASSERT_EQ(u.cipher(out.data(), &outl, out.size(), w.data(), w.size()), 1);
    EXPECT_EQ(outl, kKey.size());
    EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + outl)), hex(kKey));

    Wrapper in_place(false);
    Bytes buf = w;
    ASSERT_EQ(in_place.cipher(buf.data(), &outl, buf.size(), buf.data(), buf.size()), 1);
    EXPECT_EQ(hex(Bytes(buf.begin(), buf.begin() + outl)), hex(kKey));
  }
  // Wrapping in place as well.
  Wrapper w(true);
  Bytes buf = kKey;
  // The buffer has to grow to 40 bytes before the call, because the result overwrites the input
  // and runs past it. The input length passed stays 24, not buf.size().
  buf.resize(kKey.size() + 16);
  size_t outl = 0;
  ASSERT_EQ(w.cipher(buf.data(), &outl, buf.size(), buf.data(), kKey.size()), 1);
  Wrapper u(false);
  Bytes out(buf.size());
  ASSERT_EQ(u.cipher(out.data(), &outl, out.size(), buf.data(), buf.size()), 1);
  EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + outl)), hex(kKey));
}

TEST(TdesWrap, AnyChangedByteFailsAndLeavesNothing) {
  const Bytes w = wrap(kKey);
  for (size_t i = 0; i < w.size(); ++i) {
    Bytes bad = w;
    bad[i] ^= 0x10;
    Wrapper u(false);
    // The fill of 0x5a and the length of 99 are values a failed unwrap must replace, so the zeros
    // checked below can only come from the call clearing its output and length.
    Bytes out(w.size(), 0x5a);
    size_t outl = 99;
    EXPECT_EQ(u.cipher(out.data(), &outl, out.size(), bad.data(), bad.size()), 0) << i;
    EXPECT_EQ(outl, 0u);
    EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + kKey.size())), hex(Bytes(kKey.size(), 0))) << i;
    // The context's running IV has to be zero as well after a failure, so nothing of the rejected
    // input stays there.
    EXPECT_EQ(hex(Bytes(u.ci.ctx()->running_iv, u.ci.ctx()->running_iv + 16)), hex(Bytes(16, 0))) << i;
  }
}

TEST(TdesWrap, LengthsStatedAndRefused) {
  const Bytes w = wrap(kKey);
  size_t outl = 0;
  // Without an output only the length is reported.
  Wrapper m1(true), m2(false);
  EXPECT_EQ(m1.cipher(nullptr, &outl, 0, kKey.data(), kKey.size()), 1);
  EXPECT_EQ(outl, 40u);
  EXPECT_EQ(m2.cipher(nullptr, &outl, 0, w.data(), w.size()), 1);
  EXPECT_EQ(outl, 24u);

  struct Case {
    bool enc;
    size_t in, outsize;
    int reason;
  };
  // A reason of 0 means the call fails without queuing an error. The length 16 is whole blocks but
  // covers only the IV and checksum, with no key left. In the fourth case 32 bytes would hold the
  // 24-byte input, yet the wrap needs 24 + 16 = 40.
  const Case refused[] = {
      {true, 23, 64, 0},    {false, 39, 64, 0},   {false, 16, 64, 0},  // not whole blocks, or too short to unwrap
      {true, 24, 32, PROV_R_OUTPUT_BUFFER_TOO_SMALL},                 // room for the input but not the wrap
      {false, 40, 39, PROV_R_OUTPUT_BUFFER_TOO_SMALL},
  };
  // The 40-byte wrap is extended to 64 bytes, more than the longest input length in the table. The
  // refusals depend on lengths, so the wrapping cases can read from it too.
  const Bytes in = cat(w, Bytes(24, 0));
  for (const Case &c : refused) {
    Wrapper x(c.enc);
    Bytes out(64, 0x11);
    ERR_clear_error();
    EXPECT_EQ(x.cipher(out.data(), &outl, c.outsize, in.data(), c.in), 0) << c.in << "/" << c.outsize;
    EXPECT_EQ(pctest::last_reason(), c.reason) << c.in << "/" << c.outsize;
    EXPECT_EQ(hex(out), hex(Bytes(64, 0x11))) << "nothing written";
  }
}

TEST(TdesWrap, UpdateWrapsOneKeyAndFinalAddsNothing) {
  Wrapper w(true);
  Bytes out(40);
  size_t outl = 0;
  // One update takes the whole key and returns the complete wrap, so nothing is held back for a
  // later call. An empty update and the final then both succeed with a length of 0.
  ASSERT_EQ(w.ci.update(out.data(), &outl, out.size(), kKey.data(), kKey.size()), 1);
  EXPECT_EQ(outl, 40u);
  ASSERT_EQ(w.ci.update(out.data(), &outl, out.size(), kKey.data(), 0), 1);
  EXPECT_EQ(outl, 0u);
  ASSERT_EQ(w.ci.final(out.data(), &outl, 8), 1);
  EXPECT_EQ(outl, 0u);
  Bytes bad = out;
  bad[3] ^= 1;
  Wrapper u(false);
  ERR_clear_error();
  EXPECT_EQ(u.ci.update(out.data(), &outl, out.size(), bad.data(), bad.size()), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  // A wrap context is not copied.
  EXPECT_EQ(pdtest::fn<void>(any_row("DES3-WRAP"), KRVN_FUNC_CIPHER_DUPCTX), nullptr);
}

}  // namespace
