// The digest filter hashes exactly what passes, in both directions, and
// its read-out, reset and context commands keep the digest and the data in
// step.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "filter_chain.h"
#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"

namespace {

using filtertest::Chain;

const EVP_MD *by_name(const std::string &n) {
  static const std::map<std::string, const EVP_MD *(*)()> m = {{"SHA256", EVP_sha256}, {"SHA1", EVP_sha1}};
  return m.at(n)();
}

// BIO_gets on a digest filter finishes the digest and returns its raw bytes. A result of 0 or less
// becomes text such as "<0>", which no 20- or 32-byte digest can equal, so a failed read-out shows
// its code in the test message.
std::string read_out(BIO *b, int size) {
  std::string buf(static_cast<size_t>(size), '\0');
  const int n = BIO_gets(b, buf.data(), size);
  return n <= 0 ? "<" + std::to_string(n) + ">" : buf.substr(0, static_cast<size_t>(n));
}

std::string bytes(const std::string &hex) {
  const auto v = qtest::unhex(hex);
  return std::string(v.begin(), v.end());
}

TEST(DigestFilter, HashesWhatIsWrittenAndWhatIsRead) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/bio_filters/fips180_digests.txt")) {
    SCOPED_TRACE(k.where());
    // The message is hashed as the text stands in the vector file, while the expected value is hex
    // and must be decoded first.
    const std::string msg = k["Message"], want = bytes(k["Value"]);
    const int size = static_cast<int>(want.size());
    {
      Chain c(BIO_f_md());
      ASSERT_EQ(BIO_set_md(c.filter, by_name(k["Digest"])), 1);
      // Pieces of 7 bytes make the filter update its digest many times for a longer message. An
      // empty message skips the loop and reads out the digest of no data.
      for (size_t at = 0; at < msg.size(); at += 7) ASSERT_GT(c.write(msg.substr(at, 7)), 0);
      EXPECT_EQ(c.stored(), msg);
      EXPECT_EQ(read_out(c.filter, size), want);
    }
    Chain r(BIO_f_md(), filtertest::source(msg));
    ASSERT_EQ(BIO_set_md(r.filter, by_name(k["Digest"])), 1);
    EXPECT_EQ(r.read_all(5), msg);
    EXPECT_EQ(read_out(r.filter, size), want);
  }
}

TEST(DigestFilter, ReadOutNeedsRoomAndResetStartsAfresh) {
  const std::string abc = bytes("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Chain c(BIO_f_md());
  ASSERT_EQ(BIO_set_md(c.filter, EVP_sha256()), 1);
  ASSERT_EQ(c.write("abc"), 3);
  // One byte short of the 32 that SHA-256 needs. The refusal must come before the digest is
  // finished, or the next read-out could not give the right value.
  EXPECT_EQ(read_out(c.filter, 31), "<0>") << "too small: the digest stays open";
  EXPECT_EQ(read_out(c.filter, 32), abc);
  ASSERT_EQ(BIO_reset(c.filter), 1);
  // Without the reset taking effect, the digest would cover more than these three bytes and differ
  // from the first one.
  ASSERT_EQ(c.write("abc"), 3);
  EXPECT_EQ(read_out(c.filter, 32), abc);
}

TEST(DigestFilter, AnInstalledContextReplacesTheFiltersOwn) {
  Chain c(BIO_f_md());
  EVP_MD_CTX *mine = EVP_MD_CTX_new();
  // The context is initialised before it is handed over, so the filter needs no BIO_set_md: the
  // size of 20 below is SHA-1's, taken from this context.
  ASSERT_EQ(EVP_DigestInit_ex(mine, EVP_sha1(), nullptr), 1);
  ASSERT_EQ(BIO_set_md_ctx(c.filter, mine), 1);
  const EVP_MD *md = nullptr;
  ASSERT_EQ(BIO_get_md(c.filter, &md), 1);
  EXPECT_EQ(EVP_MD_get_size(md), 20);
  EVP_MD_CTX *held = nullptr;
  ASSERT_EQ(BIO_get_md_ctx(c.filter, &held), 1);
  // The same pointer comes back, so the filter works on the caller's context and not on a copy.
  EXPECT_EQ(held, mine);
  ASSERT_EQ(c.write("abc"), 3);
  EXPECT_EQ(read_out(c.filter, 20), bytes("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST(DigestFilter, NothingPassesWithoutADigest) {
  Chain w(BIO_f_md());
  EXPECT_EQ(w.write("abc"), 0);
  EXPECT_EQ(w.stored(), "") << "a refused write must not have moved the data";
  Chain r(BIO_f_md(), filtertest::source("abc"));
  char buf[8];
  EXPECT_EQ(BIO_read(r.filter, buf, 8), -1);
  // The count is asked of the memory stream itself, behind the filter, so it shows what is really
  // left there. The refused read answers -1, unlike the refused write's 0.
  EXPECT_EQ(BIO_pending(r.mem), 3) << "a refused read must not have consumed the data";
}

}  // namespace
