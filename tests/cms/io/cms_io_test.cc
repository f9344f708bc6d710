// Messages written and read back in every form, streamed output with
// indefinite lengths against finished output with definite ones, and the
// context a reader binds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/x509_cert.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/x509_vfy.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;
using qtest::StorePtr;
using qtest::BioPtr;
using qtest::mem_of;
using qtest::new_mem;
using qtest::mem_bytes;
using qtest::Signer;
using qtest::signer;


// The callers look at the text first and parse the message from the same BIO afterwards, so taking
// this copy must leave the BIO's data unread.
std::string text_of(BIO *b) {
  const Bytes bytes = mem_bytes(b);
  return std::string(bytes.begin(), bytes.end());
}

// Loaded once and handed out by reference, so separate calls give the same object; a caller can
// take data() from one call and size() from the next.
const Bytes &content() {
  static const Bytes c = qtest::read_vector("cms/signing/content.txt");
  return c;
}

// 1 when the message verifies for the signer with the content it carries
// or the detached content given, and hands out the content.
int verifies(CMS_ContentInfo *ci, const Signer &s, BIO *dcont) {
  // The store is built from the signer's own certificate, and CMS_verify gets no extra
  // certificates, so the signer's certificate has to be found in the message itself.
  StorePtr store = qtest::store_of(s.cert.get());
  BioPtr out = new_mem();
  const int ok = CMS_verify(ci, nullptr, store.get(), dcont, out.get(), CMS_BINARY);
  // Both halves count: a message that verifies but yields other bytes gives 0. CMS_BINARY at
  // signing and here keeps line ends untouched, so the comparison is byte for byte.
  return ok == 1 && mem_bytes(out.get()) == content() ? 1 : 0;
}

// Without CMS_STREAM the content is read and signed before the return, so the local BIO may go.
// With it CMS_sign leaves the message unfinished, and the caller must supply the content again
// when writing.
CiPtr signed_message(const Signer &s, unsigned int flags) {
  BioPtr in = mem_of(content());
  return CiPtr(CMS_sign(s.cert.get(), s.key.get(), nullptr, in.get(), CMS_BINARY | flags));
}

