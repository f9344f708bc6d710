// The connection's kept HMAC contexts: a key is found again only when all
// of its bytes, its length and its digest match (a key that differs in its
// first or last byte, a prefix of it, the same bytes under another digest
// or at an odd address each get what they should), and whatever context a
// key lands in gives HMAC under that key.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "ssl/kept_hmac.h"

namespace {

using Bytes = std::vector<unsigned char>;
using krvn::ssl::KeyUse;

const unsigned char kMsg[] = "the message a kept context signs";

Bytes flipped(Bytes key, size_t at) {
  key[at] ^= 0x01;
  return key;
}

TEST(KeptHmac, FindsAKeyOnlyWhenEveryByteMatches) {
  Bytes a(32);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(0x40 + i);
  // The same bytes one past an aligned start.
  std::vector<unsigned char> shifted(a.size() + 1);
  std::memcpy(shifted.data() + 1, a.data(), a.size());
  const Bytes a_first = flipped(a, 0), a_last = flipped(a, 31), prefix(a.begin(), a.begin() + 16);
  struct Row {
    const char *what;
    const EVP_MD *md;
    const unsigned char *key;
    size_t len;
    bool fresh;
  };
  // Two contexts, so the third key pushes out the one used longest ago.
  const Row rows[] = {
      {"first use", EVP_sha256(), a.data(), 32, true},
      {"again", EVP_sha256(), a.data(), 32, false},
      {"at an odd address", EVP_sha256(), shifted.data() + 1, 32, false},
      {"last byte differs", EVP_sha256(), a_last.data(), 32, true},
      {"first byte differs", EVP_sha256(), a_first.data(), 32, true},
      {"the last-byte key is still kept", EVP_sha256(), a_last.data(), 32, false},
      {"pushed out by the first-byte key", EVP_sha256(), a.data(), 32, true},
      {"a prefix", EVP_sha256(), prefix.data(), 16, true},
      {"another digest", EVP_sha384(), a.data(), 32, true},
  };
  krvn_kept_hmac kept[2] = {};
  uint32_t uses = 0;
  const krvn_kept_hmacs set = {kept, 2, &uses};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    bool fresh = !row.fresh;
    HMAC_CTX *h = krvn::ssl::kept_hmac(set, row.md, row.key, row.len, KeyUse::kAgain, &fresh);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fresh, row.fresh);
    if (!fresh) {
      ASSERT_EQ(HMAC_Init_ex(h, nullptr, 0, nullptr, nullptr), 1);
    }
    unsigned char got[EVP_MAX_MD_SIZE], want[EVP_MAX_MD_SIZE];
    unsigned int got_len = 0, want_len = 0;
    ASSERT_EQ(HMAC_Update(h, kMsg, sizeof kMsg), 1);
    ASSERT_EQ(HMAC_Final(h, got, &got_len), 1);
    ASSERT_NE(HMAC(row.md, row.key, static_cast<int>(row.len), kMsg, sizeof kMsg, want, &want_len), nullptr);
    EXPECT_EQ(Bytes(got, got + got_len), Bytes(want, want + want_len));
  }
  krvn::ssl::free_kept_hmacs(set);
}

}  // namespace
