// Requests another tool made: they decode, re-encode byte for byte,
// verify with their own key, and give back their challenge password and
// requested extensions; and what a new request encodes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/req/req_fixture.h"

namespace {

using qtest::Bytes;
using qtest::ReqPtr;

// The object number for the PKCS#9 challengePassword attribute, used to find it in a request as
// well as to add it.
constexpr int kNidChallengePassword = 54;

std::vector<qtest::KatCase> request_cases() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_req/requests.txt");
}

// Splits on runs of whitespace, since operator>> skips them: "a  b" gives {"a", "b"}, and a blank
// string gives an empty list. Order and duplicates are kept, so a comparison with the result is
// strict about both.
std::vector<std::string> words(const std::string &s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CerttoolRequest, DecodesReencodesAndVerifies) {
  for (const auto &c : request_cases()) {
    SCOPED_TRACE(c.where());
    const Bytes der = qtest::read_vector("x509_req/" + c["File"]);
    ReqPtr req = qtest::decode_req(der);
    ASSERT_NE(req, nullptr);
    // Compares the whole encoding, so a field that decodes but is written back in another form
    // fails here even when its meaning is unchanged.
    EXPECT_EQ(qtest::req_der(req.get()), der);
    // The encoded number is one less than the version's name: 0 means version 1.
    EXPECT_EQ(X509_REQ_get_version(req.get()), 0);
    EXPECT_EQ(X509_REQ_verify(req.get(), X509_REQ_get0_public_key(req.get())), 1);
    // This compares pointers, not key values: both getters must hand out the one key object the
    // request holds.
    EXPECT_EQ(X509_REQ_get0_pubkey(req.get()), X509_REQ_get0_public_key(req.get()));

    // The key the file names is the one that signed.
    qtest::Pkey key = qtest::load_key(c["Key"]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(X509_REQ_verify(req.get(), key.get()), 1);
    EXPECT_EQ(X509_REQ_check_private_key(req.get(), key.get()), 1);

    // 32 bytes is exactly the size of a SHA-256 digest; mdlen receives the length written, and
    // only that many bytes are turned into hex.
    unsigned char md[32];
    unsigned int mdlen = 0;
    ASSERT_EQ(X509_REQ_digest(req.get(), EVP_sha256(), md, &mdlen), 1);
    EXPECT_EQ(qtest::hex(md, mdlen), c["SHA256"]);

    // A copy is the same request.
    ReqPtr copy(X509_REQ_dup(req.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::req_der(copy.get()), der);
    EXPECT_EQ(X509_REQ_verify(copy.get(), key.get()), 1);
    // The copy holds a key object of its own, of the source's kind.
    EVP_PKEY *copied = X509_REQ_get0_public_key(copy.get());
    ASSERT_NE(copied, nullptr);
    // Pointers again, this time required to differ: a copy that shared the source's key object
    // would fail. The kind is compared separately below.
    EXPECT_NE(copied, X509_REQ_get0_public_key(req.get()));
    EXPECT_EQ(EVP_PKEY_get_id(copied), EVP_PKEY_get_id(key.get()));
    // Peeking leaves the queue as it is. An empty queue shows that none of the successful calls
    // above left an error record behind.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST(CerttoolRequest, ChallengePasswordAndExtensionsReadBack) {
  for (const auto &c : request_cases()) {
    SCOPED_TRACE(c.where());
    ReqPtr req = qtest::load_req(c["File"]);
    ASSERT_NE(req, nullptr);
    // The two attributes are the challenge password and the extension request, both read below.
    ASSERT_EQ(X509_REQ_get_attr_count(req.get()), 2);
    // Starting after index -1 searches from the first attribute; a negative result means it was
    // not found.
    const int at = X509_REQ_get_attr_by_NID(req.get(), kNidChallengePassword, -1);
    ASSERT_GE(at, 0);
    // The -3 asks for an attribute that occurs once and holds a single value. The string is
    // borrowed from the request, so it is not freed here.
    const auto *pw = static_cast<const ASN1_STRING *>(
        X509at_get0_data_by_OBJ(req->req_info.attributes, OBJ_nid2obj(kNidChallengePassword), -3,
                                V_ASN1_PRINTABLESTRING));
    ASSERT_NE(pw, nullptr);
    // The length is passed explicitly, so the comparison does not depend on a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pw->data), pw->length), "s3cret-pw");

    // Unlike the password, this list is built for the caller, who must free it together with its
    // elements.
    X509_EXTENSIONS *exts = X509_REQ_extensions_decoded(req.get());
    ASSERT_NE(exts, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); i++)
      names.push_back(OBJ_nid2sn(OBJ_obj2nid(X509_EXTENSION_get0_oid(sk_X509_EXTENSION_value(exts, i)))));
    // names already holds std::string copies, so the list can go before the comparison.
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    EXPECT_EQ(names, words(c["Extensions"]));
  }
}

TEST(Request, NewOneEncodesAnEmptyAttributeField) {
  ReqPtr req(X509_REQ_new());
  ASSERT_NE(req, nullptr);
  qtest::Pkey key = qtest::load_key("ed25519_key.der");
  ASSERT_EQ(X509_REQ_set_pubkey(req.get(), key.get()), 1);
  unsigned char *out = nullptr;
  // With out null on entry, the encoder allocates the buffer and stores its address there; the
  // bytes are copied into body and the buffer released with KRVN_free.
  const int n = i2d_re_X509_REQ_tbs(req.get(), &out);
  ASSERT_GT(n, 0);
  Bytes body(out, out + n);
  KRVN_free(out);
  // Guards the index below: for a shorter body, size() - 2 would wrap around.
  ASSERT_GE(body.size(), 2u);
  // The attributes are the last field of the body. a0 is the constructed context tag 0 and 00 its
  // length, so an empty set is still written out, not left away.
  EXPECT_EQ(qtest::hex(&body[body.size() - 2], 2), "a000");
}

TEST(Request, WithoutAttributeFieldDecodesAndReencodes) {
  const Bytes der = qtest::read_vector("x509_req/no_attributes.der");
  ReqPtr req = qtest::decode_req(der);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(qtest::req_der(req.get()), der);
  // -1 means there is no list at all, which is different from 0 for a list without entries.
  EXPECT_EQ(X509_REQ_get_attr_count(req.get()), -1);
  // An attribute can still be added; the list is made for it.
  ASSERT_EQ(X509_REQ_add1_attr_by_NID(req.get(), kNidChallengePassword, V_ASN1_UTF8STRING,
                                      reinterpret_cast<const unsigned char *>("pw"), 2),
            1);
  EXPECT_EQ(X509_REQ_get_attr_count(req.get()), 1);
  // The encoding has to follow the change; returning the bytes kept from decoding would fail here.
  EXPECT_NE(qtest::req_der(req.get()), der);
}

TEST(Request, OnlyVersionOneIsAccepted) {
  ReqPtr req = qtest::load_req("certtool_ed25519.der");
  ASSERT_NE(req, nullptr);
  const Bytes der = qtest::req_der(req.get());
  EXPECT_EQ(X509_REQ_set_version(req.get(), 1), 0);
  EXPECT_EQ(qtest::one_error(),
            (qtest::OneError{ERR_LIB_X509, ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT), ""}));
  // The refused call must leave no trace: neither the version nor the encoding taken before it may
  // change.
  EXPECT_EQ(X509_REQ_get_version(req.get()), 0);
  EXPECT_EQ(qtest::req_der(req.get()), der);

  // A request that claims another version is refused before any check.
  ASSERT_EQ(ASN1_INTEGER_set(req->req_info.version, 2), 1);
  // -1 reports that the check could not be made, as opposed to 0 for a signature that does not
  // match.
  EXPECT_EQ(X509_REQ_verify(req.get(), X509_REQ_get0_public_key(req.get())), -1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_UNSUPPORTED_VERSION, ""}));
}

