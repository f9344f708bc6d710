// Contexts made by SSL_CTX_new_ex: the defaults every connection copies,
// the failure exits (no leak at any failed step), the reference count,
// the method swap, the session id context and the session-cache hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "include/korvane/engine.h"
#include "include/korvane/init.h"
#include "include/korvane/sslerr.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/fresh_opener.h"
#include "tests/ssl/ssl_fixture.h"

using qtest::take_reason;

namespace {

using qtest::owners::CtxPtr;
bool all_zero(const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}


TEST(ContextNew, EveryDefaultOfANewContext) {
  const SSL_METHOD *m = TLS_any_version_method();
  CtxPtr ctx(SSL_CTX_new(m));
  ASSERT_NE(ctx, nullptr);
  SSL_CTX *c = ctx.get();
  struct Field {
    const char *name;
    uint64_t got, want;
  };
  const Field fields[] = {
      {"references", static_cast<uint64_t>(c->references), 1},
      {"mode", c->mode, 4},
      {"session_cache_size", c->session_cache_size, 20480},
      {"session_cache_mode", c->session_cache_mode, 2},
      {"session_timeout", c->session_timeout, m->get_timeout()},
      {"max_cert_list", c->max_cert_list, 102400},
      {"min_proto_version", static_cast<uint64_t>(c->min_proto_version), 0},
      {"max_proto_version", static_cast<uint64_t>(c->max_proto_version), 0},
      {"verify_mode", c->verify_mode, 0},
      {"split_send_fragment", c->split_send_fragment, 16384},
      {"max_send_fragment", c->max_send_fragment, 16384},
      {"options", c->options, 0x00120000},
      {"status_type", static_cast<uint64_t>(static_cast<int64_t>(c->ext.status_type)), static_cast<uint64_t>(-1)},
      {"max_early_data", c->max_early_data, 0},
      {"recv_max_early_data", c->recv_max_early_data, 16384},
      {"num_tickets", c->num_tickets, 2},
      {"srp strength", static_cast<uint64_t>(c->srp_ctx.strength), 1024},
  };
  for (const Field &f : fields) EXPECT_EQ(f.got, f.want) << f.name;

  EXPECT_EQ(c->method, m);
  EXPECT_EQ(c->libctx, nullptr);
  EXPECT_EQ(c->propq, nullptr) << "no property query, no copy";
  EXPECT_NE(c->lock, nullptr);
  EXPECT_NE(c->sessions, nullptr);
  EXPECT_EQ(lh_SSL_SESSION_num_items(c->sessions), 0u);
  EXPECT_NE(c->cert_store, nullptr);
  EXPECT_NE(c->ctlog_store, nullptr);
  EXPECT_NE(c->param, nullptr);
  EXPECT_NE(c->md5, nullptr);
  EXPECT_NE(c->sha1, nullptr);
  ASSERT_NE(c->ca_names, nullptr);
  EXPECT_EQ(sk_X509_NAME_num(c->ca_names), 0);
  ASSERT_NE(c->client_ca_names, nullptr);
  EXPECT_EQ(sk_X509_NAME_num(c->client_ca_names), 0);
  ASSERT_NE(c->ext.secure, nullptr);
  // Drawn keys: none left zero, and no two alike.
  EXPECT_FALSE(all_zero(c->ext.tick_key_name, sizeof c->ext.tick_key_name));
  EXPECT_FALSE(all_zero(c->ext.secure->tick_hmac_key, 32));
  EXPECT_FALSE(all_zero(c->ext.secure->tick_aes_key, 32));
  EXPECT_FALSE(all_zero(c->ext.cookie_hmac_key, 32));
  EXPECT_NE(memcmp(c->ext.secure->tick_hmac_key, c->ext.secure->tick_aes_key, 32), 0);
  EXPECT_NE(memcmp(c->ext.secure->tick_hmac_key, c->ext.cookie_hmac_key, 32), 0);
}

TEST(ContextNew, APropertyQueryIsCopiedAndNullStaysNull) {
  const std::string query = "provider=default";
  CtxPtr ctx(SSL_CTX_new_ex(nullptr, query.c_str(), TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->propq, nullptr);
  EXPECT_NE(ctx->propq, query.c_str());
  EXPECT_STREQ(ctx->propq, query.c_str());
  EXPECT_NE(ctx->md5, nullptr) << "fetched with the query";
  CtxPtr plain(SSL_CTX_new_ex(nullptr, nullptr, DTLS_any_version_method()));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->propq, nullptr);
}

// A provider that serves nothing leaves no suite: the context is refused
// for that alone, the failed fetches add nothing to the queue.
TEST(ContextNew, WithoutAlgorithmsThereAreNoCiphers) {
  ERR_clear_error();
  ERR_raise(ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION);
  EXPECT_EQ(SSL_CTX_new_ex(nullptr, "provider=nowhere", TLS_any_version_method()), nullptr);
  const unsigned long first = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(first), SSL_R_WRONG_SSL_VERSION);
  EXPECT_EQ(take_reason(), SSL_R_LIBRARY_HAS_NO_CIPHERS);
}

