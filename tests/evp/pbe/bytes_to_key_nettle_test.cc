// EVP_BytesToKey against the same iterated-hash construction computed with
// Nettle's MD5 and SHA-1.
#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <string>
#include <vector>

#include "include/korvane/evp.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks key and IV derivation by building the expected byte stream with a second library. Each
// entry pairs our digest with a function that computes the same hash in Nettle, so both sides
// differ in code but not in algorithm. The test runs each pair over several ciphers, counts and
// salts, then splits the stream into key and IV.
struct NettleHash {
  const EVP_MD *(*ours)();
  Bytes (*digest)(const Bytes &);
};

Bytes nettle_md5(const Bytes &in) {
  md5_ctx c;
  md5_init(&c);
  md5_update(&c, in.size(), in.data());
  Bytes out(MD5_DIGEST_SIZE);
  md5_digest(&c, out.size(), out.data());
  return out;
}

Bytes nettle_sha1(const Bytes &in) {
  sha1_ctx c;
  sha1_init(&c);
  sha1_update(&c, in.size(), in.data());
  Bytes out(SHA1_DIGEST_SIZE);
  sha1_digest(&c, out.size(), out.data());
  return out;
}

// D_i = H^count(D_{i-1} || data || salt), concatenated until key and IV are
// covered.
Bytes expected_stream(Bytes (*h)(const Bytes &), const Bytes &data, const Bytes *salt, unsigned count,
                      size_t want) {
  // The previous digest starts empty, so the first block hashes just data and salt.
  Bytes stream, prev;
  while (stream.size() < want) {
    Bytes in = prev;
    in.insert(in.end(), data.begin(), data.end());
    if (salt != nullptr) in.insert(in.end(), salt->begin(), salt->end());
    Bytes d = h(in);
    // Starts at 1 because the line above is the first hash: a count of 3 adds two more.
    for (unsigned i = 1; i < count; ++i) d = h(d);
    stream.insert(stream.end(), d.begin(), d.end());
    prev = d;
  }
  // Whole digests may overshoot. For 32 bytes SHA-1 gives 40, and the last 8 are cut.
  stream.resize(want);
  return stream;
}

TEST(BytesToKey, MatchesTheConstructionOverNettleDigests) {
  const NettleHash hashes[] = {{EVP_md5, nettle_md5}, {EVP_sha1, nettle_sha1}};
  // The needs differ: 48 bytes for AES-256-CBC take three blocks of either hash, while ECB has no
  // IV.
  const char *ciphers[] = {"DES-EDE3-CBC", "AES-256-CBC", "AES-128-ECB", "DES-CBC"};
  const Bytes data = {'s', 'e', 'c', 'r', 'e', 't'};
  const Bytes salt = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
  for (const NettleHash &h : hashes) {
    for (const char *name : ciphers) {
      for (unsigned count : {1u, 3u}) {
        // The cast gives both list entries one type, which the loop needs.
        for (const Bytes *s : {&salt, static_cast<const Bytes *>(nullptr)}) {
          SCOPED_TRACE(testing::Message() << name << " count " << count << (s ? " salted" : ""));
          const EVP_CIPHER *c = EVP_get_cipherbyname(name);
          const int kl = EVP_CIPHER_get_key_length(c), ivl = EVP_CIPHER_get_iv_length(c);
          // The extra IV byte is a guard, checked at the end for writes past the IV.
          Bytes key(static_cast<size_t>(kl)), iv(static_cast<size_t>(ivl) + 1, 0x5a);
          ASSERT_EQ(EVP_BytesToKey(c, h.ours(), s ? s->data() : nullptr, data.data(), static_cast<int>(data.size()),
                                   static_cast<int>(count), key.data(), iv.data()),
                    kl);
          const Bytes want = expected_stream(h.digest, data, s, count, key.size() + static_cast<size_t>(ivl));
          EXPECT_EQ(Bytes(want.begin(), want.begin() + kl), key);
          EXPECT_EQ(Bytes(want.begin() + kl, want.end()), Bytes(iv.begin(), iv.end() - 1));
          EXPECT_EQ(iv.back(), 0x5a);
        }
      }
    }
  }
}

}  // namespace
