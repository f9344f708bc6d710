// The AES-CCM record's own functions: nonce and tag lengths, the order of
// length, AAD and data, a failed check that leaves nothing behind, and the
// TLS record path.
#include <gtest/gtest.h>

#include "aead_support.h"

namespace {

using namespace aead;
using aesrec::LegacyCtx;

const Bytes kKey = unhex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");

// Gives the tests the record's internal state, so that L, M and the set flags can be read
// directly.
EVP_AES_CCM_CTX *ccm(LegacyCtx &c) { return c.state<EVP_AES_CCM_CTX>(); }

int ivlen(LegacyCtx &c) {
  // Starting at -1 shows up a control that reports success without writing a length.
  int n = -1;
  EXPECT_EQ(c.ctrl(EVP_CTRL_GET_IVLEN, 0, &n), 1);
  return n;
}

TEST(CcmRecordControls, NonceLengthSetsTheLengthField) {
  LegacyCtx c(EVP_aes_128_ccm(), 1);
  ASSERT_EQ(c.init_ctrl_result(), 1);
  EXPECT_EQ(ivlen(c), 7) << "L = 8 at first";
  // Nonce and length field share 15 bytes, so a 12-byte nonce leaves L = 3, as the 7 bytes at
  // first went with L = 8.
  EXPECT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
  EXPECT_EQ(ccm(c)->L, 3);
  EXPECT_EQ(ivlen(c), 12);
  // L must stay within 2 to 8: a 6-byte nonce would need 9, a 14-byte one 1. The last value is
  // INT_MIN, for which 15 minus the length would overflow an int.
  for (int bad : {6, 14, 0, -2147483647 - 1}) EXPECT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_IVLEN, bad, nullptr), 0) << bad;
  EXPECT_EQ(c.ctrl(EVP_CTRL_CCM_SET_L, 1, nullptr), 0);
  EXPECT_EQ(c.ctrl(EVP_CTRL_CCM_SET_L, 9, nullptr), 0);
  EXPECT_EQ(c.ctrl(EVP_CTRL_CCM_SET_L, 2, nullptr), 1);
  EXPECT_EQ(ivlen(c), 13);
}

TEST(CcmRecordControls, TagLengthsAreEvenFrom4To16) {
  LegacyCtx enc(EVP_aes_128_ccm(), 1);
  unsigned char tag[18] = {};
  // 3, 5 and 15 are odd, 2 is below the range and 18 above it.
  for (int bad : {3, 5, 2, 18, 15}) EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, bad, nullptr), 0) << bad;
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, tag), 0) << "an encryption takes no expected tag";
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, nullptr), 1);
  EXPECT_EQ(ccm(enc)->M, 16);
  LegacyCtx dec(EVP_aes_128_ccm(), 0);
  EXPECT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 4, tag), 1);
  EXPECT_EQ(ccm(dec)->tag_set, 1);
  EXPECT_EQ(ccm(dec)->M, 4);
}

// The message length goes into the first block, so it precedes any AAD.
TEST(CcmRecordOrder, AadBeforeTheLengthFails) {
  LegacyCtx enc(EVP_aes_128_ccm(), 1);
  const Bytes nonce(7, 1), aad(8, 2);
  ASSERT_EQ(enc.init(kKey, nonce), 1);
  // A null output with input means AAD; with both null the call states the message length. Empty
  // AAD is accepted even before the length and returns 0.
  EXPECT_EQ(enc.cipher(nullptr, aad.data(), aad.size()), -1);
  EXPECT_EQ(enc.cipher(nullptr, aad.data(), 0), 0);
  ASSERT_EQ(enc.cipher(nullptr, nullptr, 20), 20);
  EXPECT_EQ(enc.cipher(nullptr, aad.data(), aad.size()), static_cast<int>(aad.size()));
  // No tag length was set, so M keeps its initial 12, and asking for 8 bytes below is refused.
  Bytes tag(12);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 12, tag.data()), 0) << "no tag before the data";
  const Bytes pt(20, 3);
  Bytes ct(20);
  ASSERT_EQ(enc.cipher(ct.data(), pt.data(), pt.size()), 20);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 8, tag.data()), 0) << "M is 12";
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 12, tag.data()), 1);
  EXPECT_EQ(ccm(enc)->iv_set, 0) << "a nonce serves one message";
  EXPECT_EQ(enc.cipher(ct.data(), pt.data(), pt.size()), -1);
}

