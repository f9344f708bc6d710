// Known answers from the standards for every mode, each run through the
// block-function form and, where there is one, the stream-function form.
#include <gtest/gtest.h>

#include <cstring>

#include "modes_support.h"

namespace {

using namespace modestest;

// Each test reads a vector file, encrypts every case with the mode functions over AES, compares
// the result with the published text and then decrypts back to the plaintext. The GCM, CCM and OCB
// tests put one context through setiv, associated data, text and tag for encryption, then call
// setiv again for decryption. The small adapters between the tests give AES the signatures that
// the stream forms expect, so both forms must meet the same answers. in_pieces cuts GCM input at
// sizes on and around block boundaries.
TEST(ModesKat, Sp80038aEveryModeAndKeySize) {
  auto cases = qtest::read_kat(vectors("modes/sp800_38a.txt"));
  // The count is checked first because the loop below would pass without testing anything if the
  // file were read as empty.
  ASSERT_EQ(cases.size(), 21u);
  for (auto &c : cases) {
    const std::string mode = c["Mode"];
    Key k(unhex(c["Key"]));
    const Bytes pt = unhex(c["Plaintext"]), want = unhex(c["Ciphertext"]);
    const size_t n = pt.size();
    // The chained modes update the IV in place, so decryption gets its own copy, taken before the
    // first call changes iv.
    Bytes out(n), back(n), iv = unhex(c["IV"]), iv2 = iv;
    int num = 0, num2 = 0;
    unsigned int unum = 0;
    unsigned char ecount[16];
    if (mode == "ECB") {
      for (size_t i = 0; i < n; i += 16) AES_ecb_encrypt(&pt[i], &out[i], &k.enc, AES_ENCRYPT);
      // Decryption starts from the published ciphertext, not from out, so an error in encryption
      // cannot cancel out against one in decryption.
      for (size_t i = 0; i < n; i += 16) AES_ecb_encrypt(&want[i], &back[i], &k.dec, AES_DECRYPT);
    } else if (mode == "CBC") {
      // CBC and ECB decryption need the inverse cipher and the decryption schedule. The feedback
      // and counter modes below run the cipher forwards both ways, so they pass k.enc and aes_enc
      // even to decrypt.
      CRYPTO_cbc128_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), aes_enc);
      CRYPTO_cbc128_decrypt(want.data(), back.data(), n, &k.dec, iv2.data(), aes_dec);
    } else if (mode == "CFB1") {
      // CFB1 takes its length in bits, so the case gives it separately from the byte size of the
      // text.
      const size_t bits = std::stoul(c["Bits"]);
      CRYPTO_cfb128_1_encrypt(pt.data(), out.data(), bits, &k.enc, iv.data(), &num, 1, aes_enc);
      CRYPTO_cfb128_1_encrypt(want.data(), back.data(), bits, &k.enc, iv2.data(), &num2, 0, aes_enc);
    } else if (mode == "CFB8") {
      CRYPTO_cfb128_8_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), &num, 1, aes_enc);
      CRYPTO_cfb128_8_encrypt(want.data(), back.data(), n, &k.enc, iv2.data(), &num2, 0, aes_enc);
    } else if (mode == "CFB128") {
      CRYPTO_cfb128_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), &num, 1, aes_enc);
      CRYPTO_cfb128_encrypt(want.data(), back.data(), n, &k.enc, iv2.data(), &num2, 0, aes_enc);
    } else if (mode == "OFB") {
      CRYPTO_ofb128_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), &num, aes_enc);
      CRYPTO_ofb128_encrypt(want.data(), back.data(), n, &k.enc, iv2.data(), &num2, aes_enc);
    } else if (mode == "CTR") {
      CRYPTO_ctr128_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), ecount, &unum, aes_enc);
      // The first call leaves its position within the block in unum. The second run starts a new
      // message from iv2 and must begin at position 0.
      unum = 0;
      CRYPTO_ctr128_encrypt_ctr32(want.data(), back.data(), n, &k.enc, iv2.data(), ecount, &unum, aes_ctr32);
      // Both counter forms must leave the same next counter, not just the same text.
      EXPECT_EQ(iv, iv2);
    }
    EXPECT_EQ(hex(out), c["Ciphertext"]) << mode << " " << c["Key"];
    EXPECT_EQ(back, pt) << mode << " " << c["Key"];
  }
}

