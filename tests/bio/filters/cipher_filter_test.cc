// The cipher filter: the standard's CBC vectors through both directions,
// the chunking of long writes, the final block on flush and at the end of
// input, a bad final block, and a next stage that refuses or asks for a
// retry.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "filter_chain.h"
#include "include/korvane/evp.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace {

using filtertest::Chain;
using filtertest::Stage;

// An unlisted name makes at() throw std::out_of_range, so a vector for another cipher stops the
// test instead of passing a null cipher on.
const EVP_CIPHER *cipher(const std::string &n) {
  static const std::map<std::string, const EVP_CIPHER *(*)()> m = {{"AES-128-CBC", EVP_aes_128_cbc},
                                                                   {"AES-256-CBC", EVP_aes_256_cbc}};
  return m.at(n)();
}

std::string str(const std::vector<unsigned char> &v) { return std::string(v.begin(), v.end()); }
// The pointer borrows the string's storage: a temporary passed here is gone at the end of the
// calling expression.
const unsigned char *u(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";

// The envelope's one-shot answer for the same key, IV and data.
std::string envelope(const std::string &in, int enc, bool padding = true) {
  // The output gets 32 bytes more than the input, because a padded encryption adds up to one
  // 16-byte block. With padding off the input must be whole blocks, or the final call fails.
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  std::string out(in.size() + 32, '\0');
  int n = 0, m = 0;
  EXPECT_EQ(EVP_CipherInit_ex(c, EVP_aes_128_cbc(), nullptr, u(kKey), u(kIv), enc), 1);
  EVP_CIPHER_CTX_set_padding(c, padding ? 1 : 0);
  EXPECT_EQ(EVP_CipherUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n, u(in), static_cast<int>(in.size())), 1);
  // The final block goes right behind the n bytes of the update, and the result is then cut to n +
  // m, dropping the spare zero bytes.
  EXPECT_EQ(EVP_CipherFinal_ex(c, reinterpret_cast<unsigned char *>(out.data()) + n, &m), 1);
  EVP_CIPHER_CTX_free(c);
  return out.substr(0, static_cast<size_t>(n + m));
}

// The fixed second argument makes repeated calls give equal data: the retry test writes plain(32)
// and later seals plain(32) again to compare.
std::string plain(size_t n) {
  const qtest::Bytes b = qtest::pseudo_random(n, 173);
  return std::string(b.begin(), b.end());
}

TEST(CipherFilter, Sp80038aVectorsBothWays) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/bio_filters/sp800_38a_cbc.txt")) {
    SCOPED_TRACE(k.where());
    const std::string key = str(qtest::unhex(k["Key"])), iv = str(qtest::unhex(k["IV"]));
    const std::string pt = str(qtest::unhex(k["Plaintext"])), ct = str(qtest::unhex(k["Ciphertext"]));
    Chain w(BIO_f_cipher());
    ASSERT_EQ(BIO_set_cipher(w.filter, cipher(k["Cipher"]), u(key), u(iv), 1), 1);
    ASSERT_EQ(w.write(pt), static_cast<int>(pt.size()));
    // This has to be checked before the flush, while the store holds the vector's blocks without
    // any padding.
    EXPECT_EQ(w.stored(), ct) << "whole blocks leave at once";
    ASSERT_EQ(BIO_flush(w.filter), 1);
    const std::string sealed = w.stored();
    // Padding is added even to whole blocks, so here it is a full block of 16 bytes; the reads
    // below must strip it again.
    ASSERT_EQ(sealed.size(), ct.size() + 16) << "the flush adds the padding block";
    for (int piece : {16, 100, 4096}) {
      Chain r(BIO_f_cipher(), filtertest::source(sealed));
      ASSERT_EQ(BIO_set_cipher(r.filter, cipher(k["Cipher"]), u(key), u(iv), 0), 1);
      // Starting at 1 proves that read_all stored the last result, since its loop ends only on 0
      // or less.
      int last = 1;
      EXPECT_EQ(r.read_all(piece, &last), pt) << "pieces of " << piece;
      EXPECT_EQ(last, 0);
      EXPECT_EQ(BIO_get_cipher_status(r.filter), 1);
    }
  }
}

TEST(CipherFilter, LongWritesGoOnInChunksAndTheFinalBlockOnFlush) {
  // The stage method and the Stage are declared before the Chain because locals die in reverse
  // order: the chain frees its stream while both still exist.
  filtertest::StageBio stages;
  Stage s;
  Chain c(BIO_f_cipher(), stages.make(&s));
  ASSERT_EQ(BIO_set_cipher(c.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 1), 1);
  const std::string data = plain(10000);
  ASSERT_EQ(c.write(data), 10000);
  // 10000 is 4096 + 4096 + 1808, and 1808 is 113 blocks of 16, so no partial block is held back.
  // The fourth write, on the flush, is the padding block alone.
  EXPECT_EQ(s.writes, (std::vector<int>{4096, 4096, 1808}));
  ASSERT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(s.writes.size(), 4u);
  EXPECT_EQ(s.got, envelope(data, 1));
  ASSERT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(s.writes.size(), 4u) << "a second flush only passes the flush on";
  EXPECT_EQ(s.flushes, 2);

  // After a reset the same context encrypts afresh.
  s.got.clear();
  // The 0 is the stage's answer to every control but a flush, so it says nothing about failure.
  // The cipher must be back at its first IV here, or the output below would not match a fresh
  // envelope run.
  ASSERT_EQ(BIO_reset(c.filter), 0) << "the test stage answers resets with 0";
  ASSERT_EQ(c.write(data.substr(0, 100)), 100);
  ASSERT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(s.got, envelope(data.substr(0, 100), 1));
}

