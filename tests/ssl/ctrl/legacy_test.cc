// The older interfaces: the client-certificate engine and its functional
// reference, the legacy HMAC context against RFC 4231, DH keys handed to
// command 3 and elliptic-curve keys to command 4.
#include <gtest/gtest.h>

#include "crypto/engine/eng_local.h"
#include "include/korvane/dh.h"
#include "include/korvane/ec.h"
#include "include/korvane/engine.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/ctrl/ctrl_fixture.h"
#include "tests/support/kat_file.h"

namespace {

namespace c = qtest::c;
using qtest::take_reason;

// Holds what the loader callback was last given, so that the test can check it after the call. The
// count adds up across calls and nothing sets it back, so an expected count of 1 needs this to be
// the one test that drives the loader.
struct LoaderCall {
  int calls = 0;
  SSL *ssl = nullptr;
  KORVANE_STACK_OF(X509_NAME) *names = nullptr;
} loader_call;

// Serves as the engines' certificate loader. It leaves the certificate and key outputs alone and
// returns 7, a number the test can recognise when it comes back through the library.
int loader(ENGINE *, SSL *s, KORVANE_STACK_OF(X509_NAME) *ca_dn, X509 **, EVP_PKEY **, KORVANE_STACK_OF(X509) **,
           UI_METHOD *, void *) {
  // The new record is built before the assignment, so the old count is read first and carried
  // over.
  loader_call = {loader_call.calls + 1, s, ca_dn};
  return 7;
}

// Makes an engine that differs from the others only in having a loader. The caller owns it and
// must release it with ENGINE_free.
ENGINE *engine(bool with_loader) {
  ENGINE *e = ENGINE_new();
  EXPECT_NE(e, nullptr);
  if (with_loader) {
    EXPECT_EQ(ENGINE_set_load_ssl_client_cert_function(e, loader), 1);
  }
  return e;
}

TEST(ClientCertEngine, OneFunctionalReferenceOnTheEngineSet) {
  // The engines are declared outside the inner block because they must outlive the context: its
  // release of the second one is checked after the block ends.
  ENGINE *plain = engine(false), *first = engine(true), *second = engine(true);
  {
    qtest::Made m;
    ERR_clear_error();
    EXPECT_EQ(SSL_CTX_set_client_cert_engine(m.ctx, plain), 0);
    EXPECT_EQ(take_reason(), SSL_R_NO_CLIENT_CERT_METHOD);
    EXPECT_EQ(m.ctx->client_cert_engine, nullptr);
    EXPECT_EQ(plain->funct_ref, 0);

    EXPECT_EQ(SSL_CTX_set_client_cert_engine(m.ctx, first), 1);
    EXPECT_EQ(first->funct_ref, 1);
    // A refused engine must not displace the one already set, so the first stays in place.
    EXPECT_EQ(SSL_CTX_set_client_cert_engine(m.ctx, plain), 0);
    EXPECT_EQ(m.ctx->client_cert_engine, first);
    // Replacing moves the functional reference: the first engine drops from 1 to 0 and the second
    // rises from 0 to 1.
    EXPECT_EQ(SSL_CTX_set_client_cert_engine(m.ctx, second), 1);
    EXPECT_EQ(first->funct_ref, 0);
    EXPECT_EQ(second->funct_ref, 1);
    EXPECT_EQ(m.ctx->client_cert_engine, second);

    // the client's loader is asked with the names the server sent
    KORVANE_STACK_OF(X509_NAME) *names = sk_X509_NAME_new_null();
    m.sc()->s3.tmp.peer_ca_names = names;
    X509 *cert = nullptr;
    EVP_PKEY *key = nullptr;
    EXPECT_EQ(tls_engine_load_ssl_client_cert(m.sc(), &cert, &key), 7);
    EXPECT_EQ(loader_call.calls, 1);
    EXPECT_EQ(loader_call.ssl, m.ssl);
    EXPECT_EQ(loader_call.names, names);
    // Taken out before the stack is freed, because the connection lives on to the end of the block
    // and would keep a dangling pointer.
    m.sc()->s3.tmp.peer_ca_names = nullptr;
    sk_X509_NAME_free(names);
  }
  EXPECT_EQ(second->funct_ref, 0);  // released with the context
  for (ENGINE *e : {plain, first, second}) ENGINE_free(e);
}

TEST(LegacyHmac, Rfc4231) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/hmac_legacy.txt")) {
    SCOPED_TRACE(k.where());
    std::vector<unsigned char> key = qtest::unhex(k["Key"]), data = qtest::unhex(k["Data"]);
    SSL_HMAC h{};
    ASSERT_EQ(ssl_hmac_old_new(&h), 1);
    EXPECT_EQ(ssl_hmac_get0_HMAC_CTX(&h), h.old_ctx);
    std::string digest = k["Digest"];
    ASSERT_EQ(ssl_hmac_old_init(&h, key.data(), key.size(), digest.data()), 1);
    // Pins the MAC length, so each vector in the file has to name a digest of 32 bytes.
    EXPECT_EQ(ssl_hmac_old_size(&h), 32u);
    // in two pieces, as a ticket's name and body arrive
    ASSERT_EQ(ssl_hmac_old_update(&h, data.data(), 3), 1);
    // Each vector needs at least 3 data bytes, as a shorter one would make this unsigned
    // subtraction wrap round.
    ASSERT_EQ(ssl_hmac_old_update(&h, data.data() + 3, data.size() - 3), 1);
    unsigned char mac[64];
    size_t len = 0;
    ASSERT_EQ(ssl_hmac_old_final(&h, mac, &len), 1);
    EXPECT_EQ(qtest::hex(mac, len), k["Mac"]);
    ssl_hmac_old_free(&h);
    EXPECT_EQ(h.old_ctx, nullptr);
  }
}

