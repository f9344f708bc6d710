// Writing PEM blocks: the RFC 7468 layout byte for byte, headers, an empty
// body, objects through their encoder, and encrypted blocks that GnuTLS's
// certtool read back to the key they were made from.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "tests/pem/pem_support.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::pem::Answer;
using qtest::pem::answer_cb;
using qtest::pem::bio_text;
using qtest::pem::Bytes;
using qtest::pem::vector_file;

// Writes PEM blocks to memory streams and compares the text with vector files, or reads it back.
// Plain bodies go through PEM_write_bio. Objects go through PEM_ASN1_write_bio with encode_bytes,
// which hands over a Bytes as if it were already encoded and counts its calls in encode_calls, a
// counter shared by the tests. Encrypted text can match a file only while a FixedRand lives around
// the write. read_body undoes a write, and frees the three buffers PEM_read_bio allocates.
Bytes read_body(const std::string &text) {
  BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  EXPECT_EQ(PEM_read_bio(bp, &name, &header, &data, &len), 1);
  Bytes out(data, data + len);
  KRVN_free(name);
  KRVN_free(header);
  KRVN_free(data);
  BIO_free(bp);
  return out;
}

// The encoder the object bridge is given: the object is a byte string.
int encode_calls = 0;
// Follows the i2d convention: a null out asks for the length alone, otherwise the bytes are copied
// and *out moves past them. An empty vector gives 0, which the writer must treat as a failure.
int encode_bytes(const void *x, unsigned char **out) {
  ++encode_calls;
  const auto *b = static_cast<const Bytes *>(x);
  if (out != nullptr) {
    memcpy(*out, b->data(), b->size());
    *out += b->size();
  }
  return static_cast<int>(b->size());
}

TEST(PemWrite, Rfc7468CertificateIsWrittenByteForByte) {
  const std::string text = vector_file("rfc7468_certificate.pem");
  const Bytes der = read_body(text);
  BIO *bp = BIO_new(BIO_s_mem());
  const int n = PEM_write_bio(bp, "CERTIFICATE", nullptr, der.data(), static_cast<long>(der.size()));
  EXPECT_EQ(bio_text(bp), text);
  // Only the base64 lines count.
  EXPECT_EQ(n, static_cast<int>(text.size() - strlen("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n")));
  BIO_free(bp);
}

TEST(PemWrite, HeaderTextIsFollowedByTheBlankLine) {
  const unsigned char data[3] = {1, 2, 3};
  BIO *bp = BIO_new(BIO_s_mem());
  // Three bytes become the four characters AQID, and the line end makes 5. The header and the
  // blank line are not counted.
  EXPECT_EQ(PEM_write_bio(bp, "X", "A: b\n", data, 3), 5);
  EXPECT_EQ(bio_text(bp), "-----BEGIN X-----\nA: b\n\nAQID\n-----END X-----\n");
  BIO_free(bp);
}

TEST(PemWrite, EmptyBodyWritesTheFrameAndCountsNothing) {
  BIO *bp = BIO_new(BIO_s_mem());
  // An empty header string acts like a null one, so no blank line appears, and null data is fine
  // with length 0.
  EXPECT_EQ(PEM_write_bio(bp, "EMPTY", "", nullptr, 0), 0);
  EXPECT_EQ(bio_text(bp), "-----BEGIN EMPTY-----\n-----END EMPTY-----\n");
  BIO_free(bp);
}

TEST(PemWrite, LongBodiesCrossTheChunks) {
  // 10317 bytes are 214 full groups of 48 and 45 left over, so the body is 214 lines of 64
  // characters and a last one of 60.
  Bytes big(5120 * 2 + 77);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 131 + 7);
  BIO *bp = BIO_new(BIO_s_mem());
  ASSERT_GT(PEM_write_bio(bp, "BIG", nullptr, big.data(), static_cast<long>(big.size())), 0);
  const std::string text = bio_text(bp);
  EXPECT_EQ(read_body(text), big);
  // Every line but the last of the body holds 64 characters.
  std::istringstream in(text);
  std::string line;
  // Drops the BEGIN line, which is not 64 characters long and would end the count at 0.
  std::getline(in, line);
  size_t full = 0;
  while (std::getline(in, line) && line.size() == 64) ++full;
  EXPECT_EQ(full, big.size() / 48);
  BIO_free(bp);
}

