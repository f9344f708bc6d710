// Suite usability on a connection, the maximum-fragment-length settings,
// the security level's checks of certificates and chains, and the chain
// check's valid flags, on certtool-made chains.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/crypto_str.h"
#include "tests/ssl/sigalgs/sigalgs_support.h"

using namespace qtest::sigalgs;
namespace c = krvn::ssl::ctrl;

namespace {

using ChainPtr = std::unique_ptr<KORVANE_STACK_OF(X509), Free<KORVANE_STACK_OF(X509), [](KORVANE_STACK_OF(X509) *k) {
                                   // Pop-free releases the certificates together with the stack,
                                   // so a ChainPtr owns all it holds and a test must not free them
                                   // separately.
                                   sk_X509_pop_free(k, X509_free);
                                 }>>;

X509Ptr cert(const char *name) { return X509Ptr(read_cert(verify_fixture(std::string(name) + ".pem"))); }
KeyPtr key(const char *name) { return KeyPtr(read_key(verify_fixture(std::string(name) + ".key"))); }
// Each certificate is read afresh and release() hands its one reference to the stack, which frees
// it later. The order of the names is kept, and it matters to callers that pass no separate leaf:
// there the first name is judged as the end entity and the rest as CAs.
ChainPtr chain_of(std::initializer_list<const char *> names) {
  ChainPtr sk(sk_X509_new_null());
  for (const char *n : names) sk_X509_push(sk.get(), cert(n).release());
  return sk;
}

// Writes the connection's computed version range directly, as no handshake runs here to work it
// out. Both bounds at 0 stand for a connection with no usable version.
void versions(SSL_CONNECTION *s, int min_ver, int max_ver) {
  s->s3.tmp.min_ver = min_ver;
  s->s3.tmp.max_ver = max_ver;
}

// Yields 1 for a suite that is disabled and 0 for one that is usable. An unknown name gives -1,
// which matches neither, so a misspelt suite fails the caller's own check too.
int disabled(SSL_CONNECTION *s, const char *stdname, int ecdhe = 0) {
  const SSL_CIPHER *suite = ssl3_get_cipher_by_std_name(stdname);
  EXPECT_NE(suite, nullptr) << stdname;
  return suite != nullptr ? ssl_cipher_disabled(s, suite, SSL_SECOP_CIPHER_SUPPORTED, ecdhe) : -1;
}

// QUIC carries only the three TLS 1.3 suites of RFC 9001, never the CCM ones.
TEST(CipherUsable, QuicKeepsThreeSuites) {
  On on(TLS_any_version_client_method());
  versions(on.sc(), TLS1_3_VERSION, TLS1_3_VERSION);
  // The CCM suite is usable in this version range before the QUIC flag is set, so the refusal
  // below can only come from that flag.
  EXPECT_EQ(disabled(on.sc(), "TLS_AES_128_CCM_SHA256"), 0);
  on->s3.flags |= TLS1_FLAGS_QUIC;
  for (const char *usable : {"TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256"})
    EXPECT_EQ(disabled(on.sc(), usable), 0) << usable;
  for (const char *not_quic : {"TLS_AES_128_CCM_SHA256", "TLS_AES_128_CCM_8_SHA256"})
    EXPECT_EQ(disabled(on.sc(), not_quic), 1) << not_quic;
}

// One input changes at a time: authentication mask, key-exchange mask, version range, then level.
// Each mask goes back to 0 before the next step, since a bit left set would disable the suite and
// hide what the later steps show.
TEST(CipherUsable, MasksVersionsAndLevel) {
  On on(TLS_any_version_client_method());
  // Level 0 keeps the suite's strength out of the decision until the last step raises it.
  SSL_set_security_level(on.ssl(), 0);
  const char *ecdhe_rsa = "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", *gcm12 = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";
  versions(on.sc(), TLS1_VERSION, TLS1_3_VERSION);
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 0);
  // The masks name what is unavailable, not what is allowed: with the RSA authentication bit set,
  // an ECDHE-RSA suite is disabled although its key exchange is still fine.
  on->s3.tmp.mask_a = SSL_aRSA;
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 1);
  on->s3.tmp.mask_a = 0;
  on->s3.tmp.mask_k = SSL_kECDHE;
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 1);
  on->s3.tmp.mask_k = 0;
  // The GCM suite exists for TLS 1.2 only, so it is tried with a range wholly above it and then
  // with one wholly below it.
  versions(on.sc(), TLS1_3_VERSION, TLS1_3_VERSION);
  EXPECT_EQ(disabled(on.sc(), gcm12), 1);
  versions(on.sc(), TLS1_VERSION, TLS1_1_VERSION);
  EXPECT_EQ(disabled(on.sc(), gcm12), 1);
  versions(on.sc(), 0, 0);
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 1) << "no version at all";
  // ECDHE suites of TLS 1.0 also serve SSL 3 when asked for.
  versions(on.sc(), SSL3_VERSION, SSL3_VERSION);
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 1);
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa, 1), 0);
  // The security level weighs the suite's strength.
  versions(on.sc(), TLS1_VERSION, TLS1_3_VERSION);
  // Range and masks are again those under which this suite was usable at level 0, so only the
  // level can turn it away. AES-128 offers 128 bits at best, too little for level 5.
  SSL_set_security_level(on.ssl(), 5);
  EXPECT_EQ(disabled(on.sc(), ecdhe_rsa), 1);
}

