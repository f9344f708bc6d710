// The certificate record: its slots and key types, copies, the current
// slot, the security callback over its case table, chain building and the
// verification of a peer's chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto_str.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/x509_vfy.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

using namespace qtest::cert;

namespace {

// Calls the certificate record's internal functions directly and reads its fields after each call,
// then repeats the main operations through the public control calls. Tests outside the first one
// get a fresh context and a connection made from it, so the connection's record already exists as
// a separate copy when a test changes the context's. The Slots fixture adds loaded certificates
// and keys, which a test puts into slots with fill before selecting, building or copying.
// Callbacks are plain function pointers, so the lambdas that stand in for them capture nothing and
// report through static variables.
TEST(CertRecord, NeedsTheNineBuiltInSlots) {
  // Eight is one short of the built-in slots and gives no record; nine is the smallest count
  // accepted, so both sides of the limit are covered.
  EXPECT_EQ(ssl_cert_new(8), nullptr);
  CertPtr c(ssl_cert_new(9));
  ASSERT_NE(c, nullptr);
  // The current slot of a new record is the RSA slot, not null, so later tests can fill that slot
  // and use it without selecting it first.
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(c->sec_level, 2);
  EXPECT_EQ(c->sec_cb, ssl_security_default_callback);
  EXPECT_EQ(c->references, 1);
}

using KeyTypes = CertTest;

// Each certtool-made key finds its slot and authentication bit; Ed25519
// and Ed448 sign like ECDSA.
TEST_F(KeyTypes, EveryKeyFindsItsSlot) {
  const struct {
    std::string file;
    size_t slot;
    uint32_t amask;
    int nid;
  } rows[] = {
      {verify_fixture("rsa_leaf.pem"), SSL_PKEY_RSA, SSL_aRSA, 6},
      {verify_fixture("pss_leaf.pem"), SSL_PKEY_RSA_PSS_SIGN, SSL_aRSA, 912},
      {verify_fixture("ec_leaf.pem"), SSL_PKEY_ECC, SSL_aECDSA, 408},
      {verify_fixture("ed_leaf.pem"), SSL_PKEY_ED25519, SSL_aECDSA, 1087},
      {cert_fixture("ed448.pem"), SSL_PKEY_ED448, SSL_aECDSA, 1088},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.file);
    X509Ptr x(read_cert(r.file));
    ASSERT_NE(x, nullptr);
    // 99 is none of the expected slots, so the comparison passes only if the lookup wrote the
    // index.
    size_t idx = 99;
    const SSL_CERT_LOOKUP *row = ssl_cert_lookup_by_pkey(X509_get0_public_key(x.get()), &idx, ctx_.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(idx, r.slot);
    EXPECT_EQ(row->amask, r.amask);
    // The addresses are compared: lookup by key and lookup by index must lead to the same table
    // row, not to two equal ones.
    EXPECT_EQ(row, ssl_cert_lookup_by_idx(r.slot, ctx_.get()));
    size_t by_nid = 99;
    EXPECT_EQ(ssl_cert_lookup_by_nid(r.nid, &by_nid, ctx_.get()), 1);
    EXPECT_EQ(by_nid, r.slot);
  }
  size_t idx = 0;
  // SSL_PKEY_NUM is one past the last built-in slot, so with no further slots on the context it
  // has no row.
  EXPECT_EQ(ssl_cert_lookup_by_idx(SSL_PKEY_NUM, ctx_.get()), nullptr);
  EXPECT_EQ(ssl_cert_lookup_by_nid(1034 /* X25519: no certificate type */, &idx, ctx_.get()), 0);
}

// Adds an RSA leaf and an EC leaf, both with keys, and the intermediate and root above the RSA
// leaf. The fixture keeps one reference to each object until it is destroyed, and whatever a
// record takes must be counted separately.
class Slots : public CertTest {
 protected:
  void SetUp() override {
    // The base class has to run first because it sets up the "Vectors:" volume through which the
    // files below are opened.
    CertTest::SetUp();
    rsa_.reset(read_cert(verify_fixture("rsa_leaf.pem")));
    rsa_key_.reset(read_key(verify_fixture("rsa_leaf.key")));
    ec_.reset(read_cert(verify_fixture("ec_leaf.pem")));
    ec_key_.reset(read_key(verify_fixture("ec_leaf.key")));
    inter_.reset(read_cert(verify_fixture("rsa_int.pem")));
    root_.reset(read_cert(verify_fixture("rsa_root.pem")));
    ASSERT_TRUE(rsa_ && rsa_key_ && ec_ && ec_key_ && inter_ && root_);
  }
  // Puts a certificate and key into a slot, one reference each.
  static void fill(CERT *c, size_t slot, X509 *x, EVP_PKEY *k) {
    // The record releases what its slots hold and the fixture releases its own pointers, so each
    // needs a reference. The slot is overwritten without freeing its old contents and must be
    // empty beforehand; c->key is not moved, and nothing checks that the key fits the certificate.
    X509_add_ref(x);
    EVP_PKEY_up_ref(k);
    c->pkeys[slot].x509 = x;
    c->pkeys[slot].privatekey = k;
  }
  X509Ptr rsa_, ec_, inter_, root_;
  KeyPtr rsa_key_, ec_key_;
};

// A copy owns its own slots, lists and chain but shares certificates, keys
// and stores by reference, and keeps the current slot's place.
TEST_F(Slots, CopyIsDeep) {
  CERT *c = ctx_->cert;
  fill(c, SSL_PKEY_ECC, ec_.get(), ec_key_.get());
  // fill leaves the current slot alone, and the chain call below adds to the current slot, so the
  // EC slot has to be chosen first.
  c->key = &c->pkeys[SSL_PKEY_ECC];
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), inter_.get()), 1);
  const unsigned char info[] = {0, 0, 1, 0xD0, 0xFF, 1, 0, 0};
  // The record owns this buffer and the signature algorithm list below, so both are heap copies
  // and not pointers to the local arrays.
  c->pkeys[SSL_PKEY_ECC].serverinfo = static_cast<unsigned char *>(KRVN_memdup(info, sizeof info));
  c->pkeys[SSL_PKEY_ECC].serverinfo_length = sizeof info;
  const uint16_t sigalgs[] = {0x0403, 0x0807};
  c->conf_sigalgs = static_cast<uint16_t *>(KRVN_memdup(sigalgs, sizeof sigalgs));
  // The length counts entries, not bytes: two 16-bit values take four bytes and are recorded as 2.
  c->conf_sigalgslen = 2;
  c->sec_level = 4;
  c->cert_flags = SSL_CERT_FLAG_SUITEB_192_LOS;
  ASSERT_EQ(ssl_cert_set_cert_store(c, ctx_->cert_store, 1, 1), 1);

  CertPtr d(ssl_cert_dup(c));
  ASSERT_NE(d, nullptr);
  // The current slot is a pointer into the record's own array, so the copy must point at the same
  // position in its own. Copied unchanged, it would still lead into c and dangle once c is freed.
  EXPECT_EQ(d->key, &d->pkeys[SSL_PKEY_ECC]);
  const CERT_PKEY &from = c->pkeys[SSL_PKEY_ECC], &to = d->pkeys[SSL_PKEY_ECC];
  EXPECT_EQ(to.x509, ec_.get());
  EXPECT_EQ(to.privatekey, ec_key_.get());
  ASSERT_NE(to.chain, nullptr);
  // The stack is a new one, while the certificate inside it is the same object under a further
  // reference.
  EXPECT_NE(to.chain, from.chain);
  EXPECT_EQ(sk_X509_value(to.chain, 0), inter_.get());
  ASSERT_NE(to.serverinfo, nullptr);
  EXPECT_NE(to.serverinfo, from.serverinfo);
  EXPECT_EQ(std::vector<unsigned char>(to.serverinfo, to.serverinfo + to.serverinfo_length),
            std::vector<unsigned char>(info, info + sizeof info));
  ASSERT_EQ(d->conf_sigalgslen, 2u);
  EXPECT_NE(d->conf_sigalgs, c->conf_sigalgs);
  EXPECT_EQ(d->conf_sigalgs[1], 0x0807);
  EXPECT_EQ(d->sec_level, 4);
  EXPECT_EQ(d->cert_flags, SSL_CERT_FLAG_SUITEB_192_LOS);
  EXPECT_EQ(d->chain_store, ctx_->cert_store);
  // The copy's release leaves the original whole.
  d.reset();
  // Had the copy shared the stack itself, releasing d would have freed it, and this read would go
  // to freed memory.
  EXPECT_EQ(sk_X509_value(from.chain, 0), inter_.get());
  EXPECT_EQ(X509_get0_public_key(from.x509), X509_get0_public_key(ec_.get()));
}

