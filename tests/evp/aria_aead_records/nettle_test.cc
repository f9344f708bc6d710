// The ARIA records against Nettle's GCM and CCM run over the same ARIA
// block routine: an independent implementation of both modes, so that
// mode-level faults of the records show even without published ARIA-GCM
// and ARIA-CCM examples.
#include <gtest/gtest.h>
#include <nettle/ccm.h>
#include <nettle/gcm.h>

#include "tests/evp/aead_records/aead_support.h"
#include "include/internal/aria.h"

namespace {

using namespace aead;
using Getter = const EVP_CIPHER *(*)(void);

// Whole 16-byte blocks only: the loop steps by 16 and writes a full block each time, so a length
// of 17 would write 32 bytes. The argument order is the one Nettle expects of a cipher callback.
void aria_blocks(const void *key, size_t length, uint8_t *dst, const uint8_t *src) {
  for (size_t i = 0; i < length; i += 16) krvn_aria_encrypt(src + i, dst + i, static_cast<const ARIA_KEY *>(key));
}

std::string nettle_gcm(const ARIA_KEY *ks, const AeadMessage &m) {
  gcm_key key;
  gcm_ctx ctx;
  gcm_set_key(&key, ks, aria_blocks);
  gcm_set_iv(&ctx, &key, m.iv.size(), m.iv.data());
  // The AAD has to be hashed before any text, since GHASH takes it first.
  gcm_update(&ctx, &key, m.aad.size(), m.aad.data());
  Bytes out(m.text.size()), tag(m.tag.size());
  gcm_encrypt(&ctx, &key, ks, aria_blocks, m.text.size(), out.data(), m.text.data());
  gcm_digest(&ctx, &key, ks, aria_blocks, tag.size(), tag.data());
  return hex(out) + hex(tag);
}

std::string nettle_ccm(const ARIA_KEY *ks, const AeadMessage &m) {
  Bytes out(m.text.size() + m.tag.size());
  // Nettle takes the output length here, text plus tag, and writes the tag after the ciphertext.
  ccm_encrypt_message(ks, aria_blocks, m.iv.size(), m.iv.data(), m.aad.size(), m.aad.data(), m.tag.size(),
                      out.size(), out.data(), m.text.data());
  return hex(out);
}

TEST(AriaAeadAgainstNettle, GcmAndCcmRecordsMatch) {
  const Getter gcm[] = {EVP_aria_128_gcm, EVP_aria_192_gcm, EVP_aria_256_gcm};
  const Getter ccm[] = {EVP_aria_128_ccm, EVP_aria_192_ccm, EVP_aria_256_ccm};
  struct Shape {
    size_t iv, tag, aad, text;
  };
  // An IV other than 12 bytes is hashed into the first counter block, which the 1- and 64-byte IVs
  // exercise.
  const Shape gcm_shapes[] = {{12, 16, 0, 0}, {12, 16, 20, 64}, {1, 12, 17, 33}, {64, 16, 1, 1000}};
  // 65281 is past 65279, the longest AAD whose length CCM encodes in two bytes, so the six-byte
  // form is used.
  const Shape ccm_shapes[] = {{7, 4, 0, 1}, {7, 12, 20, 64}, {13, 16, 300, 33}, {11, 10, 65281, 1000}};
  for (size_t k = 0; k < 3; ++k) {
    const size_t key_len = 16 + 8 * k;
    for (bool is_gcm : {true, false}) {
      for (const Shape &s : is_gcm ? gcm_shapes : ccm_shapes) {
        SCOPED_TRACE((is_gcm ? "GCM " : "CCM ") + std::to_string(key_len * 8) + " aad " + std::to_string(s.aad));
        AeadMessage m{ctest::pattern(key_len, 11 + s.iv), ctest::pattern(s.iv, 12), ctest::pattern(s.aad, 13),
                      ctest::pattern(s.text, 14), Bytes(s.tag)};
        ARIA_KEY ks;
        // The encryption schedule is enough, as GCM and CCM run the block cipher forwards only.
        ASSERT_EQ(krvn_aria_set_encrypt_key(m.key.data(), static_cast<int>(key_len * 8), &ks), 0);
        EXPECT_EQ(run_message((is_gcm ? gcm : ccm)[k](), 1, m, 16), is_gcm ? nettle_gcm(&ks, m) : nettle_ccm(&ks, m));
      }
    }
  }
}

}  // namespace