TEST(MaxFragmentLength, ModesAndQuic) {
  On on(TLS_any_version_method());
  ERR_clear_error();
  // The valid modes run from 0 (disabled) to 4 (4096 bytes), so 5 is the first value out of range.
  // Context and connection have setters of their own, and each must refuse it.
  EXPECT_EQ(SSL_CTX_set_tlsext_max_fragment_length(on.ctx(), 5), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
  EXPECT_EQ(SSL_CTX_set_tlsext_max_fragment_length(on.ctx(), TLSEXT_max_fragment_length_4096), 1);
  EXPECT_EQ(on.ctx()->ext.max_fragment_len_mode, 4);
  EXPECT_EQ(SSL_set_tlsext_max_fragment_length(on.ssl(), 5), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
  EXPECT_EQ(SSL_set_tlsext_max_fragment_length(on.ssl(), TLSEXT_max_fragment_length_1024), 1);
  // The field holds the extension's code, not a byte count: 1 is 512, 2 is 1024, 3 is 2048 and 4
  // is 4096.
  EXPECT_EQ(on->ext.max_fragment_len_mode, 2);

  // A QUIC connection takes only mode 0, refusing others quietly.
  krvn_quic_conn_head quic{};
  // A bare zeroed head with just its type and inner TLS connection filled in is enough for the
  // setter to recognise QUIC. The inner pointer is borrowed from the fixture, which still owns the
  // connection.
  quic.ssl.type = KRVN_SSL_TYPE_QUIC_CONNECTION;
  quic.tls = on.ssl();
  EXPECT_EQ(SSL_set_tlsext_max_fragment_length(&quic.ssl, TLSEXT_max_fragment_length_1024), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_set_tlsext_max_fragment_length(&quic.ssl, TLSEXT_max_fragment_length_DISABLED), 1);
  // The inner connection held mode 2 from the earlier call, so reading 0 here proves that the
  // setter went through the QUIC head and wrote to it.
  EXPECT_EQ(on->ext.max_fragment_len_mode, 0);

  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(SSL_SESSION_get_max_fragment_length(ss), 0) << "a new session's 255 reads as none";
  ss->ext.max_fragment_len_mode = 3;
  EXPECT_EQ(SSL_SESSION_get_max_fragment_length(ss), 3);
  SSL_SESSION_free(ss);
}

// What the security callback was asked, and what it refuses.
struct Asked {
  int op, bits, nid;
};
// The callback is a plain function pointer and can capture nothing, so its log and the operation
// to refuse are globals. Each case has to reset both before it runs.
std::vector<Asked> g_asked;
int g_refuse_op = 0;
int recording_cb(const SSL *, const SSL_CTX *, int op, int bits, int nid, void *, void *) {
  g_asked.push_back({op, bits, nid});
  // The whole operation value is compared, flag bits included: refusing SSL_SECOP_EE_KEY would not
  // match the same question carrying SSL_SECOP_PEER. A refuse value of 0 matches none of the
  // operations in the cases and so lets them pass.
  return op != g_refuse_op;
}

TEST(CertSecurity, KeyThenSignatureDigest) {
  On on(TLS_any_version_method());
  // The recording callback takes over the decision, so the results below depend on what it refuses
  // and not on the connection's level.
  SSL_set_security_callback(on.ssl(), recording_cb);
  struct Case {
    const char *cert;
    // The vfy value is OR-ed into each operation asked. is_ee selects the end-entity or the CA key
    // question, while the signature is asked about as CA_MD either way. The result is 1 or the
    // reason code of the first refusal, after which no more questions follow: a refused key leaves
    // one entry in ops.
    int vfy, is_ee, refuse, result;
    std::vector<int> ops;
  } const cases[] = {
      {"rsa_leaf", 0, 1, 0, 1, {SSL_SECOP_EE_KEY, SSL_SECOP_CA_MD}},
      {"rsa_int", SSL_SECOP_PEER, 0, 0, 1, {SSL_SECOP_CA_KEY | SSL_SECOP_PEER, SSL_SECOP_CA_MD | SSL_SECOP_PEER}},
      // a self-signed certificate's own signature is not weighed
      {"selfsigned_leaf", 0, 1, 0, 1, {SSL_SECOP_EE_KEY}},
      {"rsa_leaf", 0, 1, SSL_SECOP_EE_KEY, SSL_R_EE_KEY_TOO_SMALL, {SSL_SECOP_EE_KEY}},
      {"rsa_int", 0, 0, SSL_SECOP_CA_KEY, SSL_R_CA_KEY_TOO_SMALL, {SSL_SECOP_CA_KEY}},
      {"rsa_leaf", 0, 1, SSL_SECOP_CA_MD, SSL_R_CA_MD_TOO_WEAK, {SSL_SECOP_EE_KEY, SSL_SECOP_CA_MD}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.cert << " refusing " << std::hex << k.refuse);
    X509Ptr x = cert(k.cert);
    g_asked.clear();
    g_refuse_op = k.refuse;
    ERR_clear_error();
    EXPECT_EQ(ssl_security_cert(on.sc(), nullptr, x.get(), k.vfy, k.is_ee), k.result);
    EXPECT_EQ(ERR_peek_error(), 0u) << "the code is returned, not recorded";
    std::vector<int> ops;
    for (const Asked &a : g_asked) ops.push_back(a.op);
    EXPECT_EQ(ops, k.ops);
    ASSERT_FALSE(g_asked.empty());
    // The key question comes first and carries the strength of the key, 112 bits for a 2048-bit
    // RSA modulus.
    EXPECT_EQ(g_asked[0].bits, 112) << "RSA-2048";
    // The self-signed case and the refused keys end after one question, so a second entry has to
    // be checked for before it is read.
    if (g_asked.size() > 1) {
      EXPECT_EQ(g_asked[1].nid, 672) << "signed with SHA-256";
    }
  }
  // The global outlives this test, so it goes back to refusing nothing.
  g_refuse_op = 0;
}

// The own certificates meet the level when set; the refusal is the reason.
TEST(CertSecurity, SettersAndChains) {
  On on(TLS_any_version_method());
  X509Ptr weak = cert("weak_leaf");
  ERR_clear_error();
  EXPECT_EQ(SSL_use_certificate(on.ssl(), weak.get()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_EE_KEY_TOO_SMALL);
  EXPECT_EQ(SSL_CTX_use_certificate(on.ctx(), weak.get()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_EE_KEY_TOO_SMALL);
  on.use("rsa_leaf");
  EXPECT_EQ(SSL_control(on.ssl(), c::CHAIN_CERT, 1, weak.get()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_CA_KEY_TOO_SMALL);
  // A refused addition must leave the slot as it was, without even an empty chain.
  EXPECT_EQ(on->cert->key->chain, nullptr);
  // The first certificate passes and the second fails, so the whole chain has to be walked before
  // it may be accepted.
  ChainPtr bad = chain_of({"rsa_int", "weak_leaf"});
  EXPECT_EQ(SSL_control(on.ssl(), c::CHAIN, 1, bad.get()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_CA_KEY_TOO_SMALL);

  ChainPtr empty(sk_X509_new_null());
  // With no leaf argument the leaf is taken from the front of the stack. An empty stack has none
  // to offer, which is reported as an internal error and not as a weak key.
  EXPECT_EQ(ssl_security_cert_chain(on.sc(), empty.get(), nullptr, 0), ERR_R_INTERNAL_ERROR);
  ChainPtr good = chain_of({"rsa_leaf", "rsa_int"});
  EXPECT_EQ(ssl_security_cert_chain(on.sc(), good.get(), nullptr, SSL_SECOP_PEER), 1);
  ChainPtr weak_ca = chain_of({"rsa_leaf", "weak_leaf"});
  // The same weak certificate draws a CA reason when it stands second in the stack and, in the
  // next check, an end-entity reason when it is passed as the leaf.
  EXPECT_EQ(ssl_security_cert_chain(on.sc(), weak_ca.get(), nullptr, SSL_SECOP_PEER), SSL_R_CA_KEY_TOO_SMALL);
  EXPECT_EQ(ssl_security_cert_chain(on.sc(), good.get(), weak.get(), SSL_SECOP_PEER), SSL_R_EE_KEY_TOO_SMALL);
  ERR_clear_error();
}

// The tests compare flag words for equality, so these groups must spell out each bit expected. A
// surplus bit fails a test just as a missing one does.
constexpr uint32_t kSignatures = CERT_PKEY_EE_SIGNATURE | CERT_PKEY_CA_SIGNATURE;
constexpr uint32_t kParams = CERT_PKEY_EE_PARAM | CERT_PKEY_CA_PARAM;
constexpr uint32_t kRequest = CERT_PKEY_ISSUER_NAME | CERT_PKEY_CERT_TYPE;
constexpr uint32_t kSign = CERT_PKEY_SIGN | CERT_PKEY_EXPLICIT_SIGN;

// A strict client is held to the server's CertificateRequest: an RSA
// chain where only ECDSA was asked for lacks the certificate-type flag.
TEST(ChainCheck, StrictClientAndRequestedTypes) {
  On on(tlsv1_2_client_method());
  on->cert->cert_flags |= SSL_CERT_FLAG_TLS_STRICT;
  // 0x0401 is RSA PKCS#1 with SHA-256, the kind of signature the RSA fixtures carry. The shared
  // list is derived from the peer's list, so it has to be computed after the peer's list is in
  // place.
  on.peer_sends({0x0401});
  ASSERT_EQ(tls1_set_shared_sigalgs(on.sc()), 1);
  X509Ptr leaf = cert("rsa_leaf");
  KeyPtr k = key("rsa_leaf");
  ChainPtr chain = chain_of({"rsa_int"});
  struct Case {
    // Certificate types as a CertificateRequest codes them: 1 is rsa_sign and 64 is ecdsa_sign.
    // With {64} the RSA leaf loses CERT_PKEY_CERT_TYPE and with it CERT_PKEY_VALID; with {1, 64}
    // it gets both.
    std::vector<unsigned char> requested;
    uint32_t flags;
  } const cases[] = {
      {{64}, kSignatures | kParams | CERT_PKEY_ISSUER_NAME},
      {{1, 64}, CERT_PKEY_VALID | kSignatures | kParams | kRequest},
  };
  for (const Case &c : cases) {
    // The connection owns this buffer, so the previous one is freed before it is replaced, and the
    // new one must come from the library's allocator. On the first round the pointer may be null,
    // which the free call accepts.
    KRVN_free(on->s3.tmp.ctype);
    on->s3.tmp.ctype = static_cast<uint8_t *>(KRVN_memdup(c.requested.data(), c.requested.size()));
    on->s3.tmp.ctype_len = c.requested.size();
    EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(on.ssl(), leaf.get(), k.get(), chain.get())), c.flags)
        << static_cast<int>(c.requested[0]);
  }
}

// TLS 1.2 weighs signatures against the peer's lists (none: RSA-SHA1 for
// an RSA chain); DTLS 1.2 skips that step and takes both signature flags.
TEST(ChainCheck, SignatureStepByVersion) {
  On tls(tlsv1_2_server_method());
  X509Ptr leaf = cert("rsa_leaf");
  KeyPtr k = key("rsa_leaf");
  ChainPtr chain = chain_of({"rsa_int"});
  // With no peer list RSA-SHA1 is assumed, but the fixtures are signed with SHA-256. Both
  // signature flags are therefore missing, and so is CERT_PKEY_VALID, while parameters and request
  // still pass.
  EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(tls.ssl(), leaf.get(), k.get(), chain.get())),
            kParams | kRequest);
  tls.peer_sends({0x0401});
  ASSERT_EQ(tls1_set_shared_sigalgs(tls.sc()), 1);
  EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(tls.ssl(), leaf.get(), k.get(), chain.get())),
            CERT_PKEY_VALID | kSignatures | kParams | kRequest);

  // The P-256 chain: its signatures and its curve.
  X509Ptr ec_leaf = cert("ec_leaf");
  KeyPtr ec_key = key("ec_leaf");
  ChainPtr ec_chain = chain_of({"ec_int"});
  tls.peer_sends({0x0403});
  ASSERT_EQ(tls1_set_shared_sigalgs(tls.sc()), 1);
  EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(tls.ssl(), ec_leaf.get(), ec_key.get(), ec_chain.get())),
            CERT_PKEY_VALID | kSignatures | kParams | kRequest);
  // Group 24 is P-384, while the leaf's key is on P-256, group 23. The own and the peer's list are
  // both set to it, and their lengths count groups, not bytes: one entry of two bytes has length
  // 1.
  static const uint16_t kP384[] = {24};
  tls->ext.supportedgroups = static_cast<uint16_t *>(KRVN_memdup(kP384, sizeof kP384));
  tls->ext.supportedgroups_len = 1;
  tls->ext.peer_supportedgroups = static_cast<uint16_t *>(KRVN_memdup(kP384, sizeof kP384));
  tls->ext.peer_supportedgroups_len = 1;
  // Only the parameter flags and CERT_PKEY_VALID go away; the signatures still match the peer's
  // 0x0403.
  EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(tls.ssl(), ec_leaf.get(), ec_key.get(), ec_chain.get())),
            kSignatures | kRequest)
      << "a curve the peer did not name";

  On dtls(TLS_any_version_server_method());
  dtls.pose_as(dtlsv1_2_server_method(), DTLS1_2_VERSION);
  // No peer list was given here, yet the chain is valid. The two sign flags appear as well, which
  // none of the TLS 1.2 results above has.
  EXPECT_EQ(static_cast<uint32_t>(SSL_check_chain(dtls.ssl(), leaf.get(), k.get(), chain.get())),
            CERT_PKEY_VALID | kSignatures | kParams | kRequest | kSign);
  // A missing certificate gives no flags at all, even with a key and a chain at hand.
  EXPECT_EQ(SSL_check_chain(dtls.ssl(), nullptr, k.get(), chain.get()), 0);
}

