// DANE on contexts and connections: the matching-type table, the TLSA
// records' checks and order, the copy SSL_dup makes, and the match the
// chain verifier reports for a certtool chain.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "platform/dos/dos.h"
#include "include/internal/ssl_ctrl.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::cert::KeyPtr;
using qtest::cert::X509Ptr;

std::string dane_fixture(const std::string &name) { return qtest::cert::vec("ssl/dane/" + name); }

// With a null output pointer i2d_X509 allocates the buffer itself, so the bytes are copied into
// the vector and the buffer is released here. A failed encoding gives an n of zero or less, which
// becomes an empty vector instead of a negative range.
std::vector<unsigned char> der_of(X509 *x) {
  unsigned char *p = nullptr;
  int n = i2d_X509(x, &p);
  std::vector<unsigned char> v(p, p + (n > 0 ? n : 0));
  KRVN_free(p);
  return v;
}

class Dane : public qtest::cert::CertTest {
 protected:
  // The base set-up goes first because it provides the context that is then enabled. Tests that
  // need a context without DANE make their own.
  void SetUp() override {
    CertTest::SetUp();
    ASSERT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1);
  }
  SSL_CONNECTION *sc() { return krvn::ssl::connection_of(ssl_.get()); }
  // Usages in list order, so that a test can compare the whole ordering in one expectation.
  std::vector<int> usages() {
    std::vector<int> out;
    for (int i = 0; i < sk_danetls_record_num(sc()->dane.trecs); ++i)
      out.push_back(sk_danetls_record_value(sc()->dane.trecs, i)->usage);
    return out;
  }
};

TEST_F(Dane, MatchingTypeTable) {
  // A reference into the live context, not a snapshot: the expectations further down see what the
  // setter calls in between have changed.
  const dane_ctx_st &d = ctx_->dane;
  EXPECT_EQ(d.mdmax, 2);
  EXPECT_EQ(d.mdevp[1], EVP_get_digestbyname("SHA256"));
  EXPECT_EQ(d.mdevp[2], EVP_get_digestbyname("SHA512"));
  EXPECT_EQ(d.mdord[2], 2);
  EXPECT_EQ(SSL_CTX_dane_enable(ctx_.get()), 1) << "a second enable keeps the table";

  // Matching type 0 means the full data without a digest, so giving it one is refused. The table
  // is left as it was.
  EXPECT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), EVP_get_digestbyname("SHA256"), 0, 1), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_DANE_CANNOT_OVERRIDE_MTYPE_FULL, ""}));

  // Left-over entries between the old highest type and a new one are cleared.
  ctx_->dane.mdevp[3] = EVP_get_digestbyname("SHA256");
  // Entries 3 and 4 are filled behind the setter's back while the highest type is still 2.
  // Registering type 5 raises the maximum over them, and without the clearing, type 3 would become
  // usable with a digest nobody registered.
  ctx_->dane.mdord[4] = 7;
  EXPECT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), EVP_get_digestbyname("SHA256"), 5, 9), 1);
  EXPECT_EQ(d.mdmax, 5);
  EXPECT_EQ(d.mdevp[3], nullptr);
  EXPECT_EQ(d.mdord[4], 0);
  EXPECT_EQ(d.mdord[5], 9);
  // Without a digest the type stays unusable, its ordinal 0.
  EXPECT_EQ(SSL_CTX_dane_mtype_set(ctx_.get(), nullptr, 1, 4), 1);
  EXPECT_EQ(d.mdord[1], 0);

  // Both flag calls return the value from before the change. Here 0 becomes 3, and clearing 2
  // returns 3 and leaves 1. The new connection inherits that 1, setting 4 makes it 5, and clearing
  // 1 returns 5.
  EXPECT_EQ(SSL_CTX_dane_set_flags(ctx_.get(), 3), 0ul);
  EXPECT_EQ(SSL_CTX_dane_clear_flags(ctx_.get(), 2), 3ul);
  SSL *later = SSL_new(ctx_.get());
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(SSL_dane_set_flags(later, 4), 1ul) << "a connection starts with the context's flags";
  EXPECT_EQ(SSL_dane_clear_flags(later, 1), 5ul);
  SSL_free(later);
}

