// The reliable filter with digests whose state lives in the envelope
// context (application-built records over the block hashes): the framing
// on the wire, reading it back, and a reader that stops at the first block
// or header that fails its check.
#include <gtest/gtest.h>

#include <string>

#include "filter_chain.h"
#include "include/korvane/evp.h"
#include "include/korvane/md4.h"
#include "include/korvane/md5.h"
#include "tests/support/digest_feed.h"

namespace {

using filtertest::Chain;
using filtertest::Stage;

template <typename Ctx, int (*Init)(Ctx *), int (*Update)(Ctx *, const void *, size_t),
          int (*Final)(unsigned char *, Ctx *)>
EVP_MD *record(int type) {
  EVP_MD *md = EVP_MD_meth_new(type, 0);
  EVP_MD_meth_set_result_size(md, 16);
  EVP_MD_meth_set_input_blocksize(md, 64);
  EVP_MD_meth_set_app_datasize(md, sizeof(Ctx));
  EVP_MD_meth_set_init(md, [](EVP_MD_CTX *c) { return Init(static_cast<Ctx *>(EVP_MD_CTX_get0_md_data(c))); });
  EVP_MD_meth_set_update(md, [](EVP_MD_CTX *c, const void *d, size_t n) {
    return Update(static_cast<Ctx *>(EVP_MD_CTX_get0_md_data(c)), d, n);
  });
  EVP_MD_meth_set_final(md, [](EVP_MD_CTX *c, unsigned char *out) {
    return Final(out, static_cast<Ctx *>(EVP_MD_CTX_get0_md_data(c)));
  });
  return md;
}

class ReliableFilter : public ::testing::Test {
 protected:
  ReliableFilter()
      : md5_(record<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>(4301)),
        md4_(record<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>(4302)) {}
  ~ReliableFilter() override {
    EVP_MD_meth_free(md5_);
    EVP_MD_meth_free(md4_);
  }

  // What a writer with `md` sends for `data`, written in pieces of `piece`
  // and flushed.
  std::string framed(const std::string &data, size_t piece, const EVP_MD *md = nullptr) {
    Stage s;
    Chain c(BIO_f_reliable(), stages_.make(&s));
    EXPECT_EQ(BIO_set_md(c.filter, md != nullptr ? md : md5_), 1);
    for (size_t at = 0; at < data.size(); at += piece)
      EXPECT_EQ(c.write(data.substr(at, piece)), static_cast<int>(std::min(piece, data.size() - at)));
    EXPECT_EQ(BIO_flush(c.filter), 1);
    return s.got;
  }

  struct Read {
    std::string data;
    long status;
  };
  Read unframed(const std::string &wire, int piece, const EVP_MD *md = nullptr) {
    Chain c(BIO_f_reliable(), filtertest::source(wire));
    EXPECT_EQ(BIO_set_md(c.filter, md != nullptr ? md : md5_), 1);
    int last = 1;
    Read r{c.read_all(piece, &last), BIO_ctrl(c.filter, BIO_CTRL_INFO, 0, nullptr)};
    EXPECT_EQ(last, 0);
    return r;
  }

  static std::string data(size_t n) {
    const qtest::Bytes b = qtest::pseudo_random(n, 4096);
    return std::string(b.begin(), b.end());
  }
  static uint32_t length_at(const std::string &w, size_t at) {
    const auto *p = reinterpret_cast<const unsigned char *>(w.data() + at);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }

