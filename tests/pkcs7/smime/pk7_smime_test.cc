// S/MIME: the multipart/signed form with CRLF line ends and micalg, read
// back here and by an independent reader; the opaque and enveloped forms
// streamed; streamed DER and PEM and the streaming encoder chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "include/korvane/err.h"
#include "tests/pkcs7/pk7_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::BioPtr;
using qtest::Bytes;
using qtest::P7Ptr;

// Signer in most tests, and recipient as well in the enveloped one.
struct Party {
  qtest::CertPtr cert;
  qtest::Pkey key;
};

Party signer() { return {qtest::load_cert("pkcs7/signer_cert.der"), qtest::load_key("pkcs7/signer_key.der")}; }

// Line ends are CRLF from the start, so canonicalising for S/MIME changes nothing and the content
// read back can be compared byte for byte.
const Bytes kContent = qtest::text_bytes("Line one\r\nLine two\r\n");

// Several tests look at the text and then parse the same BIO, so this relies on qtest::mem_bytes
// leaving the data in place.
std::string text_of(BIO *b) {
  const Bytes bytes = qtest::mem_bytes(b);
  return std::string(bytes.begin(), bytes.end());
}

// Verifies with the chain step off; the content delivered, or "FAILED".
std::string verified(PKCS7 *p7, BIO *indata) {
  BioPtr out = qtest::new_mem();
  // Returns before out is looked at, so content written ahead of a failure is never reported as
  // verified.
  if (PKCS7_verify(p7, nullptr, nullptr, indata, out.get(), PKCS7_NOVERIFY) != 1) return "FAILED";
  return text_of(out.get());
}

TEST(Pkcs7Smime, MultipartSignedReadsBack) {
  const Party s = signer();
  BioPtr in = qtest::mem_of(kContent);
  P7Ptr p7(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, in.get(), PKCS7_DETACHED | PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  // Signing has already read in to its end, so the writer needs a fresh BIO over the same bytes
  // for the cleartext part.
  BioPtr data = qtest::mem_of(kContent);
  BioPtr out = qtest::new_mem();
  // PKCS7_CRLFEOL ends the lines with CRLF. PKCS7_DETACHED selects the multipart form, with the
  // content in one part and the signature in another.
  ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), data.get(), PKCS7_DETACHED | PKCS7_BINARY | PKCS7_CRLFEOL), 1);
  const std::string mime = text_of(out.get());
  EXPECT_NE(mime.find("multipart/signed"), std::string::npos);
  EXPECT_NE(mime.find("micalg=\"sha-256\""), std::string::npos);
  EXPECT_NE(mime.find("application/x-pkcs7-signature"), std::string::npos);

  BIO *bcont = nullptr;
  // For a multipart message the reader also hands back the cleartext part in bcont, which the
  // caller has to free.
  P7Ptr back(SMIME_read_PKCS7(out.get(), &bcont));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(bcont, nullptr);
  // The signature part holds no content, so bcont must be supplied as indata; with null this would
  // return "FAILED".
  EXPECT_EQ(verified(back.get(), bcont), std::string(kContent.begin(), kContent.end()));
  BIO_free(bcont);
}

#if defined(QUORIX_CERTTOOL) && defined(QUORIX_SYSTEM_PYTHON3)
// Runs a shell command and returns its output, stderr included, for the failure messages. *rc gets
// the status from pclose, 0 for a clean exit; if popen fails it keeps the caller's value, hence
// the -1 it starts with.
std::string run(const std::string &cmd, int *rc) {
  FILE *peer = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  if (peer == nullptr) return out;
  for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
  *rc = pclose(peer);
  return out;
}

TEST(Pkcs7Smime, IndependentReaderAcceptsMultipartSigned) {
  const Party s = signer();
  // Signing and writing share these flags. PKCS7_NOOLDMIMETYPE selects application/pkcs7-signature
  // in place of the x-pkcs7 name that the test above expects, and the protocol check below depends
  // on it.
  const int flags = PKCS7_DETACHED | PKCS7_CRLFEOL | PKCS7_NOOLDMIMETYPE;
  BioPtr in = qtest::mem_of(kContent);
  P7Ptr p7(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, in.get(), flags));
  ASSERT_NE(p7, nullptr);
  BioPtr data = qtest::mem_of(kContent);
  BioPtr out = qtest::new_mem();
  ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), data.get(), flags), 1);
  qtest::TempFolder dir("pk7_smime");
  const std::string msg = (dir.path() / "msg.eml").string();
  const std::string part = (dir.path() / "part").string();
  const std::string sig = (dir.path() / "sig.der").string();
  const Bytes mime = qtest::mem_bytes(out.get());
  // Binary mode keeps the CRLFs as written. The stream is a temporary, so the file is flushed and
  // closed at the end of this statement, before the reader opens it.
  std::ofstream(msg, std::ios::binary).write(reinterpret_cast<const char *>(mime.data()), static_cast<long>(mime.size()));
  const std::string vectors = std::string(QUORIX_VECTORS_DIR) + "/pkcs7/";
  int rc = -1;
  // The script splits the message into the signed part and the DER signature, the two files that
  // the next command verifies.
  const std::string read = run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + vectors + "read_smime.py " + msg + " " + part +
                                   " " + sig,
                               &rc);
  ASSERT_EQ(rc, 0) << read;
  EXPECT_NE(read.find("micalg=sha-256"), std::string::npos) << read;
  EXPECT_NE(read.find("protocol=application/pkcs7-signature"), std::string::npos) << read;
  // The signature is detached, so the tool needs the extracted part as its data. A single changed
  // line end in that part would break the digest.
  const std::string checked = run(std::string(QUORIX_CERTTOOL) + " --p7-verify --inder --infile " + sig +
                                      " --load-data " + part + " --load-certificate " + vectors + "signer_cert.pem",
                                  &rc);
  EXPECT_EQ(rc, 0) << checked;
  EXPECT_NE(checked.find("Signature status: ok"), std::string::npos) << checked;
}
#endif