TEST(ContextNew, ANullMethodIsRefusedWithNothingAllocated) {
  SSL_CTX_free(SSL_CTX_new(TLS_any_version_method()));  // what a first context sets up once
  ERR_clear_error();
  const long before = qx_exec_live_objects();
  EXPECT_EQ(SSL_CTX_new_ex(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(take_reason(), SSL_R_NULL_SSL_METHOD_PASSED);
  EXPECT_EQ(qx_exec_live_objects(), before);
  SSL_CTX_free(nullptr);
}

// Every fallible operation of the creation fails once in turn: each
// failure leaves nothing behind, and names the step's reason (the
// property-query copy and the secure block name none).
TEST(ContextNew, AFailureAtEveryStepLeavesNothingAndNamesItsReason) {
  SSL_CTX_free(SSL_CTX_new_ex(nullptr, "provider=default", TLS_any_version_method()));
  const int allowed[] = {0,          ERR_R_CRYPTO_LIB, ERR_R_X509_LIB, ERR_R_CT_LIB, ERR_R_RAND_LIB, ERR_R_SSL_LIB,
                         SSL_R_LIBRARY_HAS_NO_CIPHERS};
  std::set<int> seen;
  for (long step = 0;; ++step) {
    ERR_clear_error();
    const long before = qx_exec_live_objects();
    qx_fault_arm(step);
    SSL_CTX *ctx = SSL_CTX_new_ex(nullptr, "provider=default", TLS_any_version_method());
    const bool fired = qx_fault_fired() != 0;
    const std::string what = qx_fault_last() != nullptr ? qx_fault_last() : "";
    qx_fault_disarm();
    std::vector<int> ssl_reasons;
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      if (ERR_GET_LIB(e) == ERR_LIB_SSL) ssl_reasons.push_back(ERR_GET_REASON(e));
    ERR_clear_error();
    if (ctx != nullptr) {
      // Digests and ticket keys fail without failing the context.
      EXPECT_TRUE(ssl_reasons.empty()) << step;
      SSL_CTX_free(ctx);
      if (!fired) break;
      continue;
    }
    EXPECT_TRUE(fired) << step;
    // A failed append to the TLS 1.3 suites names itself and the empty
    // result before the step's own reason.
    for (size_t i = 0; i + 1 < ssl_reasons.size(); ++i)
      EXPECT_TRUE(ssl_reasons[i] == ERR_GET_REASON(ERR_R_INTERNAL_ERROR) || ssl_reasons[i] == SSL_R_NO_CIPHER_MATCH)
          << step << ": " << ssl_reasons[i];
    const int reason = ssl_reasons.empty() ? 0 : ssl_reasons.back();
    seen.insert(reason);
    EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), reason), std::end(allowed))
        << step << ": " << reason << " at " << what;
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << what << ")";
  }
  // The lock, the table, the stores and the stacks fail as their libraries.
  for (int r : {0, int{ERR_R_CRYPTO_LIB}, int{ERR_R_X509_LIB}, int{ERR_R_CT_LIB}}) EXPECT_EQ(seen.count(r), 1u) << r;
}