// Feeds data in pieces of the given sizes, cycling.
template <class F>
void in_pieces(size_t n, const std::vector<size_t> &sizes, F f) {
  // Pieces are taken in turn and the last is cut to fit: n = 50 with sizes {15} gives 15, 15, 15
  // and 5. The list must not be empty, and its sizes must not all be zero, or the loop could not
  // finish.
  size_t at = 0;
  for (size_t i = 0; at < n; ++i) {
    size_t take = std::min(sizes[i % sizes.size()], n - at);
    f(at, take);
    at += take;
  }
  // Empty input still makes one call of length zero, so that case reaches the mode function too.
  if (n == 0) f(0, 0);
}

TEST(ModesKat, GcmTestCasesWholeAndInPieces) {
  auto cases = qtest::read_kat(vectors("modes/gcm.txt"));
  ASSERT_EQ(cases.size(), 18u);
  // The sizes sit on and next to one block (16) and three blocks (48), and 3075 is 192 blocks plus
  // 3 bytes. The first entry passes inputs of up to 1 << 20 bytes whole, and the last mixes
  // lengths so that calls start at changing offsets within a block.
  const std::vector<std::vector<size_t>> splits = {{1 << 20}, {1}, {15}, {16}, {17}, {47}, {48}, {49}, {3075},
                                                   {1, 15, 16, 17, 47, 48, 49}};
  for (auto &c : cases) {
    Key k(unhex(c["Key"]));
    const Bytes iv = unhex(c["IV"]), aad = unhex(c["AAD"]), pt = unhex(c["Plaintext"]);
    for (size_t s = 0; s < splits.size(); ++s) {
      for (int stream = 0; stream < 2; ++stream) {
        GCM128_CONTEXT g;
        CRYPTO_gcm128_init(&g, &k.enc, aes_enc);
        CRYPTO_gcm128_setiv(&g, iv.data(), iv.size());
        in_pieces(aad.size(), splits[s], [&](size_t at, size_t n) { EXPECT_EQ(CRYPTO_gcm128_aad(&g, aad.data() + at, n), 0); });
        Bytes out(pt.size());
        // The text uses the split three places on from the one for the associated data, so the two
        // are cut differently. With ten splits, s = 0 pairs whole associated data with 16-byte
        // text pieces, and s = 9 wraps round to 15-byte pieces.
        in_pieces(pt.size(), splits[(s + 3) % splits.size()], [&](size_t at, size_t n) {
          int r = stream ? CRYPTO_gcm128_encrypt_ctr32(&g, pt.data() + at, out.data() + at, n, aes_ctr32)
                         : CRYPTO_gcm128_encrypt(&g, pt.data() + at, out.data() + at, n);
          EXPECT_EQ(r, 0);
        });
        unsigned char tag[16];
        CRYPTO_gcm128_tag(&g, tag, 16);
        EXPECT_EQ(hex(out), c["Ciphertext"]) << c["Tag"] << " split " << s;
        EXPECT_EQ(hex(tag, 16), c["Tag"]) << " split " << s << " stream " << stream;

        // A new setiv restarts the message under the same key, so init need not be repeated. The
        // associated data must go in again before the ciphertext.
        CRYPTO_gcm128_setiv(&g, iv.data(), iv.size());
        CRYPTO_gcm128_aad(&g, aad.data(), aad.size());
        // back starts as the ciphertext and is decrypted in place, which also tests equal input
        // and output pointers.
        Bytes back = out;
        in_pieces(pt.size(), splits[s], [&](size_t at, size_t n) {
          int r = stream ? CRYPTO_gcm128_decrypt_ctr32(&g, back.data() + at, back.data() + at, n, aes_ctr32)
                         : CRYPTO_gcm128_decrypt(&g, back.data() + at, back.data() + at, n);
          EXPECT_EQ(r, 0);
        });
        EXPECT_EQ(back, pt);
        // finish returns 0 when the tag it computes matches the one given, so it has to follow the
        // last piece of ciphertext.
        EXPECT_EQ(CRYPTO_gcm128_finish(&g, tag, 16), 0);
      }
    }
  }
}