TEST(CmsIo, DerAndPemRoundTrips) {
  const Signer s = signer("p256");
  CiPtr ci = signed_message(s, 0);
  ASSERT_NE(ci, nullptr);
  unsigned char *der = nullptr;
  // Given a null pointer, the encoder allocates the buffer itself. The bytes are copied out before
  // KRVN_free releases it.
  const int len = i2d_CMS_ContentInfo(ci.get(), &der);
  ASSERT_GT(len, 0);
  const Bytes bytes(der, der + len);
  KRVN_free(der);
  EXPECT_EQ(bytes, qtest::message_der(ci.get()));
  // The decoder moves the pointer it is given, so a separate variable is passed. Its stopping
  // exactly at the end shows that the whole encoding was consumed.
  const unsigned char *p = bytes.data();
  CiPtr from_bytes(d2i_CMS_ContentInfo(nullptr, &p, len));
  ASSERT_NE(from_bytes, nullptr);
  EXPECT_EQ(p, bytes.data() + len);
  EXPECT_EQ(verifies(from_bytes.get(), s, nullptr), 1);

  BioPtr bio = new_mem();
  ASSERT_EQ(i2d_CMS_bio(bio.get(), ci.get()), 1);
  // Compared before the read below, which drains the BIO.
  EXPECT_EQ(mem_bytes(bio.get()), bytes);
  CiPtr from_bio(d2i_CMS_bio(bio.get(), nullptr));
  ASSERT_NE(from_bio, nullptr);
  EXPECT_EQ(verifies(from_bio.get(), s, nullptr), 1);

  BioPtr pem = new_mem();
  ASSERT_EQ(PEM_write_bio_CMS(pem.get(), ci.get()), 1);
  const std::string text = text_of(pem.get());
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(text.rfind("-----BEGIN CMS-----\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n-----END CMS-----\n"), std::string::npos);
  CiPtr from_pem(PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(from_pem, nullptr);
  // No signing happens on this path, so the message read back must encode to the same bytes,
  // signature included.
  EXPECT_EQ(qtest::message_der(from_pem.get()), bytes);
}

// Definite-length DER begins SEQUENCE with a length; indefinite with 0x80.
bool indefinite(const Bytes &der) { return der.size() > 2 && der[0] == 0x30 && der[1] == 0x80; }

// Sends one kind of message through four writers: 0 is DER, 1 PEM, 2 S/MIME and 3 a filter BIO
// that the test feeds itself. Each result is read back by the matching reader and verified.
TEST(CmsIo, StreamedOutputIsIndefiniteAndVerifies) {
  const Signer s = signer("rsa");
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    CiPtr ci = signed_message(s, CMS_STREAM);
    ASSERT_NE(ci, nullptr);
    // Signing with CMS_STREAM left the content unread, so the writer is handed it here and
    // computes the digest as it passes through.
    BioPtr in = mem_of(content());
    BioPtr out = new_mem();
    CiPtr back;
    if (form == 0) {
      ASSERT_EQ(i2d_CMS_bio_stream(out.get(), ci.get(), in.get(), CMS_STREAM | CMS_BINARY), 1);
      EXPECT_TRUE(indefinite(mem_bytes(out.get())));
      back.reset(d2i_CMS_bio(out.get(), nullptr));
    } else if (form == 1) {
      ASSERT_EQ(PEM_write_bio_CMS_stream(out.get(), ci.get(), in.get(), CMS_STREAM | CMS_BINARY), 1);
      // The DER is base64 text here, so its length octets can't be looked at directly; the header
      // line and the later verification stand in for that.
      EXPECT_EQ(text_of(out.get()).rfind("-----BEGIN CMS-----", 0), 0u);
      back.reset(PEM_read_bio_CMS(out.get(), nullptr, nullptr, nullptr));
    } else if (form == 2) {
      ASSERT_EQ(SMIME_write_CMS(out.get(), ci.get(), in.get(), CMS_STREAM | CMS_BINARY), 1);
      EXPECT_NE(text_of(out.get()).find("smime-type=signed-data"), std::string::npos);
      back.reset(SMIME_read_CMS(out.get(), nullptr));
    } else {
      // The returned BIO sits on top of out. Content written to it comes out wrapped in the
      // message's encoding.
      BIO *filter = BIO_new_CMS(out.get(), ci.get());
      ASSERT_NE(filter, nullptr);
      ASSERT_EQ(BIO_write(filter, content().data(), static_cast<int>(content().size())),
                static_cast<int>(content().size()));
      // The flush ends the content: only then is the signature made and the rest of the structure
      // written. Without it the bytes in out would be an incomplete message.
      ASSERT_EQ(BIO_flush(filter), 1);
      // Frees the filters down to out.
      for (BIO *b = filter; b != out.get();) {
        // The next BIO is fetched before this one is freed. The loop stops at out, which its
        // BioPtr owns and which is still to be read.
        BIO *next = BIO_pop(b);
        BIO_free(b);
        b = next;
      }
      EXPECT_TRUE(indefinite(mem_bytes(out.get())));
      back.reset(d2i_CMS_bio(out.get(), nullptr));
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(verifies(back.get(), s, nullptr), 1);
  }
  // The same message finished before it is written has definite lengths.
  CiPtr finished = signed_message(s, 0);
  BioPtr out = new_mem();
  ASSERT_EQ(i2d_CMS_bio(out.get(), finished.get()), 1);
  EXPECT_FALSE(indefinite(mem_bytes(out.get())));
#ifdef QUORIX_DUMPASN1
  qtest::TempFolder dir("cms_io_dump");
  CiPtr streamed = signed_message(s, CMS_STREAM);
  BioPtr sin = mem_of(content());
  BioPtr sout = new_mem();
  // The loop's messages are gone by now, so a new one is streamed here to be set against the
  // finished one in out.
  ASSERT_EQ(i2d_CMS_bio_stream(sout.get(), streamed.get(), sin.get(), CMS_STREAM | CMS_BINARY), 1);
  const qtest::Run ndef = qtest::run(std::string(QUORIX_DUMPASN1) + " " + qtest::write_file(dir, "s.der", mem_bytes(sout.get())));
  const qtest::Run def = qtest::run(std::string(QUORIX_DUMPASN1) + " " + qtest::write_file(dir, "f.der", mem_bytes(out.get())));
  // An outside program lists both encodings: NDEF must turn up for the streamed message and
  // nowhere in the listing of the finished one, nested elements included.
  EXPECT_NE(ndef.out.find("NDEF"), std::string::npos) << ndef.out;
  EXPECT_EQ(def.out.find("NDEF"), std::string::npos) << def.out;
#endif
}

// The signed part goes out canonical, CRLF line ends, as multipart/signed
// wants it.
TEST(CmsIo, DetachedSmimeCarriesItsContent) {
  // CMS_BINARY is left out on purpose of the canonical form: signer, writer and verifier all have
  // to treat the content as text for the digests to agree.
  const Signer s = signer("p256");
  const unsigned int flags = CMS_DETACHED | CMS_STREAM;
  BioPtr in = mem_of(content());
  // The writer signs as the content passes.
  CiPtr ci(CMS_sign(s.cert.get(), s.key.get(), nullptr, in.get(), flags));
  ASSERT_NE(ci, nullptr);
  BioPtr data = mem_of(content());
  BioPtr out = new_mem();
  // SMIME_CRLFEOL gives the written part CRLF line ends, the same form the digest is taken over.
  ASSERT_EQ(SMIME_write_CMS(out.get(), ci.get(), data.get(), static_cast<int>(flags | SMIME_CRLFEOL)), 1);
  const std::string mime = text_of(out.get());
  EXPECT_NE(mime.find("multipart/signed"), std::string::npos);
  EXPECT_NE(mime.find("micalg=\"sha-256\""), std::string::npos) << mime;
  BIO *bcont = nullptr;
  // For multipart/signed the reader returns the signature as the message and the content part as a
  // second BIO, which the caller has to free.
  CiPtr back(SMIME_read_CMS(out.get(), &bcont));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(bcont, nullptr);
  BioPtr owned(bcont);
  StorePtr store = qtest::store_of(s.cert.get());
  // The message has no content of its own, so the part is passed in as detached content. The
  // output BIO is null because only the verdict matters.
  EXPECT_EQ(CMS_verify(back.get(), nullptr, store.get(), bcont, nullptr, 0), 1);
#if defined(QUORIX_CERTTOOL) && defined(QUORIX_SYSTEM_PYTHON3)
  qtest::TempFolder dir("cms_io_smime");
  const std::string msg = qtest::write_file(dir, "msg.eml", qtest::text_bytes(mime.c_str()));
  const std::string part = (dir.path() / "part").string(), sig = (dir.path() / "sig.der").string();
  const std::string vectors = std::string(QUORIX_VECTORS_DIR) + "/pkcs7/";
  // The script splits the mail into the content part and the DER signature; the tool then checks
  // one against the other with the signer's certificate, independently of the library's own
  // reader.
  const qtest::Run read =
      qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + vectors + "read_smime.py " + msg + " " + part + " " + sig);
  ASSERT_EQ(read.rc, 0) << read.out;
  const qtest::Run checked = qtest::run(std::string(QUORIX_CERTTOOL) + " --p7-verify --inder --infile " + sig +
                                        " --load-data " + part + " --load-certificate " + QUORIX_VECTORS_DIR +
                                        "/cms/signing/p256_cert.pem");
  EXPECT_EQ(checked.rc, 0) << checked.out;
  EXPECT_NE(checked.out.find("Signature status: ok"), std::string::npos) << checked.out;
#endif
}

