// Host, e-mail and IP address matching from a vector file, the input
// rules of the name arguments, IP address texts both ways, and the e-mail
// and OCSP address lists.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509v3_ipaddr.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/cert_names.h"
#include "tests/x509v3/exts/cert_file.h"

namespace {

// Checks the name matching calls on certificates that are either built from text or loaded from
// disk, and the lists of addresses read out of them. The matching cases and the IP texts come from
// vector files, so most inputs and expected results live there. A kind word in each matching
// record picks the library call through one small dispatcher. The remaining cases are written out
// by hand because a C string cannot carry an embedded NUL, a null pointer or an explicit length.
const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/";

int run(X509 *x, const std::string &kind, const std::string &chk, unsigned int flags) {
  // Length 0 makes the library measure the string itself. A kind that is neither "DNS" nor "email"
  // falls through to the IP check, which takes text rather than raw bytes.
  if (kind == "DNS") return X509_check_host(x, chk.c_str(), 0, flags, nullptr);
  if (kind == "email") return X509_check_email(x, chk.c_str(), 0, flags);
  return X509_check_ip_asc(x, chk.c_str(), flags);
}

TEST(HostMatching, VectorCases) {
  for (const auto &c : qtest::read_kat(kDir + "host.txt")) {
    SCOPED_TRACE(c.where());
    const std::string names = c.has("Pattern") ? c["Kind"] + ":" + c["Pattern"] : "";
    // An e-mail case puts its subject text in the emailAddress attribute (48), any other kind in
    // commonName (13), since those are the subject fields the two checks may fall back on.
    const int subject_nid = c["Kind"] == "email" ? 48 : 13;
    qtest::Cert x = qtest::cert_with_names(names, subject_nid, c.has("Subject") ? c["Subject"] : "");
    ASSERT_TRUE(x);
    // Flags are read as hexadecimal, so "10" means 16. The result is read as signed decimal, which
    // leaves room for negative codes.
    EXPECT_EQ(run(x.get(), c["Kind"], c["Check"], static_cast<unsigned int>(std::stoul(c["Flags"], nullptr, 16))),
              std::stoi(c["Result"]));
  }
}

TEST(HostMatching, NameArgumentsAndPeerName) {
  qtest::Cert server = qtest::load_cert("server.der", kDir);
  ASSERT_TRUE(server);
  char *peer = nullptr;
  // The query differs in case from the stored name and still matches. What comes back in peer is
  // the certificate's own pattern, as an allocated string the caller frees.
  EXPECT_EQ(X509_check_host(server.get(), "Z.W.B.C", 0, 0, &peer), 1);
  ASSERT_NE(peer, nullptr);
  EXPECT_STREQ(peer, "*.w.b.c");
  KRVN_free(peer);
  EXPECT_EQ(X509_check_host(server.get(), "h.b.c", 6, 0, nullptr), 1);  // the NUL counted
  // A NUL is tolerated only as the final counted byte of a longer name. Here it is the second of
  // five bytes, so the answer is -2 for malformed input, not 0 for no match.
  EXPECT_EQ(X509_check_host(server.get(), "h\0b.c", 5, 0, nullptr), -2);
  EXPECT_EQ(X509_check_host(server.get(), nullptr, 0, 0, nullptr), -2);
  // One counted byte that is itself the NUL is refused too, rather than taken for the end of an
  // empty name.
  EXPECT_EQ(X509_check_host(server.get(), "", 1, 0, nullptr), -2);
  EXPECT_EQ(X509_check_email(server.get(), "h.b.c", 0, 0), 0);
  EXPECT_EQ(X509_check_email(server.get(), "a@\0b.c", 4, 0), -2);
  EXPECT_EQ(X509_check_ip(server.get(), reinterpret_cast<const unsigned char *>("\xc0\x00\x02\x01"), 4, 0), 1);
  EXPECT_EQ(X509_check_ip(server.get(), nullptr, 4, 0), -2);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "2001:db8::1", 0), 1);
  // The subject's common name is not consulted beside DNS names...
  EXPECT_EQ(X509_check_host(server.get(), "h.b.c", 0, X509_CHECK_FLAG_NO_WILDCARDS, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "192.0.2.9", 0), 0);
}

TEST(IpAddressText, ParseAndPrint) {
  for (const auto &c : qtest::read_kat(kDir + "ip_text.txt")) {
    SCOPED_TRACE(c.where());
    // Sixteen bytes hold the longest result, an IPv6 address. The returned length tells the
    // families apart, and 0 means the text was refused.
    unsigned char out[16];
    const int len = krvn_a2i_ipadd(out, c["Text"].c_str());
    if (c["Bytes"] == "invalid") {
      EXPECT_EQ(len, 0);
      EXPECT_EQ(a2i_IPADDRESS(c["Text"].c_str()), nullptr);
      continue;
    }
    ASSERT_GT(len, 0);
    EXPECT_EQ(qtest::hex(out, static_cast<size_t>(len)), c["Bytes"]);
    char *text = krvn_ipaddr_to_asc(out, len);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c["Print"]);
    KRVN_free(text);
  }
  // The constraint form stores the address followed by its mask, so IPv4 gives 4 + 4 = 8 bytes.
  // Mixing families or leaving out the mask gives null.
  ASN1_OCTET_STRING *nc = a2i_IPADDRESS_NC("10.0.0.0/255.0.0.0");
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(qtest::hex(ASN1_STRING_get0_data(nc), 8), "0a000000ff000000");
  ASN1_OCTET_STRING_free(nc);
  EXPECT_EQ(a2i_IPADDRESS_NC("10.0.0.0/ffff::"), nullptr);
  EXPECT_EQ(a2i_IPADDRESS_NC("10.0.0.0"), nullptr);
  // A length that fits neither family still yields an allocated text that names the length, not
  // null.
  char *odd = krvn_ipaddr_to_asc(reinterpret_cast<const unsigned char *>("abc"), 3);
  EXPECT_STREQ(odd, "<invalid length=3>");
  KRVN_free(odd);
}

TEST(AddressLists, EmailAndOcsp) {
  qtest::Cert x = qtest::cert_with_names("email:b@b.c, email:a@b.c, DNS:a.b.c, email:z@b.c", 48, "a@b.c");
  ASSERT_TRUE(x);
  KORVANE_STACK_OF(KORVANE_STRING) *list = X509_get1_email(x.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_KORVANE_STRING_num(list), 3);
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 0), "a@b.c");
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 1), "b@b.c");
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 2), "z@b.c");
  X509_email_free(list);

  EXPECT_EQ(X509_get1_ocsp(x.get()), nullptr);
  // Of the three access descriptions only the two OCSP ones are returned, in their stored order.
  ASSERT_TRUE(qtest::set_ext(x.get(), 177, "OCSP;URI:http://ocsp.b.c/, caIssuers;URI:http://ca.b.c/, OCSP;URI:http://o2.b.c/"));
  list = X509_get1_ocsp(x.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_KORVANE_STRING_num(list), 2);
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 0), "http://ocsp.b.c/");
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 1), "http://o2.b.c/");
  X509_email_free(list);

  X509_REQ *req = X509_REQ_new();
  X509_NAME_add_entry_by_NID(X509_REQ_get0_subject_name(req), 48, MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("r@b.c"), -1, -1, 0);
  list = X509_REQ_get1_email(req);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_KORVANE_STRING_num(list), 1);
  EXPECT_STREQ(sk_KORVANE_STRING_value(list, 0), "r@b.c");
  X509_email_free(list);
  X509_REQ_free(req);
}

}  // namespace