// A connection starts from a copy of its context's record, and a new
// context's record replaces it.
TEST_F(Slots, ConnectionsCopyTheContextsRecord) {
  ctx_->cert->sec_level = 4;
  SslPtr s(SSL_new(ctx_.get()));
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *conn = krvn::ssl::connection_of(s.get());
  EXPECT_NE(conn->cert, ctx_->cert);
  EXPECT_EQ(conn->cert->sec_level, 4);
  // Changing the connection's level to 1 must leave the context at 4, which shows that the two
  // records do not share the field.
  conn->cert->sec_level = 1;
  EXPECT_EQ(ctx_->cert->sec_level, 4);
  CtxPtr other(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(other, nullptr);
  other->cert->sec_level = 5;
  ASSERT_EQ(SSL_set_SSL_CTX(s.get(), other.get()), other.get());
  // The level goes from 4 to the connection's own 1 and then to 5: switching contexts replaces the
  // whole record, and a setting made on the connection is lost with it.
  EXPECT_EQ(conn->cert->sec_level, 5);
  SslPtr copy(SSL_dup(s.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(krvn::ssl::connection_of(copy.get())->cert, conn->cert);
  EXPECT_EQ(krvn::ssl::connection_of(copy.get())->cert->sec_level, 5);
}

// Two ways to move the current slot are tested: by naming a certificate, and by stepping through
// the slots in index order. A step passes over slots that lack a certificate or a key and does not
// wrap at the end; a step that finds nothing returns 0 and leaves the current slot as it was.
TEST_F(Slots, CurrentSlotSelection) {
  CERT *c = ctx_->cert;
  fill(c, SSL_PKEY_RSA, rsa_.get(), rsa_key_.get());
  fill(c, SSL_PKEY_ECC, ec_.get(), ec_key_.get());
  // A slot with a certificate but no key is never chosen.
  X509_add_ref(inter_.get());
  // The reference added above now belongs to the record, and clearing the certificates below gives
  // it back.
  c->pkeys[SSL_PKEY_ED25519].x509 = inter_.get();

  EXPECT_EQ(ssl_cert_select_current(c, ec_.get()), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  // The duplicate has the same contents at another address, so a search by pointer alone would
  // miss it.
  X509Ptr equal(X509_dup(rsa_.get()));
  EXPECT_EQ(ssl_cert_select_current(c, equal.get()), 1);  // by comparison
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(ssl_cert_select_current(c, inter_.get()), 0);
  EXPECT_EQ(ssl_cert_select_current(c, nullptr), 0);

  // This step can reach the EC slot only from the RSA slot, so it also shows that the two refused
  // selections did not move the current one.
  EXPECT_EQ(ssl_cert_set_current(c, SSL_CERT_SET_NEXT), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  EXPECT_EQ(ssl_cert_set_current(c, SSL_CERT_SET_NEXT), 0);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  EXPECT_EQ(ssl_cert_set_current(c, SSL_CERT_SET_FIRST), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  // From the RSA slot both first and next would answer 1, so 0 here means that 3 was refused as an
  // operation.
  EXPECT_EQ(ssl_cert_set_current(c, 3), 0);

  // Clearing empties the slots but keeps the record usable; with no complete slot left, even a
  // request for the first one fails.
  ssl_cert_clear_certs(c);
  for (size_t i = 0; i < c->ssl_pkey_num; i++) EXPECT_EQ(c->pkeys[i].x509, nullptr);
  EXPECT_EQ(ssl_cert_set_current(c, SSL_CERT_SET_FIRST), 0);
}

using Security = CertTest;

// All rows are asked on one connection, so each sets the method and level afresh and nothing
// carries over from the row before. A cipher or a version is passed only where the row names one;
// otherwise the callback gets null and 0.
TEST_F(Security, DefaultCallbackCases) {
  // The callback reads only the kind of the connection's method; the DTLS
  // layer cannot make connections yet, so a TLS one is shown a DTLS row.
  const SSL_METHOD *tls = ssl_->method;
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/cert/security.txt")) {
    SCOPED_TRACE(k.where());
    SSL_CONNECTION *s = sc();
    ssl_->method = k["Method"] == "dtls" ? DTLS_any_version_method() : tls;
    s->cert->sec_level = std::stoi(k["Level"]);
    void *other = nullptr;
    int nid = 0;
    if (auto name = k.get("Cipher")) {
      other = const_cast<SSL_CIPHER *>(ssl3_get_cipher_by_std_name(name->c_str()));
      ASSERT_NE(other, nullptr) << *name;
    }
    // Op and Version are hexadecimal in the table, Level and Bits decimal.
    if (auto v = k.get("Version")) nid = std::stoi(*v, nullptr, 16);
    // The answer is reduced to yes or no because a callback may return a nonzero value other than
    // 1, and ssl_security passes it on unchanged.
    EXPECT_EQ(ssl_security(s, std::stoi(k["Op"], nullptr, 16), std::stoi(k["Bits"]), nid, other) != 0,
              k["Allowed"] == "1");
  }
  // The method was swapped by plain assignment, so the one the connection was made with is put
  // back before the connection is freed.
  ssl_->method = tls;
}

// Asked for a context alone, the context's level rules; a version has no
// connection to be judged by and is refused.
TEST_F(Security, ContextLevelAndClamp) {
  ctx_->cert->sec_level = 3;
  EXPECT_EQ(ssl_ctx_security(ctx_.get(), SSL_SECOP_TICKET, 0, 0, nullptr), 0);
  // 128 bits is exactly what level 3 asks for, as the query further down reports, so a key that
  // just reaches the limit is allowed.
  EXPECT_EQ(ssl_ctx_security(ctx_.get(), SSL_SECOP_EE_KEY, 128, 0, nullptr), 1);
  EXPECT_EQ(ssl_ctx_security(ctx_.get(), SSL_SECOP_VERSION, 0, TLS1_3_VERSION, nullptr), 0);
  int level = -1;
  EXPECT_EQ(ssl_get_security_level_bits(nullptr, ctx_.get(), &level), 128);
  EXPECT_EQ(level, 3);
  // The level is limited when it is read, not when it is stored: 7 is reported as 5 with 256 bits,
  // and -1 as 0 with 0 bits. With both a connection and a context given, the connection's level
  // counts, or the answer here would still be 128.
  sc()->cert->sec_level = 7;
  EXPECT_EQ(ssl_get_security_level_bits(ssl_.get(), ctx_.get(), &level), 256);
  EXPECT_EQ(level, 5);
  sc()->cert->sec_level = -1;
  EXPECT_EQ(ssl_get_security_level_bits(ssl_.get(), nullptr, &level), 0);
  EXPECT_EQ(level, 0);
}

// The record's own callback is asked with the connection, the extra data
// and the arguments as given.
TEST_F(Security, OwnCallbackIsAsked) {
  static struct {
    const SSL *s;
    const SSL_CTX *ctx;
    int op, bits, nid;
    void *ex;
  } seen;
  sc()->cert->sec_cb = [](const SSL *s, const SSL_CTX *ctx, int op, int bits, int nid, void *, void *ex) {
    seen = {s, ctx, op, bits, nid, ex};
    // A value other than 0 and 1 shows that ssl_security returns the callback's answer as it
    // stands.
    return 7;
  };
  int marker = 0;
  sc()->cert->sec_ex = &marker;
  EXPECT_EQ(ssl_security(sc(), SSL_SECOP_CURVE_SHARED, 128, 29, nullptr), 7);
  EXPECT_EQ(seen.s, ssl_.get());
  // Asked on behalf of a connection, the callback gets no context, so it must be ready for a null
  // there.
  EXPECT_EQ(seen.ctx, nullptr);
  EXPECT_EQ(seen.op, SSL_SECOP_CURVE_SHARED);
  EXPECT_EQ(seen.bits, 128);
  EXPECT_EQ(seen.nid, 29);
  EXPECT_EQ(seen.ex, &marker);
}

using Chains = Slots;

// The leaf is in the slot, the intermediate in its chain and the root in the store. With the
// untrusted flag the slot's chain only helps to find issuers, while trust comes from the store.
// The result replaces the slot's chain and leaves out the leaf, giving two entries here.
TEST_F(Chains, BuildFromTheContextStore) {
  ASSERT_EQ(X509_STORE_add_cert(ctx_->cert_store, root_.get()), 1);
  CERT *c = ctx_->cert;
  fill(c, SSL_PKEY_RSA, rsa_.get(), rsa_key_.get());
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), inter_.get()), 1);

  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(), SSL_BUILD_CHAIN_FLAG_UNTRUSTED), 1);
  ASSERT_EQ(sk_X509_num(c->key->chain), 2);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(c->key->chain, 0), inter_.get()), 0);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(c->key->chain, 1), root_.get()), 0);

  // This build starts from the chain of two stored by the first one and drops the root, so one
  // certificate remains.
  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(), SSL_BUILD_CHAIN_FLAG_UNTRUSTED | SSL_BUILD_CHAIN_FLAG_NO_ROOT),
            1);
  ASSERT_EQ(sk_X509_num(c->key->chain), 1);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(c->key->chain, 0), inter_.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Check-only trusts the slot's own chain and certificate.
