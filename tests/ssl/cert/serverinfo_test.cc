// Server-info data: version-1 and version-2 buffers and PEM files onto the
// current slot, the refusals of malformed data, the lookup of one
// extension and what a client may send in one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"

using namespace qtest::cert;

namespace {

using Bytes = std::vector<unsigned char>;
using ServerInfo = CertTest;

Bytes stored(const CERT_PKEY *k) { return Bytes(k->serverinfo, k->serverinfo + k->serverinfo_length); }

// One version-1 record of type 0xFF02 in the file is kept as version 2 of
// context 0x1D0.
TEST_F(ServerInfo, VersionOneFileBlock) {
  const std::string f = cert_fixture("serverinfo_v1.pem");
  ASSERT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), f.c_str()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  const CERT_PKEY *k = ctx_->cert->key;
  const Bytes want = {0x00, 0x00, 0x01, 0xD0, 0xFF, 0x02, 0x00, 0x04, 1, 2, 3, 4};
  EXPECT_EQ(stored(k), want);
  const unsigned char *data = nullptr;
  size_t len = 0;
  EXPECT_EQ(serverinfo_find_extension(k->serverinfo, k->serverinfo_length, 0xFF02, &data, &len), 1);
  EXPECT_EQ(Bytes(data, data + len), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(serverinfo_find_extension(k->serverinfo, k->serverinfo_length, 18, &data, &len), 0);
  EXPECT_EQ(serverinfo_find_extension(k->serverinfo, k->serverinfo_length - 1, 18, &data, &len), -1);
  EXPECT_EQ(serverinfo_find_extension(nullptr, 0, 18, &data, &len), -1);
}

TEST_F(ServerInfo, RefusedFiles) {
  const struct {
    const char *file;
    int reason;
  } rows[] = {
      {"serverinfo_short.pem", SSL_R_PEM_NAME_TOO_SHORT},
      {"serverinfo_badprefix.pem", SSL_R_PEM_NAME_BAD_PREFIX},
      {"serverinfo_v2_badlen.pem", SSL_R_BAD_DATA},
      {"no_certs.pem", SSL_R_NO_PEM_EXTENSIONS},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.file);
    const std::string f = cert_fixture(r.file);
    EXPECT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), f.c_str()), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, r.reason, ""}));
  }
  EXPECT_EQ(ctx_->cert->key->serverinfo, nullptr);
}

// Buffers: version 1 gains the context, version 2 is kept as it is, and a
// buffer that does not end on a record is refused with the old data kept.
// Each record's type becomes a server extension of the context, so every
// buffer names types of its own.
TEST_F(ServerInfo, Buffers) {
  const unsigned char v1[] = {0x00, 0x12, 0x00, 0x02, 0xAB, 0xCD};
  ASSERT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), v1, sizeof v1), 1);
  EXPECT_EQ(stored(ctx_->cert->key), (Bytes{0, 0, 1, 0xD0, 0x00, 0x12, 0x00, 0x02, 0xAB, 0xCD}));
  const unsigned char v2[] = {0x00, 0x00, 0x10, 0x00, 0xFF, 0x12, 0x00, 0x00,   // empty, context 0x1000
                              0x00, 0x00, 0x01, 0xD0, 0xFF, 0x05, 0x00, 0x01, 7};
  ASSERT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), SSL_SERVERINFOV2, v2, sizeof v2), 1);
  EXPECT_EQ(stored(ctx_->cert->key), Bytes(v2, v2 + sizeof v2));
  for (size_t cut : {sizeof v2 - 1, size_t{3}, size_t{10}}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), SSL_SERVERINFOV2, v2, cut), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_SERVERINFO_DATA, ""}));
  }
  EXPECT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), 3, v2, sizeof v2), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_SERVERINFO_DATA, ""}));
  EXPECT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), v1, 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
  EXPECT_EQ(stored(ctx_->cert->key), Bytes(v2, v2 + sizeof v2));
  const unsigned char *data = nullptr;
  size_t len = 0;
  EXPECT_EQ(serverinfo_find_extension(v2, sizeof v2, 0xFF05, &data, &len), 1);
  EXPECT_EQ(Bytes(data, data + len), Bytes{7});
}

TEST(ServerInfoParse, ClientDataIsADecodeError) {
  const unsigned char in[] = {1, 2, 3};
  int al = -1;
  EXPECT_EQ(serverinfo_srv_parse_cb(nullptr, 18, in, sizeof in, &al, nullptr), 0);
  EXPECT_EQ(al, SSL_AD_DECODE_ERROR);
  al = -1;
  EXPECT_EQ(serverinfoex_srv_parse_cb(nullptr, 18, 0x1D0, in, sizeof in, nullptr, 0, &al, nullptr), 0);
  EXPECT_EQ(al, SSL_AD_DECODE_ERROR);
  al = -1;
  EXPECT_EQ(serverinfo_srv_parse_cb(nullptr, 18, in, 0, &al, nullptr), 1);
  EXPECT_EQ(serverinfoex_srv_parse_cb(nullptr, 18, 0x1D0, in, 0, nullptr, 0, &al, nullptr), 1);
  EXPECT_EQ(al, -1);
}

}  // namespace