// A CCM stream function over AES: CBC-MAC and counter mode with the counter
// in bytes 8..15.
void aes_ccm64(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
               const unsigned char ivec[16], unsigned char cmac[16], bool enc) {
  // The counter is worked on in a copy, as ivec is const and stays at its starting value for the
  // caller. cmac is updated in place and carries the MAC on from one call to the next.
  unsigned char ctr[16], ks[16];
  std::memcpy(ctr, ivec, 16);
  for (uint32_t b = 0; b < blocks; ++b) {
    unsigned char p[16];
    // The MAC covers the plaintext. When encrypting it is saved before out is written, since out
    // may be the same buffer as in.
    if (enc) std::memcpy(p, in + 16 * b, 16);
    aes_enc(ctr, ks, key);
    for (int i = 0; i < 16; ++i) out[16 * b + i] = static_cast<unsigned char>(in[16 * b + i] ^ ks[i]);
    // When decrypting, the plaintext exists only after the XOR, so it is picked up from out.
    if (!enc) std::memcpy(p, out + 16 * b, 16);
    for (int i = 0; i < 16; ++i) cmac[i] ^= p[i];
    aes_enc(cmac, cmac, key);
    // Big-endian increment that moves left only while a byte wraps to zero: 01 FF in bytes 14 and
    // 15 becomes 02 00. It stops at byte 8, so bytes 0..7 never change.
    for (int i = 15; i >= 8 && ++ctr[i] == 0; --i) {
    }
  }
}
// The stream-function type has no direction argument, so each direction gets its own wrapper.
void aes_ccm64_enc(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                   const unsigned char ivec[16], unsigned char cmac[16]) {
  aes_ccm64(in, out, blocks, key, ivec, cmac, true);
}
void aes_ccm64_dec(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                   const unsigned char ivec[16], unsigned char cmac[16]) {
  aes_ccm64(in, out, blocks, key, ivec, cmac, false);
}

TEST(ModesKat, CcmExamplesWithAndWithoutTheStreamForm) {
  auto cases = qtest::read_kat(vectors("modes/ccm.txt"));
  ASSERT_EQ(cases.size(), 5u);
  for (auto &c : cases) {
    Key k(unhex(c["Key"]));
    const Bytes nonce = unhex(c["Nonce"]), aad = unhex(c["AAD"]), pt = unhex(c["Plaintext"]);
    const unsigned int M = static_cast<unsigned int>(std::stoul(c["TagLen"]));
    // A CCM counter block is one flag byte, the nonce and an L-byte counter, 16 bytes in all. A
    // 13-byte nonce therefore leaves L = 2.
    const unsigned int L = static_cast<unsigned int>(15 - nonce.size());
    for (int stream = 0; stream < 2; ++stream) {
      CCM128_CONTEXT ctx;
      CRYPTO_ccm128_init(&ctx, M, L, &k.enc, aes_enc);
      // CCM authenticates the message length in its first block, so setiv needs the full length
      // before any data is seen.
      ASSERT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), pt.size()), 0);
      CRYPTO_ccm128_aad(&ctx, aad.data(), aad.size());
      Bytes out(pt.size() + M);
      ASSERT_EQ(stream ? CRYPTO_ccm128_encrypt_ccm64(&ctx, pt.data(), out.data(), pt.size(), aes_ccm64_enc)
                       : CRYPTO_ccm128_encrypt(&ctx, pt.data(), out.data(), pt.size()),
                0);
      // The tag goes straight after the text because the expected Ciphertext field holds both.
      EXPECT_EQ(CRYPTO_ccm128_tag(&ctx, out.data() + pt.size(), M), M);
      EXPECT_EQ(hex(out), c["Ciphertext"]) << stream;

      ASSERT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), pt.size()), 0);
      CRYPTO_ccm128_aad(&ctx, aad.data(), aad.size());
      Bytes back(pt.size()), tag(M);
      ASSERT_EQ(stream ? CRYPTO_ccm128_decrypt_ccm64(&ctx, out.data(), back.data(), pt.size(), aes_ccm64_dec)
                       : CRYPTO_ccm128_decrypt(&ctx, out.data(), back.data(), pt.size()),
                0);
      CRYPTO_ccm128_tag(&ctx, tag.data(), M);
      EXPECT_EQ(back, pt);
      // The tag from decryption is compared by hand with the one that encryption appended.
      EXPECT_EQ(0, std::memcmp(tag.data(), out.data() + pt.size(), M));
    }
  }
}