TEST(Pkcs7Smime, StreamedFormsReadBack) {
  const Party s = signer();
  const std::string content(kContent.begin(), kContent.end());
  // Form 0 is opaque S/MIME, form 1 plain DER and form 2 PEM. Each needs its own message, because
  // writing a streamed message also completes it.
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    BioPtr in = qtest::mem_of(kContent);
    // With PKCS7_STREAM the content is not read yet: digesting and signing wait for the writer.
    // That is why the same in is passed on below, unlike in the detached test.
    P7Ptr p7(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, in.get(), PKCS7_STREAM | PKCS7_BINARY));
    ASSERT_NE(p7, nullptr);
    BioPtr out = qtest::new_mem();
    P7Ptr back;
    if (form == 0) {
      ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY), 1);
      EXPECT_NE(text_of(out.get()).find("smime-type=signed-data"), std::string::npos);
      // The opaque form carries its content inside the message, so there is no cleartext part to
      // ask for.
      back.reset(SMIME_read_PKCS7(out.get(), nullptr));
    } else if (form == 1) {
      ASSERT_EQ(i2d_PKCS7_bio_stream(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY), 1);
      back.reset(d2i_PKCS7_bio(out.get(), nullptr));
    } else {
      ASSERT_EQ(PEM_write_bio_PKCS7_stream(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY), 1);
      // A search limited to position 0 is a prefix test: the PEM header has to come first.
      EXPECT_EQ(text_of(out.get()).rfind("-----BEGIN PKCS7-----", 0), 0u);
      back.reset(PEM_read_bio_PKCS7(out.get(), nullptr, nullptr, nullptr));
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(verified(back.get(), nullptr), content);
  }
}

TEST(Pkcs7Smime, EncoderChainAndPemPairWriteTheMessage) {
  const Party s = signer();
  // No data is given at all; the content arrives later through the encoder chain.
  P7Ptr p7(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, nullptr, PKCS7_STREAM | PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  BioPtr out = qtest::new_mem();
  BIO *chain = BIO_new_PKCS7(out.get(), p7.get());
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(BIO_write(chain, kContent.data(), static_cast<int>(kContent.size())), static_cast<int>(kContent.size()));
  // The flush ends the content: the signature can be made only now, and the rest of the encoding
  // follows it into out. Without it the message would be incomplete.
  ASSERT_EQ(BIO_flush(chain), 1);
  // Frees the filters down to, not including, out.
  while (chain != out.get()) {
    // BIO_pop unlinks the filter and returns the one after it, so it has to come before the free.
    // Freeing the whole chain instead would also free out, which its BioPtr owns.
    BIO *next = BIO_pop(chain);
    BIO_free(chain);
    chain = next;
  }
  P7Ptr back(d2i_PKCS7_bio(out.get(), nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(verified(back.get(), nullptr), std::string(kContent.begin(), kContent.end()));

  BioPtr pem = qtest::new_mem();
  ASSERT_EQ(PEM_write_bio_PKCS7(pem.get(), back.get()), 1);
  P7Ptr again(PEM_read_bio_PKCS7(pem.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(again, nullptr);
  // Equal DER on both sides shows that the trip through PEM lost nothing.
  EXPECT_EQ(qtest::p7_der(again.get()), qtest::p7_der(back.get()));
}

TEST(Pkcs7Smime, EnvelopedMessageStreamsAndDecrypts) {
  const Party s = signer();
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, s.cert.get());
  BioPtr in = qtest::mem_of(kContent);
  // As with streamed signing, in stays unread here and is encrypted while the message is written.
  P7Ptr p7(PKCS7_encrypt(certs, in.get(), EVP_aes_256_cbc(), PKCS7_STREAM | PKCS7_BINARY));
  // The recipient has been added by now, and freeing the stack leaves the certificate to s, which
  // needs it for decrypting.
  sk_X509_free(certs);
  ASSERT_NE(p7, nullptr);
  BioPtr out = qtest::new_mem();
  ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), in.get(), PKCS7_STREAM | PKCS7_BINARY), 1);
  EXPECT_NE(text_of(out.get()).find("smime-type=enveloped-data"), std::string::npos);
  P7Ptr back(SMIME_read_PKCS7(out.get(), nullptr));
  ASSERT_NE(back, nullptr);
  BioPtr plain = qtest::new_mem();
  // The certificate picks the matching recipient entry and the key opens it.
  EXPECT_EQ(PKCS7_decrypt(back.get(), s.key.get(), s.cert.get(), plain.get(), 0), 1);
  EXPECT_EQ(qtest::mem_bytes(plain.get()), kContent);
}

}  // namespace
