// Connections from contexts made by SSL_CTX_new: what they copy, their
// failure exits, SSL_clear, SSL_dup, SSL_set_SSL_CTX and the session id
// context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/ssl/ssl_fixture.h"

using qtest::conn;
using qtest::take_reason;

namespace {

using qtest::owners::CtxPtr;
using qtest::owners::SslPtr;

// A context whose every copied setting differs from the defaults, with
// lists the connection must copy into buffers of its own.
CtxPtr configured_ctx(const SSL_METHOD *m) {
  CtxPtr ctx(SSL_CTX_new(m));
  // A null result goes back to the caller, whose ASSERT_NE reports it.
  if (ctx == nullptr) return ctx;
  SSL_CTX *c = ctx.get();
  // Or-ed in, so the default options stay; the tests therefore compare with ctx->options and not
  // with a literal.
  c->options |= 0x80;
  c->mode = 0x15;
  c->min_proto_version = TLS1_1_VERSION;
  // The upper bound does not lower a new connection's version field, which is still expected to be
  // TLS1_3_VERSION.
  c->max_proto_version = TLS1_2_VERSION;
  c->max_cert_list = 777;
  // Neighbouring fields get different numbers, 11 and 12 here, 64 and 32 for the paddings, 4096
  // and 8192 for the fragments, so a copy taken from the wrong field shows.
  c->max_early_data = 11;
  c->recv_max_early_data = 12;
  c->num_tickets = 3;
  c->pha_enabled = 1;
  c->read_ahead = 1;
  c->verify_mode = 3;
  c->block_padding = 64;
  c->hs_padding = 32;
  c->quiet_shutdown = 1;
  c->ext.max_fragment_len_mode = 2;
  c->split_send_fragment = 4096;
  c->max_send_fragment = 8192;
  c->max_pipelines = 4;
  c->default_read_buf_len = 1000;
  c->ext.status_type = 1;
  static const unsigned char kFormats[] = {0};
  static const uint16_t kGroups[] = {29, 23};
  // ALPN names carry their length in front: one name of 2 bytes, 3 bytes in all.
  static const unsigned char kAlpn[] = {2, 'h', '2'};
  static const unsigned char kTypes[] = {2, 0};
  // The lists are heap copies because the context owns them and frees them; the static arrays
  // could not be assigned directly.
  c->ext.ecpointformats = static_cast<unsigned char *>(KRVN_memdup(kFormats, sizeof kFormats));
  c->ext.ecpointformats_len = sizeof kFormats;
  c->ext.supportedgroups = static_cast<uint16_t *>(KRVN_memdup(kGroups, sizeof kGroups));
  // Counts groups, not bytes: the copy is 4 bytes long and holds 2 groups.
  c->ext.supportedgroups_len = 2;
  c->ext.alpn = static_cast<unsigned char *>(KRVN_memdup(kAlpn, sizeof kAlpn));
  c->ext.alpn_len = sizeof kAlpn;
  c->client_cert_type = static_cast<unsigned char *>(KRVN_memdup(kTypes, sizeof kTypes));
  c->client_cert_type_len = sizeof kTypes;
  // Just the first entry is taken, so the server's list {2} differs from the client's {2, 0}.
  c->server_cert_type = static_cast<unsigned char *>(KRVN_memdup(kTypes, 1));
  c->server_cert_type_len = 1;
  const unsigned char sid[] = "context id";
  // Leaves out the terminating null, which makes the id 10 bytes long.
  SSL_CTX_set_session_id_context(c, sid, sizeof sid - 1);
  return ctx;
}

TEST(ConnectionNew, CopiesTheContextsDefaults) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SslPtr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *sc = conn(s.get());
  // Widening everything to uint64_t lets one loop compare fields of different types; a field
  // holding -1 becomes 2^64 - 1 on both sides.
  struct Field {
    const char *name;
    uint64_t got, want;
  };
  // The rows up to status_type repeat what configured_ctx set. From key_update on they are the
  // connection's own starting values, which do not come from those settings.
  const Field fields[] = {
      {"options", sc->options, ctx->options},
      {"mode", sc->mode, 0x15},
      {"min_proto_version", static_cast<uint64_t>(sc->min_proto_version), TLS1_1_VERSION},
      {"max_proto_version", static_cast<uint64_t>(sc->max_proto_version), TLS1_2_VERSION},
      {"max_cert_list", sc->max_cert_list, 777},
      {"max_early_data", sc->max_early_data, 11},
      {"recv_max_early_data", sc->recv_max_early_data, 12},
      {"num_tickets", sc->num_tickets, 3},
      {"pha_enabled", static_cast<uint64_t>(sc->pha_enabled), 1},
      {"read_ahead", static_cast<uint64_t>(sc->rlayer.read_ahead), 1},
      {"verify_mode", sc->verify_mode, 3},
      {"block_padding", sc->rlayer.block_padding, 64},
      {"hs_padding", sc->rlayer.hs_padding, 32},
      {"quiet_shutdown", static_cast<uint64_t>(sc->quiet_shutdown), 1},
      {"max_fragment_len_mode", sc->ext.max_fragment_len_mode, 2},
      {"split_send_fragment", sc->split_send_fragment, 4096},
      {"max_send_fragment", sc->max_send_fragment, 8192},
      {"max_pipelines", sc->max_pipelines, 4},
      {"default_read_buf_len", sc->rlayer.default_read_buf_len, 1000},
      {"status_type", static_cast<uint64_t>(sc->ext.status_type), 1},
      {"key_update", static_cast<uint64_t>(static_cast<int64_t>(sc->key_update)), static_cast<uint64_t>(-1)},
      {"verify_result", static_cast<uint64_t>(sc->verify_result), 0},
      {"ssl_pkey_num", sc->ssl_pkey_num, 9},
      {"server", static_cast<uint64_t>(sc->server), 1},
      {"version (the highest for any version)", static_cast<uint64_t>(sc->version), TLS1_3_VERSION},
      {"rwstate", static_cast<uint64_t>(sc->rwstate), SSL_NOTHING},
      {"mdpth", static_cast<uint64_t>(static_cast<int64_t>(sc->dane.mdpth)), static_cast<uint64_t>(-1)},
      {"pdpth", static_cast<uint64_t>(static_cast<int64_t>(sc->dane.pdpth)), static_cast<uint64_t>(-1)},
  };
  for (const Field &f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_EQ(sc->session_ctx, ctx.get());
  // One reference is the test's, and the connection holds two: one for its current context and one
  // for session_ctx.
  EXPECT_EQ(ctx->references, 3);
  // With no user object given, the connection's own handle takes that place.
  EXPECT_EQ(sc->user_ssl, s.get());
  ASSERT_EQ(sc->sid_ctx_length, 10u);
  EXPECT_EQ(memcmp(sc->sid_ctx, "context id", 10), 0);
  ASSERT_NE(sc->param, nullptr);
  // Lists are the connection's own copies.
  struct List {
    const void *mine, *theirs;
    // Lengths count entries and width is the size of one: for the groups 2 entries of 2 bytes make
    // 4 bytes to compare.
    size_t mine_len, theirs_len, width;
  };
  const List lists[] = {
      {sc->ext.ecpointformats, ctx->ext.ecpointformats, sc->ext.ecpointformats_len, ctx->ext.ecpointformats_len, 1},
      {sc->ext.supportedgroups, ctx->ext.supportedgroups, sc->ext.supportedgroups_len, ctx->ext.supportedgroups_len,
       2},
      {sc->ext.alpn, ctx->ext.alpn, sc->ext.alpn_len, ctx->ext.alpn_len, 1},
      {sc->client_cert_type, ctx->client_cert_type, sc->client_cert_type_len, ctx->client_cert_type_len, 1},
      {sc->server_cert_type, ctx->server_cert_type, sc->server_cert_type_len, ctx->server_cert_type_len, 1},
  };
  for (const List &l : lists) {
    ASSERT_NE(l.mine, nullptr);
    // Equal contents must sit at different addresses: a shared buffer would be released by both
    // owners.
    EXPECT_NE(l.mine, l.theirs);
    ASSERT_EQ(l.mine_len, l.theirs_len);
    EXPECT_EQ(memcmp(l.mine, l.theirs, l.mine_len * l.width), 0);
  }
}

TEST(ConnectionNew, AnotherMethodThanTheContextsStartsWithoutVersionBounds) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SslPtr s(krvn_ssl_connection_new_int(ctx.get(), nullptr, TLSv1_method()));
  ASSERT_NE(s, nullptr);
  // The context's bounds are TLS 1.1 and 1.2, so 0 shows that they were not copied for a method
  // other than the context's.
  EXPECT_EQ(conn(s.get())->min_proto_version, 0);
  EXPECT_EQ(conn(s.get())->max_proto_version, 0);
  EXPECT_EQ(conn(s.get())->mode, 0x15u) << "the rest is copied as ever";
  // A user object is what callbacks are given.
  SSL user{};
  // inner is declared after user and so is destroyed first, while the object its user_ssl points
  // to still exists.
  SslPtr inner(krvn_ssl_connection_new_int(ctx.get(), &user, TLS_any_version_method()));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(conn(inner.get())->user_ssl, &user);
}