TEST(Request, StreamsReadAndWriteTheSameBytes) {
  const Bytes der = qtest::read_vector("x509_req/certtool_rsa.der");
  // The BIO reads der in place without copying it, so der has to outlive it.
  BIO *in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
  ASSERT_NE(in, nullptr);
  ReqPtr req(d2i_X509_REQ_bio(in, nullptr));
  BIO_free(in);
  ASSERT_NE(req, nullptr);

  BIO *out = BIO_new(BIO_s_mem());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(i2d_X509_REQ_bio(out, req.get()), 1);
  char *data = nullptr;
  // data points into the BIO's own buffer, so the comparison must come before BIO_free.
  const long n = BIO_get_mem_data(out, &data);
  EXPECT_EQ(Bytes(data, data + n), der);
  BIO_free(out);
}

// The request's key judged against another: a key of another kind is a
// type mismatch, recorded.
TEST(CerttoolRequest, APrivateKeyOfAnotherKindDoesNotMatch) {
  ReqPtr req = qtest::decode_req(qtest::read_vector("x509_req/certtool_rsa.der"));
  ASSERT_NE(req, nullptr);
  qtest::Pkey ed = qtest::load_key("ed25519_key.der");
  EXPECT_EQ(X509_REQ_check_private_key(req.get(), ed.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_KEY_TYPE_MISMATCH);
  // Drops the expected record so that it does not reach a later test that requires an empty queue.
  ERR_clear_error();
}

}  // namespace