TEST(CipherFilter, ReadsDecryptAlikeWhateverTheCallersRoom) {
  const std::string data = plain(10000);
  const std::string sealed = envelope(data, 1);
  for (int piece : {1, 17, 256, 257, 300, 5000, 20000}) {
    filtertest::StageBio stages;
    Stage s;
    s.input = sealed;
    // 999 is 62 blocks and 7 bytes, so the ciphertext arrives cut in the middle of blocks and the
    // filter has to carry the rest over to its next read.
    s.read_piece = 999;
    Chain c(BIO_f_cipher(), stages.make(&s));
    ASSERT_EQ(BIO_set_cipher(c.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 0), 1);
    EXPECT_EQ(BIO_eof(c.filter), 0);
    EXPECT_EQ(c.read_all(piece), data) << "pieces of " << piece;
    // The stage answers 0 to this query, so the 1 is the filter's own knowledge that its input has
    // ended.
    EXPECT_EQ(BIO_eof(c.filter), 1);
  }
}

TEST(CipherFilter, ABadFinalBlockReadsAsTheDataBeforeIt) {
  // 96 bytes and a last block whose padding byte is 0.
  std::string raw = plain(112);
  // Valid padding bytes run from 1 to 16, so 0 fails the check. The envelope is run without
  // padding to keep the 112 bytes at exactly 7 blocks, with this byte last.
  raw[111] = '\0';
  const std::string sealed = envelope(raw, 1, false);
  for (int piece : {64, 1000}) {
    Chain c(BIO_f_cipher(), filtertest::source(sealed));
    ASSERT_EQ(BIO_set_cipher(c.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 0), 1);
    int last = 1;
    EXPECT_EQ(c.read_all(piece, &last), raw.substr(0, 96)) << "pieces of " << piece;
    // The read ends with 0 just as after good input. The status tells the two apart: 0 here, 1
    // after the intact vectors above.
    EXPECT_EQ(last, 0);
    EXPECT_EQ(BIO_get_cipher_status(c.filter), 0);
  }
}

TEST(CipherFilter, NextStageRetriesAndRefusalsComeBack) {
  filtertest::StageBio stages;
  Stage s;
  s.retry = true;
  Chain r(BIO_f_cipher(), stages.make(&s));
  ASSERT_EQ(BIO_set_cipher(r.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 0), 1);
  char buf[64];
  // The stage has no input and `retry` set, so it answers -1 with the read flag, and the filter
  // must show both to its caller.
  EXPECT_EQ(BIO_read(r.filter, buf, 64), -1);
  EXPECT_TRUE(BIO_should_retry(r.filter));
  EXPECT_TRUE(BIO_should_read(r.filter));

  // A stage that stops taking bytes without asking for a retry: the write
  // reports what it took, the flush ends with 0 rather than spinning.
  Stage full;
  full.write_room = 100;
  Chain w(BIO_f_cipher(), stages.make(&full));
  ASSERT_EQ(BIO_set_cipher(w.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 1), 1);
  // The stage takes 100 bytes of the first encrypted chunk and then answers 0. The filter has
  // already encrypted all 4096, so it must count them as written: a caller sending them again
  // would have them encrypted twice.
  EXPECT_EQ(w.write(plain(5000)), 4096) << "the first chunk was taken; its unwritten part waits";
  EXPECT_FALSE(BIO_should_retry(w.filter));
  EXPECT_EQ(BIO_flush(w.filter), 0);
  // The failed flush must not drop what it could not send: 3996 bytes are still waiting.
  EXPECT_EQ(BIO_wpending(w.filter), 4096 - 100);

  Stage later;
  later.write_room = 0;
  later.retry = true;
  Chain q(BIO_f_cipher(), stages.make(&later));
  ASSERT_EQ(BIO_set_cipher(q.filter, EVP_aes_128_cbc(), u(kKey), u(kIv), 1), 1);
  // The write succeeds although the stage has no room, because the 32 encrypted bytes wait in the
  // filter until the flush tries to send them.
  ASSERT_EQ(q.write(plain(32)), 32);
  EXPECT_EQ(BIO_flush(q.filter), -1);
  EXPECT_TRUE(BIO_should_retry(q.filter));
  EXPECT_TRUE(BIO_should_write(q.filter));
  later.write_room = 1000;
  // The repeated flush takes up where the last one stopped: 32 bytes and one padding block arrive,
  // 48 in all, with nothing lost or sent twice.
  EXPECT_EQ(BIO_flush(q.filter), 1);
  EXPECT_EQ(later.got, envelope(plain(32), 1));
}

TEST(CipherFilter, WithoutACipherNothingPasses) {
  Chain c(BIO_f_cipher(), filtertest::source("0123456789abcdef"));
  char buf[32];
  EXPECT_EQ(BIO_read(c.filter, buf, 32), 0);
  EXPECT_EQ(c.write("abc"), 0);
  // The status starts to matter after a failure like this one: a caller who saw just the 0 from
  // the read could take it for the end of input.
  EXPECT_EQ(BIO_get_cipher_status(c.filter), 0) << "the failed update is recorded";
}

TEST(CipherFilter, OnlyACipherFilterTakesACipher) {
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_NE(mem, nullptr);
  // The setter has to check what kind of stream it was given, and null as well, before it touches
  // any cipher state.
  EXPECT_EQ(BIO_set_cipher(mem, EVP_aes_128_cbc(), u(kKey), u(kIv), 1), 0);
  EXPECT_EQ(BIO_set_cipher(nullptr, EVP_aes_128_cbc(), u(kKey), u(kIv), 1), 0);
  EXPECT_EQ(BIO_write(mem, "abc", 3), 3) << "the memory stage is untouched";
  BIO_free(mem);
}

}  // namespace