// The n-th draw fails: one of the three ticket draws turns tickets off;
// the cookie key is a failure of its own.
TEST(ContextNew, ARandomFailureForTicketKeysOnlyTurnsTicketsOff) {
  SSL_CTX_free(SSL_CTX_new(TLS_any_version_method()));
  qtest::FixedRand fixed;
  qtest::fixed_rand::reset_draws();
  {
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->options & SSL_OP_NO_TICKET, 0u);
  }
  const uint32_t draws = qtest::fixed_rand::draws();
  ASSERT_GE(draws, 4u) << "name, two keys, cookie";
  // The cookie key is the last draw; the three before it are the ticket's.
  for (uint32_t n = draws - 3; n <= draws - 1; ++n) {
    qtest::fixed_rand::fail_call(static_cast<int>(n));
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(ctx, nullptr) << n;
    EXPECT_EQ(ctx->options, SSL_OP_NO_TICKET | SSL_OP_NO_COMPRESSION | SSL_OP_ENABLE_MIDDLEBOX_COMPAT) << n;
  }
  ERR_clear_error();
  qtest::fixed_rand::fail_call(static_cast<int>(draws));
  EXPECT_EQ(SSL_CTX_new(TLS_any_version_method()), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_R_RAND_LIB);
  ERR_clear_error();
}

// An engine that serves a legacy digest is asked before the providers, and
// what it lends is not the context's to release. In an opener of its own,
// so the engine tables go with it.
TEST(ContextNew, AnEngineDigestComesBeforeTheProviders) {
  qtest::FreshOpener opener;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  ENGINE *e = ENGINE_by_id("korvane");
  ASSERT_NE(e, nullptr);
  const EVP_MD *engine_sha1 = ENGINE_get_digest(e, 64);
  ASSERT_NE(engine_sha1, nullptr);
  ASSERT_EQ(ENGINE_set_default_digests(e), 1);
  {
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->sha1, engine_sha1);
    ASSERT_NE(ctx->md5, nullptr);
    EXPECT_NE(EVP_MD_get0_provider(ctx->md5), nullptr) << "the engine has no MD5: the providers answer";
  }
  EXPECT_EQ(ENGINE_get_digest(e, 64), engine_sha1) << "the context released nothing of the engine's";
  ENGINE_free(e);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A TLS context borrows the library's compression list and fetches its
// suite algorithms; a DTLS context borrows no compression list.
TEST(ContextNew, CompressionListAndSuiteAlgorithms) {
  CtxPtr tls(SSL_CTX_new(TLS_any_version_method()));
  CtxPtr dtls(SSL_CTX_new(DTLS_any_version_method()));
  ASSERT_NE(tls, nullptr);
  ASSERT_NE(dtls, nullptr);
  ERR_clear_error();
  EXPECT_EQ(tls->comp_methods, SSL_COMP_get_compression_methods());
  EXPECT_EQ(dtls->comp_methods, nullptr);
  for (SSL_CTX *c : {tls.get(), dtls.get()}) {
    EXPECT_EQ(c->disabled_enc_mask & SSL_AES128GCM, 0u);
    EXPECT_EQ(c->disabled_mac_mask & SSL_SHA256, 0u);
    EXPECT_NE(c->disabled_enc_mask & SSL_eGOST2814789CNT, 0u);
  }
}

TEST(ContextReferences, TheLastFreeDestroys) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_up_ref(ctx), 1);
  SSL_CTX_free(ctx);
  EXPECT_EQ(ctx->references, 1);
  SSL *s = SSL_new(ctx);
  ASSERT_NE(s, nullptr) << "still usable";
  EXPECT_EQ(ctx->references, 3) << "the header's and the session context's";
  SSL_free(s);
  EXPECT_EQ(ctx->references, 1);
  SSL_CTX_free(ctx);
}

