// Reading PEM blocks: the RFC 7468 examples, the line rules (byte-order
// mark, long lines in pieces, body line lengths after headers, END lines,
// control characters), the read flags, and which type names stand for a
// wanted one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "include/internal/pem.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "platform/common/fault.h"
#include "tests/support/err_records.h"
#include "tests/pem/pem_support.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::pem::Bytes;
using qtest::pem::vector_file;

// One block read from a text, with what the read handed out.
struct Block {
  int ok = 0;
  std::string name, header;
  Bytes body;
};

Block read_block(const std::string &text, unsigned int flags) {
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  Block b;
  b.ok = PEM_read_bio_ex(bp, &name, &header, &data, &len, flags);
  if (b.ok == 1) {
    b.name = name;
    b.header = header;
    b.body.assign(data, data + len);
  } else {
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 0);
  }
  KRVN_free(name);
  KRVN_free(header);
  KRVN_free(data);
  BIO_free(bp);
  return b;
}

std::string sha256_hex(const Bytes &b) {
  unsigned char md[32];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(b.data(), b.size(), md, &n, EVP_sha256(), nullptr), 1);
  return qtest::hex(md, n);
}

// The RFC 7468 certificate, split into its parts for the line cases.
struct Cert {
  std::string text = vector_file("rfc7468_certificate.pem");
  std::string body_b64;  // all base64 characters, no line feeds
  Bytes der;
  Cert() {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("-----", 0) != 0) body_b64 += line;
    der = read_block(text, PEM_FLAG_COMPATIBLE).body;
  }
  // The body in lines of `width` characters.
  std::string lines(size_t width) const {
    std::string out;
    for (size_t i = 0; i < body_b64.size(); i += width) out += body_b64.substr(i, width) + "\n";
    return out;
  }
};

const Cert &cert() {
  static const Cert c;
  return c;
}

std::string wrap(const std::string &inner, const std::string &end = "CERTIFICATE") {
  return "-----BEGIN CERTIFICATE-----\n" + inner + "-----END " + end + "-----\n";
}

constexpr char kHeaders[] = "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n";

TEST(PemRead, Rfc7468ExamplesRead) {
  for (const qtest::KatCase &c : qtest::pem::vector_cases("rfc7468.txt")) {
    SCOPED_TRACE(c.where());
    for (unsigned int flags : {0u, unsigned{PEM_FLAG_COMPATIBLE}, unsigned{PEM_FLAG_ONLY_B64},
                               unsigned{PEM_FLAG_SECURE | PEM_FLAG_COMPATIBLE}}) {
      const Block b = read_block(vector_file(c["File"]), flags);
      ASSERT_EQ(b.ok, 1) << "flags " << flags;
      EXPECT_EQ(b.name, c["Name"]);
      EXPECT_EQ(b.header, "");
      EXPECT_EQ(b.body.size(), std::stoul(c["Length"]));
      EXPECT_EQ(sha256_hex(b.body), c["Sha256"]);
    }
  }
}

// Texts that read to the certificate, in every mode that the case allows.
TEST(PemRead, LineFormsThatRead) {
  const Cert &c = cert();
  std::string crlf = c.text;
  for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
  std::string tabbed = wrap(c.lines(64));
  const struct {
    const char *what;
    std::string text;
    std::string header;
  } cases[] = {
      {"byte-order mark on the first line", "\xEF\xBB\xBF" + c.text, ""},
      {"text before the BEGIN line", "Subject: x\n-----BEGIN X\n-----BEGIN CERTIFICATE----\n" + c.text, ""},
      {"a 300-character line read in pieces", wrap(c.body_b64.substr(0, 300) + "\n" + c.body_b64.substr(300) + "\n"),
       ""},
      {"one body line", wrap(c.body_b64 + "\n"), ""},
      {"carriage returns", crlf, ""},
      {"headers, 64-character lines, a short last line", wrap(std::string(kHeaders) + "\n" + c.lines(64)), kHeaders},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    for (unsigned int flags : {0u, unsigned{PEM_FLAG_COMPATIBLE}, unsigned{PEM_FLAG_ONLY_B64}}) {
      const Block b = read_block(k.text, flags);
      ASSERT_EQ(b.ok, 1) << "flags " << flags;
      EXPECT_EQ(b.name, "CERTIFICATE");
      EXPECT_EQ(b.header, k.header);
      EXPECT_EQ(b.body, c.der);
    }
  }
}

