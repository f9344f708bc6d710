// SRP on TLS connections set up by hand: the state a connection copies,
// the server's parameters, the client's check of the server's group, the
// premaster secrets of both sides against RFC 5054's vectors, and a
// client value A that is 0 mod N.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/srp.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "tests/bn/bn_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using bntest::Bn;
using bntest::hex;

// Exercises the SRP steps of a client or server connection without a handshake. The fixture makes
// a context and connections, the tests put the numbers a peer would have sent straight into
// srp_ctx, and one library step is then called and judged by its result, or by the alert and error
// reason it left. Connections copy the context's SRP settings when they are made, so a setting
// meant for a connection has to be on ctx_ before connection() runs. Numbers stored in srp_ctx
// belong to the connection from then on, which is why they go in through BN_dup or release().
// Where both sides take part the server comes first, because the client needs its B.
template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Free<SSL, SSL_free>>;

qtest::KatCase appendix_b() {
  return qtest::read_kat(QUORIX_VECTORS_DIR "/srp/rfc5054_appendix_b.txt").at(0);
}

class SrpTls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error queue belongs to the thread and outlives a test, and fatal_of reads its newest
    // entry. An entry left from earlier could pass for the reason of this test.
    ERR_clear_error();
    ctx_.reset(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(ctx_, nullptr);
    // Points at the library's own group entry, so it is never freed here. At 1024 bits it just
    // meets the default minimum strength.
    group_ = SRP_get_default_gN("1024");
    ASSERT_NE(group_, nullptr);
  }
  void TearDown() override { ERR_clear_error(); }

  // SSL_set_bio hands both memory BIOs to the connection, so nothing here frees them.
  SslPtr connection() {
    SslPtr s(SSL_new(ctx_.get()));
    EXPECT_NE(s, nullptr);
    // Somewhere for the fatal alerts to go.
    if (s != nullptr) SSL_set_bio(s.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    return s;
  }
  // The reference points into the connection and is good only while the SslPtr lives.
  static krvn_srp_ctx &srp(const SslPtr &s) { return krvn::ssl::connection_of(s.get())->srp_ctx; }
  static SSL_CONNECTION *sc(const SslPtr &s) { return krvn::ssl::connection_of(s.get()); }

  // A client connection that has read the server's group and B.
  SslPtr client_with(const BIGNUM *N, const BIGNUM *g, const BIGNUM *B) {
    // Copies, because one group serves many connections and each of them must own its numbers.
    SslPtr s = connection();
    srp(s).N = BN_dup(N);
    srp(s).g = BN_dup(g);
    srp(s).B = BN_dup(B);
    return s;
  }

  // The alert a fatal step sent and the newest reason it recorded.
  struct Fatal {
    // An alert of -1 means that no fatal alert was sent; real descriptions are single bytes and
    // cannot collide with it.
    int alert, reason;
    bool operator==(const Fatal &) const = default;
  };
  static Fatal fatal_of(const SslPtr &s) {
    // send_alert holds the level in byte 0 and the description in byte 1.
    return {sc(s)->s3.send_alert[0] == SSL3_AL_FATAL ? sc(s)->s3.send_alert[1] : -1, qtest::take_last_reason()};
  }

  // The appendix's client, with its user, password, salt and private a,
  // having read the server's group and B.
  SslPtr appendix_client(const qtest::KatCase &c, const BIGNUM *B) {
    // Name and password go to the context before client_with makes the connection, which picks
    // them up at that moment.
    EXPECT_EQ(SSL_CTX_set_srp_username(ctx_.get(), const_cast<char *>(c["I"].c_str())), 1);
    EXPECT_EQ(SSL_CTX_set_srp_password(ctx_.get(), const_cast<char *>(c["P"].c_str())), 1);
    SslPtr s = client_with(group_->N, group_->g, B);
    krvn_srp_ctx &cs = srp(s);
    cs.s = hex(c["s"]).release();
    cs.a = hex(c["a"]).release();
    // Worked out from the fixed a, once N and g are in place. SSL_SRP_CALC_A_PARAM would draw a
    // new a and the result could not match the appendix.
    cs.A = SRP_Calc_A(cs.a, cs.N, cs.g);
    return s;
  }
  // The appendix's server: its group, salt, verifier, private b and the
  // client's A.
  SslPtr appendix_server(const qtest::KatCase &c) {
    SslPtr s = connection();
    // Locals are enough, since SSL_set_srp_server_param copies what it is given.
    Bn s_ = hex(c["s"]), v = hex(c["v"]);
    EXPECT_EQ(SSL_set_srp_server_param(s.get(), group_->N, group_->g, s_.get(), v.get(), nullptr), 1);
    krvn_srp_ctx &ss = srp(s);
    // b and B are set by hand because SSL_srp_server_param_with_username would draw b at random.
    ss.b = hex(c["b"]).release();
    ss.B = SRP_Calc_B(ss.b, ss.N, ss.g, ss.v);
    EXPECT_NE(ss.B, nullptr);
    ss.A = hex(c["A"]).release();
    return s;
  }

  CtxPtr ctx_;
  const SRP_gN *group_ = nullptr;
};

