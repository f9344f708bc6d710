// GCM, CCM and OCB: the documented failure values, calling-order rules and
// the corners of their formats.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/crypto.h"
#include "modes_support.h"

namespace {

using namespace modestest;

// Built on first use and kept until the program ends, so the addresses of its schedules that go
// into the contexts stay valid.
const Key &key() {
  static const Key k(unhex("feffe9928665731c6d6a8f9467308308"));
  return k;
}

TEST(Gcm, AadRulesAndTagLengths) {
  GCM128_CONTEXT g;
  CRYPTO_gcm128_init(&g, &key().enc, aes_enc);
  const Bytes iv = pattern(12, 1), aad = pattern(5, 2), pt = pattern(20, 3);
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  EXPECT_EQ(CRYPTO_gcm128_aad(&g, aad.data(), 5), 0);
  Bytes out(20);
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&g, pt.data(), out.data(), 0), 0);
  EXPECT_EQ(CRYPTO_gcm128_aad(&g, aad.data(), 5), 0);  // still open after an empty text call
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&g, pt.data(), out.data(), 20), 0);
  // The late AAD call must be refused without touching the context, so a copy taken before it is
  // compared byte for byte.
  GCM128_CONTEXT before = g;
  EXPECT_EQ(CRYPTO_gcm128_aad(&g, aad.data(), 5), -2);
  EXPECT_EQ(0, std::memcmp(&before, &g, sizeof(g)));
  unsigned char tag[20];
  CRYPTO_gcm128_tag(&g, tag, 20);  // copies 16

  // Lengths 0 to 16 compare that many leading tag bytes, so 0 compares nothing and succeeds.
  // Length 17 is longer than a tag and gives -1.
  for (size_t len = 0; len <= 17; ++len) {
    CRYPTO_gcm128_setiv(&g, iv.data(), 12);
    // The empty text call closed the first AAD block; decryption does the same.
    CRYPTO_gcm128_aad(&g, aad.data(), 5);
    // Without this empty call the second five AAD bytes would continue the block of the first
    // five, and the tag would differ from the one made while encrypting.
    CRYPTO_gcm128_decrypt(&g, nullptr, nullptr, 0);
    CRYPTO_gcm128_aad(&g, aad.data(), 5);
    Bytes back(20);
    CRYPTO_gcm128_decrypt(&g, out.data(), back.data(), 20);
    EXPECT_EQ(back, pt);
    EXPECT_EQ(CRYPTO_gcm128_finish(&g, tag, len), len <= 16 ? 0 : -1) << len;
  }
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  EXPECT_EQ(CRYPTO_gcm128_finish(&g, nullptr, 16), -1);
}

TEST(Gcm, TextAndAadLimits) {
  GCM128_CONTEXT g;
  CRYPTO_gcm128_init(&g, &key().enc, aes_enc);
  const Bytes iv = pattern(12, 4);
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  // The byte counts are written directly, as reaching them with real data is impractical. Two more
  // AAD bytes would pass 2^61, so the call fails and leaves the count alone.
  g.len[0] = (uint64_t{1} << 61) - 1;
  unsigned char b[2] = {1, 2}, o[2];
  EXPECT_EQ(CRYPTO_gcm128_aad(&g, b, 2), -1);
  EXPECT_EQ(g.len[0], (uint64_t{1} << 61) - 1);
  g.len[0] = 0;
  // The text limit is 2^36 - 32 bytes. From 2^36 - 33 two bytes go over it, while the single byte
  // at the end lands exactly on it and is accepted.
  g.len[1] = (uint64_t{1} << 36) - 33;
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&g, b, o, 2), -1);
  EXPECT_EQ(CRYPTO_gcm128_decrypt_ctr32(&g, b, o, 2, aes_ctr32), -1);
  EXPECT_EQ(g.len[1], (uint64_t{1} << 36) - 33);
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&g, b, o, 1), 0);
}

