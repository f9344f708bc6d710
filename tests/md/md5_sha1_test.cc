/*
 * Checks the combined MD5 and SHA-1 context against the two digests computed separately. The
 * helpers hash a list of parts as one message, which gives the reference for plain hashing and
 * also the building blocks for the SSL 3.0 construction. The control call is tested both for its
 * effect between update and final and for leaving the context untouched when it refuses.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/md5_sha1.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::Bytes;

// The parts are fed one after another into one context, so the result is the digest of their
// concatenation, as hex text.
std::string md5_of(std::initializer_list<Bytes> parts) {
  MD5_CTX c;
  MD5_Init(&c);
  for (const Bytes &p : parts) MD5_Update(&c, p.data(), p.size());
  unsigned char md[16];
  MD5_Final(md, &c);
  return qtest::hex(md, 16);
}
std::string sha1_of(std::initializer_list<Bytes> parts) {
  SHA_CTX c;
  SHA1_Init(&c);
  for (const Bytes &p : parts) SHA1_Update(&c, p.data(), p.size());
  unsigned char md[20];
  SHA1_Final(md, &c);
  return qtest::hex(md, 20);
}

TEST(Md5Sha1, EmptyAndDataGiveBothDigestsSideBySide) {
  // Nothing, less than a block, exactly one block, and fifteen blocks with 40 bytes left over.
  for (size_t n : {0, 3, 64, 1000}) {
    Bytes m = qtest::pseudo_random(n, 5);
    MD5_SHA1_CTX c;
    ASSERT_EQ(krvn_md5_sha1_init(&c), 1);
    ASSERT_EQ(krvn_md5_sha1_update(&c, m.data(), m.size()), 1);
    unsigned char md[MD5_SHA1_DIGEST_LENGTH];
    ASSERT_EQ(krvn_md5_sha1_final(md, &c), 1);
    EXPECT_EQ(qtest::hex(md, 36), md5_of({m}) + sha1_of({m})) << n;
  }
  // The well-known values of the empty message.
  MD5_SHA1_CTX c;
  krvn_md5_sha1_init(&c);
  unsigned char md[36];
  krvn_md5_sha1_final(md, &c);
  EXPECT_EQ(qtest::hex(md, 36), "d41d8cd98f00b204e9800998ecf8427eda39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Md5Sha1, Ssl3CertificateVerifyHashMatchesTheConstructionByHand) {
  Bytes msgs = qtest::pseudo_random(333, 11);
  Bytes secret = qtest::pseudo_random(48, 12);
  MD5_SHA1_CTX c;
  krvn_md5_sha1_init(&c);
  krvn_md5_sha1_update(&c, msgs.data(), msgs.size());
  // The secret goes in after all messages and before the final call, which then yields the outer
  // digests.
  ASSERT_EQ(krvn_md5_sha1_ctrl(&c, 29, 48, secret.data()), 1);
  unsigned char md[36];
  krvn_md5_sha1_final(md, &c);

  // SSL 3.0 pads to 48 bytes for MD5 but 40 for SHA-1, so the two halves cannot share their pads.
  Bytes pad1_48(48, 0x36), pad2_48(48, 0x5c), pad1_40(40, 0x36), pad2_40(40, 0x5c);
  // The helpers return hex text, while the outer hash takes the raw digest bytes.
  Bytes inner_md5 = qtest::unhex(md5_of({msgs, secret, pad1_48}));
  Bytes inner_sha1 = qtest::unhex(sha1_of({msgs, secret, pad1_40}));
  EXPECT_EQ(qtest::hex(md, 36), md5_of({secret, pad2_48, inner_md5}) + sha1_of({secret, pad2_40, inner_sha1}));
}

TEST(Md5Sha1, ControlRefusesOtherCommandsAndSecretLengths) {
  // 49 bytes, so that the longest length tried below still lies within the buffer.
  Bytes secret(49, 1);
  MD5_SHA1_CTX c, before;
  krvn_md5_sha1_init(&c);
  krvn_md5_sha1_update(&c, "abc", 3);
  before = c;
  const struct {
    int cmd, len;
    bool null_ctx;
    // The command is judged first: an unknown one gives -2 even with a null context. Command 29
    // gives 0 for a null context or a length other than 48.
    int want;
  } cases[] = {{29, 47, false, 0}, {29, 49, false, 0}, {29, 0, false, 0}, {29, 48, true, 0},
               {28, 48, false, -2}, {30, 48, true, -2}, {0, 0, false, -2}};
  for (auto &k : cases) {
    EXPECT_EQ(krvn_md5_sha1_ctrl(k.null_ctx ? nullptr : &c, k.cmd, k.len, secret.data()), k.want) << k.cmd << " " << k.len;
    EXPECT_EQ(0, memcmp(&c, &before, sizeof c)) << k.cmd << " " << k.len;
  }
}

}  // namespace