TEST_F(SrpTls, ClientRefusesTheServersGroup) {
  EXPECT_EQ(ctx_->srp_ctx.strength, 1024);
  Bn two = hex("2"), zero = hex("0"), b = hex("1234");
  // The leading 4 takes 3 bits and the 255 digits after it 4 each: 3 + 1020 = 1023, one bit short
  // of the minimum of 1024.
  Bn n1023 = hex("4" + std::string(254, '0') + "1");  // 2^1022 + 1
  ASSERT_EQ(BN_num_bits(n1023.get()), 1023);
  // The 1024-bit group is listed with g = 2, so its N with g = 5 matches no known pair although
  // both numbers are in range.
  Bn unknown_g = hex("5");
  struct Case {
    const char *what;
    const BIGNUM *N, *g, *B;
    Fatal want;
  };
  // Numbers out of range give illegal_parameter, while usable numbers in an unacceptable group
  // give insufficient_security. B = N shows that the upper bound is exclusive.
  const Case cases[] = {
      {"B = 0", group_->N, group_->g, zero.get(), {SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DATA}},
      {"B = N", group_->N, group_->g, group_->N, {SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DATA}},
      {"g = N", group_->N, group_->N, b.get(), {SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DATA}},
      {"1023-bit group", n1023.get(), two.get(), b.get(), {SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY}},
      {"unknown group", group_->N, unknown_g.get(), b.get(),
       {SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, as the alert sent stays recorded on it.
    SslPtr s = client_with(c.N, c.g, c.B);
    EXPECT_EQ(srp_verify_server_param(sc(s)), 0);
    EXPECT_EQ(fatal_of(s), c.want);
  }
  // The same B with the genuine group passes, so the last two refusals above are due to the group
  // alone.
  SslPtr known = client_with(group_->N, group_->g, b.get());
  EXPECT_EQ(srp_verify_server_param(sc(known)), 1);

  // With a callback the application judges an unknown group.
  static int answer;
  // The lambda must convert to a plain function pointer and so cannot capture; it reads a static
  // instead. Connections made from here on carry the callback.
  ASSERT_EQ(SSL_CTX_set_srp_verify_param_callback(ctx_.get(), [](SSL *, void *) { return answer; }), 1);
  answer = 1;
  SslPtr accepted = client_with(group_->N, unknown_g.get(), b.get());
  EXPECT_EQ(srp_verify_server_param(sc(accepted)), 1);
  answer = 0;
  SslPtr refused = client_with(group_->N, unknown_g.get(), b.get());
  EXPECT_EQ(srp_verify_server_param(sc(refused)), 0);
  // The alert is the same as without a callback; only the reason tells that the application
  // refused.
  EXPECT_EQ(fatal_of(refused), (Fatal{SSL_AD_INSUFFICIENT_SECURITY, SSL_R_CALLBACK_FAILED}));
}

TEST_F(SrpTls, ServerParameters) {
  SslPtr s = connection();
  int ad = 0;
  EXPECT_EQ(SSL_srp_server_param_with_username(s.get(), &ad), SSL3_AL_FATAL) << "no salt or verifier";
  EXPECT_EQ(ad, SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(SSL_set_srp_server_param_pw(s.get(), "alice", "password123", "no such group"), -1);

  ASSERT_EQ(SSL_set_srp_server_param_pw(s.get(), "alice", "password123", "1024"), 1);
  EXPECT_EQ(BN_cmp(srp(s).N, group_->N), 0);
  ASSERT_NE(srp(s).s, nullptr);
  ASSERT_NE(srp(s).v, nullptr);
  // Success is 0 here, unlike the setters, which return 1. The call draws b and computes B from
  // it.
  EXPECT_EQ(SSL_srp_server_param_with_username(s.get(), &ad), 0);
  ASSERT_NE(srp(s).B, nullptr);
  // 48 bytes are 384 bits, and leading zero bits can make the number shorter, hence an upper
  // bound.
  EXPECT_LE(BN_num_bits(srp(s).b), 384) << "b from 48 random bytes";

  // The user-name callback decides first, with the alert it chose.
  ASSERT_EQ(SSL_CTX_set_srp_username_callback(ctx_.get(),
                                              [](SSL *, int *al, void *) {
                                                *al = SSL_AD_HANDSHAKE_FAILURE;
                                                return SSL3_AL_FATAL;
                                              }),
            1);
  SslPtr t = connection();
  // This connection has no salt or verifier either, which alone would give internal_error. The
  // callback's own alert shows that it ran first.
  EXPECT_EQ(SSL_srp_server_param_with_username(t.get(), &ad), SSL3_AL_FATAL);
  EXPECT_EQ(ad, SSL_AD_HANDSHAKE_FAILURE);

  // Given numbers are copied; all four are needed.
  SslPtr u = connection();
  Bn salt = hex("BEB25379D1A8581EB5A727673A2441EE"), v = hex("7E27");
  // The result is -1 for want of a verifier, but the numbers given are kept: the next call adds
  // only v and succeeds.
  EXPECT_EQ(SSL_set_srp_server_param(u.get(), group_->N, group_->g, salt.get(), nullptr, nullptr), -1);
  EXPECT_EQ(SSL_set_srp_server_param(u.get(), nullptr, nullptr, nullptr, v.get(), const_cast<char *>("info")), 1);
  EXPECT_NE(srp(u).v, v.get());
  EXPECT_STREQ(SSL_get_srp_userinfo(u.get()), "info");
  // The getter returns the connection's own number, not a copy, so the caller must not free it.
  EXPECT_EQ(SSL_get_srp_N(u.get()), srp(u).N);
}

TEST_F(SrpTls, ConnectionCopiesAndFallsBackToTheContext) {
  ASSERT_EQ(SSL_CTX_set_srp_password(ctx_.get(), const_cast<char *>("password123")), 1);
  ASSERT_EQ(SSL_CTX_set_srp_strength(ctx_.get(), 2048), 1);
  int arg = 0;
  ASSERT_EQ(SSL_CTX_set_srp_cb_arg(ctx_.get(), &arg), 1);
  SslPtr s = connection();
  EXPECT_EQ(srp(s).strength, 2048);
  EXPECT_EQ(srp(s).SRP_cb_arg, &arg);
  EXPECT_EQ(srp(s).srp_Mask, SSL_kSRP);
  ASSERT_NE(srp(s).SRP_give_srp_client_pwd_callback, nullptr);
  // The callback returns a fresh copy that the caller frees; the connection's info stays intact.
  char *pw = srp(s).SRP_give_srp_client_pwd_callback(s.get(), nullptr);
  EXPECT_STREQ(pw, "password123");
  EXPECT_NE(pw, srp(s).info);
  KRVN_free(pw);

  EXPECT_EQ(SSL_get_srp_username(s.get()), nullptr);
  ASSERT_EQ(SSL_CTX_set_srp_username(ctx_.get(), const_cast<char *>("alice")), 1);
  // The name was set after the connection was made, so it is not copied, and only the getter looks
  // on to the context.
  EXPECT_EQ(srp(s).login, nullptr);
  EXPECT_STREQ(SSL_get_srp_username(s.get()), "alice") << "the context's name when the connection has none";
  EXPECT_EQ(SSL_get_srp_g(s.get()), nullptr);

  EXPECT_EQ(SSL_SRP_CTX_free(s.get()), 1);
  EXPECT_EQ(srp(s).info, nullptr);
  EXPECT_EQ(srp(s).strength, 1024);
  // Initialising again copies the context as it is now, so the name missed at creation arrives.
  EXPECT_EQ(SSL_SRP_CTX_init(s.get()), 1);
  EXPECT_STREQ(srp(s).login, "alice");
  EXPECT_EQ(SSL_SRP_CTX_init(nullptr), 0);
  EXPECT_EQ(SSL_srp_server_param_with_username(nullptr, &arg), SSL3_AL_FATAL);
}

// Both sides' steps with the appendix's private values give its premaster
// secret.
TEST_F(SrpTls, Rfc5054AppendixBThroughBothSides) {
  const auto c = appendix_b();
  const auto S = qtest::unhex(c["S"]);

  SslPtr server = appendix_server(c);
  krvn_srp_ctx &ss = srp(server);
  EXPECT_EQ(BN_cmp(ss.B, hex(c["B"]).get()), 0);

  size_t len = 0;
  // The buffer is the caller's and holds a secret, so it is wiped as it is freed.
  unsigned char *pms = krvn::ssl::srp_server_premaster(sc(server), &len);
  ASSERT_NE(pms, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(pms, pms + len), S);
  KRVN_clear_free(pms, len);

  SslPtr client = appendix_client(c, ss.B);
  krvn_srp_ctx &cs = srp(client);
  // ss.A comes from the vector file, so this checks the client's computed A against the appendix.
  EXPECT_EQ(BN_cmp(cs.A, ss.A), 0);
  EXPECT_EQ(srp_verify_server_param(sc(client)), 1);
  pms = krvn::ssl::srp_client_premaster(sc(client), &len);
  ASSERT_NE(pms, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(pms, pms + len), S);
  KRVN_clear_free(pms, len);

  // A fresh draw gives a client value in the group.
  EXPECT_EQ(SSL_SRP_CALC_A_PARAM(client.get()), 1);
  EXPECT_NE(BN_cmp(cs.A, ss.A), 0);
  EXPECT_LT(BN_ucmp(cs.A, cs.N), 0);
}

// Each side's step ends in the TLS 1.2 master secret of the appendix's
// premaster, worked out independently for two fixed randoms.
TEST_F(SrpTls, Rfc5054AppendixBToTheMasterSecret) {
  const auto c = appendix_b();
  const auto m = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/srp/master_secret.txt").at(0);
  SslPtr server = appendix_server(c);
  SslPtr client = appendix_client(c, srp(server).B);
  for (SSL_CONNECTION *s : {sc(server), sc(client)}) {
    // The role is set by hand, and the flag also picks the step called below.
    s->server = s == sc(server);
    SCOPED_TRACE(s->server ? "server" : "client");
    s->version = TLS1_2_VERSION;
    s->session = SSL_SESSION_new();
    ASSERT_NE(s->session, nullptr);
    // In TLS 1.2 the PRF hash depends on the suite, so one must be set before the master secret is
    // derived.
    s->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name("TLS_SRP_SHA_WITH_AES_128_CBC_SHA");
    ASSERT_NE(s->s3.tmp.new_cipher, nullptr);
    const auto cr = qtest::unhex(m["ClientRandom"]), sr = qtest::unhex(m["ServerRandom"]);
    memcpy(s->s3.client_random, cr.data(), cr.size());
    memcpy(s->s3.server_random, sr.data(), sr.size());
    ERR_clear_error();
    ASSERT_EQ(s->server ? srp_generate_server_master_secret(s) : srp_generate_client_master_secret(s), 1);
    // Must hold before 48 bytes are read from the key.
    ASSERT_EQ(s->session->master_key_length, 48u);
    EXPECT_EQ(qtest::hex(s->session->master_key, 48), m["Master"]);
  }
}

// A client value that is 0 mod N ends the exchange with illegal_parameter.
TEST_F(SrpTls, ClientValueZeroModNIsRefused) {
  const auto c = appendix_b();
  Bn s_ = hex(c["s"]), v = hex(c["v"]);
  // Both values are 0 mod N, which would make the shared secret 0 whatever the password. N belongs
  // to the group; the zero is allocated here and freed at the end of the pass.
  for (const BIGNUM *A : {group_->N, static_cast<const BIGNUM *>(hex("0").release())}) {
    SslPtr server = connection();
    ASSERT_EQ(SSL_set_srp_server_param(server.get(), group_->N, group_->g, s_.get(), v.get(), nullptr), 1);
    int ad = 0;
    ASSERT_EQ(SSL_srp_server_param_with_username(server.get(), &ad), 0);
    srp(server).A = BN_dup(A);
    EXPECT_EQ(srp_generate_server_master_secret(sc(server)), 0);
    EXPECT_EQ(fatal_of(server), (Fatal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS}));
    if (A != group_->N) BN_free(const_cast<BIGNUM *>(A));
  }

  // The client's password callback failing is its own fatal error.
  SslPtr client = client_with(group_->N, group_->g, hex("1234").get());
  // A and B are nonzero and below N, so the step gets as far as asking for the password.
  srp(client).A = hex("5678").release();
  srp(client).SRP_give_srp_client_pwd_callback = [](SSL *, void *) -> char * { return nullptr; };
  EXPECT_EQ(srp_generate_client_master_secret(sc(client)), 0);
  EXPECT_EQ(fatal_of(client), (Fatal{SSL_AD_INTERNAL_ERROR, SSL_R_CALLBACK_FAILED}));
}

}  // namespace