TEST(PemRead, PiecesOfExactly254CharactersAndTheirLineFeed) {
  // A line of 508 characters is read as two full pieces and a lone line
  // feed, which must not count as the blank line after headers.
  const Cert &c = cert();
  const std::string line = c.body_b64.substr(0, 508);
  ASSERT_EQ(line.size(), 508u);
  for (unsigned int flags : {0u, unsigned{PEM_FLAG_COMPATIBLE}, unsigned{PEM_FLAG_ONLY_B64}}) {
    const Block b = read_block(wrap(line + "\n" + c.body_b64.substr(508) + "\n"), flags);
    ASSERT_EQ(b.ok, 1) << "flags " << flags;
    EXPECT_EQ(b.header, "");
    EXPECT_EQ(b.body, c.der);
  }
}

TEST(PemRead, MalformedBlocksFail) {
  const Cert &c = cert();
  const std::string body64 = c.lines(64);
  const std::string hdr = std::string(kHeaders) + "\n";
  const struct {
    const char *what;
    std::string text;
    int reason;  // 0: no reason of the reader's own
  } cases[] = {
      {"no BEGIN line", "just text\n", PEM_R_NO_START_LINE},
      {"nothing", "", PEM_R_NO_START_LINE},
      {"END names another type", wrap(body64, "X509 CRL"), PEM_R_BAD_END_LINE},
      {"END line with trailing text", "-----BEGIN CERTIFICATE-----\n" + body64 + "-----END CERTIFICATE----- x\n",
       PEM_R_BAD_END_LINE},
      {"no END line", "-----BEGIN CERTIFICATE-----\n" + body64, PEM_R_BAD_END_LINE},
      {"a second blank line", wrap(hdr + "\n" + body64), PEM_R_BAD_END_LINE},
      {"a body line after a short one", wrap(hdr + c.lines(60)), PEM_R_BAD_END_LINE},
      {"a 66-character line after headers", wrap(hdr + c.lines(65)), 0},
      {"headers and no body", wrap(hdr), 0},
      {"an empty block", wrap(""), 0},
      {"not base64", wrap(body64.substr(0, 64) + "\n" + "@@@@\n"), PEM_R_BAD_BASE64_DECODE},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    ERR_clear_error();
    EXPECT_EQ(read_block(k.text, PEM_FLAG_COMPATIBLE).ok, 0);
    const auto errs = qtest::drain_errors();
    if (k.reason == 0) {
      for (const auto &e : errs) EXPECT_NE(ERR_GET_LIB(e.code), ERR_LIB_PEM) << ERR_GET_REASON(e.code);
    } else {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs.front().code, ERR_PACK(ERR_LIB_PEM, 0, k.reason));
    }
  }
}

TEST(PemRead, SixtyFiveCharacterLineAfterHeadersIsTheLimit) {
  // 64 characters and the line feed pass; the check counts the cleaned line.
  const Cert &c = cert();
  const Block b = read_block(wrap(std::string(kHeaders) + "\n" + c.lines(64)), PEM_FLAG_COMPATIBLE);
  EXPECT_EQ(b.ok, 1);
  EXPECT_EQ(b.body, c.der);
}

TEST(PemRead, HeaderLinesAreCleanedPerMode) {
  const Cert &c = cert();
  const std::string text = wrap("Comment:\ta\tb  \r\n\n" + c.lines(64));
  EXPECT_EQ(read_block(text, 0).header, "Comment: a b  \n");
  EXPECT_EQ(read_block(text, PEM_FLAG_COMPATIBLE).header, "Comment:\ta\tb\n");
  // Headers keep their text under ONLY_B64 too: the cut applies to body lines.
  EXPECT_EQ(read_block(text, PEM_FLAG_ONLY_B64).header, "Comment: a b  \n");
}

TEST(PemRead, OnlyBase64CutsBodyLinesAtTheFirstOtherCharacter) {
  const Cert &c = cert();
  std::string text = c.text;
  const size_t at = text.find('\n', text.find('\n') + 1);  // end of the first body line
  text.insert(at, " trailing words");
  const Block b = read_block(text, PEM_FLAG_ONLY_B64);
  ASSERT_EQ(b.ok, 1);
  EXPECT_EQ(b.body, c.der);
  EXPECT_NE(read_block(text, 0).body, c.der);
}