TEST_F(Chains, CheckOnlyTrustsTheChain) {
  CERT *c = ctx_->cert;
  fill(c, SSL_PKEY_RSA, rsa_.get(), rsa_key_.get());
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), inter_.get()), 1);
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), root_.get()), 1);
  // The context's store is empty in this test, so the build can succeed only by trusting the root
  // found in the slot's chain.
  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(), SSL_BUILD_CHAIN_FLAG_CHAIN_CHECK), 1);
  EXPECT_EQ(sk_X509_num(c->key->chain), 2);
}

TEST_F(Chains, UnverifiableChain) {
  CERT *c = ctx_->cert;
  // The current slot holds no certificate yet, which is reported before any chain is looked at.
  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(), 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_NO_CERTIFICATE_SET, ""}));

  fill(c, SSL_PKEY_RSA, rsa_.get(), rsa_key_.get());
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), inter_.get()), 1);
  // No root anywhere: refused with the verification error's text ...
  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(), SSL_BUILD_CHAIN_FLAG_UNTRUSTED), 0);
  const auto e = qtest::one_error();
  EXPECT_EQ(e.reason, SSL_R_CERTIFICATE_VERIFY_FAILED);
  EXPECT_EQ(e.data, std::string("Verify error:") +
                        X509_verify_error_text(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY));
  // A failed build must keep the chain that was configured before it.
  EXPECT_EQ(sk_X509_num(c->key->chain), 1);
  // ... or, ignoring errors, built as far as it goes and stored.
  sk_X509_pop_free(c->key->chain, X509_free);
  // The stack has just been freed, so the pointer is cleared; otherwise the next call would append
  // to freed memory.
  c->key->chain = nullptr;
  ASSERT_EQ(ssl_cert_add1_chain_cert(nullptr, ctx_.get(), inter_.get()), 1);
  // The result 2 tells a chain stored despite a verification error apart from a verified one,
  // which gives 1. The clear flag also removes the error from the queue, which the last check
  // relies on.
  EXPECT_EQ(ssl_build_cert_chain(nullptr, ctx_.get(),
                                 SSL_BUILD_CHAIN_FLAG_UNTRUSTED | SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR |
                                     SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR),
            2);
  ASSERT_EQ(sk_X509_num(c->key->chain), 1);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(c->key->chain, 0), inter_.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

