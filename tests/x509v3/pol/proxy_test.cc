// The proxy policy read from a file, whole and through the file stream,
// and the length limit of the growing policy, held on the check itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "crypto/x509v3/v3_pci.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"
#include "tests/x509v3/ext_text.h"

namespace {

// Checks how a proxy policy grows from text and file pieces, and where its growth stops. read_pci
// hands one text to the method's r2i, and the file tests compare the resulting octet string, its
// DER round trip or the queued errors. The limit test calls the size check and the append function
// directly, so lengths near INT32_MAX need no data of that size.
const X509V3_EXT_METHOD *pci_method() { return X509V3_EXT_get_nid(663); }

// No context is passed, so the texts list their values inline. The caller frees the result, and
// null means the text was refused.
PROXY_CERT_INFO_EXTENSION *read_pci(const std::string &text) {
  const X509V3_EXT_METHOD *m = pci_method();
  return static_cast<PROXY_CERT_INFO_EXTENSION *>(m->r2i(m, nullptr, text.c_str()));
}

TEST(ProxyPolicy, FilePolicyIsReadWhole) {
  qtest::TempFolder dir("pci");
  const std::string big = (dir.path() / "policy.bin").string();
  // Not a multiple of the read block, with every byte value in it.
  std::string body;
  // Without the i / 251 term the bytes would repeat every 256, and exchanged blocks of the file
  // could still compare equal.
  for (size_t i = 0; i < 300 * 1024 + 77; ++i) body += static_cast<char>((i * 7 + i / 251) & 0xFF);
  // The temporary stream closes at the end of this statement, so the whole body is in the file
  // before it is read.
  std::ofstream(big, std::ios::binary) << body;

  PROXY_CERT_INFO_EXTENSION *pci =
      read_pci("language:id-ppl-anyLanguage, policy:text:<<, policy:file:" + big);
  ASSERT_NE(pci, nullptr) << qtest::one_error().reason;
  const ASN1_OCTET_STRING *policy = pci->proxyPolicy->policy;
  // The two extra bytes are the "<<" of the text piece, which the file content follows: 307277 + 2
  // = 307279.
  ASSERT_EQ(policy->length, static_cast<int>(body.size() + 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(policy->data), policy->length), "<<" + body);
  // A zero byte follows the content and is not counted in length.
  EXPECT_EQ(policy->data[policy->length], 0);

  unsigned char *der = nullptr;
  const int n = i2d_PROXY_CERT_INFO_EXTENSION(pci, &der);
  ASSERT_GT(n, 0);
  // d2i moves this pointer forward, so der keeps the start of the buffer for the free.
  const unsigned char *in = der;
  PROXY_CERT_INFO_EXTENSION *back = d2i_PROXY_CERT_INFO_EXTENSION(nullptr, &in, n);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(back->proxyPolicy->policy, policy), 0);
  PROXY_CERT_INFO_EXTENSION_free(back);
  KRVN_free(der);
  PROXY_CERT_INFO_EXTENSION_free(pci);
}

TEST(ProxyPolicy, EmptyOrMissingFilesFail) {
  qtest::TempFolder dir("pci");
  const std::string empty = (dir.path() / "empty").string();
  std::ofstream(empty, std::ios::binary).flush();
  ERR_clear_error();
  EXPECT_EQ(read_pci("language:id-ppl-anyLanguage, policy:file:" + empty), nullptr);
  ERR_clear_error();

  EXPECT_EQ(read_pci("language:id-ppl-anyLanguage, policy:file:" + empty + ".absent"), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back().code, ERR_PACK(ERR_LIB_X509V3, 0, ERR_R_BIO_LIB));
  EXPECT_EQ(errs.back().data, "section:,name:policy,value:file:" + empty + ".absent");
}

TEST(ProxyPolicy, PieceLimitIsTheOctetStringLength) {
  // A piece fits when have is not negative and have + add is at most INT32_MAX - 1. So INT32_MAX -
  // 6 plus 5 passes and INT32_MAX - 5 plus 5 does not. With SIZE_MAX the sum would wrap round to
  // 999, yet it must be refused.
  const struct {
    int32_t have;
    size_t add;
    int fits;
  } cases[] = {
      {0, 0, 1},
      {0, INT32_MAX - 1, 1},
      {0, INT32_MAX, 0},
      {INT32_MAX - 6, 5, 1},
      {INT32_MAX - 5, 5, 0},
      {INT32_MAX - 1, 0, 1},
      {INT32_MAX, 0, 0},
      {1000, SIZE_MAX, 0},
      {-1, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.have) + " + " + std::to_string(c.add));
    EXPECT_EQ(x509v3_pci_piece_fits(c.have, c.add), c.fits);
  }

  // A refused piece frees what the policy held and leaves it empty.
  ASN1_OCTET_STRING *policy = ASN1_OCTET_STRING_new();
  ASSERT_EQ(x509v3_pci_append(policy, reinterpret_cast<const unsigned char *>("abc"), 3), 1);
  // Only the recorded length changes, the buffer stays small; adding 2 then reaches INT32_MAX
  // exactly, one past the limit.
  ASN1_STRING_length_set(policy, INT32_MAX - 2);
  EXPECT_EQ(x509v3_pci_append(policy, reinterpret_cast<const unsigned char *>("xy"), 2), 0);
  EXPECT_EQ(policy->data, nullptr);
  EXPECT_EQ(policy->length, 0);
  ASN1_OCTET_STRING_free(policy);
}

}  // namespace