// A message finished before it is written keeps its signature: the writer
// puts the content beside it instead of signing again.
TEST(CmsIo, FinishedDetachedSmimeCarriesTheExistingSignature) {
  for (const char *name : {"p256", "rsa"}) {
    SCOPED_TRACE(name);
    const Signer s = signer(name);
    BioPtr in = mem_of(content());
    // There is no CMS_STREAM here, so the signature is complete when CMS_sign returns.
    CiPtr ci(CMS_sign(s.cert.get(), s.key.get(), nullptr, in.get(), CMS_DETACHED));
    ASSERT_NE(ci, nullptr);
    // Taken before writing and compared twice: with the message after it was written, and with the
    // one read back. ECDSA normally uses a fresh random value each time, so signing again would
    // change the bytes.
    const Bytes der = qtest::message_der(ci.get());
    BioPtr data = mem_of(content());
    BioPtr out = new_mem();
    ASSERT_EQ(SMIME_write_CMS(out.get(), ci.get(), data.get(), CMS_DETACHED), 1);
    EXPECT_NE(text_of(out.get()).find("multipart/signed"), std::string::npos);
    EXPECT_EQ(qtest::message_der(ci.get()), der);
    BIO *bcont = nullptr;
    CiPtr back(SMIME_read_CMS(out.get(), &bcont));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(bcont, nullptr);
    BioPtr owned(bcont);
    EXPECT_EQ(qtest::message_der(back.get()), der);
    StorePtr store = qtest::store_of(s.cert.get());
    EXPECT_EQ(CMS_verify(back.get(), nullptr, store.get(), bcont, nullptr, 0), 1);
  }
}

