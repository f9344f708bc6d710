// S/MIME writing and reading around a small signed-digest item: its
// detached streaming callback pushes a SHA-256 filter, and the "signature"
// is that digest of the canonical content.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

// The value behind both items below. `digest` is null while the optional field is absent, as in a
// newly created value.
struct SmimeDigest {
  ASN1_OCTET_STRING *digest;
};

namespace {

// Hooks into detached writing at two points. Before the content it puts a hashing filter ahead of
// the output; afterwards it collects the digest and stores it as the signature. Returning 0 from
// either step makes the write fail.
int digest_cb(int op, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  auto *sarg = static_cast<ASN1_STREAM_ARG *>(exarg);
  if (op == ASN1_OP_DETACHED_PRE) {
    BIO *md = BIO_new(BIO_f_md());
    if (md == nullptr || BIO_set_md(md, EVP_sha256()) <= 0) return 0;
    // BIO_push returns the filter, so content written to `ndef_bio` is hashed on its way to the
    // real output.
    sarg->ndef_bio = BIO_push(md, sarg->out);
    return 1;
  }
  if (op == ASN1_OP_DETACHED_POST) {
    unsigned char d[32];
    auto *v = reinterpret_cast<SmimeDigest *>(*pval);
    // Reading from a digest filter finishes the hash and returns its value. SHA-256 gives exactly
    // 32 bytes, so any other count is a failure.
    if (BIO_gets(sarg->ndef_bio, reinterpret_cast<char *>(d), 32) != 32) return 0;
    // A new value has no digest yet. The string made here belongs to the value and is freed with
    // it.
    if (v->digest == nullptr) v->digest = ASN1_OCTET_STRING_new();
    return v->digest != nullptr && ASN1_OCTET_STRING_set(v->digest, d, 32) ? 1 : 0;
  }
  // Other operations on the item need nothing special, so they simply succeed.
  return 1;
}

// Being optional, the field may be missing: the two bytes 30 00, "MAA=" in base64, decode as a
// valid empty value, which the reader tests rely on.
const ASN1_TEMPLATE digest_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, SmimeDigest, digest, ASN1_OCTET_STRING),
};
const ASN1_AUX digest_aux = {nullptr, 0, 0, 0, digest_cb, 0, nullptr};
const ASN1_TEMPLATE plain_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, SmimeDigest, digest, ASN1_OCTET_STRING),
};

}  // namespace

extern "C" {
KRVN_DECLARE_ASN1_ITEM(smime_DIGEST);
KRVN_DECLARE_ASN1_ITEM(smime_PLAIN);
}
// The items share one layout and differ only in the callback. Without it, the second can be
// encoded and decoded but can't take part in detached writing.
KRVN_ASN1_SEQUENCE_ITEM(smime_DIGEST, SmimeDigest, digest_tt, &digest_aux)
KRVN_ASN1_SEQUENCE_ITEM(smime_PLAIN, SmimeDigest, plain_tt, nullptr)

namespace {

// A memory stream, read-only over its own copy of `s` when one is given.
struct Mem {
  // Must stay declared before `b`: members are initialised in this order, and the read-only stream
  // points straight into these bytes without copying them.
  std::string held;
  BIO *b;
  explicit Mem(const std::string &s = "")
      : held(s), b(s.empty() ? BIO_new(BIO_s_mem()) : BIO_new_mem_buf(held.data(), static_cast<int>(held.size()))) {}
  ~Mem() { BIO_free(b); }
  // Copies out what the stream holds without consuming it. An empty stream gives an empty string.
  std::string text() const {
    char *p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
  }
};

// Owns a stack of algorithm identifiers, one per nid in the order given; V_ASN1_UNDEF leaves their
// parameters out.
struct Algs {
  KORVANE_STACK_OF(X509_ALGOR) *sk = sk_X509_ALGOR_new_null();
  explicit Algs(std::initializer_list<int> nids) {
    for (int nid : nids) {
      X509_ALGOR *a = X509_ALGOR_new();
      X509_ALGOR_set0(a, OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr);
      sk_X509_ALGOR_push(sk, a);
    }
  }
  ~Algs() { sk_X509_ALGOR_pop_free(sk, X509_ALGOR_free); }
};

std::string sha256_hex(const std::string &m) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(m.data(), m.size(), d, &n, EVP_sha256(), nullptr);
  return qtest::hex(d, n);
}