using Verify = Slots;

// Exactly one of a chain and a raw public key must be given. An empty stack does not count as a
// chain, yet passing it beside a key is still refused.
TEST_F(Verify, BothOrNeitherInputIsRefusedUntried) {
  KeyPtr pub(X509_get1_public_key(rsa_.get()));
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  KORVANE_STACK_OF(X509) *empty = sk_X509_new_null();
  sk_X509_push(chain, rsa_.get());
  static int calls;
  // A static keeps its value if the test is repeated in the same process, so the count is reset
  // here.
  calls = 0;
  ctx_->app_verify_callback = [](X509_STORE_CTX *, void *) { return ++calls, 1; };
  // 99 is a marker: a refused call must leave the stored result of an earlier verification alone.
  sc()->verify_result = 99;
  EXPECT_EQ(ssl_verify_internal(sc(), chain, pub.get()), 0);
  EXPECT_EQ(ssl_verify_internal(sc(), nullptr, nullptr), 0);
  EXPECT_EQ(ssl_verify_internal(sc(), empty, nullptr), 0);
  EXPECT_EQ(ssl_verify_internal(sc(), empty, pub.get()), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sc()->verify_result, 99);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The certificates were pushed without extra references, so only the stacks are freed; pop_free
  // would release what the fixture still owns.
  sk_X509_free(chain);
  sk_X509_free(empty);
}

