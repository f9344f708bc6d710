// What a connection offers and shares: the context's table, the lists
// written after the security filter, the shared list and the valid flags
// it gives, and the accessors of both lists.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/crypto_str.h"
#include "tests/ssl/sigalgs/sigalgs_support.h"

using namespace qtest::sigalgs;

namespace {

// The default list less what the context cannot serve (the GOST rows); at
// security level 0, so that only the method and versions decide.
const Points kServed = {0x0403, 0x0503, 0x0603, 0x0807, 0x0808, 0x081A, 0x081B, 0x081C, 0x0809, 0x080A, 0x080B,
                        0x0804, 0x0805, 0x0806, 0x0401, 0x0501, 0x0601, 0x0303, 0x0203, 0x0301, 0x0201, 0x0302,
                        0x0202, 0x0402, 0x0502, 0x0602};

Points without(Points list, const Points &gone) {
  for (uint16_t g : gone) std::erase(list, g);
  return list;
}

const Points kDsa = {0x0302, 0x0202, 0x0402, 0x0502, 0x0602};
const Points kSha1AndSha224 = {0x0303, 0x0203, 0x0301, 0x0201};

TEST(SigalgTable, RowsTheContextCannotServeAreDisabled) {
  On on(TLS_any_version_method());
  EXPECT_EQ(on.ctx()->tls12_sigalgs_len, KRVN_SIGALG_BUILTIN_COUNT);
  for (uint16_t gost : {0x0840, 0x0841, 0xEEEE, 0xEFEF, 0xEDED})
    EXPECT_EQ(tls1_lookup_sigalg(on.ctx(), gost), nullptr) << std::hex << gost;
  const SIGALG_LOOKUP *pss = tls1_lookup_sigalg(on.ctx(), 0x0809);
  ASSERT_NE(pss, nullptr);
  EXPECT_EQ(pss->sig_idx, static_cast<int>(SSL_PKEY_RSA_PSS_SIGN));
  const EVP_MD *md = nullptr;
  ASSERT_EQ(tls1_lookup_md(on.ctx(), pss, &md), 1);
  EXPECT_EQ(EVP_MD_get_type(md), 672);
  EXPECT_EQ(tls1_lookup_md(on.ctx(), nullptr, &md), 0);

  char *names = SSL_get1_builtin_sigalgs(nullptr);
  ASSERT_NE(names, nullptr);
  const std::string text = names;
  KRVN_free(names);
  EXPECT_EQ(text.rfind("ecdsa_secp256r1_sha256:ecdsa_secp384r1_sha384:", 0), 0u) << text;
  EXPECT_NE(text.find(":rsa_pss_pss_sha256:"), std::string::npos);
  EXPECT_NE(text.find(":dsa_sha1"), std::string::npos);
  EXPECT_EQ(text.find("gost"), std::string::npos) << text;
}

// The own list as written: what each method and version range keeps.
TEST(SigalgFilter, WrittenListsByMethodAndVersion) {
  struct Case {
    const char *what;
    const SSL_METHOD *method;
    int min_ver;
    Points expected;
  } const cases[] = {
      {"any version", TLS_any_version_method(), 0, kServed},
      {"TLS 1.3 only", tlsv1_3_server_method(), 0, without(kServed, kDsa)},
      {"client from TLS 1.3", TLS_any_version_client_method(), TLS1_3_VERSION,
       without(without(kServed, kDsa), kSha1AndSha224)},
      {"DTLS client from 1.2 keeps all", dtlsv1_2_client_method(), DTLS1_2_VERSION, kServed},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    On on(krvn::ssl::method_is_dtls(k.method) ? TLS_any_version_client_method() : k.method);
    if (krvn::ssl::method_is_dtls(k.method)) on.pose_as(k.method, DTLS1_2_VERSION);
    SSL_set_security_level(on.ssl(), 0);
    on->s3.tmp.min_ver = k.min_ver;
    EXPECT_EQ(written(on.sc()), k.expected);
  }
}

// The security level's bits: 4 × digest size, 64 for SHA-1 (below the
// default level 2), 128 for ed25519, 224 for ed448.
TEST(SigalgFilter, SecurityLevelDropsWeakSchemes) {
  On on(TLS_any_version_method());
  SSL_set_security_level(on.ssl(), 4);
  EXPECT_EQ(written(on.sc()),
            (Points{0x0503, 0x0603, 0x0808, 0x081B, 0x081C, 0x080A, 0x080B, 0x0805, 0x0806, 0x0501, 0x0601,
                    0x0502, 0x0602}));
  SSL_set_security_level(on.ssl(), 3);
  EXPECT_EQ(written(on.sc()), without(kServed, {0x0303, 0x0203, 0x0301, 0x0201, 0x0302, 0x0202}));
  SSL_set_security_level(on.ssl(), 2);
  EXPECT_EQ(written(on.sc()), without(kServed, {0x0203, 0x0201, 0x0202}));
}

// On TLS 1.3 a list of only PKCS#1 RSA and SHA-1 schemes offers nothing.
TEST(SigalgFilter, ATls13ListNeedsOneUsableScheme) {
  const char *pkcs1 = "RSA+SHA256:ecdsa_sha1";
  On on(tlsv1_3_client_method());
  ASSERT_EQ(set_sigalgs(on.ssl(), pkcs1), 1);
  ERR_clear_error();
  EXPECT_EQ(written(on.sc()), Points{});
  EXPECT_EQ(qtest::take_reason(), SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
  On on12(tlsv1_2_client_method());
  ASSERT_EQ(set_sigalgs(on12.ssl(), pkcs1), 1);
  SSL_set_security_level(on12.ssl(), 0);
  EXPECT_EQ(written(on12.sc()), (Points{0x0401, 0x0203}));
}

Points shared(SSL_CONNECTION *s) {
  Points out;
  for (size_t i = 0; i < s->shared_sigalgslen; i++) out.push_back(s->shared_sigalgs[i]->sigalg);
  return out;
}

// The peer's order leads unless the server prefers its own; only schemes
// both name and the filter allows are shared; each slot is flagged by
// the first scheme for it.
TEST(SigalgShared, OrderFilterAndValidFlags) {
  On on(TLS_any_version_server_method());
  on.peer_sends({0x0807, 0x9999, 0x0401, 0x0840, 0x0403, 0x0503});
  ASSERT_EQ(tls1_process_sigalgs(on.sc()), 1);
  EXPECT_EQ(shared(on.sc()), (Points{0x0807, 0x0401, 0x0403, 0x0503}));
  const uint32_t *v = on->s3.tmp.valid_flags;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[SSL_PKEY_ED25519], CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN);
  EXPECT_EQ(v[SSL_PKEY_RSA], CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN);
  EXPECT_EQ(v[SSL_PKEY_ECC], CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN);
  EXPECT_EQ(v[SSL_PKEY_RSA_PSS_SIGN], 0u);

  SSL_set_options(on.ssl(), SSL_OP_CIPHER_SERVER_PREFERENCE);
  ASSERT_EQ(tls1_set_shared_sigalgs(on.sc()), 1);
  EXPECT_EQ(shared(on.sc()), (Points{0x0403, 0x0503, 0x0807, 0x0401}));

  int sign = 0, hash = 0, signhash = 0;
  unsigned char rsig = 0, rhash = 0;
  EXPECT_EQ(SSL_get_shared_sigalgs(on.ssl(), 1, &sign, &hash, &signhash, &rsig, &rhash), 4);
  EXPECT_EQ(sign, 408);
  EXPECT_EQ(hash, 673);
  EXPECT_EQ(signhash, 795);
  EXPECT_EQ(rsig, 0x03);
  EXPECT_EQ(rhash, 0x05);
  EXPECT_EQ(SSL_get_shared_sigalgs(on.ssl(), 4, &sign, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_get_shared_sigalgs(on.ssl(), -1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

  // The peer's list as sent, unknown and unusable code points too.
  EXPECT_EQ(SSL_get_sigalgs(on.ssl(), -1, nullptr, nullptr, nullptr, nullptr, nullptr), 6);
  EXPECT_EQ(SSL_get_sigalgs(on.ssl(), 3, &sign, &hash, &signhash, &rsig, &rhash), 6);
  EXPECT_EQ(sign, 0) << "a row the context cannot serve";
  EXPECT_EQ(rhash, 0x08);
  EXPECT_EQ(rsig, 0x40);
  EXPECT_EQ(SSL_get_sigalgs(on.ssl(), 6, &sign, nullptr, nullptr, nullptr, nullptr), 0);
}

// TLS 1.3 flags no slot for PKCS#1 RSA; a disjoint peer list shares nothing.
TEST(SigalgShared, Tls13AndDisjointLists) {
  On on(tlsv1_3_server_method());
  on.peer_sends({0x0401, 0x0503});
  ASSERT_EQ(tls1_process_sigalgs(on.sc()), 1);
  EXPECT_EQ(shared(on.sc()), (Points{0x0401, 0x0503}));
  EXPECT_EQ(on->s3.tmp.valid_flags[SSL_PKEY_RSA], 0u);
  EXPECT_EQ(on->s3.tmp.valid_flags[SSL_PKEY_ECC], CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN);
  on.peer_sends({0x9999});
  ASSERT_EQ(tls1_process_sigalgs(on.sc()), 1);
  EXPECT_EQ(on->shared_sigalgs, nullptr);
  EXPECT_EQ(on->shared_sigalgslen, 0u);
}

// The authentication a client cannot offer for want of a scheme, and the
// curves its ECDSA schemes name.
TEST(SigalgShared, SignatureMaskAndCurves) {
  On on(TLS_any_version_client_method());
  const char *eddsa_only = "ed25519", *p384 = "ECDSA+SHA384:RSA+SHA256";
  ASSERT_EQ(set_sigalgs(on.ssl(), eddsa_only), 1);
  uint32_t mask = 0;
  ssl_set_sig_mask(&mask, on.sc(), SSL_SECOP_SIGALG_MASK);
  EXPECT_EQ(mask, SSL_aRSA | SSL_aDSS) << "ed25519 keeps the ECDSA bit";
  ASSERT_EQ(set_sigalgs(on.ssl(), p384), 1);
  mask = 0;
  ssl_set_sig_mask(&mask, on.sc(), SSL_SECOP_SIGALG_MASK);
  EXPECT_EQ(mask, SSL_aDSS);
  EXPECT_EQ(tls_check_sigalg_curve(on.sc(), 715), 1);
  EXPECT_EQ(tls_check_sigalg_curve(on.sc(), 415), 0);
}

// A client's disable masks: the signature kinds no own scheme covers, the
// PSK kinds without a PSK callback, SRP without SRP settings, and the
// version range, recomputed from nothing on each call.
TEST(SigalgShared, ClientDisableMasksAndVersionRange) {
  On on(TLS_any_version_client_method());
  ASSERT_EQ(set_sigalgs(on.ssl(), "ed25519"), 1);  // no RSA or DSA scheme
  auto psk_cb = [](SSL *, const char *, char *, unsigned int, unsigned char *, unsigned int) -> unsigned int {
    return 0;
  };
  constexpr uint32_t kSig = 0x03, kPskA = 0x10, kPskK = 0x1C8, kSrpA = 0x40, kSrpK = 0x20;
  const struct {
    const char *what;
    bool psk, srp;
    int min_proto, max_proto;
    int result;
    uint32_t mask_a, mask_k;
    int min_ver, max_ver;
  } rows[] = {
      {"neither PSK nor SRP", false, false, TLS1_2_VERSION, 0, 1, kSig | kPskA | kSrpA, kPskK | kSrpK,
       TLS1_2_VERSION, TLS1_3_VERSION},
      {"a PSK callback", true, false, TLS1_2_VERSION, 0, 1, kSig | kSrpA, kSrpK, TLS1_2_VERSION, TLS1_3_VERSION},
      {"SRP settings", false, true, TLS1_2_VERSION, 0, 1, kSig | kPskA, kPskK, TLS1_2_VERSION, TLS1_3_VERSION},
      {"both", true, true, TLS1_2_VERSION, TLS1_2_VERSION, 1, kSig, 0, TLS1_2_VERSION, TLS1_2_VERSION},
      {"only TLS 1.3", true, true, TLS1_3_VERSION, 0, 1, kSig, 0, TLS1_3_VERSION, TLS1_3_VERSION},
      {"no version enabled", true, true, TLS1_3_VERSION, TLS1_2_VERSION, 0, kSig, 0, 0, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    SSL_set_psk_client_callback(on.ssl(), r.psk ? +psk_cb : nullptr);
    on->srp_ctx.srp_Mask = r.srp ? SSL_kSRP : 0;
    on->min_proto_version = r.min_proto;
    on->max_proto_version = r.max_proto;
    on->s3.tmp.mask_a = on->s3.tmp.mask_k = 0xFFFFFFFF;
    EXPECT_EQ(ssl_set_client_disabled(on.sc()), r.result);
    EXPECT_EQ(on->s3.tmp.mask_a, r.mask_a);
    EXPECT_EQ(on->s3.tmp.mask_k, r.mask_k);
    if (r.result == 0) continue;
    EXPECT_EQ(on->s3.tmp.min_ver, r.min_ver);
    EXPECT_EQ(on->s3.tmp.max_ver, r.max_ver);
  }
}

}  // namespace