// Each fallible operation of the constructor fails once in turn: nothing
// is left behind, the context keeps its one reference, and the reason is
// the step's (the list copies fail silently).
TEST(ConnectionNew, AFailureAtEveryStepLeavesNothingAndNamesItsReason) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  // One full round beforehand, so that whatever the library sets up on first use already exists
  // when live objects are counted.
  SSL_free(SSL_new(ctx.get()));
  // 0 stands for a failure that recorded no reason of the SSL library.
  const int allowed[] = {0, ERR_R_SSL_LIB, ERR_R_ASN1_LIB, ERR_R_CRYPTO_LIB};
  long failed = 0;
  // There is no fixed end: each round arms a later step, and the first round whose fault is not
  // reached ends the loop. At that point failed equals step, the number of steps that failed.
  for (long step = 0;; ++step) {
    ERR_clear_error();
    const long before = qx_exec_live_objects();
    qx_fault_arm(step);
    SSL *s = SSL_new(ctx.get());
    const bool fired = qx_fault_fired() != 0;
    const std::string what = qx_fault_last() != nullptr ? qx_fault_last() : "";
    // Disarmed before the queue is read, so that the fault cannot strike in the checks.
    qx_fault_disarm();
    int reason = 0;
    // Reads from the oldest record to the newest and overwrites as it goes, so reason ends up as
    // the newest one of the SSL library; records of other libraries are passed over.
    for (unsigned long e; (e = ERR_get_error()) != 0;)
      if (ERR_GET_LIB(e) == ERR_LIB_SSL) reason = ERR_GET_REASON(e);
    ERR_clear_error();
    if (!fired) {
      ASSERT_NE(s, nullptr);
      SSL_free(s);
      break;
    }
    ++failed;
    EXPECT_EQ(s, nullptr) << step;
    EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), reason), std::end(allowed))
        << step << ": " << reason << " at " << what;
    // References that the constructor took before the failing step must have been given back.
    EXPECT_EQ(ctx->references, 1) << step;
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << what << ")";
  }
  EXPECT_GE(failed, 8) << "object, lock, ex-data, parameters, five list copies";
}