TEST(ModesKat, OcbSampleResultsWholeAndInBlocks) {
  auto cases = qtest::read_kat(vectors("modes/ocb.txt"));
  ASSERT_EQ(cases.size(), 14u);
  for (auto &c : cases) {
    Key k(unhex(c["Key"]));
    const Bytes nonce = unhex(c["Nonce"]), aad = unhex(c["AAD"]), pt = unhex(c["Plaintext"]);
    const size_t taglen = std::stoul(c["TagLen"]);
    // OCB treats a partial block as the end of the message, so pieces are whole blocks and just
    // the last may be shorter. The large size passes shorter inputs in one call.
    for (size_t piece : {size_t{1} << 20, size_t{16}}) {
      OCB128_CONTEXT ctx;
      // OCB needs both schedules: it decrypts full blocks with the inverse cipher but derives
      // offsets and the tag with the forward one. The null argument means no stream function.
      ASSERT_EQ(CRYPTO_ocb128_init(&ctx, &k.enc, &k.dec, aes_enc, aes_dec, nullptr), 1);
      ASSERT_EQ(CRYPTO_ocb128_setiv(&ctx, nonce.data(), nonce.size(), taglen), 1);
      for (size_t at = 0; at < aad.size(); at += piece)
        ASSERT_EQ(CRYPTO_ocb128_aad(&ctx, aad.data() + at, std::min(piece, aad.size() - at)), 1);
      Bytes out(pt.size() + taglen);
      for (size_t at = 0; at < pt.size(); at += piece)
        ASSERT_EQ(CRYPTO_ocb128_encrypt(&ctx, pt.data() + at, out.data() + at, std::min(piece, pt.size() - at)), 1);
      ASSERT_EQ(CRYPTO_ocb128_tag(&ctx, out.data() + pt.size(), taglen), 1);
      EXPECT_EQ(hex(out), c["Ciphertext"]) << c["Nonce"] << " piece " << piece;

      ASSERT_EQ(CRYPTO_ocb128_setiv(&ctx, nonce.data(), nonce.size(), taglen), 1);
      ASSERT_EQ(CRYPTO_ocb128_aad(&ctx, aad.data(), aad.size()), 1);
      Bytes back(pt.size());
      for (size_t at = 0; at < pt.size(); at += piece)
        ASSERT_EQ(CRYPTO_ocb128_decrypt(&ctx, out.data() + at, back.data() + at, std::min(piece, pt.size() - at)), 1);
      EXPECT_EQ(back, pt);
      EXPECT_EQ(CRYPTO_ocb128_finish(&ctx, out.data() + pt.size(), taglen), 0);
      CRYPTO_ocb128_cleanup(&ctx);
    }
  }
}