TEST_F(Dane, EnableOnTheConnection) {
  // The fixture's context already has DANE enabled, so the refusal needs a separate one.
  qtest::cert::CtxPtr plain(SSL_CTX_new(TLS_any_version_method()));
  SSL *s = SSL_new(plain.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_dane_enable(s, "dane.example"), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_CONTEXT_NOT_DANE_ENABLED, ""}));
  // Adding to a connection without DANE gives -1, distinct from the 0 that a refused record gives.
  EXPECT_EQ(SSL_dane_tlsa_add(s, 3, 1, 0, reinterpret_cast<const unsigned char *>("x"), 1), -1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_DANE_NOT_ENABLED, ""}));
  SSL_free(s);

  EXPECT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 1);
  EXPECT_STREQ(sc()->ext.hostname, "dane.example") << "the base domain is the server name asked for";
  // The connection points at the context's matching-type table and holds no copy, so the context
  // has to outlive that use.
  EXPECT_EQ(sc()->dane.dctx, &ctx_->dane);
  // Unlike on the context, where a second enable succeeds, repeating it on a connection is an
  // error, even with the same name.
  EXPECT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_DANE_ALREADY_ENABLED, ""}));

  // A server name the application chose stays.
  SSL *named = SSL_new(ctx_.get());
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(SSL_control(named, krvn::ssl::ctrl::SET_TLSEXT_HOSTNAME, 0, const_cast<char *>("www.example")), 1);
  EXPECT_EQ(SSL_dane_enable(named, "dane.example"), 1);
  EXPECT_STREQ(krvn::ssl::connection_of(named)->ext.hostname, "www.example");
  SSL_free(named);
}

TEST_F(Dane, RecordsRefused) {
  ASSERT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 1);
  X509Ptr leaf(qtest::cert::read_cert(dane_fixture("dane_leaf.pem")));
  ASSERT_TRUE(leaf);
  std::vector<unsigned char> cert = der_of(leaf.get());
  std::vector<unsigned char> trailing = cert;
  // The leading bytes are still a complete certificate, so a decoder alone would accept them. The
  // record is refused only if the whole input has to be used up.
  trailing.push_back(0);
  const std::vector<unsigned char> d31(31, 0xAB), d32(32, 0xAB), junk(40, 0x30);
  struct Case {
    const char *what;
    uint8_t usage, selector, mtype;
    const unsigned char *data;
    size_t len;
    int result, reason;
  };
  // Each row is meant to break one rule, with the expected return value and reason at the end. The
  // row with a length beyond an int claims far more bytes than d32 holds, so the length must be
  // rejected before any data is read. Its sum is done in size_t and cannot overflow an int.
  const Case cases[] = {
      {"usage 4", 4, 1, 1, d32.data(), 32, 0, SSL_R_DANE_TLSA_BAD_CERTIFICATE_USAGE},
      {"selector 2", 3, 2, 1, d32.data(), 32, 0, SSL_R_DANE_TLSA_BAD_SELECTOR},
      {"matching type 3 not configured", 3, 1, 3, d32.data(), 32, 0, SSL_R_DANE_TLSA_BAD_MATCHING_TYPE},
      {"31 bytes of SHA-256", 3, 1, 1, d31.data(), 31, 0, SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH},
      {"no data", 3, 1, 0, nullptr, 0, 0, SSL_R_DANE_TLSA_NULL_DATA},
      {"length beyond an int", 3, 1, 0, d32.data(), size_t{INT_MAX} + 1, 0, SSL_R_DANE_TLSA_BAD_DATA_LENGTH},
      {"certificate with a trailing byte", 2, 0, 0, trailing.data(), trailing.size(), 0,
       SSL_R_DANE_TLSA_BAD_CERTIFICATE},
      {"not a certificate", 2, 0, 0, junk.data(), junk.size(), 0, SSL_R_DANE_TLSA_BAD_CERTIFICATE},
      {"not a public key", 3, 1, 0, junk.data(), junk.size(), 0, SSL_R_DANE_TLSA_BAD_PUBLIC_KEY},
  };
  // All cases share one connection, so anything a refused record left behind would pile up and
  // show in the checks after the loop.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SSL_dane_tlsa_add(ssl_.get(), c.usage, c.selector, c.mtype, c.data, c.len), c.result);
    // A decoder's own records may come first; the record's reason is last.
    const uint32_t e = ERR_peek_last_error();
    // The peek leaves the error queued, so that take_last_reason can still fetch it.
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SSL);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
  EXPECT_EQ(sk_danetls_record_num(sc()->dane.trecs), 0);
  EXPECT_EQ(sc()->dane.umask, 0u);
  EXPECT_EQ(sc()->dane.certs, nullptr);
  EXPECT_EQ(SSL_dane_tlsa_add(nullptr, 3, 1, 1, d32.data(), 32), 0);

  // A whole certificate is kept as an extra issuer only for trust-anchor usages.
  EXPECT_EQ(SSL_dane_tlsa_add(ssl_.get(), 3, 0, 0, cert.data(), cert.size()), 1);
  EXPECT_EQ(sc()->dane.certs, nullptr);
  EXPECT_EQ(SSL_dane_tlsa_add(ssl_.get(), 2, 0, 0, cert.data(), cert.size()), 1);
  EXPECT_EQ(sk_X509_num(sc()->dane.certs), 1);
  // The mask has one bit per usage present: 1 << 3 for the first record and 1 << 2 for the second
  // give 8 + 4 = 0xC.
  EXPECT_EQ(sc()->dane.umask, 0xCu);
}