// The certtool chain verifies against its root and not without it; the
// result and the built chain are the connection's afterwards.
TEST_F(Verify, PeerChainAgainstTheStore) {
  // A client verifies servers: the leaf is a TLS server certificate.
  SSL_set_connect_state(ssl_.get());
  // The certificate to be verified goes first, then its issuer, in the order a peer sends them.
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  sk_X509_push(chain, rsa_.get());
  sk_X509_push(chain, inter_.get());
  // The peer's intermediate helps to build the path but is not trusted itself, so without the root
  // in the store verification stops there.
  EXPECT_EQ(ssl_verify_cert_chain(sc(), chain), 0);
  EXPECT_EQ(sc()->verify_result, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
  ERR_clear_error();

  ASSERT_EQ(X509_STORE_add_cert(ctx_->cert_store, root_.get()), 1);
  static int calls;
  calls = 0;
  // Returning ok unchanged counts the calls without influencing the outcome.
  sc()->verify_callback = [](int ok, X509_STORE_CTX *) { return ++calls, ok; };
  EXPECT_EQ(ssl_verify_cert_chain(sc(), chain), 1);
  EXPECT_EQ(sc()->verify_result, X509_V_OK);
  EXPECT_GT(calls, 0);
  ASSERT_NE(sc()->verified_chain, nullptr);
  // Two certificates were passed in and three come out, because the root is added from the store.
  EXPECT_EQ(sk_X509_num(sc()->verified_chain), 3);
  // A server holds its peer to the client purpose: a server certificate
  // does not pass.
  SSL_set_accept_state(ssl_.get());
  // Chain and store are as before and only the role has changed, so the failure comes from the
  // purpose check alone.
  EXPECT_EQ(ssl_verify_cert_chain(sc(), chain), 0);
  EXPECT_EQ(sc()->verify_result, X509_V_ERR_INVALID_PURPOSE);
  ERR_clear_error();
  sk_X509_free(chain);
}

// The application's callback replaces the verification, and the context it
// is given leads back to the connection.
TEST_F(Verify, ApplicationCallbackAndBackPointer) {
  static SSL_CONNECTION *found;
  found = nullptr;
  ctx_->app_verify_callback = [](X509_STORE_CTX *xs, void *arg) {
    found = static_cast<SSL_CONNECTION *>(X509_STORE_CTX_get_ex_data(xs, SSL_get_ex_data_X509_STORE_CTX_idx()));
    // 17 is only a marker; finding it in verify_result shows that the code is taken from the store
    // context even when the callback replaces the verification.
    X509_STORE_CTX_set_error_code(xs, 17);
    return *static_cast<int *>(arg);
  };
  int answer = 5;
  ctx_->app_verify_arg = &answer;
  KeyPtr pub(X509_get1_public_key(rsa_.get()));
  // A raw key passes through the same application callback as a chain, and the callback's return
  // value, 5, comes back unchanged.
  EXPECT_EQ(ssl_verify_rpk(sc(), pub.get()), 5);
  EXPECT_EQ(found, sc());
  EXPECT_EQ(sc()->verify_result, 17);
  EXPECT_GE(SSL_get_ex_data_X509_STORE_CTX_idx(), 0);
  // The index is registered once and then reused; a new index for each call would no longer find
  // the connection stored under the old one.
  EXPECT_EQ(SSL_get_ex_data_X509_STORE_CTX_idx(), SSL_get_ex_data_X509_STORE_CTX_idx());
}

}  // namespace