TEST(Gcm, CounterAndIvForms) {
  GCM128_CONTEXT g;
  CRYPTO_gcm128_init(&g, &key().enc, aes_enc);
  // 12-byte IV: Y0 = IV || 1, text starts at counter 2.
  const Bytes iv = pattern(12, 5);
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  // Yi already holds the counter for the first text block. Y0 itself survives only in encrypted
  // form, as EK0, which is why it is rebuilt by hand below.
  EXPECT_EQ(hex(g.Yi, 16), hex(iv) + "00000002");
  unsigned char y0[16], ek0[16];
  std::memcpy(y0, iv.data(), 12);
  y0[12] = y0[13] = y0[14] = 0;
  y0[15] = 1;
  aes_enc(y0, ek0, &key().enc);
  EXPECT_EQ(0, std::memcmp(ek0, g.EK0, 16));
  // An empty IV hashes only the length block, which is zero: Y0 = 0.
  CRYPTO_gcm128_setiv(&g, nullptr, 0);
  unsigned char zero[16] = {0};
  aes_enc(zero, ek0, &key().enc);
  EXPECT_EQ(0, std::memcmp(ek0, g.EK0, 16));
  EXPECT_EQ(hex(g.Yi, 16), "00000000000000000000000000000001");

  // The counter wraps within its last 32 bits.
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  // The counter starts at 0xFFFFFFFE, so four blocks use FFFFFFFE, FFFFFFFF, 0 and 1 and leave 2.
  // The twelve IV bytes must not receive a carry.
  g.Yi[12] = g.Yi[13] = g.Yi[14] = 0xFF;
  g.Yi[15] = 0xFE;
  const Bytes pt = pattern(64, 6);
  Bytes a(64), b(64);
  CRYPTO_gcm128_encrypt(&g, pt.data(), a.data(), 64);
  EXPECT_EQ(hex(g.Yi, 16), hex(iv) + "00000002");
  CRYPTO_gcm128_setiv(&g, iv.data(), 12);
  g.Yi[12] = g.Yi[13] = g.Yi[14] = 0xFF;
  g.Yi[15] = 0xFE;
  CRYPTO_gcm128_encrypt_ctr32(&g, pt.data(), b.data(), 64, aes_ctr32);
  EXPECT_EQ(a, b);
  EXPECT_EQ(hex(g.Yi, 16), hex(iv) + "00000002");
}

TEST(Ccm, ParametersLengthsAndTag) {
  CCM128_CONTEXT c;
  const Bytes nonce = pattern(16, 7);
  CRYPTO_ccm128_init(&c, 8, 3, &key().enc, aes_enc);
  // With L = 3 the nonce has 15 - 3 = 12 bytes. Eleven are too few; of the sixteen given next only
  // the first twelve are used.
  EXPECT_EQ(CRYPTO_ccm128_setiv(&c, nonce.data(), 11, 10), -1);
  ASSERT_EQ(CRYPTO_ccm128_setiv(&c, nonce.data(), 16, 10), 0);
  EXPECT_EQ(0, std::memcmp(c.nonce + 1, nonce.data(), 12));
  EXPECT_EQ(hex(c.nonce + 13, 3), "00000a");

  // A message length that does not fit in L bytes fails at encrypt.
  CRYPTO_ccm128_init(&c, 8, 2, &key().enc, aes_enc);
  // 70000 is 0x11170, of which two bytes keep only 0x1170, or 4464. Setting the IV still succeeds,
  // and encryption then finds that the length does not match.
  ASSERT_EQ(CRYPTO_ccm128_setiv(&c, nonce.data(), 13, 70000), 0);
  Bytes big(70000), out(70000);
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&c, big.data(), out.data(), 70000), -1);
  CRYPTO_ccm128_init(&c, 8, 2, &key().enc, aes_enc);
  ASSERT_EQ(CRYPTO_ccm128_setiv(&c, nonce.data(), 13, 5), 0);
  // Five bytes were announced and six are passed; the text has to come in the announced length.
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&c, big.data(), out.data(), 6), -1);

  // The usage limit.
  CRYPTO_ccm128_init(&c, 8, 2, &key().enc, aes_enc);
  CRYPTO_ccm128_setiv(&c, nonce.data(), 13, 16);
  // The block count is preset to the limit, so a single further block is enough to get -2.
  c.blocks = uint64_t{1} << 61;
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&c, big.data(), out.data(), 16), -2);

  // An empty message still has a tag; only length M reads it.
  CRYPTO_ccm128_init(&c, 10, 2, &key().enc, aes_enc);
  CRYPTO_ccm128_setiv(&c, nonce.data(), 13, 0);
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&c, big.data(), out.data(), 0), 0);
  unsigned char tag[16];
  EXPECT_EQ(CRYPTO_ccm128_tag(&c, tag, 9), 0u);
  EXPECT_EQ(CRYPTO_ccm128_tag(&c, tag, 10), 10u);
  EXPECT_EQ(c.blocks, 2u);  // B0 and the mask A0
}

