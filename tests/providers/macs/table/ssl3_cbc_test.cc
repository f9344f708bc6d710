// The constant-time record MAC: for every padding length the result is the
// plain MAC over header and payload, and the number of compression-function
// calls is the same for all of them. The calls are counted by wrapping the
// block functions at link time.
#include <gtest/gtest.h>

#include <set>

#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/md5.h"
#include "include/korvane/sha.h"
#include "mac_support.h"
#include "providers/implementations/ciphers/ssl3_cbc.h"

namespace {
size_t g_blocks = 0;
}

extern "C" {
void __real_MD5_Transform(MD5_CTX *c, const unsigned char *b);
void __real_SHA1_Transform(SHA_CTX *c, const unsigned char *b);
void __real_SHA256_Transform(SHA256_CTX *c, const unsigned char *b);
void __real_SHA512_Transform(SHA512_CTX *c, const unsigned char *b);
void __wrap_MD5_Transform(MD5_CTX *c, const unsigned char *b) {
  ++g_blocks;
  __real_MD5_Transform(c, b);
}
void __wrap_SHA1_Transform(SHA_CTX *c, const unsigned char *b) {
  ++g_blocks;
  __real_SHA1_Transform(c, b);
}
void __wrap_SHA256_Transform(SHA256_CTX *c, const unsigned char *b) {
  ++g_blocks;
  __real_SHA256_Transform(c, b);
}
void __wrap_SHA512_Transform(SHA512_CTX *c, const unsigned char *b) {
  ++g_blocks;
  __real_SHA512_Transform(c, b);
}
}

namespace {

using namespace mactest;

const char *const kDigests[] = {"MD5", "SHA1", "SHA2-224", "SHA2-256", "SHA2-384", "SHA2-512"};

Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed * 31 + i * 7);
  return b;
}

// The record MAC through the provider HMAC's TLS mode, on a duplicate of a
// keyed context, as the record layer uses it.
std::string tls_mac(Mac &keyed, const Bytes &header, const Bytes &body, size_t data_size) {
  Mac m(keyed.table(), keyed.dup());
  size_t total = body.size();
  KRVN_PARAM tls[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_TLS_DATA_SIZE, &total), end()};
  if (m.set(tls) != 1 || m.update(header) != 1 || m.update(body.data(), data_size) != 1) return "update failed";
  return m.finish(64);
}

TEST(Ssl3CbcDigestRecord, EveryPaddingLengthGivesThePlainHmacInTheSameBlockCount) {
  for (const char *name : kDigests) {
    const EVP_MD *md = EVP_get_digestbyname(name);
    ASSERT_NE(md, nullptr) << name;
    const size_t S = static_cast<size_t>(EVP_MD_get_size(md));
    const size_t B = static_cast<size_t>(EVP_MD_get_block_size(md));
    // Secrets of every length the routine takes, at most 128 bytes: up to
    // a block the secret is the HMAC key block itself, beyond it its digest.
    std::set<size_t> secret_lengths = {0, S, B, B + 1, 100, 128};
    secret_lengths.erase(129);
    for (size_t secret_len : secret_lengths) {
      const Bytes secret = pattern(secret_len, 3);
      Mac keyed("HMAC");
      std::vector<KRVN_PARAM> p = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>(name), 0),
                                   end()};
      ASSERT_EQ(keyed.init(secret, p.data()), 1);
      const Bytes header = pattern(13, 1);
      // Bodies with room for every padding length, one short enough that
      // no block is hashed ahead of the window.
      for (size_t n : {S + 256, S + 256 + 700}) {
        const Bytes body = pattern(n, 2);
        std::set<size_t> counts;
        for (size_t pad = 0; pad <= 255; ++pad) {
          const size_t d = n - S - pad - 1;
          Bytes in = header;
          in.insert(in.end(), body.begin(), body.begin() + static_cast<long>(d));
          unsigned char want[64];
          unsigned int wantl = 0;
          ASSERT_NE(HMAC(md, secret.data(), static_cast<int>(secret_len), in.data(), in.size(), want, &wantl), nullptr);
          g_blocks = 0;
          const std::string got = tls_mac(keyed, header, body, d);
          counts.insert(g_blocks);
          ASSERT_EQ(got, qtest::hex(want, wantl))
              << name << " secret " << secret_len << " n " << n << " pad " << pad;
        }
        EXPECT_EQ(counts.size(), 1u) << name << " n " << n;
        EXPECT_GT(*counts.begin(), 0u) << "the block functions were not counted";
      }
    }
  }
}

