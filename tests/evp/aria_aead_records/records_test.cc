// The ARIA-GCM and ARIA-CCM records on the legacy path (application-built
// duplicates) against the default provider's ARIA ciphers, byte for byte;
// changed tags refused; a context copied mid-message; TLS records equal to
// the ordinary message of their nonce and header; the records' names and
// numbers; a schedule that cannot be built.
#include <gtest/gtest.h>

#include "tests/evp/aead_records/aead_support.h"
#include "tests/providers/ciphers/ccm/ccm_support.h"
#include "tests/providers/ciphers/gcm/gcm_support.h"
#include "include/korvane/objects.h"

namespace {

using namespace aead;
using aesrec::LegacyCtx;

using Getter = const EVP_CIPHER *(*)(void);

struct Row {
  const char *name;
  Getter get;
  int nid;
  unsigned long flags;
};
const Row kRows[] = {
    {"ARIA-128-GCM", EVP_aria_128_gcm, 1123, 0x300c76}, {"ARIA-192-GCM", EVP_aria_192_gcm, 1124, 0x300c76},
    {"ARIA-256-GCM", EVP_aria_256_gcm, 1125, 0x300c76}, {"ARIA-128-CCM", EVP_aria_128_ccm, 1120, 0x300c77},
    {"ARIA-192-CCM", EVP_aria_192_ccm, 1121, 0x300c77}, {"ARIA-256-CCM", EVP_aria_256_ccm, 1122, 0x300c77},
};

bool is_gcm(const EVP_CIPHER *c) { return EVP_CIPHER_get_mode(c) == EVP_CIPH_GCM_MODE; }

// The provider's answer for the same message: ciphertext and tag as hex.
std::optional<std::string> provider_seal(const char *name, const AeadMessage &m) {
  if (std::string(name).find("GCM") != std::string::npos) {
    gcmtest::Fetched c = gcmtest::fetch(name);
    if (c == nullptr) return std::nullopt;
    const gcmtest::Sealed s = gcmtest::seal(c.get(), {name, m.key, m.iv, m.aad, m.text, {}, {}}, 0);
    if (!s.ok) return std::nullopt;
    return hex(s.ct) + hex(s.tag.data(), m.tag.size());
  }
  ccmtest::Cipher c = ccmtest::fetch(name);
  if (c == nullptr) return std::nullopt;
  return ccmtest::seal(c.get(), {m.key, m.iv, m.aad, m.text, m.tag.size()}, ccmtest::Feed::Announced);
}

TEST(AriaAeadRecords, NamesNumbersAndShape) {
  for (const Row &r : kRows) {
    const EVP_CIPHER *c = r.get();
    EXPECT_EQ(EVP_get_cipherbyname(r.name), c) << r.name;
    EXPECT_STREQ(OBJ_nid2sn(r.nid), r.name);
    EXPECT_EQ(EVP_CIPHER_get_nid(c), r.nid) << r.name;
    EXPECT_EQ(EVP_CIPHER_get_flags(c), r.flags) << r.name;
    EXPECT_EQ(EVP_CIPHER_get_iv_length(c), 12) << r.name;
    EXPECT_EQ(EVP_CIPHER_get_block_size(c), 1) << r.name;
  }
}

// GCM: 12-byte and 60-byte IVs, 16- and 4-byte tags; CCM: the frame's
// defaults (7-byte nonce, 12-byte tag) and the extremes of both lengths.
TEST(AriaAeadRecords, RecordsEqualTheProviderAndRefuseChangedTags) {
  struct Shape {
    size_t iv, tag, aad, text, piece;
  };
  const Shape gcm_shapes[] = {{12, 16, 21, 77, 16}, {12, 4, 0, 1, 7}, {60, 16, 13, 0, 1}, {12, 16, 0, 300, 33}};
  const Shape ccm_shapes[] = {{7, 12, 21, 77, 0}, {13, 4, 0, 1, 0}, {7, 16, 300, 2, 0}, {12, 8, 1, 255, 0}};
  for (const Row &r : kRows) {
    const EVP_CIPHER *c = r.get();
    for (const Shape &s : is_gcm(c) ? gcm_shapes : ccm_shapes) {
      SCOPED_TRACE(std::string(r.name) + " iv " + std::to_string(s.iv) + " text " + std::to_string(s.text));
      AeadMessage m{ctest::pattern(static_cast<size_t>(EVP_CIPHER_get_key_length(c)), 1), ctest::pattern(s.iv, 2),
                    ctest::pattern(s.aad, 3), ctest::pattern(s.text, 4), Bytes(s.tag)};
      const auto sealed = run_message(c, 1, m, s.piece);
      ASSERT_TRUE(sealed.has_value());
      EXPECT_EQ(sealed, provider_seal(r.name, m));
      const Bytes both = unhex(*sealed);
      AeadMessage back = m;
      back.text.assign(both.begin(), both.end() - static_cast<long>(s.tag));
      back.tag.assign(both.end() - static_cast<long>(s.tag), both.end());
      EXPECT_EQ(run_message(c, 0, back, s.piece), hex(m.text));
      back.tag[0] ^= 0x01;
      EXPECT_EQ(run_message(c, 0, back, s.piece), std::nullopt);
    }
  }
}

// A copy made after the AAD owns its state: both finish with the
// provider's tag, and the original is untouched by the copy's data.
TEST(AriaAeadRecords, CopiedGcmContextRunsOnAlone) {
  AeadMessage m{ctest::pattern(32, 5), ctest::pattern(12, 6), ctest::pattern(9, 7), ctest::pattern(64, 8), Bytes(16)};
  const std::optional<std::string> want = provider_seal("ARIA-256-GCM", m);
  ASSERT_TRUE(want.has_value());
  Record rec = copy_of(EVP_aria_256_gcm());
  Ctx ctx(EVP_CIPHER_CTX_new()), twin(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), rec.get(), nullptr, m.key.data(), m.iv.data()), 1);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), nullptr, &n, m.aad.data(), static_cast<int>(m.aad.size())), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(twin.get(), ctx.get()), 1);
  // The twin runs its message to the end before the original goes on.
  for (EVP_CIPHER_CTX *c : {twin.get(), ctx.get()}) {
    Bytes out(m.text.size()), tag(16);
    ASSERT_EQ(EVP_EncryptUpdate(c, out.data(), &n, m.text.data(), static_cast<int>(m.text.size())), 1);
    ASSERT_EQ(EVP_EncryptFinal_ex(c, out.data(), &n), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 1);
    EXPECT_EQ(hex(out) + hex(tag), *want);
  }
}