TEST(ConnectionNew, AnOverlongContextIdFailsSilently) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  // Written into the field directly, because 33 bytes is a length that SSL_set_session_id_context
  // refuses, as the last test shows.
  ctx->sid_ctx_length = 33;
  ERR_clear_error();
  EXPECT_EQ(SSL_new(ctx.get()), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The failure comes without an error record, but the context's references must still be
  // returned.
  EXPECT_EQ(ctx->references, 1);
}

TEST(ConnectionClear, ReturnsToTheDefaultMethodAndRefusesNone) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  SslPtr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *sc = conn(s.get());
  // Moves the connection off its context's method, so that SSL_clear has something to switch back.
  ASSERT_EQ(SSL_set_ssl_method(s.get(), TLSv1_method()), 1);
  sc->shutdown = SSL_SENT_SHUTDOWN;
  sc->hit = 1;
  sc->dane.mdpth = 2;
  sc->ext.compress_certificate_from_peer[0] = 1;
  // Entries 0 and 3 are set so that a reset which stopped at the first entry would be noticed.
  sc->ext.compress_certificate_from_peer[3] = 2;
  EXPECT_EQ(SSL_clear(s.get()), 1);
  EXPECT_EQ(s->method, TLS_any_version_method());
  EXPECT_EQ(sc->version, TLS1_3_VERSION) << "the any-version method's state";
  EXPECT_EQ(sc->shutdown, 0);
  EXPECT_EQ(sc->hit, 0);
  EXPECT_EQ(sc->dane.mdpth, -1);
  for (uint8_t pref : sc->ext.compress_certificate_from_peer) EXPECT_EQ(pref, 0);
  EXPECT_EQ(sc->session_ctx, ctx.get()) << "kept";

  // A connection marked as renegotiating cannot be cleared. The mark is taken off again
  // afterwards, before the connection is freed.
  sc->renegotiate = 1;
  ERR_clear_error();
  EXPECT_EQ(SSL_clear(s.get()), 0);
  EXPECT_EQ(take_reason(), ERR_R_INTERNAL_ERROR);
  sc->renegotiate = 0;

  EXPECT_EQ(SSL_clear(nullptr), 0);
  EXPECT_EQ(take_reason(), SSL_R_NO_METHOD_SPECIFIED);
}