TEST(PemAsn1Write, PlainObjectsGoThroughTheEncoder) {
  const Bytes der = read_body(vector_file("rfc7468_public_key.pem"));
  BIO *bp = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_ASN1_write_bio(encode_bytes, "PUBLIC KEY", bp, &der, nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(bio_text(bp), vector_file("rfc7468_public_key.pem"));
  BIO_free(bp);
  // An object that encodes to nothing is refused.
  const Bytes none;
  bp = BIO_new(BIO_s_mem());
  ERR_clear_error();
  EXPECT_EQ(PEM_ASN1_write_bio(encode_bytes, "X", bp, &none, nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_PEM);
  // Both sides go through ERR_GET_REASON, so that any flag bits packed into ERR_R_ASN1_LIB do not
  // spoil the comparison.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_ASN1_LIB));
  ERR_clear_error();
  BIO_free(bp);
}

// The DEK-Info header of an encrypted block carries the cipher's name and its IV, and neither RC4
// nor ECB mode has an IV. The untouched counter and the empty stream show that the refusal comes
// before any encoding or output.
TEST(PemAsn1Write, CiphersTheHeadersCannotCarryAreRefusedFirst) {
  const Bytes der(10, 0x30);
  for (const char *name : {"RC4", "AES-128-ECB"}) {
    SCOPED_TRACE(name);
    const EVP_CIPHER *enc = EVP_get_cipherbyname(name);
    ASSERT_NE(enc, nullptr);
    BIO *bp = BIO_new(BIO_s_mem());
    // Earlier tests and the previous cipher leave their calls in the counter.
    encode_calls = 0;
    ERR_clear_error();
    const unsigned char pass[] = "passphrase";
    // The length 10 leaves out the terminating null of pass. With the passphrase given, no
    // callback is needed.
    EXPECT_EQ(PEM_ASN1_write_bio(encode_bytes, "X", bp, &der, enc, pass, 10, nullptr, nullptr), 0);
    EXPECT_EQ(qtest::take_last_reason(), PEM_R_UNSUPPORTED_CIPHER);
    EXPECT_EQ(encode_calls, 0);
    EXPECT_EQ(bio_text(bp), "");
    BIO_free(bp);
  }
}

std::vector<qtest::KatCase> certtool_cases() {
  return qtest::pem::vector_cases("certtool_read.txt");
}

// Writes the case's key under its cipher and passphrase with the fixed
// random stream.
std::string write_case(const qtest::KatCase &c, const Bytes &der) {
  // Must live until the write is done: the IV is drawn there, and another IV would change both the
  // header and the ciphertext.
  qtest::FixedRand rand;
  BIO *bp = BIO_new(BIO_s_mem());
  const std::string pass = c["Passphrase"];
  EXPECT_EQ(PEM_ASN1_write_bio(encode_bytes, "RSA PRIVATE KEY", bp, &der, EVP_get_cipherbyname(c["Cipher"].c_str()),
                               reinterpret_cast<const unsigned char *>(pass.data()), static_cast<int>(pass.size()),
                               nullptr, nullptr),
            1);
  const std::string text = bio_text(bp);
  BIO_free(bp);
  return text;
}

// certtool -k --password read these files back to the key (README).
TEST(PemAsn1Write, EncryptedBlocksAreTheOnesCerttoolRead) {
  for (const qtest::KatCase &c : certtool_cases()) {
    SCOPED_TRACE(c.where());
    const Bytes der = qtest::unhex(c["Der"]);
    const std::string text = write_case(c, der);
    EXPECT_EQ(text, vector_file(c["File"])) << text;
    // And they read here.
    BIO *bp = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    unsigned char *data = nullptr;
    long len = 0;
    // With a null callback the last argument is itself the null-terminated passphrase. It is a
    // void pointer, so the string cannot be const.
    std::string pass = c["Passphrase"];
    ASSERT_EQ(PEM_bytes_read_bio(&data, &len, nullptr, "RSA PRIVATE KEY", bp, nullptr, pass.data()), 1);
    EXPECT_EQ(Bytes(data, data + len), der);
    // The buffer holds a decrypted private key, so it is wiped as it is freed.
    KRVN_clear_free(data, static_cast<uint32_t>(len));
    BIO_free(bp);
  }
}

TEST(PemAsn1Write, TheCallbackGivesThePassphrase) {
  const qtest::KatCase c = certtool_cases().front();
  const Bytes der = qtest::unhex(c["Der"]);
  const EVP_CIPHER *enc = EVP_get_cipherbyname(c["Cipher"].c_str());
  {
    qtest::FixedRand rand;
    // The callback's result is the passphrase length, so it has to agree with the text placed in
    // the buffer.
    Answer a{static_cast<int>(c["Passphrase"].size()), c["Passphrase"]};
    BIO *bp = BIO_new(BIO_s_mem());
    ASSERT_EQ(PEM_ASN1_write_bio(encode_bytes, "RSA PRIVATE KEY", bp, &der, enc, nullptr, 0, answer_cb, &a), 1);
    // 1 tells the callback that the passphrase is for writing, not for reading.
    EXPECT_EQ(a.rwflag, 1);
    EXPECT_EQ(bio_text(bp), vector_file(c["File"]));
    BIO_free(bp);
  }
  // No passphrase, a failure, and a length above PEM_BUFSIZE. answer_cb cuts its copy to the
  // buffer, so the last one only claims too much and overruns nothing.
  for (int result : {0, -1, PEM_BUFSIZE + 1}) {
    SCOPED_TRACE(result);
    Answer a{result, "whatever"};
    BIO *bp = BIO_new(BIO_s_mem());
    ERR_clear_error();
    EXPECT_EQ(PEM_ASN1_write_bio(encode_bytes, "RSA PRIVATE KEY", bp, &der, enc, nullptr, 0, answer_cb, &a), 0);
    EXPECT_EQ(qtest::take_last_reason(), PEM_R_READ_KEY);
    EXPECT_EQ(bio_text(bp), "");
    BIO_free(bp);
  }
}

TEST(PemAsn1Write, NoPassphraseOrKeyIsLeftInFreedMemory) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const qtest::KatCase c = certtool_cases().front();
  const Bytes der = qtest::unhex(c["Der"]);
  const EVP_CIPHER *enc = EVP_get_cipherbyname(c["Cipher"].c_str());
  // Two rounds: first the passphrase is the secret looked for, then 32 bytes of the key, offsets
  // 200 to 231 of its DER. The key must therefore be at least 232 bytes long.
  for (const std::string &secret : {std::string("Sesame-Passphrase"), std::string(der.begin() + 200, der.begin() + 232)}) {
    qtest::freed::secret.assign(secret.begin(), secret.end());
    // 17 is the length of Sesame-Passphrase. No FixedRand is needed, as the text is not compared.
    Answer a{17, "Sesame-Passphrase"};
    BIO *bp = BIO_new(BIO_s_mem());
    EXPECT_EQ(PEM_ASN1_write_bio(encode_bytes, "RSA PRIVATE KEY", bp, &der, enc, nullptr, 0, answer_cb, &a), 1);
    // Freed before the count is checked, so that the stream's own memory is covered too.
    BIO_free(bp);
    EXPECT_EQ(qtest::freed::leaks, 0);
  }
  // The secret is shared state that outlives this test, so it is emptied for the tests that
  // follow.
  qtest::freed::secret.clear();
}

}  // namespace