// The AAD length encoding switches form at 0xFF00: checked by the CBC-MAC
// computed directly from the formatted blocks.
TEST(Ccm, AadLengthEncodings) {
  const Bytes nonce = pattern(13, 8);
  // These are 0xFEFF and 0xFF00, the last length written in two bytes and the first written as FF
  // FE and four bytes.
  for (size_t alen : {size_t{65279}, size_t{65280}}) {
    const Bytes aad = pattern(alen, 9);
    CCM128_CONTEXT c;
    CRYPTO_ccm128_init(&c, 16, 2, &key().enc, aes_enc);
    CRYPTO_ccm128_setiv(&c, nonce.data(), 13, 0);
    CRYPTO_ccm128_aad(&c, aad.data(), alen);
    unsigned char mac[16];
    std::memcpy(mac, c.cmac, 16);

    Bytes formatted = alen < 0xFF00 ? Bytes{static_cast<unsigned char>(alen >> 8), static_cast<unsigned char>(alen)}
                                    : Bytes{0xFF, 0xFE, 0, 0, static_cast<unsigned char>(alen >> 8),
                                            static_cast<unsigned char>(alen)};
    formatted.insert(formatted.end(), aad.begin(), aad.end());
    // Rounds up to whole blocks with zero bytes: 2 + 65279 and 6 + 65280 both become 65296.
    formatted.resize((formatted.size() + 15) & ~size_t{15});
    // The flags come to 0x79: 0x40 for AAD present, (16 - 2) / 2 = 7 for the tag length and L - 1
    // = 1. The last two bytes stay zero because the message is empty.
    unsigned char x[16] = {static_cast<unsigned char>(0x40 | (7 << 3) | 1)};
    std::memcpy(x + 1, nonce.data(), 13);
    aes_enc(x, x, &key().enc);
    for (size_t i = 0; i < formatted.size(); i += 16) {
      for (int j = 0; j < 16; ++j) x[j] ^= formatted[i + j];
      aes_enc(x, x, &key().enc);
    }
    EXPECT_EQ(0, std::memcmp(x, mac, 16)) << alen;
  }
}

TEST(Ocb, SetivBoundsAndNonceFormat) {
  OCB128_CONTEXT o;
  ASSERT_EQ(CRYPTO_ocb128_init(&o, &key().enc, &key().dec, aes_enc, aes_dec, nullptr), 1);
  const Bytes n = pattern(16, 10);
  // A nonce has 1 to 15 bytes and a tag 1 to 16. The four refusals lie just outside these ranges,
  // and the two calls after them use lengths at their ends.
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 0, 16), -1);
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 16, 16), -1);
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 12, 0), -1);
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 12, 17), -1);
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 15, 1), 1);
  EXPECT_EQ(CRYPTO_ocb128_setiv(&o, n.data(), 1, 12), 1);
  unsigned char tag[17];
  EXPECT_EQ(CRYPTO_ocb128_tag(&o, tag, 16), 1);
  EXPECT_EQ(CRYPTO_ocb128_finish(&o, tag, 16), 0);
  EXPECT_EQ(CRYPTO_ocb128_finish(&o, tag, 8), 0);
  // One changed bit gives 1, a mismatch, as distinct from -1 for a length out of range. The array
  // has 17 bytes so that the length 17 passed below stays inside it.
  tag[5] ^= 1;
  EXPECT_EQ(CRYPTO_ocb128_finish(&o, tag, 16), 1);
  EXPECT_EQ(CRYPTO_ocb128_finish(&o, tag, 17), -1);
  EXPECT_EQ(CRYPTO_ocb128_tag(&o, tag, 0), -1);
  CRYPTO_ocb128_cleanup(&o);
  CRYPTO_ocb128_cleanup(nullptr);
}