TEST(ConnectionDup, AStartedConnectionIsSharedAndANewOneCopied) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SslPtr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *sc = conn(s.get());
  // These differ from the context's settings: mode becomes 0x15 | 0x100 = 0x115 and max_cert_list
  // goes from 777 to 4242. A duplicate that read them from the context would fail the checks
  // below.
  sc->options |= 0x4;
  sc->mode |= 0x100;
  sc->max_cert_list = 4242;
  X509_VERIFY_PARAM_set_depth(sc->param, 5);
  const unsigned char own[] = "own";
  ASSERT_EQ(SSL_set_session_id_context(s.get(), own, 3), 1);
  // Set before duplicating, since a new connection starts as a server and the duplicate has to
  // take over the client role and its handshake function.
  SSL_set_connect_state(s.get());

  SslPtr d(SSL_dup(s.get()));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d.get(), s.get());
  SSL_CONNECTION *dc = conn(d.get());
  EXPECT_EQ(dc->options, sc->options);
  EXPECT_EQ(dc->mode, sc->mode);
  EXPECT_EQ(dc->max_cert_list, 4242u);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dc->param), 5);
  EXPECT_EQ(dc->server, 0);
  EXPECT_EQ(dc->handshake_func, d->method->ssl_connect);
  ASSERT_EQ(dc->sid_ctx_length, 3u);
  EXPECT_EQ(memcmp(dc->sid_ctx, own, 3), 0);

  // Past its first state the connection is the duplicate.
  sc->statem.hand_state = KRVN_HS_BEFORE + 1;
  // The same pointer comes back with one more reference, so the caller owes one SSL_free for it; s
  // keeps its own.
  EXPECT_EQ(SSL_dup(s.get()), s.get());
  EXPECT_EQ(s->references, 2);
  SSL_free(s.get());
  EXPECT_EQ(SSL_dup(nullptr), nullptr);
}

// A session's copy shares the session and the certificate record and takes
// the method and id context; copying a connection onto itself, or onto one
// that already shares the record, keeps the record alive.
TEST(ConnectionDup, SessionCopySharesTheSessionAndTheCertificateRecord) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SslPtr from(SSL_new(ctx.get()));
  SslPtr to(SSL_new(ctx.get()));
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // Gives the source another method than the target has, so the copy must change it for the later
  // comparison to hold.
  ASSERT_EQ(SSL_set_ssl_method(from.get(), TLSv1_method()), 1);
  const unsigned char own[] = "own";
  ASSERT_EQ(SSL_set_session_id_context(from.get(), own, 3), 1);
  SSL_SESSION *sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  ASSERT_EQ(SSL_set_session(from.get(), sess), 1);
  // The connection holds a reference of its own, so sess stays valid after this one is dropped.
  // The count is then 1, and the copy raises it to 2.
  SSL_SESSION_free(sess);

  ASSERT_EQ(SSL_copy_session_id(to.get(), from.get()), 1);
  SSL_CONNECTION *t = conn(to.get());
  SSL_CONNECTION *f = conn(from.get());
  EXPECT_EQ(t->session, sess);
  EXPECT_EQ(sess->references, 2);
  // The target gives up the record it was created with and points at the source's, so a later
  // change through one connection is seen through the other.
  EXPECT_EQ(t->cert, f->cert);
  EXPECT_EQ(f->cert->references, 2);
  EXPECT_EQ(to->method, from->method);
  ASSERT_EQ(t->sid_ctx_length, 3u);
  EXPECT_EQ(memcmp(t->sid_ctx, own, 3), 0);
  // A repeated copy must take one reference and give one back, which keeps the count at 2; the
  // copy onto itself below has to balance in the same way.
  ASSERT_EQ(SSL_copy_session_id(to.get(), from.get()), 1);
  EXPECT_EQ(f->cert->references, 2);
  ASSERT_EQ(SSL_copy_session_id(from.get(), from.get()), 1);
  EXPECT_EQ(f->cert->references, 2);

  // A connection with a session duplicates through the session copy.
  SslPtr d(SSL_dup(from.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(conn(d.get())->session, sess);
  EXPECT_EQ(conn(d.get())->cert, f->cert);
  // The three holders are from, to and d.
  EXPECT_EQ(f->cert->references, 3);
  EXPECT_EQ(SSL_copy_session_id(nullptr, from.get()), 0);
}

// A duplicate that fails at any step is freed whole; the original and
// its context are left as they were.
TEST(ConnectionDup, AFailureAtEveryStepLeavesNothing) {
  CtxPtr ctx = configured_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SslPtr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  // Sets the role the finished duplicate is checked for in the last round.
  SSL_set_accept_state(s.get());
  // A first complete duplicate, for the same reason as in the constructor's test: later counts
  // then see just what each round itself leaves.
  SSL_free(SSL_dup(s.get()));
  // Works like the constructor's loop, but here the original stays alive through all the rounds,
  // so damage done to it by one failure would show in a later one.
  for (long step = 0;; ++step) {
    ERR_clear_error();
    const long before = qx_exec_live_objects();
    qx_fault_arm(step);
    SSL *d = SSL_dup(s.get());
    const bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    ERR_clear_error();
    if (!fired) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(conn(d)->server, 1);
      SSL_free(d);
      break;
    }
    EXPECT_EQ(d, nullptr) << step;
    EXPECT_EQ(s->references, 1) << step;
    // The owner's reference and the two held by s; those of the failed duplicate must be gone.
    EXPECT_EQ(ctx->references, 3) << step;
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << qx_fault_last() << ")";
  }
}

