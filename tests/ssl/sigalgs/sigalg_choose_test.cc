// The choice of the scheme that signs the own handshake messages, the
// server's valid flags after a ClientHello, and the check of the scheme
// and key the peer signed with: results, alerts and reasons.
#include <gtest/gtest.h>

#include <optional>

#include "include/korvane/crypto_str.h"

#include "tests/ssl/sigalgs/sigalgs_support.h"

using namespace qtest::sigalgs;

namespace {

// What a failed step leaves: the alert sent and the reason recorded.
struct Refusal {
  int alert;
  int reason;
};

// With a refusal wanted, exactly one alert must have been sent, so a step that alerts twice fails
// here. The reason is read from the error queue, which is why callers clear it before the step
// under test.
void expect_refusal(On &on, const std::optional<Refusal> &want) {
  if (!want) {
    EXPECT_EQ(on.alerts(), std::vector<int>{});
    EXPECT_EQ(ERR_peek_error(), 0u);
    return;
  }
  EXPECT_EQ(on.alerts(), std::vector<int>{want->alert});
  EXPECT_EQ(qtest::take_reason(), want->reason);
}

struct ChoiceCase {
  const char *what;
  const SSL_METHOD *(*method)();
  const char *pair;
  int level;
  const char *own_list;  // null: the default
  Points peer;           // empty: the peer sent no list
  const char *suite;     // null: TLS 1.3
  // A 0 here with no refusal is the MD5+SHA-1 scheme of TLS 1.1, which has no code point of its
  // own.
  uint16_t chosen;       // with refusal unset
  std::optional<Refusal> refusal;
};

TEST(SigalgChoice, OwnSchemeAndSlot) {
  // The RSA-1024 pair shows the size rule of PSS, which needs the hash, a salt of equal length and
  // 2 bytes more. SHA-512 takes 64 + 64 + 2 = 130 bytes and does not fit in a 128-byte modulus;
  // SHA-384 takes 48 + 48 + 2 = 98 and does.
  const ChoiceCase cases[] = {
      {"TLS 1.3 signs with an RSA key by PSS only", tlsv1_3_server_method, "rsa_leaf", 2, nullptr,
       {0x0401, 0x0804, 0x0805}, nullptr, 0x0804, std::nullopt},
      {"an RSA-1024 key is too small for PSS with SHA-512", tlsv1_3_server_method, "weak_leaf", 0, nullptr,
       {0x0806}, nullptr, 0, Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM}},
      {"but large enough with SHA-384", tlsv1_3_server_method, "weak_leaf", 0, nullptr, {0x0806, 0x0805}, nullptr,
       0x0805, std::nullopt},
      {"TLS 1.3 picks the scheme of the key's curve", tlsv1_3_server_method, "ec_leaf", 2, nullptr,
       {0x0503, 0x0403}, nullptr, 0x0403, std::nullopt},
      {"Ed25519", tlsv1_3_server_method, "ed_leaf", 2, nullptr, {0x0403, 0x0807}, nullptr, 0x0807, std::nullopt},
      {"a PSS key signs with rsa_pss_pss", tlsv1_3_server_method, "pss_leaf", 2, nullptr, {0x0804, 0x0809},
       nullptr, 0x0809, std::nullopt},
      {"TLS 1.2, peer without a list: the slot's default in the own list", tlsv1_2_server_method, "rsa_leaf", 0,
       nullptr, {}, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0x0201, std::nullopt},
      {"... and not in it", tlsv1_2_server_method, "rsa_leaf", 0, "RSA+SHA256", {},
       "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0, Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"... and refused by the security level", tlsv1_2_server_method, "rsa_leaf", 2, nullptr, {},
       "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0,
       Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM}},
      {"TLS 1.2 with a peer list", tlsv1_2_server_method, "rsa_leaf", 2, nullptr, {0x0403, 0x0501, 0x0401},
       "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0x0501, std::nullopt},
      {"TLS 1.1 signs with MD5+SHA-1", tlsv1_1_server_method, "rsa_leaf", 0, nullptr, {},
       "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 0, std::nullopt},
      {"... which level 2 refuses", tlsv1_1_server_method, "rsa_leaf", 2, nullptr, {},
       "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 0,
       Refusal{SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM}},
  };
  for (const ChoiceCase &k : cases) {
    SCOPED_TRACE(k.what);
    On on(k.method());
    // The level goes first because loading a pair is itself checked against it: weak_leaf would be
    // refused at the default level.
    SSL_set_security_level(on.ssl(), k.level);
    on.use(k.pair);
    if (k.own_list != nullptr) {
      ASSERT_EQ(set_sigalgs(on.ssl(), k.own_list), 1);
    }
    // An empty list in the table means the peer sent none, which leads to the slot's default
    // scheme. It is not the same as a list without a match, so nothing is sent at all.
    if (!k.peer.empty()) on.peer_sends(k.peer);
    if (k.suite != nullptr) on.negotiate(k.suite);
    ERR_clear_error();
    // The three steps build on each other: the shared schemes and the slots' sign flags, then the
    // validity of each slot, then the choice among the valid ones.
    ASSERT_EQ(tls1_set_server_sigalgs(on.sc()), 1);
    tls1_set_cert_validity(on.sc());
    EXPECT_EQ(tls_choose_sigalg(on.sc(), 1), k.refusal ? 0 : 1);
    expect_refusal(on, k.refusal);
    if (k.refusal) {
      EXPECT_EQ(on->s3.tmp.sigalg, nullptr);
      continue;
    }
    ASSERT_NE(on->s3.tmp.sigalg, nullptr);
    EXPECT_EQ(on->s3.tmp.sigalg->sigalg, k.chosen);
    EXPECT_EQ(on->s3.tmp.cert, on->cert->key);
    // The slot's position in the table must equal the index the scheme names; otherwise one kind
    // of key would be used with another kind's scheme.
    EXPECT_EQ(on->s3.tmp.cert - on->cert->pkeys, on->s3.tmp.sigalg->sig_idx);
    int nid = 0;
    EXPECT_EQ(SSL_get_signature_type_nid(on.ssl(), &nid), 1);
    EXPECT_EQ(nid, on->s3.tmp.sigalg->sig);
  }
}

// Without fatal errors a failed choice is a success that chose nothing.
TEST(SigalgChoice, QuietFailure) {
  On on(tlsv1_3_server_method());
  on.use("rsa_leaf");
  // ECDSA with P-256 is a scheme both sides know, so the shared list is not empty and the step
  // before the choice succeeds. What is missing is a key for it, as only the RSA slot is filled.
  on.peer_sends({0x0403});
  ERR_clear_error();
  ASSERT_EQ(tls1_set_server_sigalgs(on.sc()), 1);
  // The 0 asks for no fatal error, so the return value alone does not tell whether a scheme was
  // found. The caller has to look at sigalg, which stays null here.
  EXPECT_EQ(tls_choose_sigalg(on.sc(), 0), 1);
  EXPECT_EQ(on->s3.tmp.sigalg, nullptr);
  EXPECT_EQ(on->s3.tmp.cert, nullptr);
  int nid = 0;
  // With no scheme chosen there is no type to report, so the getter fails and does not hand out a
  // stale value.
  EXPECT_EQ(SSL_get_signature_type_nid(on.ssl(), &nid), 0);
  expect_refusal(on, std::nullopt);
}

// The server's flags after a ClientHello: none shared is fatal; a client
// without lists flags the slots whose default the own list names.
TEST(SigalgChoice, ServerValidFlags) {
  On none(tlsv1_2_server_method());
  // 0x9999 is in none of the own lists. The peer did send a list, so the slot defaults do not step
  // in and the handshake cannot go on.
  none.peer_sends({0x9999});
  ERR_clear_error();
  EXPECT_EQ(tls1_set_server_sigalgs(none.sc()), 0);
  expect_refusal(none, Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS});