// Peeks, so the error stays queued for further checks.
unsigned long last_reason() {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_REASON(e);
}

// Writes a new digest item over `content` in detached form and returns the whole message. The
// callback fills in the digest during the write, so the item starts out empty.
std::string signed_message(const std::string &content, int flags, std::initializer_list<int> nids) {
  auto *v = reinterpret_cast<SmimeDigest *>(ASN1_item_new(smime_DIGEST_it()));
  Mem out, data(content);
  Algs algs(nids);
  EXPECT_EQ(SMIME_write_ASN1(out.b, reinterpret_cast<ASN1_VALUE *>(v), data.b, flags | SMIME_DETACHED, 22, 21,
                             algs.sk, smime_DIGEST_it()),
            1);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), smime_DIGEST_it());
  return out.text();
}

TEST(Smime, ClearSignedMessageCarriesDigestBoundaryAndMicalg) {
  const std::string msg = signed_message("hello\nworld\n", 0, {672, 64});
  std::smatch m;
  // The boundary differs between messages, so it's captured here and used to build the texts
  // expected below. `msg` has to outlive `m`, whose matches point into it.
  ASSERT_TRUE(std::regex_search(msg, m, std::regex("boundary=\"----([0-9A-F]{32})\"\n\n"))) << msg;
  const std::string bound = m[1];
  EXPECT_EQ(msg.substr(0, msg.find("This is")),
            "MIME-Version: 1.0\nContent-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; "
            "micalg=\"sha-256,sha1\"; boundary=\"----" + bound + "\"\n\n");
  // Content lines are changed to CRLF while the lines around them keep a bare newline. The extra
  // newline before the second delimiter belongs to that delimiter. Delimiters show six dashes: two
  // of their own plus the four that begin the boundary.
  EXPECT_NE(msg.find("------" + bound + "\nhello\r\nworld\r\n\n------" + bound + "\n"), std::string::npos);
  // The closing line is 43 characters: a newline, six dashes, 32 hex digits, two dashes and two
  // newlines.
  EXPECT_EQ(msg.substr(msg.size() - 43), "\n------" + bound + "--\n\n");

  // Read back: the content part, and the digest of the canonical content.
  Mem in(msg);
  // Receives a new stream with the content part, which the caller must free separately from the
  // value.
  BIO *content = nullptr;
  ASN1_VALUE *got = SMIME_read_ASN1(in.b, &content, smime_DIGEST_it());
  ASSERT_NE(got, nullptr);
  ASSERT_NE(content, nullptr);
  char *p = nullptr;
  const long n = BIO_get_mem_data(content, &p);
  EXPECT_EQ(std::string(p, static_cast<size_t>(n)), "hello\r\nworld\r\n") << "the last line end is the delimiter's";
  const auto *d = reinterpret_cast<SmimeDigest *>(got);
  // The match is against the CRLF text, which shows that the filter hashed the canonical form and
  // not the "hello\nworld\n" passed in.
  EXPECT_EQ(qtest::hex(ASN1_STRING_get0_data(d->digest), 32), sha256_hex("hello\r\nworld\r\n"));
  BIO_free(content);
  ASN1_item_free(got, smime_DIGEST_it());
}

// Names follow the order of the list. Two algorithms in a row without a name, 6 and 13, share one
// "unknown".
TEST(Smime, MicalgNamesAndTheirFallBack) {
  const struct {
    std::initializer_list<int> nids;
    const char *want;
  } cases[] = {
      {{672, 64}, "micalg=\"sha-256,sha1\""},
      {{6, 13, 64}, "micalg=\"unknown,sha1\""},
      {{4, 673, 674}, "micalg=\"md5,sha-384,sha-512\""},
  };
  for (const auto &t : cases) EXPECT_NE(signed_message("x", 0, t.nids).find(t.want), std::string::npos) << t.want;
  const std::string crlf = signed_message("x", SMIME_CRLFEOL | SMIME_OLDMIME, {64});
  // rfind with position 0 matches only at the start. One flag turns the header line ends into
  // CRLF, the other selects the older "x-" protocol name.
  EXPECT_EQ(crlf.rfind("MIME-Version: 1.0\r\nContent-Type: multipart/signed; protocol=\"application/x-pkcs7-signature\"", 0), 0u);
}