TEST(ConnectionContext, TheSessionIdContextFollowsTheContextUnlessItsOwn) {
  CtxPtr first(SSL_CTX_new(TLS_any_version_method()));
  CtxPtr second(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const unsigned char a[] = "first", b[] = "second";
  // The lengths 5 and 6 leave out the terminating nulls.
  SSL_CTX_set_session_id_context(first.get(), a, 5);
  SSL_CTX_set_session_id_context(second.get(), b, 6);
  SslPtr s(SSL_new(first.get()));
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *sc = conn(s.get());

  EXPECT_EQ(SSL_set_SSL_CTX(s.get(), first.get()), first.get()) << "the same context: nothing changes";
  // Through this test the first context's count goes 3, 2, 3 and the second's 1, 2, 1, as one of
  // the connection's two references moves over and back.
  EXPECT_EQ(first->references, 3);
  EXPECT_EQ(SSL_set_SSL_CTX(s.get(), second.get()), second.get());
  EXPECT_EQ(SSL_get_SSL_CTX(s.get()), second.get());
  EXPECT_EQ(first->references, 2) << "the session context's stays";
  EXPECT_EQ(second->references, 2);
  // The connection's id was still the one copied from the first context, so it is replaced by the
  // second's 6 bytes.
  ASSERT_EQ(sc->sid_ctx_length, 6u);
  EXPECT_EQ(memcmp(sc->sid_ctx, b, 6), 0);

  // Null is the session context; an id set on the connection stays.
  const unsigned char own[] = "own";
  // From here the id no longer matches the current context's, which is what keeps it from being
  // replaced at the next switch.
  ASSERT_EQ(SSL_set_session_id_context(s.get(), own, 3), 1);
  EXPECT_EQ(SSL_set_SSL_CTX(s.get(), nullptr), first.get());
  EXPECT_EQ(sc->session_ctx, first.get());
  EXPECT_EQ(first->references, 3);
  EXPECT_EQ(second->references, 1);
  ASSERT_EQ(sc->sid_ctx_length, 3u);
  EXPECT_EQ(memcmp(sc->sid_ctx, own, 3), 0);
}

TEST(ConnectionContext, AnOverlongSessionIdContextKeepsTheOld) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  SslPtr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  unsigned char id[33];
  memset(id, 0x5A, sizeof id);
  // A valid 4-byte id goes in first, so there is an old value for the refused call to leave in
  // place.
  ASSERT_EQ(SSL_set_session_id_context(s.get(), id, 4), 1);
  ERR_clear_error();
  // The same buffer at its full 33 bytes is one over the limit of 32.
  EXPECT_EQ(SSL_set_session_id_context(s.get(), id, 33), 0);
  EXPECT_EQ(take_reason(), SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG);
  EXPECT_EQ(conn(s.get())->sid_ctx_length, 4u);
  EXPECT_EQ(SSL_set_session_id_context(nullptr, id, 4), 0);
}

}  // namespace
