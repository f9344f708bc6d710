// The server's answers to the client's extensions (the TLS 1.3 key
// exchange, resumption and cookie aside): each decides from what the
// parsers kept and the ClientHello's outcome whether it is sent, then
// writes type, length and body.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/srvr_ext_local.h"
#include "ssl/statem/statem_srvr.h"
#include "ssl/t1_groups.h"

using krvn::ssl::treat_as_tls13;

namespace {

// Type and an empty body.
bool put_empty(WPACKET *pkt, unsigned int type) {
  // The second write is the zero body length. Extended master secret, type 23, becomes 00 17 00
  // 00.
  return wpacket_put_bytes(pkt, type, 2) != 0 && wpacket_put_bytes(pkt, 0, 2) != 0;
}

// Type and a body of one value of the given width.
bool put_value(WPACKET *pkt, unsigned int type, uint64_t value, size_t width) {
  // Closing the sub-packet fills in the body length. Supported versions with 0x0304 at width 2
  // becomes 00 2b 00 02 03 04.
  return wpacket_put_bytes(pkt, type, 2) != 0 && wpacket_start_sub_packet_len(pkt, 2) != 0 &&
         wpacket_put_bytes(pkt, value, width) != 0 && wpacket_close(pkt) != 0;
}

// Type and a body of bytes behind a length of their own.
bool put_prefixed(WPACKET *pkt, unsigned int type, const unsigned char *data, size_t len, size_t lenbytes) {
  // Two lengths nest here: the extension's, and the data's own of lenbytes bytes. One point format
  // 0 with lenbytes 1 gives 00 0b 00 02 01 00.
  return wpacket_put_bytes(pkt, type, 2) != 0 && wpacket_start_sub_packet_len(pkt, 2) != 0 &&
         wpacket_sub_memcpy(pkt, data, len, lenbytes) != 0 && wpacket_close(pkt) != 0;
}

// The suite's record protection leaves no room for encrypt-then-MAC: an
// AEAD, a stream cipher, or one of the GOST modes that MAC as they go.
bool etm_unfit(const SSL_CIPHER *c) {
  // AEAD suites are recognised by their MAC field, the rest by their cipher bits, so both fields
  // have to be looked at.
  if (c->algorithm_mac == SSL_AEAD) return true;
  constexpr uint32_t kStream = SSL_RC4 | SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK;
  return (c->algorithm_enc & kStream) != 0;
}

// The compatibility block old GOST clients expect, type and length included.
constexpr unsigned char kCryptoproBlock[36] = {
    0xfd, 0xe8, 0x00, 0x20, 0x30, 0x1e, 0x30, 0x08, 0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x09, 0x30, 0x08,
    0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x16, 0x30, 0x08, 0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x17};

bool group_usable(SSL_CONNECTION *s, uint16_t group) {
  // The negotiated version is passed as both ends of the range, so a group valid just in other
  // versions is left out. The security policy must permit it as well.
  return tls_valid_group(s, group, s->version, s->version, 0, nullptr) != 0 &&
         tls_group_allowed(s, group, SSL_SECOP_CURVE_SUPPORTED) != 0;
}

}  // namespace