// The slots' own check: a key without certificate under raw public keys,
// and a slot's flags kept from the peer's lists.
TEST(ChainCheck, SlotsOfTheRecord) {
  On on(tlsv1_3_server_method());
  KeyPtr ec = key("ec_leaf");
  // The EC key goes in without its certificate, leaving a slot that is half filled; the RSA slot
  // then gets a full pair.
  ASSERT_EQ(SSL_use_PrivateKey(on.ssl(), ec.get()), 1);
  on.use("rsa_leaf");
  on->negotiated_server_cert_type = TLSEXT_cert_type_rpk;
  on.peer_sends({0x0804});
  // The slots' sign flags come from matching the peer's schemes, so this has to run before the
  // validity step that builds on them.
  ASSERT_EQ(tls1_process_sigalgs(on.sc()), 1);
  tls1_set_cert_validity(on.sc());
  const uint32_t *v = on->s3.tmp.valid_flags;
  // The peer offered only 0x0804, an RSA scheme, so the EC slot earns the raw-public-key flag and
  // no sign flag. The RSA slot below earns both sign flags from that same scheme.
  EXPECT_EQ(v[SSL_PKEY_ECC], CERT_PKEY_RPK);
  EXPECT_EQ(v[SSL_PKEY_RSA], CERT_PKEY_VALID | CERT_PKEY_EE_PARAM | kRequest | kSign);
  EXPECT_EQ(v[SSL_PKEY_ED25519], 0u) << "nothing in the slot";
}

}  // namespace