  filtertest::StageBio stages_;
  EVP_MD *md5_;
  EVP_MD *md4_;
};

TEST_F(ReliableFilter, FramesHeaderAndBlocksAndReadsThemBack) {
  const std::string in = data(10000);
  const std::string wire = framed(in, 10000);
  ASSERT_EQ(wire.size(), 32u + 2 * (4 + 4096 + 16) + (4 + 1808 + 16));
  EXPECT_EQ(length_at(wire, 32), 4096u);
  EXPECT_EQ(length_at(wire, 32 + 4116), 4096u);
  EXPECT_EQ(length_at(wire, 32 + 2 * 4116), 1808u);
  EXPECT_EQ(wire.substr(36, 4096), in.substr(0, 4096)) << "contents travel as they are";

  // The header's check: the digest started from the nonce as its state.
  MD5_CTX m;
  MD5_Init(&m);
  std::memcpy(&m, wire.data(), 16);
  MD5_Update(&m, "Every reliable stream starts with this checked text.", 52);
  unsigned char check[16];
  MD5_Final(check, &m);
  EXPECT_EQ(wire.substr(16, 16), std::string(reinterpret_cast<char *>(check), 16));

  for (int piece : {1000, 4096, 20000}) {
    const Read r = unframed(wire, piece);
    EXPECT_EQ(r.data, in) << "pieces of " << piece;
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_NE(framed(in, 10000).substr(0, 16), wire.substr(0, 16)) << "every stream has its own nonce";
}

TEST_F(ReliableFilter, BlockBordersAndFlushes) {
  const std::string full = framed(data(4096), 4096);
  EXPECT_EQ(full.size(), 32u + 4116) << "the flush sends the waiting block and no empty one";
  const std::string more = framed(data(4100), 1000);
  ASSERT_EQ(more.size(), 4172u);
  EXPECT_EQ(unframed(more, 5000).data, data(4100)) << "the second block is checked from the buffer";

  // A flush with nothing written since the last one sends nothing more.
  Stage s;
  Chain c(BIO_f_reliable(), stages_.make(&s));
  ASSERT_EQ(BIO_set_md(c.filter, md5_), 1);
  ASSERT_EQ(c.write("abc"), 3);
  EXPECT_EQ(BIO_pending(c.filter), 0) << "no block is out: passed on";
  ASSERT_EQ(BIO_flush(c.filter), 1);
  ASSERT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(s.got.size(), 32u + 4 + 3 + 16);
}

TEST_F(ReliableFilter, ReaderStopsBeforeTheFirstBlockThatFailsItsCheck) {
  const std::string in = data(10000);
  const std::string wire = framed(in, 10000);
  const struct {
    size_t at;
    size_t good;
  } cases[] = {
      {5, 0},                       // nonce
      {20, 0},                      // header check bytes
      {34, 0},                      // first length field
      {36 + 100, 0},                // first block's contents
      {32 + 4100 + 3, 0},           // first block's check bytes
      {32 + 4116 + 4 + 4095, 4096},  // second block's last content byte
      {wire.size() - 1, 8192},      // last check byte
  };
  for (const auto &t : cases) {
    std::string bad = wire;
    bad[t.at] = static_cast<char>(bad[t.at] ^ 0x20);
    for (int piece : {777, 20000}) {
      const Read r = unframed(bad, piece);
      EXPECT_EQ(r.data, in.substr(0, t.good)) << "changed at " << t.at;
      EXPECT_EQ(r.status, 0) << "changed at " << t.at;
    }
  }
  // A length field beyond any block is a broken stream, not a wait.
  std::string longer = wire;
  longer[32 + 2] = 0x10;
  longer[32 + 3] = 0x01;
  EXPECT_EQ(unframed(longer, 20000).status, 0);

  const Read other = unframed(wire, 20000, md4_);
  EXPECT_EQ(other.data, "");
  EXPECT_EQ(other.status, 0);
}

TEST_F(ReliableFilter, DigestsWithoutStateInTheContextAreRefused) {
  EVP_MD *fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  ASSERT_NE(fetched, nullptr);
  Stage s;
  Chain c(BIO_f_reliable(), stages_.make(&s));
  EXPECT_EQ(BIO_set_md(c.filter, fetched), 0);
  EXPECT_EQ(BIO_ctrl(c.filter, BIO_CTRL_INFO, 0, nullptr), 0) << "the stream reports broken";
  EXPECT_LE(c.write("abc"), 0);
  EXPECT_EQ(s.got, "");
  EVP_MD_free(fetched);
}

TEST_F(ReliableFilter, NextStageRetriesAndRefusals) {
  // Bytes already framed count as taken, so a retried write sends the rest.
  const std::string in = data(10000);
  Stage s;
  s.write_room = 5000;
  s.retry = true;
  Chain c(BIO_f_reliable(), stages_.make(&s));
  ASSERT_EQ(BIO_set_md(c.filter, md5_), 1);
  const int took = c.write(in);
  ASSERT_GT(took, 0);
  EXPECT_TRUE(BIO_should_retry(c.filter));
  s.write_room = 1 << 30;
  ASSERT_EQ(c.write(in.substr(static_cast<size_t>(took))), static_cast<int>(in.size()) - took);
  ASSERT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(unframed(s.got, 3000).data, in);

  // Taking nothing without asking for a retry ends the flush with 0.
  Stage full;
  full.write_room = 40;
  Chain w(BIO_f_reliable(), stages_.make(&full));
  ASSERT_EQ(BIO_set_md(w.filter, md5_), 1);
  ASSERT_EQ(w.write("abc"), 3);
  EXPECT_EQ(BIO_flush(w.filter), 0);
  EXPECT_EQ(BIO_ctrl(w.filter, BIO_CTRL_INFO, 0, nullptr), 0);
}

}  // namespace