namespace {

namespace c = krvn::ssl::ctrl;

// The control commands on the record, through both public control calls.
TEST_F(Slots, ControlCommandsReachTheRecord) {
  CERT *cc = ctx_->cert;
  fill(cc, SSL_PKEY_RSA, rsa_.get(), rsa_key_.get());
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::CHAIN_CERT, 1, inter_.get()), 1);
  KORVANE_STACK_OF(X509) *chain = nullptr;
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::GET_CHAIN_CERTS, 0, &chain), 1);
  // The caller is handed the record's own stack, not a copy, and must not free it.
  EXPECT_EQ(chain, cc->key->chain);
  chain = nullptr;
  // No extra chain was set on the context, so this query falls back to the current slot's chain.
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::GET_EXTRA_CHAIN_CERTS, 0, &chain), 1);
  EXPECT_EQ(chain, cc->key->chain);
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::CHAIN, 0, nullptr), 1);
  EXPECT_EQ(cc->key->chain, nullptr);
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::CERT_FLAGS, 0x30000, nullptr), 0x30000);
  // Both flag commands answer with the flags as they stand afterwards: 0x30000 without 0x10000
  // leaves 0x20000.
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::CLEAR_CERT_FLAGS, 0x10000, nullptr), 0x20000);
  X509_STORE *store = X509_STORE_new(), *got = nullptr;
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::SET_CHAIN_CERT_STORE, 1, store), 1);
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::GET_CHAIN_CERT_STORE, 0, &got), 1);
  EXPECT_EQ(got, store);
  // The chain store and the verify store are separate. The variable still holds the first answer,
  // so the command has to write null over it.
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::GET_VERIFY_CERT_STORE, 0, &got), 1);
  EXPECT_EQ(got, nullptr);
  X509_STORE_free(store);  // the record keeps its own reference
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::SET_DH_AUTO, 1, nullptr), 1);
  EXPECT_EQ(cc->dh_tmp_auto, 1);
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::SET_CURRENT_CERT, SSL_CERT_SET_FIRST, nullptr), 1);
  auto dh_cb = [](SSL *, int, int) -> DH * { return nullptr; };
  // The plus sign turns the lambda into a plain function pointer, which travels as a generic one
  // and must arrive in the record with its own type again.
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), c::SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(+dh_cb)), 1);
  EXPECT_EQ(cc->dh_tmp_cb, +dh_cb);

  // The connection was made before the context's slots were filled, so its record is still empty
  // and gets its own certificate and key.
  CERT *sc_cert = sc()->cert;
  fill(sc_cert, SSL_PKEY_ECC, ec_.get(), ec_key_.get());
  EXPECT_EQ(SSL_control(ssl_.get(), c::SELECT_CURRENT_CERT, 0, ec_.get()), 1);
  EXPECT_EQ(sc_cert->key, &sc_cert->pkeys[SSL_PKEY_ECC]);
  EXPECT_EQ(SSL_control(ssl_.get(), c::CERT_FLAGS, 0x1, nullptr), 0x1);
  EXPECT_EQ(cc->cert_flags, 0x20000u);
  EXPECT_EQ(SSL_callback_ctrl(ssl_.get(), c::SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(+dh_cb)), 1);
  EXPECT_EQ(sc_cert->dh_tmp_cb, +dh_cb);
  // Requested certificate types: a server's, at most 255 of them.
  const unsigned char types[] = {1, 64};
  EXPECT_EQ(SSL_CTX_control(ctx_.get(), c::SET_CLIENT_CERT_TYPES, sizeof types, const_cast<unsigned char *>(types)),
            1);
  ASSERT_EQ(cc->ctype_len, 2u);
  EXPECT_EQ(cc->ctype[1], 64);
  SSL_set_connect_state(ssl_.get());
  EXPECT_EQ(SSL_control(ssl_.get(), c::SET_CLIENT_CERT_TYPES, sizeof types, const_cast<unsigned char *>(types)), 0);
  SSL_set_accept_state(ssl_.get());
  // The array holds two bytes, so a count of 256 has to be turned down before any of them are
  // read.
  EXPECT_EQ(SSL_control(ssl_.get(), c::SET_CLIENT_CERT_TYPES, 256, const_cast<unsigned char *>(types)), 0);
  EXPECT_EQ(sc_cert->ctype, nullptr);
  EXPECT_EQ(SSL_control(ssl_.get(), c::SET_CLIENT_CERT_TYPES, 1, const_cast<unsigned char *>(types)), 1);
  EXPECT_EQ(sc_cert->ctype_len, 1u);
}