TEST(PemRead, CompatibleAndOnlyBase64ExcludeEachOther) {
  ERR_clear_error();
  EXPECT_EQ(read_block(cert().text, PEM_FLAG_COMPATIBLE | PEM_FLAG_ONLY_B64).ok, 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  ERR_clear_error();
}

TEST(PemRead, ConsecutiveBlocksReadInTurn) {
  BIO *bp = BIO_new(BIO_s_mem());
  const std::string text = cert().text + vector_file("rfc7468_public_key.pem");
  ASSERT_EQ(BIO_write(bp, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  for (const char *want : {"CERTIFICATE", "PUBLIC KEY"}) {
    ASSERT_EQ(PEM_read_bio(bp, &name, &header, &data, &len), 1);
    EXPECT_STREQ(name, want);
    KRVN_free(name);
    KRVN_free(header);
    KRVN_free(data);
  }
  ERR_clear_error();
  EXPECT_EQ(PEM_read_bio(bp, &name, &header, &data, &len), 0);
  EXPECT_EQ(qtest::take_last_reason(), PEM_R_NO_START_LINE);
  BIO_free(bp);
}

// Each allocation of a read can fail, in either allocator: the read then
// hands out nothing (read_block checks) and leaves nothing behind. The
// certificate's text outgrows the first text block, so its growth fails
// in turn too.
TEST(PemRead, EachAllocationCanFail) {
  const std::string text = "-----BEGIN CERTIFICATE-----\n" + std::string(kHeaders) + "\n" + cert().lines(64) +
                           "-----END CERTIFICATE-----\n";
  for (const unsigned int flags : {0u, static_cast<unsigned int>(PEM_FLAG_SECURE)}) {
    bool fired = true;
    for (long n = 0; fired; ++n) {
      qx_fault_arm(n);
      const Block b = read_block(text, flags);
      fired = qx_fault_fired();
      qx_fault_disarm();
      EXPECT_EQ(b.ok, fired ? 0 : 1) << flags << " " << n;
      if (!fired) {
        EXPECT_EQ(b.header, kHeaders);
        EXPECT_EQ(b.body, cert().der);
      }
    }
  }
  ERR_clear_error();
}

// PEM_bytes_read_bio with a wanted name: which found names it takes.
int wanted_read(const std::string &found, const char *wanted) {
  const std::string text = "-----BEGIN " + found + "-----\n" + cert().lines(64) + "-----END " + found + "-----\n";
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  unsigned char *data = nullptr;
  long len = 0;
  char *nm = nullptr;
  const int ok = PEM_bytes_read_bio(&data, &len, &nm, wanted, bp, nullptr, nullptr);
  if (ok == 1) {
    EXPECT_EQ(found, nm);
    EXPECT_EQ(Bytes(data, data + len), cert().der);
  }
  KRVN_free(data);
  KRVN_free(nm);
  BIO_free(bp);
  ERR_clear_error();
  return ok;
}

TEST(PemWanted, NamesThatStandForTheWantedOne) {
  const struct {
    const char *wanted, *found;
    int ok;
  } cases[] = {
      {"CERTIFICATE", "CERTIFICATE", 1},
      {"CERTIFICATE", "X509 CERTIFICATE", 1},
      {"CERTIFICATE", "TRUSTED CERTIFICATE", 0},
      {"TRUSTED CERTIFICATE", "CERTIFICATE", 1},
      {"TRUSTED CERTIFICATE", "X509 CERTIFICATE", 1},
      {"DH PARAMETERS", "X9.42 DH PARAMETERS", 1},
      {"CERTIFICATE REQUEST", "NEW CERTIFICATE REQUEST", 1},
      {"PKCS7", "PKCS #7 SIGNED DATA", 1},
      {"PKCS7", "CERTIFICATE", 1},
      {"CMS", "PKCS7", 1},
      {"CMS", "CERTIFICATE", 1},
      {"CMS", "PKCS #7 SIGNED DATA", 0},
      {"ANY PRIVATE KEY", "PRIVATE KEY", 1},
      {"ANY PRIVATE KEY", "ENCRYPTED PRIVATE KEY", 1},
      {"ANY PRIVATE KEY", "RSA PRIVATE KEY", 1},
      {"ANY PRIVATE KEY", "EC PRIVATE KEY", 1},
      {"ANY PRIVATE KEY", "DSA PRIVATE KEY", 1},
      {"ANY PRIVATE KEY", "NOSUCH PRIVATE KEY", 0},
      {"ANY PRIVATE KEY", " PRIVATE KEY", 0},
      {"ANY PRIVATE KEY", "CERTIFICATE", 0},
      {"PARAMETERS", "EC PARAMETERS", 1},
      {"PARAMETERS", "DSA PARAMETERS", 1},
      {"PARAMETERS", "NOSUCH PARAMETERS", 0},
      {"PARAMETERS", "PARAMETERS", 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.wanted) + " <- " + k.found);
    EXPECT_EQ(wanted_read(k.found, k.wanted), k.ok);
  }
}

TEST(PemWanted, OtherBlocksAreSkippedAndAMissingOneNamesWhatWasExpected) {
  const std::string text = vector_file("rfc7468_public_key.pem") + cert().text;
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  unsigned char *data = nullptr;
  long len = 0;
  ASSERT_EQ(PEM_bytes_read_bio(&data, &len, nullptr, "CERTIFICATE", bp, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(data, data + len), cert().der);
  KRVN_free(data);
  ERR_clear_error();
  EXPECT_EQ(PEM_bytes_read_bio(&data, &len, nullptr, "CERTIFICATE", bp, nullptr, nullptr), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_PEM, 0, PEM_R_NO_START_LINE));
  EXPECT_EQ(errs[0].data, "Expecting: CERTIFICATE");
  BIO_free(bp);
}

TEST(PemWanted, SecureReadHandsOutTheSameBody) {
  const std::string &text = cert().text;
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  unsigned char *data = nullptr;
  long len = 0;
  ASSERT_EQ(PEM_bytes_read_bio_secmem(&data, &len, nullptr, "CERTIFICATE", bp, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(data, data + len), cert().der);
  KRVN_secure_clear_free(data, static_cast<uint32_t>(len));
  BIO_free(bp);
}

// The decoder the object bridge is given: copies the body into the
// caller's byte string, or refuses.
bool decode_refuses = false;
void *decode_bytes(void **x, const unsigned char **in, long len) {
  if (decode_refuses) return nullptr;
  auto *out = static_cast<Bytes *>(*x);
  out->assign(*in, *in + len);
  *in += len;
  return out;
}

TEST(PemAsn1Read, TheDecoderGetsTheWantedBody) {
  const std::string text = vector_file("rfc7468_public_key.pem") + cert().text;
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  Bytes got;
  void *x = &got;
  decode_refuses = false;
  EXPECT_EQ(PEM_ASN1_read_bio(decode_bytes, "TRUSTED CERTIFICATE", bp, &x, nullptr, nullptr), &got);
  EXPECT_EQ(got, cert().der);
  BIO_free(bp);
  bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  decode_refuses = true;
  ERR_clear_error();
  EXPECT_EQ(PEM_ASN1_read_bio(decode_bytes, "PUBLIC KEY", bp, &x, nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_PEM);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_ASN1_LIB));
  ERR_clear_error();
  BIO_free(bp);
}

TEST(PemWanted, CheckSuffixGivesThePrefixLength) {
  EXPECT_EQ(krvn_pem_check_suffix("RSA PRIVATE KEY", "PRIVATE KEY"), 3);
  EXPECT_EQ(krvn_pem_check_suffix("X PARAMETERS", "PARAMETERS"), 1);
  EXPECT_EQ(krvn_pem_check_suffix(" PRIVATE KEY", "PRIVATE KEY"), 0);
  EXPECT_EQ(krvn_pem_check_suffix("PRIVATE KEY", "PRIVATE KEY"), 0);
  EXPECT_EQ(krvn_pem_check_suffix("RSA-PRIVATE KEY", "PRIVATE KEY"), 0);
  EXPECT_EQ(krvn_pem_check_suffix("RSA PRIVATE KEYS", "PRIVATE KEY"), 0);
}

}  // namespace
