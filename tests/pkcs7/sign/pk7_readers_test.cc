// Independent readers read our messages: certtool's information listing
// and python3-asn1crypto's strict decoder, which reports the signers, their
// signed attributes, the recipients and the content cipher.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/pkcs7/pk7_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

#if defined(QUORIX_CERTTOOL) && defined(QUORIX_SYSTEM_PYTHON3)
using qtest::BioPtr;
using qtest::Bytes;
using qtest::P7Ptr;

// Hands a message to two outside programs, so that a mistake shared by this library's encoder and
// decoder cannot hide. read_by_both writes the DER to a temporary file, has run execute each
// program on it, and returns both outputs and exit statuses in a Read. The tests then look for
// expected lines in that text and skip the Python part when its module is absent. All of it is
// compiled only when both programs are configured.
struct Read {
  int certtool_rc;
  std::string certtool;
  int python_rc;
  std::string python;
};

// Folds the command's error output into the returned text, which is how a missing Python module is
// noticed and how failures get their message. The status is -1 if the command could not be
// started, otherwise what pclose gives, where 0 means success.
std::string run(const std::string &cmd, int *rc) {
  FILE *peer = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  *rc = -1;
  if (peer == nullptr) return out;
  // ch is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
  *rc = pclose(peer);
  return out;
}

Read read_by_both(const PKCS7 *p7) {
  qtest::TempFolder dir("pk7_read");
  const std::string msg = (dir.path() / "msg.der").string();
  const Bytes der = qtest::p7_der(p7);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before either program opens it.
  std::ofstream(msg, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
  Read r{};
  r.certtool = run(std::string(QUORIX_CERTTOOL) + " --p7-info --inder --infile " + msg, &r.certtool_rc);
  r.python = run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR + "/pkcs7/read_structure.py " + msg,
                 &r.python_rc);
  return r;
}

TEST(Pkcs7Readers, SignedDataWithTwoSigners) {
  qtest::CertPtr first = qtest::load_cert("pkcs7/signer_cert.der");
  qtest::Pkey first_key = qtest::load_key("pkcs7/signer_key.der");
  qtest::CertPtr second = qtest::load_cert("pkcs7/second_cert.der");
  qtest::Pkey second_key = qtest::load_key("pkcs7/second_key.der");
  const Bytes content = qtest::text_bytes("content\n");
  BioPtr in = qtest::mem_of(content);
  // PKCS7_PARTIAL leaves the message open without content, so a second signer can join before
  // PKCS7_final digests the content and signs for both.
  P7Ptr p7(PKCS7_sign(first.get(), first_key.get(), nullptr, nullptr, PKCS7_PARTIAL | PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  // The null digest asks for the key's default, seen below as sha256. PKCS7_NOSMIMECAP leaves the
  // capabilities out for this signer alone.
  ASSERT_NE(PKCS7_sign_add_signer(p7.get(), second.get(), second_key.get(), nullptr, PKCS7_NOSMIMECAP), nullptr);
  ASSERT_EQ(PKCS7_final(p7.get(), in.get(), PKCS7_BINARY), 1);
  const Read r = read_by_both(p7.get());
  EXPECT_EQ(r.certtool_rc, 0) << r.certtool;
  EXPECT_NE(r.certtool.find("CN=Second Signer"), std::string::npos) << r.certtool;
  // Placed after the certtool checks, so those still count on a host without the module.
  if (r.python.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
  EXPECT_EQ(r.python_rc, 0) << r.python;
  EXPECT_NE(r.python.find("type=signed_data\ndigests=sha256\n"), std::string::npos) << r.python;
  EXPECT_NE(r.python.find("signer=4660 attrs=content_type,signing_time,message_digest,smime_capabilities"),
            std::string::npos)
      << r.python;
  // The newline directly after message_digest proves that no capabilities attribute follows for
  // the second signer.
  EXPECT_NE(r.python.find("signer=4661 attrs=content_type,signing_time,message_digest\n"), std::string::npos)
      << r.python;
}

TEST(Pkcs7Readers, EnvelopedData) {
  qtest::CertPtr cert = qtest::load_cert("pkcs7/signer_cert.der");
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, cert.get());
  const Bytes content = qtest::text_bytes("content\n");
  BioPtr in = qtest::mem_of(content);
  P7Ptr p7(PKCS7_encrypt(certs, in.get(), EVP_aes_256_cbc(), PKCS7_BINARY));
  // Frees the list only; the certificate still belongs to cert.
  sk_X509_free(certs);
  ASSERT_NE(p7, nullptr);
  const Read r = read_by_both(p7.get());
  if (r.python.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
  EXPECT_EQ(r.python_rc, 0) << r.python;
  // The whole output is compared, so a second recipient or an extra line would fail as well.
  EXPECT_EQ(r.python, "type=enveloped_data\nrecipient=4660\ncipher=aes256_cbc\n");
}
#endif

}  // namespace