// This item has no callback to make the digest, so detached writing is refused with its own
// reason.
TEST(Smime, WriterFailsWhenTheSignatureCannotBeMade) {
  auto *v = reinterpret_cast<SmimeDigest *>(ASN1_item_new(smime_PLAIN_it()));
  Mem out, data("x");
  Algs algs({64});
  ERR_clear_error();
  EXPECT_EQ(SMIME_write_ASN1(out.b, reinterpret_cast<ASN1_VALUE *>(v), data.b, SMIME_DETACHED, 22, 21, algs.sk,
                             smime_PLAIN_it()),
            0);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(ASN1_R_STREAMING_NOT_SUPPORTED));
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), smime_PLAIN_it());

  // An output that refuses writes makes the writer fail too.
  Mem ro("read only");
  auto *w = reinterpret_cast<SmimeDigest *>(ASN1_item_new(smime_DIGEST_it()));
  // A fresh source, so this attempt has content whatever the first one consumed.
  Mem data2("x");
  EXPECT_EQ(SMIME_write_ASN1(ro.b, reinterpret_cast<ASN1_VALUE *>(w), data2.b, SMIME_DETACHED, 22, 21, algs.sk,
                             smime_DIGEST_it()),
            0);
  EXPECT_EQ(i2d_ASN1_bio_stream(ro.b, reinterpret_cast<ASN1_VALUE *>(w), nullptr, 0, smime_DIGEST_it()), 0);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(w), smime_DIGEST_it());
}

// In the ASCII mode trailing spaces go, and blank lines are held back until more text follows:
// they survive before "b" but vanish at the end of "a\n\n\n". A last line without a line end
// doesn't gain one. Text mode puts a header first, and binary mode copies the bytes as they are,
// zero byte included.
TEST(Smime, CrlfCopyCanonicalisesLineEnds) {
  const struct {
    std::string in;
    int flags;
    std::string want;
  } cases[] = {
      {"a\nb\n", 0, "a\r\nb\r\n"},
      {"a  \r\n\r\n\r\nb", SMIME_ASCIICRLF, "a\r\n\r\n\r\nb"},
      {"a\n\n\n", SMIME_ASCIICRLF, "a\r\n"},
      {"a\nb", SMIME_TEXT, "Content-Type: text/plain\r\n\r\na\r\nb"},
      {std::string("a\n\0\r\xff\n", 6), SMIME_BINARY, std::string("a\n\0\r\xff\n", 6)},
  };
  for (const auto &t : cases) {
    Mem in(t.in), out;
    ASSERT_EQ(SMIME_crlf_copy(in.b, out.b, t.flags), 1);
    EXPECT_EQ(out.text(), t.want) << qtest::hex(reinterpret_cast<const unsigned char *>(t.in.data()), t.in.size());
  }
}