TEST(ContextMethod, SetSslVersionReplacesTheMethod) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_FALSE(krvn::ssl::is_quic_client_method(ctx->method));
  EXPECT_EQ(SSL_CTX_set_ssl_version(ctx.get(), TLSv1_method()), 1);
  EXPECT_EQ(SSL_CTX_get_ssl_method(ctx.get()), TLSv1_method());
}

TEST(ContextSessionIdContext, ThirtyTwoBytesAtMostAndALongerOneKeepsTheOld) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  unsigned char id[33];
  for (size_t i = 0; i < sizeof id; ++i) id[i] = static_cast<unsigned char>(0xA0 + i);
  ASSERT_EQ(SSL_CTX_set_session_id_context(ctx.get(), id, 32), 1);
  EXPECT_EQ(ctx->sid_ctx_length, 32u);
  EXPECT_EQ(memcmp(ctx->sid_ctx, id, 32), 0);
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_set_session_id_context(ctx.get(), id + 1, 33), 0);
  EXPECT_EQ(take_reason(), SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG);
  EXPECT_EQ(ctx->sid_ctx_length, 32u);
  EXPECT_EQ(memcmp(ctx->sid_ctx, id, 32), 0);
  EXPECT_EQ(SSL_CTX_set_session_id_context(ctx.get(), nullptr, 0), 1);
  EXPECT_EQ(ctx->sid_ctx_length, 0u);
}

SSL_SESSION session(int version, std::vector<unsigned char> id) {
  SSL_SESSION s{};
  s.ssl_version = version;
  s.session_id_length = id.size();
  if (!id.empty()) memcpy(s.session_id, id.data(), id.size());
  return s;
}

// The first four id bytes little-endian, shorter ids padded with zeros;
// equal only when version, length and bytes are.
TEST(SessionHash, HashAndComparison) {
  struct Case {
    std::vector<unsigned char> id;
    uint32_t hash;
  };
  const Case cases[] = {
      {{}, 0},
      {{0x01}, 0x00000001},
      {{0x01, 0x02, 0x03}, 0x00030201},
      {{0x01, 0x02, 0x03, 0x00}, 0x00030201},
      {{0xFF, 0xFE, 0xFD, 0xFC, 0x55}, 0xFCFDFEFF},
  };
  for (const Case &c : cases) {
    SSL_SESSION s = session(TLS1_2_VERSION, c.id);
    EXPECT_EQ(krvn_ssl_session_hash(&s), c.hash) << c.id.size();
  }

  SSL_SESSION three = session(TLS1_2_VERSION, {1, 2, 3});
  SSL_SESSION four = session(TLS1_2_VERSION, {1, 2, 3, 0});
  SSL_SESSION same = session(TLS1_2_VERSION, {1, 2, 3});
  SSL_SESSION other_version = session(TLS1_3_VERSION, {1, 2, 3});
  SSL_SESSION other_byte = session(TLS1_2_VERSION, {1, 2, 4});
  EXPECT_NE(krvn_ssl_session_cmp(&three, &four), 0);
  EXPECT_NE(krvn_ssl_session_cmp(&three, &other_version), 0);
  EXPECT_NE(krvn_ssl_session_cmp(&three, &other_byte), 0);
  EXPECT_EQ(krvn_ssl_session_cmp(&three, &same), 0);

  // Through the context's table: same bucket, still two sessions.
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(lh_SSL_SESSION_insert(ctx->sessions, &three), nullptr);
  EXPECT_EQ(lh_SSL_SESSION_retrieve(ctx->sessions, &four), nullptr);
  EXPECT_EQ(lh_SSL_SESSION_retrieve(ctx->sessions, &same), &three);
  EXPECT_EQ(lh_SSL_SESSION_insert(ctx->sessions, &four), nullptr);
  EXPECT_EQ(lh_SSL_SESSION_num_items(ctx->sessions), 2u);
  lh_SSL_SESSION_delete(ctx->sessions, &three);
  lh_SSL_SESSION_delete(ctx->sessions, &four);
}

}  // namespace
