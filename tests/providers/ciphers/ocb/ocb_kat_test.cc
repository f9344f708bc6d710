// RFC 7253's sample results through the provider, the additional data and
// payload fed whole and in pieces of 1, 15, 16 and 17 bytes, both
// directions, on the portable and the vector-permute AES; and the RFC's
// iterated test for every key length and the 128-, 96- and 64-bit tags
// through the envelope.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "ocb_support.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using ocbtest::Run;
using pctest::Caps;
using pctest::CapsScope;
using pctest::Cipher;

// Checks OCB against fixed answers at two levels. The vector file is turned into Kat records, and
// the parameterized test drives each record through the provider's dispatch table, sealing it and
// then opening it with a good and with a damaged tag. The iterated test goes through the EVP calls
// in seal instead, and chains its many sealed messages into one last tag, so a wrong byte in an
// early message still shows in the single value compared. When sealing, both paths set the tag
// length before the key and nonce.
struct Kat {
  Bytes key, nonce, aad, plaintext, ciphertext, tag;
};

std::vector<Kat> kats() {
  std::vector<Kat> out;
  for (auto &c : ctest::vectors("modes/ocb.txt")) {
    Kat k{unhex(c["Key"]), unhex(c["Nonce"]), unhex(c["AAD"]), unhex(c["Plaintext"]), {}, {}};
    const Bytes sealed = unhex(c["Ciphertext"]);
    const size_t taglen = std::stoul(c["TagLen"]);
    // The file keeps the tag at the end of the ciphertext, so the last taglen bytes are split off:
    // 40 sealed bytes with a TagLen of 16 give 24 bytes of ciphertext. The sealed value must hold
    // at least taglen bytes, or the iterator would land before its start.
    k.ciphertext.assign(sealed.begin(), sealed.end() - static_cast<long>(taglen));
    k.tag.assign(sealed.end() - static_cast<long>(taglen), sealed.end());
    out.push_back(std::move(k));
  }
  return out;
}

class OcbKat : public ::testing::TestWithParam<Caps> {};

TEST_P(OcbKat, EveryVectorInEveryPieceSize) {
  CapsScope caps(GetParam().word);
  const auto cases = kats();
  // Without this count, a vector file that was cut short would let the loop pass after checking
  // little or nothing.
  ASSERT_EQ(cases.size(), 14u);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Kat &k = cases[i];
    for (size_t piece : {0, 1, 15, 16, 17}) {
      SCOPED_TRACE("case " + std::to_string(i + 1) + " piece " + std::to_string(piece));
      {
        Cipher enc(ocbtest::row_for(k.key.size()));
        // A tag length alone, then key and nonce.
        KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, k.tag.size()),
                          KRVN_PARAM_construct_end()};
        ASSERT_EQ(enc.set_params(p), 1);
        ASSERT_EQ(enc.init(true, k.key, k.nonce), 1);
        const auto run = ocbtest::message(enc, k.aad, k.plaintext, piece);
        ASSERT_TRUE(run);
        EXPECT_EQ(hex(run->out), hex(k.ciphertext));
        // Output may leave an update only in whole 16-byte blocks, so a partial block has to wait
        // for a later update or the final. The list also holds the lengths reported for additional
        // data, which are held to the same rule.
        for (size_t n : run->emitted) EXPECT_EQ(n % 16, 0u);
        Bytes tag(k.tag.size());
        ASSERT_EQ(ocbtest::get_tag(enc, tag.data(), tag.size()), 1);
        EXPECT_EQ(hex(tag), hex(k.tag));
      }
      for (bool flip : {false, true}) {
        Cipher dec(ocbtest::row_for(k.key.size()));
        Bytes tag = k.tag;
        // Key, nonce, data and ciphertext stay as in the run that must succeed, so this one bit is
        // the only possible cause of the failure expected below.
        if (flip) tag[tag.size() - 1] ^= 1;
        ASSERT_EQ(dec.init(false, k.key, k.nonce), 1);
        // Shorter tags announce their length first, with a null pointer and a size; a 16-byte tag
        // is set without that step.
        if (tag.size() != 16) {
          KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, tag.size()),
                            KRVN_PARAM_construct_end()};
          ASSERT_EQ(dec.set_params(p), 1);
        }
        ASSERT_EQ(ocbtest::set_tag(dec, tag.data(), tag.size()), 1);
        const auto run = ocbtest::message(dec, k.aad, k.ciphertext, piece);
        if (flip) {
          EXPECT_FALSE(run);
        } else {
          ASSERT_TRUE(run);
          EXPECT_EQ(hex(run->out), hex(k.plaintext));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, OcbKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};

// One message sealed through the envelope: ciphertext then tag.
Bytes seal(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt,
           size_t taglen) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  Bytes out(pt.size() + 16 + taglen);
  int n = 0, total = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen), nullptr), 1);
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()), 1);
  if (!aad.empty()) {
    // The count left in n here is not added to total, since additional data puts nothing in out.
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())), 1);
  }
  if (!pt.empty()) {
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, pt.data(), static_cast<int>(pt.size())), 1);
    total = n;
  }
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &n), 1);
  total += n;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(taglen), out.data() + total), 1);
  out.resize(static_cast<size_t>(total) + taglen);
  return out;
}

Bytes nonce_of(size_t v) {
  Bytes n(12, 0);
  // The value goes big-endian into the last four bytes: 385 is 0x181, so the nonce ends in 00 00
  // 01 81.
  for (size_t i = 0; i < 4; ++i) n[11 - i] = static_cast<unsigned char>(v >> (8 * i));
  return n;
}

TEST(OcbIterated, EveryKeyAndTagLength) {
  const auto cases = ctest::vectors("providers_ocb/ocb_iterated.txt");
  ASSERT_EQ(cases.size(), 9u);
  for (auto &c : cases) {
    const size_t keybytes = std::stoul(c["KeyBits"]) / 8;
    const size_t taglen = std::stoul(c["TagLen"]);
    SCOPED_TRACE(c["KeyBits"] + "/" + c["TagLen"]);
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
        EVP_CIPHER_fetch(nullptr, ocbtest::row_for(keybytes).c_str(), nullptr));
    ASSERT_NE(cipher, nullptr);
    Bytes key(keybytes, 0);
    // The key is zero except for its last byte, which holds the tag length in bits: 16 bytes give
    // 128, or 0x80.
    key.back() = static_cast<unsigned char>(taglen * 8);
    Bytes all;
    const Bytes none;
    for (size_t i = 0; i < 128; ++i) {
      const Bytes s(i, 0);
      // Each round takes three fresh nonces, so none repeats under a key: round 0 uses 1 to 3,
      // round 127 uses 382 to 384, and 385 is left for the closing call. A braced list is
      // evaluated left to right, which also fixes the order of the pieces in all.
      for (const Bytes &part : {seal(cipher.get(), key, nonce_of(3 * i + 1), s, s, taglen),
                                seal(cipher.get(), key, nonce_of(3 * i + 2), none, s, taglen),
                                seal(cipher.get(), key, nonce_of(3 * i + 3), s, none, taglen)})
        all.insert(all.end(), part.begin(), part.end());
    }
    // With no plaintext the sealed result is the tag alone, so it can be compared with the
    // expected tag directly.
    EXPECT_EQ(hex(seal(cipher.get(), key, nonce_of(385), all, none, taglen)), c["Tag"]);
  }
}

}  // namespace