  On quiet(tlsv1_2_server_method());
  // The slot default looked for is a SHA-1 scheme, which a higher level would refuse whatever the
  // own list says.
  SSL_set_security_level(quiet.ssl(), 0);
  ASSERT_EQ(set_sigalgs(quiet.ssl(), "RSA+SHA1:ECDSA+SHA256"), 1);
  ASSERT_EQ(tls1_set_server_sigalgs(quiet.sc()), 1);
  // No peer list was set on this connection. The RSA default 0x0201 is in the own list and flags
  // its slot; the list's only ECDSA entry is 0x0403, not the default 0x0203, so that slot stays at
  // 0.
  const uint32_t *v = quiet->s3.tmp.valid_flags;
  EXPECT_EQ(v[SSL_PKEY_RSA], CERT_PKEY_SIGN);
  EXPECT_EQ(v[SSL_PKEY_ECC], 0u) << "its default is ecdsa_sha1";
  EXPECT_EQ(v[SSL_PKEY_DSA_SIGN], 0u);
}

struct PeerCase {
  const char *what;
  const SSL_METHOD *(*method)();
  const char *cert;
  uint16_t sig;
  const char *own_list;  // null: the default
  uint32_t cert_flags;
  // The expected return value, and also what the getter for the peer's signature type must return
  // afterwards.
  int result;
  std::optional<Refusal> refusal;
};

