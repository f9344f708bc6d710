// The GOST key transports of the client's ClientKeyExchange on the
// server: the 2001/2012 form (a DER structure around the transport blob,
// the peer's certificate key offered to the decryption) and the 2018 form
// (the bare blob, the suite's cipher and the randoms' digest as the
// keying material). Both need GOST keys from a provider.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/t1_groups.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_srvr.h"

namespace {

constexpr size_t kGostPremasterLength = 32;
constexpr size_t kGostUkmLength = 32;
// The decryption controls of the GOST key transport: the keying material
// as IV, and the cipher of the 2018 form.
constexpr int kGostCtrlSetIv = 8;
constexpr int kGostCtrlCipher = 12;
// Asked with the peer-key control: did the decryption use the peer's key?
constexpr int kPeerKeyUsed = 2;

using OwnedPkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using OwnedKx = krvn::Owned<GOST_KX_MESSAGE, GOST_KX_MESSAGE_free>;

const ASN1_TEMPLATE kGostKxFields[] = {
    KRVN_ASN1_TT(0, 0, GOST_KX_MESSAGE, kxBlob, ASN1_ANY),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, GOST_KX_MESSAGE, opaqueBlob, ASN1_ANY),
};

int fail(SSL_CONNECTION *s, int al, int reason) {
  KRVN_SSLFATAL(s, al, reason);
  return 0;
}

EVP_PKEY *slot_key(const SSL_CONNECTION *s, int slot) { return s->cert->pkeys[slot].privatekey; }

// The server's GOST key for the suite's authentication: for GOST 2012 the
// largest present, for GOST 2001 its own slot.
EVP_PKEY *gost_transport_key(const SSL_CONNECTION *s) {
  const uint32_t auth = s->s3.tmp.new_cipher->algorithm_auth;
  if ((auth & SSL_aGOST12) != 0) {
    for (int slot : {SSL_PKEY_GOST12_512, SSL_PKEY_GOST12_256, SSL_PKEY_GOST01})
      if (slot_key(s, slot) != nullptr) return slot_key(s, slot);
    return nullptr;
  }
  return (auth & SSL_aGOST01) != 0 ? slot_key(s, SSL_PKEY_GOST01) : nullptr;
}

OwnedPkeyCtx decryption_context(SSL_CONNECTION *s, EVP_PKEY *key) {
  return OwnedPkeyCtx(EVP_PKEY_CTX_new_from_pkey(s->ssl.ctx->libctx, key, s->ssl.ctx->propq));
}

// The 32 bytes go into the master secret, which wipes them.
int to_master_secret(SSL_CONNECTION *s, EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen) {
  unsigned char premaster[kGostPremasterLength];
  size_t outlen = sizeof premaster;
  if (EVP_PKEY_decrypt(ctx, premaster, &outlen, in, inlen) <= 0) {
    KORVANE_cleanse(premaster, sizeof premaster);
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_DECRYPTION_FAILED);
  }
  return ssl_generate_master_secret(s, premaster, sizeof premaster, 0);
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(GOST_KX_MESSAGE, GOST_KX_MESSAGE, kGostKxFields, nullptr)
KRVN_ITEM_FUNCS(GOST_KX_MESSAGE)

extern "C" {

int tls_process_cke_gost(SSL_CONNECTION *s, PACKET *pkt) {
  OwnedPkeyCtx ctx = decryption_context(s, gost_transport_key(s));
  if (!ctx) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  if (EVP_PKEY_decrypt_init(ctx.get()) <= 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The client's certificate key may take part; a decryption that cannot
  // use it goes on without.
  EVP_PKEY *client_key = tls_get_peer_pkey(s);
  if (client_key != nullptr && EVP_PKEY_derive_set_peer(ctx.get(), client_key) <= 0) ERR_clear_error();
  const unsigned char *data = packet_data(pkt);
  const size_t len = packet_remaining(pkt);
  const unsigned char *p = data;
  OwnedKx kx(d2i_GOST_KX_MESSAGE(nullptr, &p, static_cast<long>(len)));
  if (!kx || kx->kxBlob == nullptr || ASN1_TYPE_get(kx->kxBlob) != V_ASN1_SEQUENCE)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_DECRYPTION_FAILED);
  const size_t used = static_cast<size_t>(p - data);
  if (used > len || packet_forward(pkt, used) == 0 || packet_remaining(pkt) != 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_DECRYPTION_FAILED);
  const ASN1_STRING *blob = kx->kxBlob->value.sequence;
  if (to_master_secret(s, ctx.get(), blob->data, static_cast<size_t>(blob->length)) == 0) return 0;
  // A transport that used the client's key already proves it.
  if (EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_PEER_KEY, kPeerKeyUsed, nullptr) > 0)
    s->statem.no_cert_verify = 1;
  return 1;
}

int tls_process_cke_gost18(SSL_CONNECTION *s, PACKET *pkt) {
  const int cipher_nid = gost18_cke_cipher_nid(s);
  if (cipher_nid == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  unsigned char ukm[kGostUkmLength];
  if (gost_ukm(s, ukm) <= 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  EVP_PKEY *key = slot_key(s, SSL_PKEY_GOST12_512);
  if (key == nullptr) key = slot_key(s, SSL_PKEY_GOST12_256);
  if (key == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_STATE);
  OwnedPkeyCtx ctx = decryption_context(s, key);
  if (!ctx) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  if (EVP_PKEY_decrypt_init(ctx.get()) <= 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  if (EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_DECRYPT, kGostCtrlSetIv, static_cast<int>(sizeof ukm), ukm) <= 0 ||
      EVP_PKEY_CTX_ctrl(ctx.get(), -1, EVP_PKEY_OP_DECRYPT, kGostCtrlCipher, cipher_nid, nullptr) <= 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_LIBRARY_BUG);
  return to_master_secret(s, ctx.get(), packet_data(pkt), packet_remaining(pkt));
}

}  // extern "C"
