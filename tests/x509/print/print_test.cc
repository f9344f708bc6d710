// Dumps compared byte for byte: certtool's certificate and list against
// golden files (whose field values tools/vectors/x509_print/agree.py holds
// against certtool's own dump), and the edge cases of each layout against
// the texts their format strings give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;

// What f writes into a memory stream, and f's result.
template <typename F>
std::string dump(F f, int want = 1) {
  // The bytes are copied into the string before BIO_free, because BIO_get_mem_data hands out a
  // pointer into the stream's own buffer. A result other than want is a non-fatal failure, so the
  // text still reaches the caller for comparison. Callers that expect the print to fail pass 0.
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(f(b), want);
  char *data = nullptr;
  const long len = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(len));
  BIO_free(b);
  return s;
}

std::string golden(const std::string &name) {
  const Bytes b = qtest::read_vector("x509_print/" + name);
  return std::string(b.begin(), b.end());
}

// Every part but the ones kept.
unsigned long only(unsigned long kept) { return ~kept & 0x1FFFUL; }

TEST(CertPrint, CerttoolCertificateMatchesGolden) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  const std::string full = golden("rsa_v3.txt");
  EXPECT_EQ(dump([&](BIO *b) { return X509_print(b, x.get()); }), full);

  // Without header, signature and trust data the dump runs from the
  // version line to the end of the extensions.
  const std::string body = dump([&](BIO *b) {
    return X509_print_ex(b, x.get(), 0, X509_FLAG_NO_HEADER | X509_FLAG_NO_SIGDUMP | X509_FLAG_NO_AUX);
  });
  // Both ends are cut at line starts: the searched texts include their leading spaces. The second
  // search begins at the extensions heading, because a more deeply indented line with the same
  // words earlier in the dump would also contain "    Signature Algorithm:" and cut the text
  // short.
  const size_t from = full.find("        Version:");
  const size_t to = full.find("    Signature Algorithm:", full.find("X509v3 extensions"));
  EXPECT_EQ(body, full.substr(from, to - from));

  EXPECT_EQ(dump([&](BIO *b) { return X509_ocspid_print(b, x.get()); }),
            "        Subject OCSP hash: 54A2C430E085BEAB2736CBCE34C6D1FE4E1755ED\n"
            "        Public key OCSP hash: EE8BD6C96B1B573EB23D6197DF264F0204F5B1BF\n");
  // Without a stream the printer reports failure through its result.
  EXPECT_EQ(X509_ocspid_print(nullptr, x.get()), 0);
}

TEST(CertPrint, SerialAndVersionLayouts) {
  struct Case {
    Bytes content;
    bool negative;
    const char *line;
  };
  // The content bytes are the magnitude and the flag is the sign. Four bytes, 0x12345678, come out
  // as decimal 305419896 with the hex beside it. Five bytes switch to colon-separated hex on a
  // line of their own, whatever the width of long. A negative serial shows a minus sign in the
  // short form and the word (Negative) in the long one.
  const std::vector<Case> cases = {
      {{0x12, 0x34, 0x56, 0x78}, false, "        Serial Number: 305419896 (0x12345678)\n"},
      {{0x01, 0x02, 0x03, 0x04, 0x05}, false, "        Serial Number:\n            01:02:03:04:05\n"},
      {{0x80}, true, "        Serial Number: -128 (-0x80)\n"},
      {{0x01, 0x02, 0x03, 0x04, 0x05}, true, "        Serial Number:\n             (Negative)01:02:03:04:05\n"},
  };
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  for (const Case &c : cases) {
    ASN1_INTEGER *serial = ASN1_INTEGER_new();
    // The magnitude goes in as raw bytes and the sign is carried by the string's type alone, so
    // content 0x80 with the negative type means -128.
    ASN1_STRING_set(serial, c.content.data(), static_cast<int>(c.content.size()));
    serial->type = c.negative ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER;
    ASSERT_EQ(X509_set_serial_number(x.get(), serial), 1);
    // The serial is freed before the dump, so what gets printed is the certificate's own copy.
    ASN1_INTEGER_free(serial);
    // The print flags name parts to leave out, so only() sets each of the low 13 bits but the
    // given one. With X509_FLAG_NO_SERIAL left clear the serial is the single part printed, and
    // the dump can be compared as a whole.
    EXPECT_EQ(dump([&](BIO *b) { return X509_print_ex(b, x.get(), 0, only(X509_FLAG_NO_SERIAL)); }), c.line);
  }

  // The version is written straight into the certificate's field. X.509 stores v1 to v3 as 0 to 2,
  // so 5 has no version name and the dump shows the stored number itself, not the number plus one.
  ASN1_INTEGER_set(x->cert_info.version, 5);
  EXPECT_EQ(dump([&](BIO *b) { return X509_print_ex(b, x.get(), 0, only(X509_FLAG_NO_VERSION)); }),
            "        Version: Unknown (5)\n");
}