TEST(SigalgPeerCheck, SchemeAndKey) {
  // The three ecdsa_sha1 cases differ only in their flags: the scheme passes outside the own list
  // unless strict mode or Suite B is set. The SHA-256 case has no flags either and is still
  // refused, so the leniency does not extend to other schemes.
  const PeerCase cases[] = {
      {"TLS 1.3 RSA key under rsa_pss_rsae", tlsv1_3_client_method, "rsa_leaf", 0x0804, nullptr, 0, 1,
       std::nullopt},
      {"TLS 1.3 RSA key under rsa_pss_pss: slot 0 is not slot 1", tlsv1_3_client_method, "rsa_leaf", 0x0809,
       nullptr, 0, 0, Refusal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"TLS 1.3 RSA key under PKCS#1", tlsv1_3_client_method, "rsa_leaf", 0x0401, nullptr, 0, 0,
       Refusal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"a PSS key under rsa_pss_pss", tlsv1_3_client_method, "pss_leaf", 0x0809, nullptr, 0, 1, std::nullopt},
      {"an unknown code point", tlsv1_2_client_method, "rsa_leaf", 0x9999, nullptr, 0, 0,
       Refusal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"TLS 1.3 P-256 key under the P-384 scheme", tlsv1_3_client_method, "ec_leaf", 0x0503, nullptr, 0, 0,
       Refusal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE}},
      {"TLS 1.2 ecdsa_sha1 outside the own list", tlsv1_2_client_method, "ec_leaf", 0x0203, "ECDSA+SHA256", 0, 1,
       std::nullopt},
      {"... not in strict mode", tlsv1_2_client_method, "ec_leaf", 0x0203, "ECDSA+SHA256",
       SSL_CERT_FLAG_TLS_STRICT, 0, Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"... nor in Suite B", tlsv1_2_client_method, "ec_leaf", 0x0203, "ECDSA+SHA256",
       SSL_CERT_FLAG_SUITEB_128_LOS, 0, Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"a SHA-256 scheme outside the own list", tlsv1_2_client_method, "rsa_leaf", 0x0401, "RSA+SHA384", 0, 0,
       Refusal{SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"Ed25519", tlsv1_3_client_method, "ed_leaf", 0x0807, nullptr, 0, 1, std::nullopt},
  };
  for (const PeerCase &k : cases) {
    SCOPED_TRACE(k.what);
    On on(k.method());
    // Level 0 leaves the decision to the scheme, the key and the own list; SHA-1 cases would
    // otherwise be refused for their strength.
    SSL_set_security_level(on.ssl(), 0);
    if (k.own_list != nullptr) {
      ASSERT_EQ(set_sigalgs(on.ssl(), k.own_list), 1);
    }
    on->cert->cert_flags |= k.cert_flags;
    // Only the peer's public key is needed, so the certificate is read alone and nothing is loaded
    // into the connection's own slots.
    X509Ptr x(read_cert(verify_fixture(std::string(k.cert) + ".pem")));
    ASSERT_NE(x, nullptr);
    ERR_clear_error();
    EXPECT_EQ(tls12_check_peer_sigalg(on.sc(), k.sig, X509_get0_public_key(x.get())), k.result);
    expect_refusal(on, k.refusal);
    int nid = 0;
    // The scheme is recorded for the peer only after all checks pass, so a refused one leaves
    // nothing for this getter to report.
    EXPECT_EQ(SSL_get_peer_signature_type_nid(on.ssl(), &nid), k.result);
    if (k.result == 1) {
      EXPECT_EQ(on->s3.tmp.peer_sigalg->sigalg, k.sig);
    }
  }
}