extern "C" {

EXT_RETURN tls_construct_stoc_renegotiate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Set while the client's hello was handled; without it the client gave no sign of knowing the
  // extension.
  if (s->s3.send_connection_binding == 0) return EXTRET_NOT_SENT;
  size_t clen = 0, slen = 0;
  const unsigned char *client = krvn::ssl::srvr_ext::previous_client_finished(s, &clen);
  const unsigned char *server = krvn::ssl::srvr_ext::previous_server_finished(s, &slen);
  // One length byte covers both values, client's first, as RFC 5746 lays them out. If both are
  // empty, as on a first handshake, the body is a single zero byte.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_renegotiate, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_start_sub_packet_len(pkt, 1) == 0 || wpacket_memcpy(pkt, client, clen) == 0 ||
      wpacket_memcpy(pkt, server, slen) == 0 || wpacket_close(pkt) == 0 || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_server_name(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Just a name that was accepted is acknowledged, and the acknowledgement carries no name.
  if (s->ext.servername_done != 1) return EXTRET_NOT_SENT;
  // Below TLS 1.3 a resumed session's name was settled when it was made.
  if (s->hit != 0 && !treat_as_tls13(s)) return EXTRET_NOT_SENT;
  if (!put_empty(pkt, TLSEXT_TYPE_server_name)) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Read from the session, so a resumed one repeats the limit it was made with. The code is echoed
  // as the client sent it: code 2, for 1024 bytes, gives 00 01 00 01 02. Values outside the four
  // codes mean nothing was negotiated.
  const uint8_t code = s->session->ext.max_fragment_len_mode;
  if (code < TLSEXT_max_fragment_length_512 || code > TLSEXT_max_fragment_length_4096) return EXTRET_NOT_SENT;
  if (!put_value(pkt, TLSEXT_TYPE_max_fragment_length, code, 1))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  // Point formats matter if the suite uses elliptic curves for key exchange or for authentication;
  // either is enough. The client must also have sent a list of its own.
  const bool ec = (c->algorithm_mkey & (SSL_kECDHE | SSL_kECDHEPSK)) != 0 || (c->algorithm_auth & SSL_aECDSA) != 0;
  if (!ec || s->ext.peer_ecpointformats == nullptr) return EXTRET_NOT_SENT;
  const unsigned char *formats = nullptr;
  size_t len = 0;
  tls1_get_formatlist(s, &formats, &len);
  if (!put_prefixed(pkt, TLSEXT_TYPE_ec_point_formats, formats, len, 1))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_supported_groups(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Zero means no group was negotiated, so there is nothing to compare the preferences with.
  if (s->s3.group_id == 0) return EXTRET_NOT_SENT;
  const uint16_t *groups = nullptr;
  size_t count = 0;
  tls1_get_supported_groups(s, &groups, &count);
  // An empty configured list is an internal error, unlike a list whose groups all prove unusable,
  // which just sends nothing.
  if (count == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // A client whose share already used the group this server likes best
  // learns nothing from the list.
  bool opened = false;
  // The first usable group decides. Take preferences 29, 23, 24 and a negotiated group 23: if 29
  // is usable, the list opens there and carries 29, 23, 24. If 29 is not usable, 23 comes first,
  // equals the negotiated group, and nothing is sent.
  for (size_t i = 0; i < count; ++i) {
    if (!group_usable(s, groups[i])) continue;
    if (!opened) {
      if (groups[i] == s->s3.group_id) return EXTRET_NOT_SENT;
      // The header is written once a group is known to follow, so both not-sent returns leave the
      // packet untouched. An extension opened earlier would have to be taken back.
      if (wpacket_put_bytes(pkt, TLSEXT_TYPE_supported_groups, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
          wpacket_start_sub_packet_len(pkt, 2) == 0)
        KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      opened = true;
    }
    // Later groups are written without the comparison, so the negotiated group appears at its own
    // place in the list.
    if (wpacket_put_bytes(pkt, groups[i], 2) == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  if (!opened) return EXTRET_NOT_SENT;
  if (wpacket_close(pkt) == 0 || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_session_ticket(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Clearing the flag when tickets are unusable keeps later steps from sending a ticket that this
  // ServerHello didn't announce.
  if (s->ticket_expected == 0 || tls_use_ticket(s) == 0) {
    s->ticket_expected = 0;
    return EXTRET_NOT_SENT;
  }
  // The empty extension is a promise; the ticket itself follows in a message of its own.
  if (!put_empty(pkt, TLSEXT_TYPE_session_ticket)) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_status_request(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx) {
  (void)x;
  // status_expected is the outcome of tls_handle_status_request, which must have run before this.
  // A certificate request never carries the server's own response.
  if ((context & EXT_CTX_TLS1_3_CERTIFICATE_REQUEST) != 0 || s->ext.status_expected == 0) return EXTRET_NOT_SENT;
  const bool tls13 = treat_as_tls13(s);
  // In TLS 1.3 the response travels with the leaf alone.
  if (tls13 && chainidx != 0) return EXTRET_NOT_SENT;
  // Below TLS 1.3 the body stays empty and the response goes out in a separate CertificateStatus
  // message. In TLS 1.3 the response is written right here, inside the length just opened.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_status_request, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  if (tls13 && tls_construct_cert_status_body(s, pkt) == 0) return EXTRET_FAIL;
  if (wpacket_close(pkt) == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_next_proto_neg(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Taken once: a second ServerHello of the same handshake sends none.
  const int seen = s->s3.npn_seen;
  // Cleared before any check and set again at the end, so it is 1 afterwards just when the
  // extension was written.
  s->s3.npn_seen = 0;
  SSL_CTX *sctx = s->ssl.ctx;
  if (seen == 0 || sctx->npn_advertised_cb == nullptr) return EXTRET_NOT_SENT;
  const unsigned char *list = nullptr;
  unsigned int len = 0;
  // Any answer but OK means the application advertises nothing; the handshake goes on without NPN.
  if (krvn_call(sctx->npn_advertised_cb, s->user_ssl, &list, &len, sctx->npn_advertised_cb_arg) != SSL_TLSEXT_ERR_OK)
    return EXTRET_NOT_SENT;
  // The advertised list is the whole body.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_next_proto_neg, 2) == 0 || wpacket_sub_memcpy(pkt, list, len, 2) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  s->s3.npn_seen = 1;
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_alpn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Set by take_alpn_selection when the application picked a protocol.
  if (s->s3.alpn_selected == nullptr) return EXTRET_NOT_SENT;
  // ALPN's body is a list even in the answer, so three lengths nest: extension, list, name. "h2"
  // becomes 00 10 00 05 00 03 02 68 32. The two closes end the list and the extension; the name's
  // length is written along with its bytes.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_application_layer_protocol_negotiation, 2) == 0 ||
      wpacket_start_sub_packet_len(pkt, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_sub_memcpy(pkt, s->s3.alpn_selected, s->s3.alpn_selected_len, 1) == 0 || wpacket_close(pkt) == 0 ||
      wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_use_srtp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                       size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (s->srtp_profile == nullptr) return EXTRET_NOT_SENT;
  // The answer is a profile list of two bytes, so exactly one profile, followed by a zero-length
  // MKI. The body is 5 bytes in all.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_use_srtp, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_put_bytes(pkt, 2, 2) == 0 || wpacket_put_bytes(pkt, s->srtp_profile->id, 2) == 0 ||
      wpacket_put_bytes(pkt, 0, 1) == 0 || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_etm(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // The suite must be chosen before this runs, since it has the last word on encrypt-then-MAC.
  if (s->use_etm == 0) return EXTRET_NOT_SENT;
  if (etm_unfit(s->s3.tmp.new_cipher)) {
    // Dropping the extension isn't enough: use_etm has to go too, or this side would hold to a
    // mode the client was never told about.
    s->use_etm = 0;
    return EXTRET_NOT_SENT;
  }
  if (!put_empty(pkt, TLSEXT_TYPE_encrypt_then_mac)) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_ems(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Sent just in answer to a client that offered it, as both sides must derive the master secret
  // in the same way.
  if ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) == 0) return EXTRET_NOT_SENT;
  if (!put_empty(pkt, TLSEXT_TYPE_extended_master_secret))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_supported_versions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                                 size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Older versions are announced in the ServerHello's version field, so getting here with one
  // means the caller chose the wrong extensions.
  if (!treat_as_tls13(s)) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  if (!put_value(pkt, TLSEXT_TYPE_supported_versions, static_cast<uint64_t>(s->version), 2))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // The low 16 bits of the id are the suite number as sent on the wire. The block goes out for
  // just these two suites, and then not unless the option asks for it.
  const uint32_t low = s->s3.tmp.new_cipher->id & 0xFFFF;
  if ((low != 0x80 && low != 0x81) || (s->options & SSL_OP_CRYPTOPRO_TLSEXT_BUG) == 0) return EXTRET_NOT_SENT;
  // Copied raw, with no sub-packet opened, because the block brings its own header: type fd e8,
  // then length 00 20 for the 32 bytes that follow.
  if (wpacket_memcpy(pkt, kCryptoproBlock, sizeof kCryptoproBlock) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_client_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // The client's certificate type matters if a certificate is requested in this handshake, or may
  // be requested after it because the client offered post-handshake authentication.
  const bool asks = krvn_statem_server_sends_certificate_request(s) != 0 ||
                    s->post_handshake_auth == SSL_PHA_EXT_RECEIVED;
  // No common type was found. That is fatal just when a certificate will be asked for; otherwise
  // the code below settles on X.509 and the handshake continues.
  if (s->ext.client_cert_type_ctos == KRVN_CERT_TYPE_CTOS_ERROR && asks)
    KRVN_EXT_FAIL(s, SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_R_BAD_EXTENSION);
  // X.509 is the default that a missing extension already implies, so it is not announced. The
  // parser's state is reset to match.
  if (s->negotiated_client_cert_type == TLSEXT_cert_type_x509) {
    s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_NONE;
    return EXTRET_NOT_SENT;
  }
  // A type other than X.509 stands if it will be used, was agreed with the client and is
  // configured here. If one of these fails, nothing is sent, and the negotiated type must return
  // to X.509 because the client will assume that.
  if (!asks || s->ext.client_cert_type_ctos != KRVN_CERT_TYPE_CTOS_GOOD || s->client_cert_type == nullptr) {
    krvn::ssl::srvr_ext::fall_back_to_x509(&s->negotiated_client_cert_type, &s->ext.client_cert_type_ctos);
    return EXTRET_NOT_SENT;
  }
  // The answer is the one chosen type in a single byte, with no list length around it.
  if (!put_value(pkt, TLSEXT_TYPE_client_cert_type, s->negotiated_client_cert_type, 1))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_server_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Follows the client-type writer, but without the question whether a certificate is requested,
  // which has no bearing on the server's own.
  if (s->negotiated_server_cert_type == TLSEXT_cert_type_x509) {
    s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_NONE;
    return EXTRET_NOT_SENT;
  }
  // The fallback changes negotiated state as well as the packet, so it has to happen before the
  // server's certificate is written in the negotiated form.
  if (s->ext.server_cert_type_ctos != KRVN_CERT_TYPE_CTOS_GOOD || s->server_cert_type == nullptr) {
    krvn::ssl::srvr_ext::fall_back_to_x509(&s->negotiated_server_cert_type, &s->ext.server_cert_type_ctos);
    return EXTRET_NOT_SENT;
  }
  if (!put_value(pkt, TLSEXT_TYPE_server_cert_type, s->negotiated_server_cert_type, 1))
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

}  // extern "C"