// Records are kept sorted as they are added: higher usage first, then higher selector, then higher
// matching ordinal, and the newest first among equals.
TEST_F(Dane, RecordOrder) {
  ASSERT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 1);
  // The fill bytes 1, 2 and 3 identify the records later through data[0]. The lengths have to fit
  // the digests, 32 bytes for type 1 and 64 for type 2.
  const std::vector<unsigned char> a(32, 1), b(32, 2), c(64, 3);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 1, 1, 1, a.data(), 32), 1);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 3, 1, 1, a.data(), 32), 1);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 2, 1, 1, a.data(), 32), 1);
  EXPECT_EQ(usages(), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(sc()->dane.umask, 0xEu);

  // Equal records: the newer first. A higher ordinal goes ahead of them,
  // a lower selector behind.
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 3, 1, 1, b.data(), 32), 1);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 3, 1, 2, c.data(), 64), 1);
  ASSERT_EQ(SSL_dane_tlsa_add(ssl_.get(), 3, 0, 1, a.data(), 32), 1);
  struct Want {
    int usage, selector, mtype, first;
  };
  // Within usage 3, the type 2 record (fill 3) leads, then the two equal 3 1 1 records with the
  // newer (fill 2) before the older (fill 1). Selector 0 comes last although it was added last.
  // Usages 2 and 1 follow.
  const Want want[] = {{3, 1, 2, 3}, {3, 1, 1, 2}, {3, 1, 1, 1}, {3, 0, 1, 1}, {2, 1, 1, 1}, {1, 1, 1, 1}};
  ASSERT_EQ(sk_danetls_record_num(sc()->dane.trecs), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const danetls_record *t = sk_danetls_record_value(sc()->dane.trecs, i);
    EXPECT_EQ(t->usage, want[i].usage);
    EXPECT_EQ(t->selector, want[i].selector);
    EXPECT_EQ(t->mtype, want[i].mtype);
    EXPECT_EQ(t->data[0], want[i].first);
  }

  // SSL_dup lists the same records in the same order, with the flags.
  SSL_dane_set_flags(ssl_.get(), 1);
  SSL *copy = SSL_dup(ssl_.get());
  ASSERT_NE(copy, nullptr);
  SSL_CONNECTION *cc = krvn::ssl::connection_of(copy);
  ASSERT_EQ(sk_danetls_record_num(cc->dane.trecs), 6);
  // The copy must own separate records with equal contents. The two 3 1 1 records are the delicate
  // part: since a newer equal record goes in front, adding them again in list order would swap
  // them, and the data[0] comparison would then see 1 where 2 is expected.
  for (int i = 0; i < 6; ++i) {
    const danetls_record *x = sk_danetls_record_value(cc->dane.trecs, i);
    const danetls_record *y = sk_danetls_record_value(sc()->dane.trecs, i);
    EXPECT_NE(x, y);
    EXPECT_EQ(x->usage, y->usage);
    EXPECT_EQ(x->mtype, y->mtype);
    EXPECT_EQ(x->data[0], y->data[0]);
  }
  EXPECT_EQ(cc->dane.flags, 1ul);
  // A depth of -1 means no match yet.
  EXPECT_EQ(cc->dane.mdpth, -1);
  SSL_free(copy);
}

TEST_F(Dane, ExpectedRawKey) {
  X509Ptr leaf(qtest::cert::read_cert(dane_fixture("dane_leaf.pem")));
  ASSERT_TRUE(leaf);
  EVP_PKEY *key = X509_get0_public_key(leaf.get());
  EXPECT_EQ(SSL_add_expected_rpk(ssl_.get(), key), 0) << "DANE not enabled on the connection";
  ASSERT_EQ(SSL_dane_enable(ssl_.get(), "dane.example"), 1);
  EXPECT_EQ(SSL_add_expected_rpk(ssl_.get(), key), 1);
  ASSERT_EQ(sk_danetls_record_num(sc()->dane.trecs), 1);
  // The expected key is stored as an ordinary TLSA record of the form 3 1 0, holding the complete
  // encoded public key.
  const danetls_record *t = sk_danetls_record_value(sc()->dane.trecs, 0);
  EXPECT_EQ(t->usage, kDaneUsageDaneEe);
  EXPECT_EQ(t->selector, kDaneSelectorSpki);
  EXPECT_EQ(t->mtype, kDaneMatchFull);
  // The decoder advances the pointer it is given, so it works on a local copy and the record's own
  // pointer stays put.
  const unsigned char *p = t->data;
  KeyPtr back(d2i_PublicKeyInfo(nullptr, &p, static_cast<long>(t->dlen)));
  ASSERT_TRUE(back);
  EXPECT_EQ(EVP_PKEY_eq(back.get(), key), 1);
}