TEST(CmsIo, ReadersKeepTheReusedContextAndLeaveNoErrors) {
  const Signer s = signer("p256");
  CiPtr ci = signed_message(s, 0);
  const Bytes der = qtest::message_der(ci.get());
  // Declared before the messages bound to it, so it is destroyed after them; they point to this
  // context and must not outlive it.
  std::unique_ptr<KRVN_LIB_CTX, void (*)(KRVN_LIB_CTX *)> libctx(KRVN_LIB_CTX_new(), KRVN_LIB_CTX_free);
  ASSERT_NE(libctx, nullptr);
  CMS_ContentInfo *reused = CMS_ContentInfo_new_ex(libctx.get(), "colour=blue");
  ASSERT_NE(reused, nullptr);
  const unsigned char *p = der.data();
  // Decoding into an existing object returns that same object, so got becomes the sole owner and
  // reused must not be freed separately.
  CiPtr got(d2i_CMS_ContentInfo(&reused, &p, static_cast<long>(der.size())));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got.get(), reused);
  EXPECT_EQ(got->ctx.libctx, libctx.get());
  ASSERT_NE(got->ctx.propq, nullptr);
  EXPECT_STREQ(got->ctx.propq, "colour=blue");
  CMS_CertificateChoices *cc = sk_CMS_CertificateChoices_value(got->d.signedData->certificates, 0);
  ASSERT_NE(cc, nullptr);
  // The binding has to reach nested objects too: the certificate inside the message carries the
  // same context and property string.
  EXPECT_EQ(cc->d.certificate->libctx, libctx.get());
  EXPECT_STREQ(cc->d.certificate->propq, "colour=blue");
  // The signer info refers to the context held inside its own message, so the addresses are
  // compared rather than the contents.
  EXPECT_EQ(sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(got.get()), 0)->cms_ctx, &got->ctx);

  BioPtr in = mem_of(content());
  CiPtr data(CMS_data_create(in.get(), CMS_BINARY));
  BioPtr din = mem_of(content());
  CiPtr digested(CMS_digest_create(din.get(), EVP_sha256(), CMS_BINARY));
  for (CMS_ContentInfo *m : {data.get(), digested.get()}) {
    const Bytes mder = qtest::message_der(m);
    // Cleared after encoding, so that whatever is found in the queue below was left by the reader
    // alone.
    ERR_clear_error();
    BioPtr src = mem_of(mder);
    CiPtr back(d2i_CMS_bio(src.get(), nullptr));
    EXPECT_NE(back, nullptr);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST(CmsIo, StreamNeedsAContentSlot) {
  // A content type whose value is an INTEGER has no octet string to stream into, so the call must
  // return 0 and give the reason.
  qtest::Value other = qtest::load_structure("other-integer");
  ASSERT_TRUE(other);
  unsigned char **boundary = nullptr;
  ERR_clear_error();
  EXPECT_EQ(CMS_stream(&boundary, other.as<CMS_ContentInfo>()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_CONTENT_TYPE);
}

}  // namespace