// The first pass uses the right tag, the second has one bit of it changed; all else is equal, so
// the tag alone decides the outcome.
TEST(CcmRecordOrder, WrongTagWipesTheOutputAndClosesTheMessage) {
  const Bytes nonce = unhex("00000003020100a0a1a2a3a4a5"), aad = unhex("0001020304050607");
  const Bytes ct = unhex("588c979a61c663d2f066d0c2c0f989806d5f6b61dac384"), tag = unhex("17e8d12cfdf926e0");
  for (int flip : {0, 1}) {
    LegacyCtx dec(EVP_aes_128_ccm(), 0);
    ASSERT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_IVLEN, 13, nullptr), 1);
    Bytes expected = tag;
    expected[3] ^= static_cast<unsigned char>(flip);
    EXPECT_EQ(dec.cipher(nullptr, nullptr, 0), -1) << "no key";
    // The tag length reaches the CCM state with the key.
    ASSERT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 8, nullptr), 1);
    ASSERT_EQ(dec.init(kKey, nonce), 1);
    // The 0xee filling makes the wipe visible: zeros after a failure must have been written.
    Bytes out(ct.size(), 0xee);
    EXPECT_EQ(dec.cipher(out.data(), ct.data(), ct.size()), -1) << "no expected tag";
    ASSERT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 8, expected.data()), 1);
    ASSERT_EQ(dec.cipher(nullptr, nullptr, ct.size()), static_cast<int>(ct.size()));
    ASSERT_EQ(dec.cipher(nullptr, aad.data(), aad.size()), static_cast<int>(aad.size()));
    const int r = dec.cipher(out.data(), ct.data(), ct.size());
    if (flip) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(hex(out), hex(Bytes(ct.size(), 0)));
    } else {
      EXPECT_EQ(r, static_cast<int>(ct.size()));
      EXPECT_EQ(hex(out), "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e");
    }
    // A sum of 0 means all three flags are cleared, after success and failure alike, so the next
    // message needs nonce, tag and length again.
    EXPECT_EQ(ccm(dec)->iv_set + ccm(dec)->tag_set + ccm(dec)->len_set, 0);
    EXPECT_EQ(dec.cipher(out.data(), nullptr, 0), 0) << "the final call gives nothing";
  }
}

// A TLS record with L = 3 and the 4-byte fixed nonce part: the explicit IV
// is the header's sequence number, and the record is the CCM message of
// nonce fixed part and sequence number under the rewritten header.
TEST(CcmRecordTls, RecordRoundTripAndFailures) {
  const Bytes fixed = unhex("0a0b0c0d"), payload = ctest::pattern(33, 9);
  Bytes header = unhex("01020304050607081703030000");
  // Explicit IV, payload and tag: 8 + 33 + 16 = 57 bytes.
  const size_t len = 8 + payload.size() + 16;
  auto tls_ctx = [&](LegacyCtx &c) {
    ASSERT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
    ASSERT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, nullptr), 1);
    // The key goes in without a nonce; the fixed part follows, and each record supplies the other
    // 8 bytes.
    ASSERT_EQ(c.init(kKey.data(), nullptr), 1);
    ASSERT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, const_cast<unsigned char *>(fixed.data())), 1);
    // A record to send states its explicit IV and payload, a received one
    // its tag too.
    Bytes h = header;
    // The header states 41 when sending and 57 when receiving; both stand for the same 33 bytes of
    // payload. h is a copy, so header keeps its zero length for the next use.
    h[12] = static_cast<unsigned char>(c.get()->encrypt ? len - 16 : len);
    ASSERT_EQ(c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, h.data()), 16);
  };
  LegacyCtx enc(EVP_aes_128_ccm(), 1);
  tls_ctx(enc);
  Bytes record(len, 0);
  std::copy(payload.begin(), payload.end(), record.begin() + 8);
  ASSERT_EQ(enc.cipher(record.data(), record.data(), len), static_cast<int>(len));
  EXPECT_EQ(hex(record.data(), 8), "0102030405060708");

  // The nonce becomes 4 + 8 = 12 bytes and the AAD states 33. The 16 zero bytes just give the tag
  // length, as sealing does not read them.
  AeadMessage m{kKey, fixed, header, payload, Bytes(16)};
  m.iv.insert(m.iv.end(), header.begin(), header.begin() + 8);
  m.aad[12] = static_cast<unsigned char>(payload.size());
  // A piece size of 0 does no harm here, since run_message replaces it for CCM with the whole
  // length.
  EXPECT_EQ(run_message(EVP_aes_128_ccm(), 1, m, 0), hex(record.data() + 8, len - 8));

  for (int flip : {0, 1}) {
    LegacyCtx dec(EVP_aes_128_ccm(), 0);
    tls_ctx(dec);
    Bytes got = record;
    got[len - 1] ^= static_cast<unsigned char>(flip);
    const int r = dec.cipher(got.data(), got.data(), len);
    // Opening returns the payload's 33 bytes, where sealing returned the full 57.
    EXPECT_EQ(r, flip ? -1 : static_cast<int>(payload.size()));
    EXPECT_EQ(hex(got.data() + 8, payload.size()), hex(flip ? Bytes(payload.size(), 0) : payload));
    // 23 bytes are one short of the explicit IV and tag together.
    Bytes short_record(8 + 15, 0);
    EXPECT_EQ(dec.cipher(short_record.data(), short_record.data(), short_record.size()), -1);
  }
}

}  // namespace