TEST(ModesKat, XtsIeee1619) {
  auto cases = qtest::read_kat(vectors("modes/xts.txt"));
  ASSERT_EQ(cases.size(), 7u);
  for (auto &c : cases) {
    Key k1(unhex(c["Key1"])), k2(unhex(c["Key2"]));
    const Bytes iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]);
    // XTS encrypts the tweak forwards in both directions, so dec pairs the inverse cipher for data
    // with k2.enc and aes_enc for the tweak.
    XTS128_CONTEXT enc = {&k1.enc, &k2.enc, aes_enc, aes_enc}, dec = {&k1.dec, &k2.enc, aes_dec, aes_enc};
    Bytes out(pt.size()), back(pt.size());
    EXPECT_EQ(CRYPTO_xts128_encrypt(&enc, iv.data(), pt.data(), out.data(), pt.size(), 1), 0);
    EXPECT_EQ(hex(out), c["Ciphertext"]);
    EXPECT_EQ(CRYPTO_xts128_encrypt(&dec, iv.data(), out.data(), back.data(), out.size(), 0), 0);
    EXPECT_EQ(back, pt);
  }
}

// Gives AES_cbc_encrypt the untyped key pointer that the stream form of ciphertext stealing
// passes. The schedule must suit enc: k.enc for 1, k.dec for 0.
void aes_cbc(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
             int enc) {
  AES_cbc_encrypt(in, out, len, static_cast<const AES_KEY *>(key), ivec, enc);
}

TEST(ModesKat, CiphertextStealingRfc3962) {
  auto cases = qtest::read_kat(vectors("modes/cts_rfc3962.txt"));
  ASSERT_EQ(cases.size(), 6u);
  for (auto &c : cases) {
    Key k(unhex(c["Key"]));
    const Bytes pt = unhex(c["Plaintext"]);
    const size_t n = pt.size();
    for (int form = 0; form < 2; ++form) {
      Bytes out(n), iv(16, 0);
      EXPECT_EQ(form ? CRYPTO_cts128_encrypt(pt.data(), out.data(), n, &k.enc, iv.data(), aes_cbc)
                     : CRYPTO_cts128_encrypt_block(pt.data(), out.data(), n, &k.enc, iv.data(), aes_enc),
                n);
      EXPECT_EQ(hex(out), c["Ciphertext"]) << n << " form " << form;
      // The IV left behind is part of the vector, since a following message chains from it.
      EXPECT_EQ(hex(iv), c["NextIV"]) << n;
      Bytes back = out, iv2(16, 0);
      EXPECT_EQ(form ? CRYPTO_cts128_decrypt(back.data(), back.data(), n, &k.dec, iv2.data(), aes_cbc)
                     : CRYPTO_cts128_decrypt_block(back.data(), back.data(), n, &k.dec, iv2.data(), aes_dec),
                n);
      EXPECT_EQ(back, pt) << n << " form " << form;
      EXPECT_EQ(iv2, iv) << n;
    }
  }
}

TEST(ModesKat, KeyWrapRfc3394AndRfc5649) {
  auto cases = qtest::read_kat(vectors("modes/keywrap.txt"));
  ASSERT_EQ(cases.size(), 8u);
  for (auto &c : cases) {
    Key k(unhex(c["KEK"]));
    const Bytes data = unhex(c["Key"]);
    const bool padded = c["Padded"] == "1";
    const Bytes want = unhex(c["Wrapped"]);
    // back is as long as the wrapped text, leaving room for padding that the padded unwrap may
    // write before the true length is known. A 20-byte key pads to 24 and wraps to 32.
    Bytes out(want.size()), back(want.size());
    // The null IV selects the default check value of whichever form is used.
    size_t n = padded ? CRYPTO_128_wrap_pad(&k.enc, nullptr, out.data(), data.data(), data.size(), aes_enc)
                      : CRYPTO_128_wrap(&k.enc, nullptr, out.data(), data.data(), data.size(), aes_enc);
    EXPECT_EQ(n, want.size());
    EXPECT_EQ(hex(out), c["Wrapped"]);
    n = padded ? CRYPTO_128_unwrap_pad(&k.dec, nullptr, back.data(), want.data(), want.size(), aes_dec)
               : CRYPTO_128_unwrap(&k.dec, nullptr, back.data(), want.data(), want.size(), aes_dec);
    EXPECT_EQ(n, data.size());
    // Drops the spare bytes so the comparison covers just the recovered key.
    back.resize(data.size());
    EXPECT_EQ(back, data);
  }
}

}  // namespace
