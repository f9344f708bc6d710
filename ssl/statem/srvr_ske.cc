// The server's ServerKeyExchange: its ephemeral DH or ECDH share, the PSK
// identity hint or the SRP group, salt and B, and the signature over both
// randoms and those parameters with the certificate's key.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_srvr.h"

namespace {

constexpr unsigned char kNamedCurve = 3;
// SRP fills all four slots, DH three, and ECDH none, since its share travels in point.
constexpr size_t kMaxParams = 4;
// The SRP salt is the third parameter and the only one with a one-byte
// length.
constexpr size_t kSrpSaltIndex = 2;
// The same index as the SRP salt, so write_params has to look at the dh and srp flags to tell the
// two apart.
constexpr size_t kDhPubIndex = 2;
constexpr int kLegacyDhKeyLength = 1024;

using OwnedPkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Bytes = krvn::OwnedBytes<>;

int fail(SSL_CONNECTION *s, int al, int reason) {
  KRVN_SSLFATAL(s, al, reason);
  return 0;
}

// What the message carries besides the hint and the signature. DH numbers
// are read out of the key and belong here; SRP numbers stay with the SRP
// state.
struct Params {
  BIGNUM *r[kMaxParams] = {};
  size_t count = 0;
  // Decides whether the destructor frees r. It must stay false for SRP, or N, g, s and B would be
  // freed while srp_ctx still points to them.
  bool own_numbers = false;
  bool dh = false;
  bool srp = false;
  uint16_t group = 0;
  Bytes point;
  size_t point_len = 0;
  ~Params() {
    if (!own_numbers) return;
    for (BIGNUM *b : r) BN_free(b);
  }
};

// The configured, automatic or callback-given DH parameters; *owned keeps
// what was made here.
EVP_PKEY *dh_parameters(SSL_CONNECTION *s, OwnedPkey &owned) {
  // The first source that is configured wins, with no falling back: if the automatic choice yields
  // nothing, the result is null even when dh_tmp is set. The returned key is valid only as long as
  // both owned and the CERT are.
  CERT *cert = s->cert;
  if (cert->dh_tmp_auto != 0) {
    owned.reset(ssl_get_auto_dh(s));
    return owned.get();
  }
  // Borrowed from the CERT, so owned stays empty and nothing is freed by the caller.
  if (cert->dh_tmp != nullptr) return cert->dh_tmp;
  if (cert->dh_tmp_cb != nullptr) {
    // The callback's DH stays the application's.
    owned.reset(ssl_dh_to_pkey(krvn_call(cert->dh_tmp_cb, s->user_ssl, 0, kLegacyDhKeyLength)));
    return owned.get();
  }
  return nullptr;
}

int dhe_params(SSL_CONNECTION *s, Params &p) {
  OwnedPkey owned;
  EVP_PKEY *pkdh = dh_parameters(s, owned);
  if (pkdh == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY);
  // Checked on the parameters alone, before the costlier key generation.
  if (ssl_security(s, SSL_SECOP_TMP_DH, EVP_PKEY_get_security_bits(pkdh), 0, pkdh) == 0)
    return fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_DH_KEY_TOO_SMALL);
  if (s->s3.tmp.pkey != nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The private half stays on the connection until derive_with_share combines it with the client's
  // share and frees it.
  s->s3.tmp.pkey = ssl_generate_pkey(s, pkdh);
  if (s->s3.tmp.pkey == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  // Set before the reads, so that if the second or third fails, the numbers already fetched are
  // still freed; BN_free ignores the slots left null.
  p.own_numbers = true;
  p.dh = true;
  p.count = 3;
  if (EVP_PKEY_get_bn_param(s->s3.tmp.pkey, "p", &p.r[0]) <= 0 ||
      EVP_PKEY_get_bn_param(s->s3.tmp.pkey, "g", &p.r[1]) <= 0 ||
      EVP_PKEY_get_bn_param(s->s3.tmp.pkey, "pub", &p.r[kDhPubIndex]) <= 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int ecdhe_params(SSL_CONNECTION *s, Params &p) {
  if (s->s3.tmp.pkey != nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  p.group = tls1_shared_group(s, -2);
  if (p.group == 0) return fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNSUPPORTED_ELLIPTIC_CURVE);
  // Recorded in the session, so the group outlasts this message and the ephemeral key.
  s->session->kex_group = p.group;
  s->s3.tmp.pkey = ssl_generate_pkey_group(s, p.group);
  if (s->s3.tmp.pkey == nullptr) return 0;
  unsigned char *point = nullptr;
  p.point_len = EVP_PKEY_get1_encoded_public_key(s->s3.tmp.pkey, &point);
  // Ownership is taken before the length is checked, so the buffer is released on the error path
  // too.
  p.point.reset(point);
  if (p.point_len == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EC_LIB);
  return 1;
}

int srp_params(SSL_CONNECTION *s, Params &p) {
  const krvn_srp_ctx &srp = s->srp_ctx;
  if (srp.N == nullptr || srp.g == nullptr || srp.s == nullptr || srp.B == nullptr)
    return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_CAN_T_FIND_SRP_SERVER_PARAM);
  // The slots follow the wire order N, g, salt, B. They are borrowed pointers, which is why
  // own_numbers is left alone.
  p.r[0] = srp.N;
  p.r[1] = srp.g;
  p.r[kSrpSaltIndex] = srp.s;
  p.r[3] = srp.B;
  p.count = 4;
  p.srp = true;
  return 1;
}

int collect_params(SSL_CONNECTION *s, uint32_t mkey, Params &p) {
  // These two have no server share, so p stays empty and the message carries the hint alone.
  if ((mkey & (SSL_kPSK | SSL_kRSAPSK)) != 0) return 1;
  if ((mkey & (SSL_kDHE | SSL_kDHEPSK)) != 0) return dhe_params(s, p);
  if ((mkey & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) return ecdhe_params(s, p);
  if ((mkey & SSL_kSRP) != 0) return srp_params(s, p);
  return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE);
}

// Unsigned big-endian with its length; the DH public value is as long as p.
int write_params(SSL_CONNECTION *s, WPACKET *pkt, const Params &p) {
  for (size_t i = 0; i < p.count; ++i) {
    const size_t lenbytes = p.srp && i == kSrpSaltIndex ? 1 : 2;
    int len = BN_num_bytes(p.r[i]);
    // A 2048-bit p takes 256 bytes. If the public value happens to fit in 255, it is still sent
    // with length 256 and one leading zero byte, which BN_bn2binpad supplies.
    if (p.dh && i == kDhPubIndex) len = BN_num_bytes(p.r[0]);
    unsigned char *out = nullptr;
    if (wpacket_sub_allocate_bytes(pkt, static_cast<size_t>(len), &out, lenbytes) == 0 ||
        BN_bn2binpad(p.r[i], out, len) != len)
      return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  // Only ECDHE sets a point, and it leaves count at zero, so a message holds either numbers or a
  // point.
  if (p.point_len == 0) return 1;
  // The 16-bit group id of RFC 8422, section 5.4.
  if (wpacket_put_bytes(pkt, kNamedCurve, 1) == 0 || wpacket_put_bytes(pkt, p.group, 2) == 0 ||
      wpacket_sub_memcpy(pkt, p.point.get(), p.point_len, 1) == 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int write_psk_hint(SSL_CONNECTION *s, WPACKET *pkt) {
  const char *hint = s->cert->psk_identity_hint;
  // A missing hint is sent as an empty one, the two bytes 00 00, since the client expects the
  // field in every PSK suite's message.
  const size_t len = hint != nullptr ? strlen(hint) : 0;
  if (len > PSK_MAX_IDENTITY_LEN || wpacket_sub_memcpy(pkt, hint, len, 2) == 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

// The signature over both randoms and the parameters just written (the
// paramlen bytes before the packet's end).
int write_signature(SSL_CONNECTION *s, WPACKET *pkt, const SIGALG_LOOKUP *lu, size_t paramlen) {
  SSL_CTX *sctx = s->ssl.ctx;
  EVP_PKEY *pkey = s->s3.tmp.cert != nullptr ? s->s3.tmp.cert->privatekey : nullptr;
  const EVP_MD *md = nullptr;
  if (pkey == nullptr || tls1_lookup_md(sctx, lu, &md) == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  const unsigned char *params = wpacket_get_curr(pkt);
  if (params == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // wpacket_get_curr points just past the last byte written, so stepping back by paramlen finds
  // the start of the parameters. Nothing may be written to pkt between that call and the building
  // of tbs.
  params -= paramlen;
  unsigned char *tbs = nullptr;
  const size_t tbslen = construct_key_exchange_tbs(s, &tbs, params, paramlen);
  if (tbslen == 0) return 0;
  Bytes tbs_owned(tbs);
  // The scheme id goes out after tbs was built, so it is not covered by the signature. Versions
  // without signature algorithms omit it.
  if (uses_sigalgs(s) && wpacket_put_bytes(pkt, lu->sigalg, 2) == 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  MdCtx mctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX *pctx = nullptr;
  if (!mctx || EVP_DigestSignInit_ex(mctx.get(), &pctx, md != nullptr ? EVP_MD_get0_name(md) : nullptr, sctx->libctx,
                                     sctx->propq, pkey, nullptr) <= 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The PSS salt is as long as the digest, 32 bytes with SHA-256 for example. pctx belongs to mctx
  // and is not freed here.
  if (lu->sig == EVP_PKEY_RSA_PSS && (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING) <= 0 ||
                                      EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) <= 0))
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  size_t siglen = 0;
  unsigned char *sig = nullptr;
  unsigned char *sig2 = nullptr;
  // The first call gives only an upper bound, and ECDSA signatures vary in length: for P-256 up to
  // 72 bytes may be reserved and 70 used. The signature is made in the reserved space, then
  // allocated at its true length, and both pointers must agree or the length prefix would precede
  // other bytes.
  if (EVP_DigestSign(mctx.get(), nullptr, &siglen, tbs, tbslen) <= 0 ||
      wpacket_sub_reserve_bytes(pkt, siglen, &sig, 2) == 0 ||
      EVP_DigestSign(mctx.get(), sig, &siglen, tbs, tbslen) <= 0 ||
      wpacket_sub_allocate_bytes(pkt, siglen, &sig2, 2) == 0 || sig != sig2)
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int server_key_exchange(SSL_CONNECTION *s, WPACKET *pkt) {
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  const uint32_t mkey = c->algorithm_mkey;
  size_t start = 0;
  if (wpacket_get_total_written(pkt, &start) == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  Params p;
  if (collect_params(s, mkey, p) == 0) return 0;
  // Anonymous and SRP-authenticated suites have no certificate key to sign with, and PSK suites
  // rely on the shared key. As PSK suites are excluded, the hint is never part of the signed
  // range.
  const bool signed_params = (c->algorithm_auth & (SSL_aNULL | SSL_aSRP)) == 0 && (mkey & SSL_PSK) == 0;
  const SIGALG_LOOKUP *lu = signed_params ? s->s3.tmp.sigalg : nullptr;
  // A signing suite without a chosen scheme is our own inconsistency.
  if (signed_params && lu == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  if ((mkey & SSL_PSK) != 0 && write_psk_hint(s, pkt) == 0) return 0;
  if (write_params(s, pkt, p) == 0) return 0;
  if (lu == nullptr) return 1;
  size_t end = 0;
  if (wpacket_get_total_written(pkt, &end) == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // For ECDHE on P-256 the difference is 69 bytes: curve type 1, group 2, length 1, point 65. With
  // two 32-byte randoms in front, 133 bytes are signed.
  return write_signature(s, pkt, lu, end - start);
}

}  // namespace

extern "C" {

int tls_construct_server_key_exchange(SSL_CONNECTION *s, WPACKET *pkt) {
  return server_key_exchange(s, pkt) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

}  // extern "C"