// A stream function that runs the block-by-block definition itself.
void ocb_stream(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key, uint32_t start,
                unsigned char offset[16], const OCB_BLOCK *L, unsigned char checksum[16]) {
  for (uint32_t b = 0; b < blocks; ++b) {
    // Blocks are numbered from 1, and the count of trailing zero bits picks the table entry: block
    // 12 is binary 1100 and uses L[2]. start must not be 0, since 0 has no set bit to stop the
    // search.
    uint32_t i = start + b, ntz = 0;
    while (((i >> ntz) & 1) == 0) ++ntz;
    unsigned char t[16];
    for (int j = 0; j < 16; ++j) offset[j] ^= L[ntz].c[j];
    // The checksum takes the plaintext before the output is written, so in and out may be the same
    // buffer. Offset and checksum are updated in place for the caller to continue from.
    for (int j = 0; j < 16; ++j) checksum[j] ^= in[16 * b + j];
    for (int j = 0; j < 16; ++j) t[j] = static_cast<unsigned char>(in[16 * b + j] ^ offset[j]);
    aes_enc(t, t, key);
    for (int j = 0; j < 16; ++j) out[16 * b + j] = static_cast<unsigned char>(t[j] ^ offset[j]);
  }
}

TEST(Ocb, TableGrowthCopiesAndStreamForm) {
  OCB128_CONTEXT *o = CRYPTO_ocb128_new(&key().enc, &key().dec, aes_enc, aes_dec, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->max_l_index, 5u);
  const Bytes n = pattern(12, 11), pt = pattern(16 * 70 + 5, 12);
  CRYPTO_ocb128_setiv(o, n.data(), 12, 16);
  Bytes c1(pt.size());
  // Among blocks 1 to 31 the most trailing zeros are four, in block 16, so entries 0 to 4 suffice.
  // Block 32 needs L[5] and makes the table grow.
  ASSERT_EQ(CRYPTO_ocb128_encrypt(o, pt.data(), c1.data(), 16 * 31), 1);
  EXPECT_EQ(o->max_l_index, 5u);
  ASSERT_EQ(CRYPTO_ocb128_encrypt(o, pt.data() + 16 * 31, c1.data() + 16 * 31, 16), 1);
  EXPECT_EQ(o->max_l_index, 9u);
  EXPECT_EQ(o->l_index, 5u);

  OCB128_CONTEXT copy;
  // Null keys keep the key pointers of the source. The table is duplicated, so both contexts can
  // go on from block 32 and be cleaned up separately.
  ASSERT_EQ(CRYPTO_ocb128_copy_ctx(&copy, o, nullptr, nullptr), 1);
  EXPECT_EQ(copy.keyenc, o->keyenc);
  EXPECT_NE(copy.l, o->l);
  CRYPTO_ocb128_encrypt(o, pt.data() + 16 * 32, c1.data() + 16 * 32, pt.size() - 16 * 32);
  Bytes c2(pt.size());
  CRYPTO_ocb128_encrypt(&copy, pt.data() + 16 * 32, c2.data() + 16 * 32, pt.size() - 16 * 32);
  EXPECT_EQ(0, std::memcmp(c1.data() + 16 * 32, c2.data() + 16 * 32, pt.size() - 16 * 32));
  unsigned char t1[16], t2[16];
  CRYPTO_ocb128_tag(o, t1, 16);
  CRYPTO_ocb128_tag(&copy, t2, 16);
  EXPECT_EQ(0, std::memcmp(t1, t2, 16));
  CRYPTO_ocb128_cleanup(&copy);

  OCB128_CONTEXT s;
  ASSERT_EQ(CRYPTO_ocb128_init(&s, &key().enc, &key().dec, aes_enc, aes_dec, ocb_stream), 1);
  CRYPTO_ocb128_setiv(&s, n.data(), 12, 16);
  Bytes c3(pt.size());
  // A single call through the stream function must give the same text and tag as the three
  // block-by-block calls that filled c1.
  ASSERT_EQ(CRYPTO_ocb128_encrypt(&s, pt.data(), c3.data(), pt.size()), 1);
  EXPECT_EQ(c3, c1);
  CRYPTO_ocb128_tag(&s, t2, 16);
  EXPECT_EQ(0, std::memcmp(t1, t2, 16));
  CRYPTO_ocb128_cleanup(&s);
  CRYPTO_ocb128_cleanup(o);
  // The cleanup leaves the context structure itself allocated. This one came from
  // CRYPTO_ocb128_new, so it is freed as well, unlike the two on the stack.
  CRYPTO_free(o, __FILE__, __LINE__);
}

}  // namespace