// Each row spoils one thing: no closing delimiter, a wrong type on the signature part, a wrong
// type on the message, no type at all, or no boundary.
TEST(Smime, ReaderRefusesBrokenMessages) {
  const std::string head =
      "MIME-Version: 1.0\nContent-Type: multipart/signed; protocol=\"application/pkcs7-signature\";\n"
      " micalg=sha-256; boundary=\"----AbC\"\n\n";
  const struct {
    std::string msg;
    int reason;
    // Text attached to the error, naming the type that was found; null means it isn't checked.
    const char *data;
  } cases[] = {
      {head + "------AbC\nx\n------AbC\nContent-Type: application/pkcs7-signature\n\nMAA=\n", ASN1_R_NO_MULTIPART_BODY_FAILURE, nullptr},
      {head + "------AbC\nx\n------AbC\nContent-Type: text/plain\n\nMAA=\n------AbC--\n", ASN1_R_SIG_INVALID_MIME_TYPE, "type: text/plain"},
      {"Content-Type: application/octet-stream\n\nMAA=\n", ASN1_R_INVALID_MIME_TYPE, "type: application/octet-stream"},
      {"Subject: x\n\nMAA=\n", ASN1_R_NO_CONTENT_TYPE, nullptr},
      {"Content-Type: multipart/signed\n\n", ASN1_R_NO_MULTIPART_BOUNDARY, nullptr},
  };
  for (const auto &t : cases) {
    Mem in(t.msg);
    ERR_clear_error();
    EXPECT_EQ(SMIME_read_ASN1(in.b, nullptr, smime_PLAIN_it()), nullptr) << t.msg;
    const char *data = nullptr;
    int flags = 0;
    // The text belongs to the queued error, so it's used before the next round clears the queue.
    const unsigned long e = ERR_peek_last_error_data(&data, &flags);
    EXPECT_EQ(ERR_GET_REASON(e), static_cast<unsigned long>(t.reason)) << t.msg;
    if (t.data != nullptr) {
      EXPECT_STREQ(data, t.data);
    }
  }
  // The parameters continued on a second line belong to the header above,
  // and the boundary keeps its case.
  Mem ok(head + "------AbC\nx\n------AbC\nContent-Type: application/pkcs7-signature\n\nMAA=\n\n------AbC--\n");
  // The same message with its closing delimiter is accepted. Passing null for the content is
  // allowed when the caller doesn't want it.
  ASN1_VALUE *v = SMIME_read_ASN1(ok.b, nullptr, smime_PLAIN_it());
  EXPECT_NE(v, nullptr);
  ASN1_item_free(v, smime_PLAIN_it());
}

// Without content the value itself is the message body. "abc" becomes the octet string 04 03 61 62
// 63 inside the sequence header 30 05, which is MAUEA2FiYw== in base64.
TEST(Smime, OpaqueFormRoundTrips) {
  auto *v = reinterpret_cast<SmimeDigest *>(ASN1_item_new(smime_PLAIN_it()));
  v->digest = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(v->digest, reinterpret_cast<const unsigned char *>("abc"), 3);
  Mem out;
  ASSERT_EQ(SMIME_write_ASN1(out.b, reinterpret_cast<ASN1_VALUE *>(v), nullptr, SMIME_OLDMIME, 22, 21, nullptr,
                             smime_PLAIN_it()),
            1);
  EXPECT_EQ(out.text(),
            "MIME-Version: 1.0\nContent-Disposition: attachment; filename=\"smime.p7m\"\n"
            "Content-Type: application/x-pkcs7-mime; smime-type=certs-only; name=\"smime.p7m\"\n"
            "Content-Transfer-Encoding: base64\n\nMAUEA2FiYw==\n\n");
  Mem in(out.text());
  ASN1_VALUE *got = SMIME_read_ASN1(in.b, nullptr, smime_PLAIN_it());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(qtest::hex(ASN1_STRING_get0_data(reinterpret_cast<SmimeDigest *>(got)->digest), 3), "616263");
  ASN1_item_free(got, smime_PLAIN_it());

  // The PEM writer wraps the same encoding, so the base64 line matches the one above.
  Mem pem;
  ASSERT_EQ(PEM_write_bio_ASN1_stream(pem.b, reinterpret_cast<ASN1_VALUE *>(v), nullptr, 0, "TEST", smime_PLAIN_it()), 1);
  EXPECT_EQ(pem.text(), "-----BEGIN TEST-----\nMAUEA2FiYw==\n-----END TEST-----\n");
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), smime_PLAIN_it());
}

// The type is compared without regard to case, but a trailing comment makes it differ. A refused
// message must leave the output empty.
TEST(Smime, TextAcceptsOnlyPlainText) {
  const struct {
    const char *in;
    int ok;
    const char *out;
  } cases[] = {
      {"Content-Type: Text/Plain\n\nbody\n", 1, "body\n"},
      {"Content-Type: text/plain (note)\n\nbody\n", 0, ""},
      {"Content-Type: application/octet-stream\n\nbody\n", 0, ""},
      {"Subject: x\n\nbody\n", 0, ""},
  };
  for (const auto &t : cases) {
    Mem in(t.in), out;
    EXPECT_EQ(SMIME_text(in.b, out.b), t.ok) << t.in;
    EXPECT_EQ(out.text(), t.out) << t.in;
  }
}

}  // namespace
