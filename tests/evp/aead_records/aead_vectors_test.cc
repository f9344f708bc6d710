// Known answers through the authenticated AES records on the legacy path:
// SP 800-38D's GCM cases (96-bit and other IV lengths, all key sizes), SP
// 800-38C and RFC 3610 for CCM, RFC 7253 for OCB; sealed and opened, in
// pieces, on either AES path; a changed tag fails to open.
#include <gtest/gtest.h>

#include "aead_support.h"

namespace {

using namespace aead;

struct Kat {
  std::string where;
  uint32_t mode;
  AeadMessage sealed;  // text: plaintext, tag: expected tag
  Bytes ct;
};

std::vector<Kat> kats() {
  std::vector<Kat> out;
  for (const qtest::KatCase &c : ctest::vectors("modes/gcm.txt"))
    out.push_back({c.where(), EVP_CIPH_GCM_MODE,
                   {unhex(c["Key"]), unhex(c["IV"]), unhex(c["AAD"]), unhex(c["Plaintext"]), unhex(c["Tag"])},
                   unhex(c["Ciphertext"])});
  // These files give the ciphertext with its tag appended.
  for (const auto &[file, mode] : {std::pair{"modes/ccm.txt", EVP_CIPH_CCM_MODE}, {"modes/ocb.txt", EVP_CIPH_OCB_MODE}}) {
    for (const qtest::KatCase &c : ctest::vectors(file)) {
      const Bytes both = unhex(c["Ciphertext"]);
      const size_t taglen = std::stoul(c["TagLen"]);
      const Bytes ct(both.begin(), both.end() - static_cast<long>(taglen));
      const Bytes tag(both.end() - static_cast<long>(taglen), both.end());
      out.push_back({c.where(), static_cast<uint32_t>(mode),
                     {unhex(c["Key"]), unhex(c["Nonce"]), unhex(c["AAD"]), unhex(c["Plaintext"]), tag}, ct});
    }
  }
  return out;
}

using AeadRecordVectors = aesrec::OnAesPath;

TEST_P(AeadRecordVectors, SealAndOpenWholeAndInPieces) {
  for (const Kat &k : kats()) {
    const EVP_CIPHER *rec = record_for(k.mode, k.sealed.key.size());
    AeadMessage opened = k.sealed;
    opened.text = k.ct;
    for (size_t piece : {std::max<size_t>(k.ct.size(), 1), size_t{1}, size_t{17}}) {
      EXPECT_EQ(run_message(rec, 1, k.sealed, piece), hex(k.ct) + hex(k.sealed.tag)) << k.where << " piece " << piece;
      EXPECT_EQ(run_message(rec, 0, opened, piece), hex(k.sealed.text)) << k.where << " piece " << piece;
    }
    AeadMessage forged = opened;
    forged.tag.back() ^= 1;
    EXPECT_EQ(run_message(rec, 0, forged, 16), std::nullopt) << k.where;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, AeadRecordVectors, ::testing::ValuesIn(aesrec::aes_paths()));

// The names the registration gives the records: the identifiers' short and
// long names, in any case.
TEST(AeadRecordNames, LookUpByBothNames) {
  ASSERT_EQ(KORVANE_init_crypto(0x4, nullptr), 1);
  const std::pair<const char *, const EVP_CIPHER *> names[] = {
      {"id-aes128-GCM", EVP_aes_128_gcm()}, {"aes-192-gcm", EVP_aes_192_gcm()}, {"ID-AES256-GCM", EVP_aes_256_gcm()},
      {"id-aes128-CCM", EVP_aes_128_ccm()}, {"aes-192-ccm", EVP_aes_192_ccm()}, {"id-aes256-CCM", EVP_aes_256_ccm()},
      {"AES-128-OCB", EVP_aes_128_ocb()},   {"aes-192-ocb", EVP_aes_192_ocb()}, {"AES-256-OCB", EVP_aes_256_ocb()},
  };
  for (const auto &[name, rec] : names) EXPECT_EQ(EVP_get_cipherbyname(name), rec) << name;
}

}  // namespace