// A schedule that cannot be built fails the set-up with ARIA's own reason.
TEST(AriaAeadRecords, UnbuildableScheduleFailsTheSetUp) {
  const Bytes key(32, 0x11);
  for (const Row &r : kRows) {
    LegacyCtx c(r.get(), 1);
    ASSERT_EQ(c.init_ctrl_result(), 1);
    c.get()->key_len = 20;
    ERR_clear_error();
    EXPECT_EQ(c.init(key.data(), nullptr), 0) << r.name;
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_ARIA_KEY_SETUP_FAILED) << r.name;
    unsigned char byte = 0;
    EXPECT_EQ(c.cipher(&byte, &byte, 1), -1) << r.name << ": no key was set";
  }
}

// One TLS record through the record path: fixed field by control 18, the
// header by control 22, the record in place. Returns the call's result.
int tls_record(const EVP_CIPHER *c, int enc, const Bytes &key, Bytes header, const Bytes &fixed, Bytes &record,
               int tag_len) {
  LegacyCtx ctx(c, enc);
  EXPECT_EQ(ctx.init_ctrl_result(), 1);
  if (!is_gcm(c)) {
    // TLS nonces are the 4-byte fixed field and the 8-byte explicit IV.
    EXPECT_EQ(ctx.ctrl(EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
    EXPECT_EQ(ctx.ctrl(EVP_CTRL_AEAD_SET_TAG, tag_len, nullptr), 1);
  }
  EXPECT_EQ(ctx.init(key.data(), nullptr), 1);
  EXPECT_EQ(ctx.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, const_cast<unsigned char *>(fixed.data())), 1);
  // A record to send states its explicit IV and payload; a received one
  // states its whole length.
  const size_t stated = enc ? record.size() - static_cast<size_t>(tag_len) : record.size();
  header[11] = static_cast<unsigned char>(stated >> 8);
  header[12] = static_cast<unsigned char>(stated);
  EXPECT_EQ(ctx.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), tag_len);
  return ctx.cipher(record.data(), record.data(), record.size());
}

TEST(AriaAeadRecords, TlsRecordsAreTheMessageOfTheirNonceAndHeader) {
  const Bytes fixed = unhex("0a0b0c0d"), header = unhex("00000000000000051703030000");
  for (const Row &r : {kRows[0], kRows[5]}) {
    const EVP_CIPHER *c = r.get();
    const int tag_len = is_gcm(c) ? 16 : 12;
    const Bytes key = ctest::pattern(static_cast<size_t>(EVP_CIPHER_get_key_length(c)), 9);
    for (size_t n : {size_t{0}, size_t{1}, size_t{64}, size_t{65}}) {
      SCOPED_TRACE(std::string(r.name) + " payload " + std::to_string(n));
      const Bytes payload = ctest::pattern(n, 10);
      Bytes record(8 + n + static_cast<size_t>(tag_len), 0);
      std::copy(payload.begin(), payload.end(), record.begin() + 8);
      ASSERT_EQ(tls_record(c, 1, key, header, fixed, record, tag_len), static_cast<int>(record.size()));
      if (!is_gcm(c)) {
        EXPECT_EQ(hex(record.data(), 8), hex(header.data(), 8)) << "CCM's explicit IV is the sequence";
      }

      AeadMessage m{key, fixed, header, payload, Bytes(static_cast<size_t>(tag_len))};
      m.iv.insert(m.iv.end(), record.begin(), record.begin() + 8);
      m.aad[11] = static_cast<unsigned char>(n >> 8);
      m.aad[12] = static_cast<unsigned char>(n);
      // A CCM message of the ordinary calls needs a data call to end it.
      if (is_gcm(c) || n > 0) {
        EXPECT_EQ(run_message(c, 1, m, 16), hex(record.data() + 8, record.size() - 8));
      }

      Bytes received = record;
      ASSERT_EQ(tls_record(c, 0, key, header, fixed, received, tag_len), static_cast<int>(n));
      EXPECT_EQ(hex(received.data() + 8, n), hex(payload));
      Bytes forged = record;
      forged.back() ^= 0x80;
      EXPECT_EQ(tls_record(c, 0, key, header, fixed, forged, tag_len), -1);
      EXPECT_EQ(hex(forged.data() + 8, n), hex(Bytes(n, 0))) << "a refused record leaves no plaintext";
    }
  }
}

}  // namespace