TEST(LegacyKeys, DhAndCurveKeysOfCommandsThreeAndFour) {
  EXPECT_EQ(ssl_dh_to_pkey(nullptr), nullptr);
  DH *dh = DH_new();
  ASSERT_NE(dh, nullptr);
  EVP_PKEY *pkey = ssl_dh_to_pkey(dh);
  ASSERT_NE(pkey, nullptr);
  EXPECT_EQ(EVP_PKEY_get0_DH(pkey), dh);
  // The wrapper is freed here and the DH only at the end of the test, so the wrapper must hold a
  // reference of its own.
  EVP_PKEY_free(pkey);

  qtest::Made m;
  EC_KEY *no_group = EC_KEY_new();
  EC_KEY *unnamed = EC_KEY_new_by_curve_name(OBJ_sn2nid("prime256v1"));
  ASSERT_NE(unnamed, nullptr);
  EC_GROUP *g = EC_GROUP_dup(EC_KEY_get0_ec_group(unnamed));
  // Clearing the curve number leaves a group with all its P-256 parameters but no name to look up,
  // which is a different case from a key with no group at all.
  EC_GROUP_set_curve_nid(g, 0);
  ASSERT_EQ(EC_KEY_set_ec_group(unnamed, g), 1);
  // The key must have kept its own copy of the group, since this one is released before the key is
  // used.
  EC_GROUP_free(g);
  EC_KEY *named = EC_KEY_new_by_curve_name(OBJ_sn2nid("secp384r1"));
  ASSERT_NE(named, nullptr);
  for (bool context : {false, true}) {
    SCOPED_TRACE(context ? "context" : "connection");
    auto ctrl = [&](int cmd, void *p) { return context ? SSL_CTX_control(m.ctx, cmd, 0, p) : SSL_control(m.ssl, cmd, 0, p); };
    ERR_clear_error();
    EXPECT_EQ(ctrl(c::SET_TMP_ECDH, no_group), 0);
    EXPECT_EQ(take_reason(), SSL_R_MISSING_PARAMETERS);
    EXPECT_EQ(ctrl(c::SET_TMP_ECDH, unnamed), 0);
    // This looks at the oldest queued error, so it also shows that nothing is left over from the
    // refusal before.
    EXPECT_EQ(ERR_peek_error(), 0u);  // silently
    EXPECT_EQ(ctrl(c::SET_TMP_ECDH, named), 1);
    const auto &ext_groups = context ? m.ctx->ext.supportedgroups : m.sc()->ext.supportedgroups;
    const size_t ext_len = context ? m.ctx->ext.supportedgroups_len : m.sc()->ext.supportedgroups_len;
    // The list has shrunk to the key's own curve. Stopping here on a wrong length keeps the index
    // below within the list.
    ASSERT_EQ(ext_len, 1u);
    EXPECT_EQ(ext_groups[0], 24);  // secp384r1
  }
  EC_KEY_free(named);
  EC_KEY_free(no_group);
  EC_KEY_free(unnamed);
  DH_free(dh);
}

DH *tmp_dh(SSL *, int, int) { return nullptr; }

// The setters go through command 6 of the callback slots into the
// certificate records.
TEST(LegacyKeys, TemporaryDhCallbackSettersReachCommandSix) {
  qtest::Made m;
  ERR_clear_error();
  SSL_CTX_set_tmp_dh_callback(m.ctx, tmp_dh);
  EXPECT_EQ(m.ctx->cert->dh_tmp_cb, tmp_dh);
  SSL_set_tmp_dh_callback(m.ssl, tmp_dh);
  EXPECT_EQ(m.sc()->cert->dh_tmp_cb, tmp_dh);
  // The setters' results are not looked at, so the empty queue is what shows that neither call was
  // refused.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Command 3 hands the parameters to the temporary-DH setter of the object
// it is sent to, which keeps a key only when the security level allows it;
// the caller keeps its parameters either way.
TEST(LegacyKeys, CommandThreeSetsTheTemporaryDhKey) {
  // Failures are reported with the path and the lambda goes on, because the fatal ASSERT macros
  // cannot be used in a function that returns a value.
  auto read_dh = [](const char *path) {
    BIO *in = BIO_new_file(path, "r");
    EXPECT_NE(in, nullptr) << path;
    DH *dh = PEM_read_bio_DHparams(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    EXPECT_NE(dh, nullptr) << path;
    return dh;
  };
  DH *strong = read_dh(QUORIX_VECTORS_DIR "/ssl/conf/ffdhe2048.pem");
  DH *weak = read_dh(QUORIX_VECTORS_DIR "/ssl/settings/dh512.pem");
  qtest::Made m;
  for (bool context : {false, true}) {
    SCOPED_TRACE(context ? "context" : "connection");
    auto ctrl = [&](DH *dh) {
      return context ? SSL_CTX_control(m.ctx, c::SET_TMP_DH, 0, dh) : SSL_control(m.ssl, c::SET_TMP_DH, 0, dh);
    };
    // A reference to the slot itself, so that each check reads what the last command left there. A
    // copied pointer would stay null.
    EVP_PKEY *const &kept = context ? m.ctx->cert->dh_tmp : m.sc()->cert->dh_tmp;
    ERR_clear_error();
    // The weak key goes first, while the slot is still empty, so a null slot afterwards proves
    // that it was not kept.
    EXPECT_EQ(ctrl(weak), 0);
    EXPECT_EQ(kept, nullptr);
    ERR_clear_error();
    EXPECT_EQ(ctrl(strong), 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(kept), 2048);
  }
  DH_free(weak);
  DH_free(strong);
}

}  // namespace