TEST(CertPrint, MultiLineNamesStartOnTheirOwnLine) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  // The name flags reach the issuer line here. With the multi-line separator the heading ends its
  // line at once, and each part of the name follows on its own line, indented by 12.
  EXPECT_EQ(dump([&](BIO *b) { return X509_print_ex(b, x.get(), XN_FLAG_SEP_MULTILINE, only(X509_FLAG_NO_ISSUER)); }),
            "        Issuer:\n            CN=server.example.org\n            O=Acme Corporation\n"
            "            C=DE\n");
}

TEST(CertPrint, SignatureHexDumpLines) {
  // Each byte equals its offset, so a line's text tells where in the value it was taken from.
  Bytes bytes(256);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  ASN1_STRING *sig = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  ASN1_STRING_set(sig, bytes.data(), static_cast<int>(bytes.size()));
  const std::string text = dump([&](BIO *b) { return X509_signature_hex_dump(b, sig, 8); });
  ASN1_STRING_free(sig);
  // 256 = 14 lines of 18 bytes and one of 4.
  std::vector<std::string> lines;
  // Cuts the dump into lines without their newlines. Each line, the last one included, has to end
  // in a newline for the loop to move on and stop.
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(lines.size(), 15u);
  // A full line ends in a colon because the break comes after the separator. Its width is
  // therefore 8 for the indent plus 18 times 3, which is 62. The last byte of the value has no
  // colon after it: the final line starts at offset 252, 0xfc, and ends in a bare ff.
  EXPECT_EQ(lines[0], "        00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:");
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(lines[i].size(), 8 + 18 * 3u) << i;
  EXPECT_EQ(lines[14], "        fc:fd:fe:ff");

  // An algorithm without a signature printer, with and without a value.
  X509_ALGOR *alg = X509_ALGOR_new();
  // The algorithm takes over the object, so the object has no free of its own here. The second
  // argument 1 makes OBJ_txt2obj accept dotted numbers only.
  X509_ALGOR_set0(alg, OBJ_txt2obj("1.2.3.4", 1), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(dump([&](BIO *b) { return X509_signature_print(b, alg, nullptr); }),
            "    Signature Algorithm: 1.2.3.4\n");
  ASN1_STRING *two = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  ASN1_STRING_set(two, "\xab\xcd", 2);
  EXPECT_EQ(dump([&](BIO *b) { return X509_signature_print(b, alg, two); }),
            "    Signature Algorithm: 1.2.3.4\n    Signature Value:\n        ab:cd\n");
  ASN1_STRING_free(two);
  X509_ALGOR_free(alg);
}

TEST(CertPrint, TrustSettings) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  // A certificate without trust data prints nothing, yet the call still returns 1, which dump
  // checks by default.
  EXPECT_EQ(dump([&](BIO *b) { return X509_aux_print(b, x.get(), 0); }), "");
  ASN1_OBJECT *server = OBJ_txt2obj("serverAuth", 0);
  ASN1_OBJECT *client = OBJ_txt2obj("clientAuth", 0);
  // The add1 and set1 calls leave the caller's objects with the caller, which is why server and
  // client are freed at the end. The alias length of -1 means the text runs to its terminating
  // zero.
  X509_add1_trust_object(x.get(), server);
  X509_add1_trust_object(x.get(), client);
  X509_alias_set1(x.get(), reinterpret_cast<const unsigned char *>("my server"), -1);
  const unsigned char id[] = {0x0a, 0xbc, 0xff};
  X509_keyid_set1(x.get(), id, 3);
  // The indent of 2 applies to the headings, and the uses sit two columns deeper. Once trust data
  // exists, an empty reject list gets its own sentence instead of being skipped.
  EXPECT_EQ(dump([&](BIO *b) { return X509_aux_print(b, x.get(), 2); }),
            "  Trusted Uses:\n    TLS Web Server Authentication, TLS Web Client Authentication\n"
            "  No Rejected Uses.\n  Alias: my server\n  Key Id: 0A:BC:FF\n");
  ASN1_OBJECT_free(server);
  ASN1_OBJECT_free(client);
}

TEST(CrlPrint, CerttoolListMatchesGoldenAndMissingNextUpdate) {
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  // Decoding moves p forward, so a separate pointer is used and der keeps its start.
  const unsigned char *p = der.data();
  X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(dump([&](BIO *b) { return X509_CRL_print(b, crl); }), golden("crl.txt"));
  X509_CRL_free(crl);

  // A list filled in by hand, with no version, next update or revoked entries. The missing version
  // counts as v1, printed as 1 with the stored value 0x0.
  X509_CRL *bare = X509_CRL_new();
  ASN1_TIME *t = ASN1_UTCTIME_set(nullptr, 0);
  X509_CRL_set1_lastUpdate(bare, t);
  X509_ALGOR_set0(&bare->sig_alg, OBJ_txt2obj("1.2.3.4", 1), V_ASN1_UNDEF, nullptr);
  const std::string text = dump([&](BIO *b) { return X509_CRL_print(b, bare); });
  EXPECT_NE(text.find("        Version 1 (0x0)\n"), std::string::npos) << text;
  // Searching for the lines as one block also shows that nothing is printed between the missing
  // next update and the sentence about revoked entries. Time 0 is the Unix epoch, and its
  // one-digit day is padded with a space.
  EXPECT_NE(text.find("        Last Update: Jan  1 00:00:00 1970 GMT\n        Next Update: NONE\n"
                      "No Revoked Certificates.\n"),
            std::string::npos)
      << text;
  ASN1_TIME_free(t);
  X509_CRL_free(bare);
}

