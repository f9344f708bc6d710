// Signature-scheme lists: from text (the vector file), from pairs of
// object numbers, as received, and through the control commands of
// contexts, connections and the null context.
#include <gtest/gtest.h>

#include <sstream>

#include "include/internal/ssl_ctrl.h"
#include "tests/ssl/sigalgs/sigalgs_support.h"
#include "tests/support/kat_file.h"

using namespace qtest::sigalgs;
namespace c = krvn::ssl::ctrl;

namespace {

Points parse_points(const std::string &text) {
  Points out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(static_cast<uint16_t>(std::stoul(word, nullptr, 16)));
  return out;
}

TEST(SigalgLists, FromText) {
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/sigalgs/text_lists.txt")) {
    SCOPED_TRACE(k.where());
    On on(TLS_any_version_method());
    CERT *cert = on.ctx()->cert;
    char *text = const_cast<char *>(k["List"].c_str());
    const bool fails = k["Sigalgs"] == "Fail";
    ERR_clear_error();
    EXPECT_EQ(SSL_CTX_control(on.ctx(), c::SET_SIGALGS_LIST, 0, text), fails ? 0 : 1);
    EXPECT_EQ(points(cert->conf_sigalgs, cert->conf_sigalgslen), fails ? Points{} : parse_points(k["Sigalgs"]));
    // The same text only checked, without a context.
    EXPECT_EQ(SSL_CTX_control(nullptr, c::SET_CLIENT_SIGALGS_LIST, 0, text), fails ? 0 : 1);
    ERR_clear_error();
  }
}

// Each command fills its own list of its own record, and a failed text
// leaves the list before it.
TEST(SigalgLists, CommandsReachTheirOwnList) {
  On on(TLS_any_version_method());
  char rsa[] = "RSA+SHA256", ec[] = "ECDSA+SHA384", bad[] = "bogus";
  ASSERT_EQ(SSL_CTX_control(on.ctx(), c::SET_CLIENT_SIGALGS_LIST, 0, rsa), 1);
  ASSERT_EQ(SSL_control(on.ssl(), c::SET_SIGALGS_LIST, 0, ec), 1);
  EXPECT_EQ(points(on.ctx()->cert->client_sigalgs, on.ctx()->cert->client_sigalgslen), Points{0x0401});
  EXPECT_EQ(on.ctx()->cert->conf_sigalgs, nullptr);
  CERT *own = on->cert;
  EXPECT_EQ(points(own->conf_sigalgs, own->conf_sigalgslen), Points{0x0503});
  EXPECT_EQ(SSL_control(on.ssl(), c::SET_SIGALGS_LIST, 0, bad), 0);
  EXPECT_EQ(points(own->conf_sigalgs, own->conf_sigalgslen), Points{0x0503});
  ERR_clear_error();
}

// Pairs of (digest, key type) numbers: the first matching row each; an
// odd count or a pair without a row changes nothing.
TEST(SigalgLists, FromObjectNumberPairs) {
  On on(TLS_any_version_method());
  CERT *cert = on->cert;
  int pairs[] = {672, 6, 673, 408, 674, 912};
  ASSERT_EQ(SSL_control(on.ssl(), c::SET_CLIENT_SIGALGS, 6, pairs), 1);
  EXPECT_EQ(points(cert->client_sigalgs, cert->client_sigalgslen), (Points{0x0401, 0x0503, 0x0806}));
  EXPECT_EQ(SSL_control(on.ssl(), c::SET_CLIENT_SIGALGS, 5, pairs), 0);
  int no_row[] = {672, 6, 4, 408};  // ECDSA with MD5
  EXPECT_EQ(SSL_control(on.ssl(), c::SET_CLIENT_SIGALGS, 4, no_row), 0);
  EXPECT_EQ(points(cert->client_sigalgs, cert->client_sigalgslen), (Points{0x0401, 0x0503, 0x0806}));
  EXPECT_EQ(cert->conf_sigalgs, nullptr);
}

// Nothing usable in the text: the text is named in the error.
TEST(SigalgLists, AnEmptyResultNamesTheText) {
  ERR_clear_error();
  char text[] = "?bogus";
  EXPECT_EQ(SSL_CTX_control(nullptr, c::SET_SIGALGS_LIST, 0, text), 0);
  const char *data = nullptr;
  int flags = 0;
  const unsigned long e = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_STREQ(data, "No valid signature algorithms in '?bogus'");
  ERR_clear_error();
}

// A received list replaces the old one; an empty or odd-length one is
// refused and leaves it. Methods without schemes store nothing.
TEST(SigalgLists, ReceivedLists) {
  On on(TLS_any_version_method());
  const unsigned char two[] = {0x08, 0x07, 0x04, 0x03}, odd[] = {0x08, 0x07, 0x04};
  PACKET pkt;
  packet_buf_init(&pkt, two, sizeof two);
  ASSERT_EQ(tls1_save_sigalgs(on.sc(), &pkt, 0), 1);
  packet_buf_init(&pkt, odd, sizeof odd);
  EXPECT_EQ(tls1_save_sigalgs(on.sc(), &pkt, 0), 0);
  packet_buf_init(&pkt, two, 0);
  EXPECT_EQ(tls1_save_sigalgs(on.sc(), &pkt, 1), 0);
  EXPECT_EQ(points(on->s3.tmp.peer_sigalgs, on->s3.tmp.peer_sigalgslen), (Points{0x0807, 0x0403}));
  EXPECT_EQ(on->s3.tmp.peer_cert_sigalgs, nullptr);

  On old(tlsv1_1_server_method());
  packet_buf_init(&pkt, two, sizeof two);
  EXPECT_EQ(tls1_save_sigalgs(old.sc(), &pkt, 0), 1);
  EXPECT_EQ(old->s3.tmp.peer_sigalgs, nullptr);
}

}  // namespace