// An EC key's curve must be one of the own groups, and its point format
// one the peer named.
TEST(SigalgPeerCheck, CurvesAndPointFormats) {
  On p384_only(tlsv1_2_client_method());
  X509Ptr x(read_cert(verify_fixture("ec_leaf.pem")));
  ASSERT_NE(x, nullptr);
  // The get1 call returns a reference the caller owns, hence the KeyPtr; the get0 calls in these
  // tests only borrow the key from the certificate.
  KeyPtr compressed(X509_get1_public_key(x.get()));
  ASSERT_EQ(EVP_PKEY_set_utf8_string_param(compressed.get(), "point-format", "compressed"), 1);
  static const uint16_t kP384[] = {24};
  // The own groups are cut down to P-384. In TLS 1.2 the scheme 0x0403 does not fix a curve, so it
  // is this list, and not the scheme, that refuses the P-256 key.
  p384_only->ext.supportedgroups = static_cast<uint16_t *>(KRVN_memdup(kP384, sizeof kP384));
  p384_only->ext.supportedgroups_len = 1;
  ERR_clear_error();
  EXPECT_EQ(tls12_check_peer_sigalg(p384_only.sc(), 0x0403, X509_get0_public_key(x.get())), 0);
  expect_refusal(p384_only, Refusal{SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE});

  static const unsigned char kUncompressedOnly[] = {0}, kBoth[] = {0, 1};
  // Format 0 is uncompressed and 1 is the compressed form for prime curves. Key and scheme are the
  // same in both rounds, so the one extra byte in the peer's list decides the result.
  for (bool with_compressed : {false, true}) {
    SCOPED_TRACE(with_compressed);
    On on(tlsv1_2_client_method());
    const unsigned char *formats = with_compressed ? kBoth : kUncompressedOnly;
    const size_t n = with_compressed ? sizeof kBoth : sizeof kUncompressedOnly;
    // The connection gets a heap copy because it owns the field; a pointer to the static array
    // must not end up being freed.
    on->ext.peer_ecpointformats = static_cast<unsigned char *>(KRVN_memdup(formats, n));
    on->ext.peer_ecpointformats_len = n;
    ERR_clear_error();
    EXPECT_EQ(tls12_check_peer_sigalg(on.sc(), 0x0403, compressed.get()), with_compressed ? 1 : 0);
    expect_refusal(on, with_compressed ? std::nullopt
                                       : std::optional<Refusal>(Refusal{SSL_AD_ILLEGAL_PARAMETER,
                                                                        SSL_R_ILLEGAL_POINT_COMPRESSION}));
  }
}

// A peer that named no scheme signed with its slot's default.
TEST(SigalgPeerCheck, LegacyDefaults) {
  On on(tlsv1_2_client_method());
  // Both defaults below use SHA-1, which needs the lowest level to be allowed.
  SSL_set_security_level(on.ssl(), 0);
  for (const auto &[name, cp] : {std::pair{"rsa_leaf", 0x0201}, std::pair{"ec_leaf", 0x0203}}) {
    X509Ptr x(read_cert(verify_fixture(std::string(name) + ".pem")));
    // The key picks the slot and the slot picks the scheme: RSA gives 0x0201, RSA with SHA-1, and
    // EC gives 0x0203, ECDSA with SHA-1.
    ASSERT_EQ(tls1_set_peer_legacy_sigalg(on.sc(), X509_get0_public_key(x.get())), 1) << name;
    EXPECT_EQ(on->s3.tmp.peer_sigalg->sigalg, cp);
  }
  X509Ptr ed(read_cert(verify_fixture("ed_leaf.pem")));
  EXPECT_EQ(tls1_set_peer_legacy_sigalg(on.sc(), X509_get0_public_key(ed.get())), 0) << "Ed25519 has none";
  On tls11(tlsv1_1_client_method());
  SSL_set_security_level(tls11.ssl(), 0);
  // Before TLS 1.2 the RSA default is MD5+SHA-1 instead. The check compares pointers: the lookup
  // has to return that one shared entry, as there is no code point to tell it by.
  EXPECT_EQ(tls1_get_legacy_sigalg(tls11.sc(), SSL_PKEY_RSA), krvn_ssl_legacy_rsa_sigalg());
}

}  // namespace