// The certtool chain against each record of the data file: the verifier's
// match, its depth and record come back through both getters.
TEST_F(Dane, ChainMatchedThroughARecord) {
  X509Ptr leaf(qtest::cert::read_cert(dane_fixture("dane_leaf.pem")));
  X509Ptr inter(qtest::cert::read_cert(qtest::cert::verify_fixture("rsa_int.pem")));
  ASSERT_TRUE(leaf && inter);
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/dane/records.txt")) {
    SCOPED_TRACE(k.where());
    // A fresh connection for each record, so a match can only come from the record under test.
    qtest::cert::SslPtr s(SSL_new(ctx_.get()));
    ASSERT_TRUE(s);
    SSL_set_connect_state(s.get());
    SSL_CONNECTION *c = krvn::ssl::connection_of(s.get());
    EXPECT_EQ(SSL_get0_dane_tlsa(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(SSL_dane_enable(s.get(), "dane.example"), 1);
    const auto data = qtest::unhex(k["Data"]);
    const auto usage = static_cast<uint8_t>(std::stoi(k["Usage"]));
    ASSERT_EQ(SSL_dane_tlsa_add(s.get(), usage, static_cast<uint8_t>(std::stoi(k["Selector"])),
                                static_cast<uint8_t>(std::stoi(k["Mtype"])), data.data(), data.size()),
              1);
    // The stack only borrows the certificates: they are pushed without an extra reference, and
    // sk_X509_free releases the stack but not its elements. Freeing the elements too would take
    // them from leaf and inter, which later rounds still use.
    KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
    sk_X509_push(chain, leaf.get());
    sk_X509_push(chain, inter.get());
    EXPECT_EQ(ssl_verify_cert_chain(c, chain), 1);
    sk_X509_free(chain);
    ASSERT_EQ(c->verify_result, X509_V_OK);

    const int depth = std::stoi(k["Depth"]);
    // Starting at 9 makes a getter that writes nothing fail the usage comparison.
    uint8_t u = 9, sel = 9, mt = 9;
    const unsigned char *d = nullptr;
    size_t dlen = 0;
    EXPECT_EQ(SSL_get0_dane_tlsa(s.get(), &u, &sel, &mt, &d, &dlen), depth);
    EXPECT_EQ(u, usage);
    // This has to stop the test on a mismatch, because the next line reads dlen bytes from d.
    ASSERT_EQ(dlen, data.size());
    EXPECT_EQ(std::vector<unsigned char>(d, d + dlen), data);
    X509 *mcert = nullptr;
    EVP_PKEY *mspki = nullptr;
    EXPECT_EQ(SSL_get0_dane_authority(s.get(), &mcert, &mspki), depth);
    // The certificate may be null, as when a bare key matched, so it is compared only if present.
    // Depth 0 is the leaf and any other depth the intermediate.
    if (mcert != nullptr) {
      EXPECT_EQ(X509_compare_certs(mcert, depth == 0 ? leaf.get() : inter.get()), 0);
    }

    // A DANE-TA or DANE-EE match makes the strict CT policy, which would
    // find no timestamps here, stand aside.
    ASSERT_EQ(SSL_enable_ct(s.get(), SSL_CT_VALIDATION_STRICT), 1);
    c->session = SSL_SESSION_new();
    ASSERT_NE(c->session, nullptr);
    // The session gets its own reference to the leaf, so freeing the connection at the end of the
    // round leaves the certificate alive for the next one.
    X509_add_ref(leaf.get());
    c->session->peer = leaf.get();
    EXPECT_EQ(ssl_validate_ct(c), 1);
    EXPECT_EQ(c->verify_result, X509_V_OK);

    // A failed verification leaves nothing to report.
    c->verify_result = X509_V_ERR_CERT_UNTRUSTED;
    // Only verify_result was changed and the match itself was not cleared, so the getter has to
    // consult the verification result before it reports a depth.
    EXPECT_EQ(SSL_get0_dane_tlsa(s.get(), &u, nullptr, nullptr, nullptr, nullptr), -1);
  }
}

}  // namespace
