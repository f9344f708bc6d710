/*
 * Checks the SHA-1 and SHA-2 functions through a table that gives each algorithm a common runner:
 * a list of pieces goes in, a hex digest comes out. Table-driven tests feed the same message whole
 * and cut up and expect equal results, against published examples or against each other. The
 * remaining tests work on the context records directly, because they set counters or lengths by
 * hand, copy a half-fed record, or use the SSL 3 control call and the one-shot function.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "include/internal/sha.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One streaming digest: feed pieces, then finish.
struct Digest {
  size_t len;
  // Returns the digest in lower-level independence from earlier calls: each run starts a context
  // of its own, so one entry can be used any number of times.
  std::function<std::string(const std::vector<Bytes> &)> run;
};

// The three functions are template arguments, so the lambda needs to capture just the length. The
// 64-byte buffer holds the longest digest, and only the first len bytes are turned into hex.
template <class Ctx, int (*Init)(Ctx *), int (*Update)(Ctx *, const void *, size_t),
          int (*Final)(unsigned char *, Ctx *)>
Digest make(size_t len) {
  return {len, [len](const std::vector<Bytes> &pieces) {
            Ctx c;
            Init(&c);
            for (const Bytes &p : pieces) Update(&c, p.data(), p.size());
            unsigned char md[64];
            EXPECT_EQ(Final(md, &c), 1);
            return qtest::hex(md, len);
          }};
}

const std::map<std::string, Digest> &digests() {
  // Several entries share a record type and even the update and final functions. SHA256/192, for
  // instance, differs from SHA256 only in its init and in the length shown.
  static const std::map<std::string, Digest> d = {
      {"SHA1", make<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>(20)},
      {"SHA224", make<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final>(28)},
      {"SHA256", make<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>(32)},
      {"SHA256/192", make<SHA256_CTX, krvn_sha256_192_init, SHA256_Update, SHA256_Final>(24)},
      {"SHA384", make<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>(48)},
      {"SHA512", make<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>(64)},
      {"SHA512/224", make<SHA512_CTX, krvn_sha512_224_init, SHA512_Update, SHA512_Final>(28)},
      {"SHA512/256", make<SHA512_CTX, krvn_sha512_256_init, SHA512_Update, SHA512_Final>(32)},
  };
  return d;
}

TEST(Sha, Fips180ExamplesInOneCallAndInPieces) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/sha/fips180_examples.txt");
  ASSERT_GE(cases.size(), 16u);
  for (auto &k : cases) {
    const Digest &d = digests().at(k["Alg"]);
    Bytes msg = qtest::unhex(k["Msg"]);
    // Repeat lets a short Msg in the file stand for a very long message. Without it the message is
    // used once.
    size_t repeat = k.has("Repeat") ? std::stoul(k["Repeat"]) : 1;
    Bytes whole;
    for (size_t i = 0; i < repeat; ++i) whole.insert(whole.end(), msg.begin(), msg.end());
    EXPECT_EQ(d.run({whole}), k["MD"]) << k["Alg"] << " " << k["Msg"].substr(0, 16);
    // Uneven pieces cross the block buffer in every way.
    std::vector<Bytes> pieces;
    // The step runs 1, 4, 13, 40, 121, 165, 98 and so on. The added 1 keeps it between 1 and 199,
    // so the loop always moves on. An empty message gives no pieces, and the final then follows
    // the init directly.
    for (size_t at = 0, step = 1; at < whole.size(); at += step, step = step * 3 % 199 + 1)
      pieces.emplace_back(whole.begin() + at, whole.begin() + std::min(whole.size(), at + step));
    EXPECT_EQ(d.run(pieces), k["MD"]) << k["Alg"] << " in pieces";
  }
}

TEST(Sha, PaddingBoundariesAgreeAcrossFeedingPatterns) {
  for (auto &[name, d] : digests()) {
    // With 64-byte blocks, 55 bytes are the most that leave room for the 0x80 byte and the 8-byte
    // length (55 + 1 + 8 = 64), and 56 need another block. With 128-byte blocks and a 16-byte
    // length the same border lies between 111 and 112.
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 111u, 112u, 127u, 128u, 129u, 1000u}) {
      Bytes m(n);
      for (size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i * 7 + 3);
      std::vector<Bytes> bytes;
      for (unsigned char c : m) bytes.push_back({c});
      std::vector<Bytes> split = {Bytes(m.begin(), m.begin() + n / 2), Bytes(m.begin() + n / 2, m.end())};
      std::string one = d.run({m});
      EXPECT_EQ(d.run(bytes), one) << name << " " << n;
      EXPECT_EQ(d.run(split), one) << name << " " << n;
    }
  }
}

TEST(Sha, TruncatedVariantsArePrefixesOrTheirOwn) {
  Bytes m = {'q', 'u', 'o', 'r', 'i', 'x'};
  std::string full = digests().at("SHA256").run({m});
  // 24 bytes are 48 hex digits, so the short variant must equal the start of the full SHA-256
  // digest.
  EXPECT_EQ(digests().at("SHA256/192").run({m}), full.substr(0, 48));
  EXPECT_NE(digests().at("SHA512/256").run({m}), digests().at("SHA512").run({m}).substr(0, 64))
      << "SHA-512/256 has initial values of its own";
}

TEST(Sha, UnalignedInputAndPageCrossingBlocksGiveTheSameDigest) {
  std::vector<unsigned char> buf(3 * 4096 + 64);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i ^ (i >> 8));
  unsigned char ref[32], got[32];
  SHA256_CTX c;
  SHA256_Init(&c);
  SHA256_Update(&c, buf.data(), 8192);
  SHA256_Final(ref, &c);
  std::vector<unsigned char> shifted(8192 + 3);
  // The three-byte shift gives the input an odd address when the vector's storage is aligned. No
  // 64-byte block can then start exactly on a page boundary, so one must straddle it.
  std::memcpy(shifted.data() + 3, buf.data(), 8192);
  SHA256_Init(&c);
  SHA256_Update(&c, shifted.data() + 3, 8192);
  SHA256_Final(got, &c);
  EXPECT_EQ(0, std::memcmp(ref, got, 32));
}

TEST(Sha, CountsBitsInSixtyFourBits) {
  SHA256_CTX c;
  SHA256_Init(&c);
  // Nl holds the low 32 bits of the bit count. Setting it by hand saves feeding 512 MiB:
  // 0xFFFFFFF8 + 8 is 2^32, which leaves 0 here and 1 in Nh.
  c.Nl = 0xFFFFFFF8u;  // one byte more carries into the high word
  unsigned char b = 0;
  SHA256_Update(&c, &b, 1);
  EXPECT_EQ(c.Nl, 0u);
  EXPECT_EQ(c.Nh, 1u);
}

TEST(Sha, FinalsRefuseWhatTheyCannotWrite) {
  SHA512_CTX c;
  SHA512_Init(&c);
  EXPECT_EQ(SHA512_Final(nullptr, &c), 0);
  SHA512_Init(&c);
  // 40 bytes would fit into md, but no SHA-512 variant in the table has that length, and the final
  // must return 0.
  c.md_len = 40;
  unsigned char md[64];
  EXPECT_EQ(SHA512_Final(md, &c), 0);
  SHA256_CTX s;
  SHA256_Init(&s);
  s.md_len = 36;
  EXPECT_EQ(SHA256_Final(md, &s), 0);
}

TEST(Sha, CopiedContextsContinueIndependently) {
  SHA_CTX a;
  SHA1_Init(&a);
  SHA1_Update(&a, "ab", 2);
  // The two bytes fed so far are less than a block, so the copy has to carry the buffered input as
  // well as the state words.
  SHA_CTX b = a;
  SHA1_Update(&a, "c", 1);
  SHA1_Update(&b, "d", 1);
  unsigned char ma[20], mb[20];
  SHA1_Final(ma, &a);
  SHA1_Final(mb, &b);
  EXPECT_EQ(qtest::hex(ma, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_NE(qtest::hex(mb, 20), qtest::hex(ma, 20));
}

TEST(Sha, Ssl3MasterSecretStep) {
  unsigned char secret[48];
  for (int i = 0; i < 48; ++i) secret[i] = static_cast<unsigned char>(i);
  SHA_CTX c;
  SHA1_Init(&c);
  // An unknown command gives -2, while the right command with a wrong secret length gives 0.
  EXPECT_EQ(krvn_sha1_ctrl(&c, 28, 48, secret), -2);
  SHA_CTX before = c;
  EXPECT_EQ(krvn_sha1_ctrl(&c, 29, 47, secret), 0);
  EXPECT_EQ(0, std::memcmp(&before, &c, sizeof c)) << "a refused call leaves the record as it was";
  SHA1_Update(&c, "msgs", 4);
  // This call must come after the handshake messages and before the final. It completes the inner
  // hash and leaves the record ready for the outer one, so SHA1_Final returns the outer digest.
  EXPECT_EQ(krvn_sha1_ctrl(&c, 29, 48, secret), 1);
  unsigned char got[20];
  SHA1_Final(got, &c);
  // SHA-1(secret | 40 x 0x5C | SHA-1(msgs | secret | 40 x 0x36)), composed by hand.
  Bytes inner_msg = {'m', 's', 'g', 's'};
  inner_msg.insert(inner_msg.end(), secret, secret + 48);
  inner_msg.insert(inner_msg.end(), 40, 0x36);
  unsigned char inner[20];
  krvn_sha1(inner_msg.data(), inner_msg.size(), inner);
  Bytes outer(secret, secret + 48);
  outer.insert(outer.end(), 40, 0x5C);
  outer.insert(outer.end(), inner, inner + 20);
  unsigned char want[20];
  krvn_sha1(outer.data(), outer.size(), want);
  EXPECT_EQ(qtest::hex(got, 20), qtest::hex(want, 20));
}

TEST(Sha, OneShotWithoutOutputUsesTheOpenersBuffer) {
  unsigned char *a = krvn_sha1(reinterpret_cast<const unsigned char *>("abc"), 3, nullptr);
  EXPECT_EQ(qtest::hex(a, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Both calls return the same pointer, so a caller must use or copy the first digest before
  // calling again without an output buffer.
  EXPECT_EQ(krvn_sha1(reinterpret_cast<const unsigned char *>(""), 0, nullptr), a);
}

}  // namespace