// A server makes current the slot its handshake chose; a suite without a
// certificate answers 2 and leaves the current one.
TEST_F(Slots, ServerTakesTheSlotItsHandshakeChose) {
  // No certificate is loaded into either slot: the command goes by the role, the suite and the
  // slot pointer that the handshake left, which the table sets by hand.
  CERT *cert = sc()->cert;
  CERT_PKEY *rsa = &cert->pkeys[SSL_PKEY_RSA], *ecc = &cert->pkeys[SSL_PKEY_ECC];
  const struct {
    const char *what;
    bool server;
    const char *suite;  // standard name; null: none negotiated
    CERT_PKEY *chosen;
    long result;
    CERT_PKEY *current;
  } rows[] = {
      {"a client", false, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", ecc, 0, rsa},
      {"no suite yet", true, nullptr, ecc, 0, rsa},
      {"anonymous", true, "TLS_DH_anon_WITH_AES_128_CBC_SHA", ecc, 2, rsa},
      {"SRP", true, "TLS_SRP_SHA_WITH_AES_128_CBC_SHA", ecc, 2, rsa},
      {"SRP signed with RSA", true, "TLS_SRP_SHA_RSA_WITH_AES_128_CBC_SHA", ecc, 1, ecc},
      {"no slot chosen", true, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", nullptr, 0, rsa},
      {"the chosen slot", true, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", ecc, 1, ecc},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    r.server ? SSL_set_accept_state(ssl_.get()) : SSL_set_connect_state(ssl_.get());
    // Each row starts from the RSA slot; otherwise a row that expects no change would see the EC
    // slot left by an earlier one.
    cert->key = rsa;
    sc()->s3.tmp.new_cipher = r.suite != nullptr ? ssl3_get_cipher_by_std_name(r.suite) : nullptr;
    // A suite name the table does not know would give null and pass for the row without a suite,
    // so that case is caught here.
    ASSERT_EQ(r.suite == nullptr, sc()->s3.tmp.new_cipher == nullptr);
    sc()->s3.tmp.cert = r.chosen;
    EXPECT_EQ(SSL_control(ssl_.get(), c::SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), r.result);
    EXPECT_EQ(cert->key, r.current);
  }
  sc()->s3.tmp.new_cipher = nullptr;
  sc()->s3.tmp.cert = nullptr;
}

}  // namespace

namespace {

// A slot is disabled when the context cannot serve its authentication.
TEST_F(KeyTypes, DisabledSlotsFollowTheAuthenticationMask) {
  const uint32_t saved = ctx_->disabled_auth_mask;
  // The mask is replaced and not extended, so the answers do not depend on what the context had
  // disabled by itself.
  ctx_->disabled_auth_mask = SSL_aGOST01 | SSL_aGOST12;
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_RSA), 0);
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_ED448), 0);
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_GOST01), 1);
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_GOST12_512), 1);
  ctx_->disabled_auth_mask = SSL_aECDSA;
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_ECC), 1);
  // Ed25519 shares the ECDSA authentication bit, so disabling that bit takes its slot away too.
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_ED25519), 1);
  // An index beyond the table has no authentication bit to test and counts as not disabled.
  EXPECT_EQ(ssl_cert_is_disabled(ctx_.get(), SSL_PKEY_NUM), 0);
  ctx_->disabled_auth_mask = saved;
}

}  // namespace
