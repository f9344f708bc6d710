// DTLS 1.2 AES-128-GCM records our writer makes with a freshly drawn
// explicit nonce, opened by Nettle under the nonce and additional data the
// record rules give (the epoch and the low 48 sequence bits in both the
// header and the additional data).
#include <gtest/gtest.h>
#include <nettle/gcm.h>

#include <cstring>

#include "tests/ssl/record/dtls_harness.h"

namespace {

using namespace qtest::dtls;

constexpr size_t kHeader = KRVN_DTLS_RT_HEADER_LENGTH;
constexpr size_t kNonce = 8;

// Nettle's opening of one record; false when its tag does not verify.
bool nettle_open(const Bytes &key, const Bytes &fixed_iv, const Bytes &rec, Bytes *content) {
  const Bytes nonce = fixed_iv + Bytes(rec.begin() + kHeader, rec.begin() + kHeader + kNonce);
  const size_t n = rec.size() - kHeader - kNonce - GCM_DIGEST_SIZE;
  // Epoch and sequence, type, version, the plaintext length.
  const Bytes aad = Bytes(rec.begin() + 3, rec.begin() + 11) + Bytes(rec.begin(), rec.begin() + 3) + be(n, 2);
  gcm_aes128_ctx ctx;
  gcm_aes128_set_key(&ctx, key.data());
  gcm_aes128_set_iv(&ctx, nonce.size(), nonce.data());
  gcm_aes128_update(&ctx, aad.size(), aad.data());
  content->resize(n);
  gcm_aes128_decrypt(&ctx, n, content->data(), rec.data() + kHeader + kNonce);
  unsigned char tag[GCM_DIGEST_SIZE];
  gcm_aes128_digest(&ctx, sizeof(tag), tag);
  return std::memcmp(tag, rec.data() + rec.size() - GCM_DIGEST_SIZE, sizeof(tag)) == 0;
}

TEST(DtlsNettle, NettleOpensWhatTheWriterSeals) {
  struct Row {
    uint16_t epoch;
    uint64_t seq;
    size_t len;
  };
  const Row rows[] = {{1, 0, 0}, {1, 0xFFFFFFFF, 1}, {2, 0x100000000, 300}, {0xFFFF, 0xFFFFFFFFFFFE, 1163}};
  Fetched f("AES-128-GCM", nullptr);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.seq);
    DtlsSetup s = gcm(f, row.epoch, KRVN_RECORD_DIRECTION_WRITE);
    Layer w(s);
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
    const Bytes content = pattern(row.len, 0x3c);
    const Bytes rec = w.seal(KRVN_RT_APPLICATION_DATA, content, row.seq);
    ASSERT_EQ(rec.size(), kHeader + kNonce + row.len + GCM_DIGEST_SIZE);
    EXPECT_EQ(hex(Bytes(rec.begin(), rec.begin() + 11)),
              hex(Bytes{KRVN_RT_APPLICATION_DATA, 0xFE, 0xFD} + be(row.epoch, 2) + be(row.seq, 6)));
    Bytes opened;
    ASSERT_TRUE(nettle_open(s.key, s.iv, rec, &opened));
    EXPECT_EQ(opened, content);
  }
}

}  // namespace