// SSL 3.0: hash(secret || pad2 || hash(secret || pad1 || seq || type ||
// length || data)), with pads of 48 bytes for MD5 and 40 for SHA-1.
TEST(Ssl3CbcDigestRecord, Ssl3Form) {
  for (auto [name, padlen] : {std::pair{"MD5", size_t{48}}, std::pair{"SHA1", size_t{40}}}) {
    const EVP_MD *md = EVP_get_digestbyname(name);
    const size_t S = static_cast<size_t>(EVP_MD_get_size(md));
    const Bytes secret = pattern(S, 5);
    const size_t n = S + 300;
    const Bytes body = pattern(n, 6);
    for (size_t pad : {size_t{0}, size_t{7}, size_t{15}}) {
      const size_t d = n - S - pad - 1;
      Bytes header = secret;
      header.insert(header.end(), padlen, 0x36);
      const Bytes seq_type_len = {0, 0, 0, 0, 0, 0, 0, 9, 23, static_cast<unsigned char>(d >> 8),
                                  static_cast<unsigned char>(d)};
      header.insert(header.end(), seq_type_len.begin(), seq_type_len.end());
      Bytes inner_in = header;
      inner_in.insert(inner_in.end(), body.begin(), body.begin() + static_cast<long>(d));
      unsigned char inner[64], want[64];
      unsigned int l = 0;
      ASSERT_EQ(EVP_Digest(inner_in.data(), inner_in.size(), inner, &l, md, nullptr), 1);
      Bytes outer_in = secret;
      outer_in.insert(outer_in.end(), padlen, 0x5c);
      outer_in.insert(outer_in.end(), inner, inner + S);
      ASSERT_EQ(EVP_Digest(outer_in.data(), outer_in.size(), want, &l, md, nullptr), 1);
      unsigned char got[64];
      size_t gotl = 0;
      ASSERT_EQ(ssl3_cbc_digest_record(md, got, &gotl, header.data(), body.data(), d, n, secret.data(), S, 1), 1);
      EXPECT_EQ(qtest::hex(got, gotl), qtest::hex(want, S)) << name << " pad " << pad;
    }
  }
}

TEST(Ssl3CbcDigestRecord, Refusals) {
  const EVP_MD *sha256 = EVP_get_digestbyname("SHA2-256");
  const Bytes header(13, 0), secret(129, 1);
  const Bytes body(1048576, 0);
  unsigned char out[64];
  size_t outl = 99;
  EXPECT_EQ(ssl3_cbc_digest_record(sha256, out, &outl, header.data(), body.data(), 100, 1048576, secret.data(), 32, 0),
            0)
      << "a 1 MiB body";
  EXPECT_EQ(ssl3_cbc_digest_record(sha256, out, &outl, header.data(), body.data(), 100, 1048575, secret.data(), 32, 0),
            1);
  EXPECT_EQ(ssl3_cbc_digest_record(sha256, out, &outl, header.data(), body.data(), 100, 400, secret.data(), 129, 0), 0)
      << "a 129-byte secret";
  EXPECT_EQ(ssl3_cbc_digest_record(sha256, out, &outl, header.data(), body.data(), 100, 400, secret.data(), 128, 0), 1);
  EVP_MD *sha3 = EVP_MD_fetch(nullptr, "SHA3-256", nullptr);
  ASSERT_NE(sha3, nullptr);
  outl = 99;
  EXPECT_EQ(ssl3_cbc_digest_record(sha3, out, &outl, header.data(), body.data(), 100, 400, secret.data(), 32, 0), 0);
  EXPECT_EQ(outl, 0u);
  EVP_MD_free(sha3);
}

}  // namespace