TEST(ReqPrint, AttributesPadToColumn25) {
  X509_REQ *req = X509_REQ_new();
  const int nid_challenge = OBJ_txt2nid("challengePassword");
  const unsigned long attrs_only = only(X509_FLAG_NO_ATTRIBUTES);
  EXPECT_EQ(dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, attrs_only); }),
            "        Attributes:\n            (none)\n");

  // Shown in clear: its holder put it into the request.
  ASSERT_EQ(X509_REQ_add1_attr_by_NID(req, nid_challenge, V_ASN1_UTF8STRING,
                                      reinterpret_cast<const unsigned char *>("s3cret"), 6),
            1);
  // An OCTET STRING value is not shown as text. The line says so and the dump goes on, still
  // returning 1. Names are padded to 25 characters after an indent of 12: challengePassword has 17
  // and gets 8 spaces, unstructuredName has 16 and gets 9.
  X509_REQ_add1_attr_by_NID(req, OBJ_txt2nid("unstructuredName"), V_ASN1_OCTET_STRING,
                            reinterpret_cast<const unsigned char *>("x"), 1);
  EXPECT_EQ(dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, attrs_only); }),
            "        Attributes:\n"
            "            challengePassword        :s3cret\n"
            "            unstructuredName         :unable to print attribute\n");

  // Type 0 with no data creates an attribute whose value set is empty. The request stores a copy,
  // so this one is freed right after adding. The queue is cleared next so that the failing dump's
  // error is the one entry left to compare.
  X509_ATTRIBUTE *empty = X509_ATTRIBUTE_create_by_NID(nullptr, OBJ_txt2nid("contentType"), 0, nullptr, -1);
  ASSERT_NE(empty, nullptr);
  X509_REQ_add1_attr(req, empty);
  X509_ATTRIBUTE_free(empty);
  ERR_clear_error();
  dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, attrs_only); }, 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_INVALID_ATTRIBUTES, ""}));

  // The attribute without a value is still in the request. Attributes are switched off for this
  // dump, so it returns 1 again. Stored version 0 is shown as 1.
  ASSERT_EQ(X509_REQ_set_version(req, 0), 1);
  EXPECT_EQ(dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, only(X509_FLAG_NO_VERSION | X509_FLAG_NO_HEADER)); }),
            "Certificate Request:\n    Data:\n        Version: 1 (0x0)\n");
  X509_REQ_free(req);
}

TEST(ReqPrint, RequestedExtensionsAndAnUnreadableKey) {
  X509_REQ *req = X509_REQ_new();
  X509_EXTENSIONS *exts = sk_X509_EXTENSION_new_null();
  // The "critical," prefix sets the extension's critical flag and the rest is its value. The stack
  // owns the pushed extension, and both can be freed once the request has stored the extensions in
  // its own form.
  sk_X509_EXTENSION_push(exts, X509V3_EXT_conf_nid(nullptr, nullptr, OBJ_txt2nid("basicConstraints"), "critical,CA:TRUE"));
  ASSERT_EQ(X509_REQ_add_extensions(req, exts), 1);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  EXPECT_EQ(dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, only(X509_FLAG_NO_EXTENSIONS)); }),
            "            Requested Extensions:\n"
            "                X509v3 Basic Constraints: critical\n"
            "                    CA:TRUE\n");
  // The extension request is no attribute of its own in the dump.
  EXPECT_EQ(dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, only(X509_FLAG_NO_ATTRIBUTES)); }),
            "        Attributes:\n");

  // The key bytes come from the library's allocator because X509_PUBKEY_set0_parts takes them over
  // and they are later freed with the request.
  unsigned char *bits = static_cast<unsigned char *>(KRVN_malloc(2));
  bits[0] = 1;
  bits[1] = 2;
  ASSERT_EQ(X509_PUBKEY_set0_parts(req->req_info.pubkey, OBJ_txt2obj("1.2.3.4", 1), V_ASN1_UNDEF, nullptr, bits, 2), 1);
  const std::string text = dump([&](BIO *b) { return X509_REQ_print_ex(b, req, 0, only(X509_FLAG_NO_PUBKEY)); });
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. What
  // the dump writes after the message is left open.
  EXPECT_EQ(text.rfind("        Subject Public Key Info:\n            Public Key Algorithm: 1.2.3.4\n"
                       "            Unable to load Public Key\n",
                       0),
            0u)
      << text;
  ERR_clear_error();
  X509_REQ_free(req);
}

}  // namespace
