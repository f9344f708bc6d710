// The server's parsers of the client's extensions (those of the TLS 1.3 key
// exchange, resumption and cookie aside) and the NextProtocol message. They
// check the wire form and keep what the client offered; the choices are
// made later, when all of the ClientHello is known.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/srvr_ext_local.h"
#include "ssl/statem/statem_srvr.h"

using krvn::ssl::srvr_ext::first_handshake;
using krvn::ssl::srvr_ext::previous_client_finished;

namespace {

// The ids of the responders the client trusts: each entry one DER value
// of its exact length. The old list goes first, so that a repeated
// extension in a renegotiation cannot pile them up.
int parse_responder_ids(SSL_CONNECTION *s, PACKET *ids) {
  sk_OCSP_RESPID_pop_free(s->ext.ocsp.ids, OCSP_RESPID_free);
  s->ext.ocsp.ids = nullptr;
  // An empty list is valid and leaves ids null, so null afterwards means that the client named no
  // responder.
  if (packet_remaining(ids) == 0) return 1;
  s->ext.ocsp.ids = sk_OCSP_RESPID_new_null();
  if (s->ext.ocsp.ids == nullptr) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  while (packet_remaining(ids) > 0) {
    PACKET id;
    // An entry needs both a sound 2-byte length and at least one byte. Ids already pushed stay in
    // s->ext.ocsp.ids on a refusal and belong to the connection.
    if (packet_get_length_prefixed_2(ids, &id) == 0 || packet_remaining(&id) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    const unsigned char *der = packet_data(&id);
    OCSP_RESPID *one = d2i_OCSP_RESPID(nullptr, &der, static_cast<long>(packet_remaining(&id)));
    if (one == nullptr) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    // d2i moves der past what it decoded. If a 20-byte entry holds an 18-byte DER value, der stops
    // two bytes short of the end and the entry is refused. The id is not on the stack yet, so it
    // is freed here.
    if (der != packet_end(&id)) {
      OCSP_RESPID_free(one);
      KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    }
    // The stack owns the id only after a successful push; until then this function has to free it.
    if (sk_OCSP_RESPID_push(s->ext.ocsp.ids, one) <= 0) {
      OCSP_RESPID_free(one);
      KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    }
  }
  return 1;
}

// The request extensions: one DER extension list using the whole block.
int parse_request_extensions(SSL_CONNECTION *s, PACKET *exts) {
  if (packet_remaining(exts) == 0) return 1;
  sk_X509_EXTENSION_pop_free(s->ext.ocsp.exts, X509_EXTENSION_free);
  s->ext.ocsp.exts = nullptr;
  const unsigned char *der = packet_data(exts);
  s->ext.ocsp.exts = d2i_X509_EXTENSIONS(nullptr, &der, static_cast<long>(packet_remaining(exts)));
  // Null means the bytes did not decode, and the end test catches a good list with bytes left
  // over. In the second case the list is already in s->ext.ocsp.exts, so it must not be freed here
  // as well.
  if (s->ext.ocsp.exts == nullptr || der != packet_end(exts))
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  return 1;
}

// A non-empty one-byte-length list of certificate types filling the body.
bool get_cert_types(PACKET *pkt, PACKET *types) {
  // The types stay a view into pkt, with nothing copied. A body of 02 and two bytes gives two
  // types; 02 and one byte fails, and so does 01 and two bytes, since the length has to match the
  // rest exactly.
  return packet_as_length_prefixed_1(pkt, types) != 0 && packet_remaining(types) != 0;
}

// The null test comes first because memchr must not be given a null list. The value b is read from
// one byte, so it is within the range memchr compares.
bool has_byte(const unsigned char *list, size_t len, unsigned int b) {
  return list != nullptr && std::memchr(list, static_cast<int>(b), len) != nullptr;
}

// The two signature-algorithm lists share their form: a non-empty list
// with a 2-byte length that fills the body, kept unless resuming.
int parse_sigalgs(SSL_CONNECTION *s, PACKET *pkt, int cert) {
  PACKET list;
  if (packet_as_length_prefixed_2(pkt, &list) == 0 || packet_remaining(&list) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // A resumption still has the list checked for form above, but nothing is saved. The cert
  // argument tells the two lists apart: 1 from the sig_algs_cert parser, 0 from the sig_algs one.
  if (s->hit == 0 && tls1_save_sigalgs(s, &list, cert) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  return 1;
}

}  // namespace

extern "C" {

// The client proves which handshake it continues by repeating its last Finished. In a first
// handshake the stored length is 0, so the body must be a single zero length byte. In a
// renegotiation with a 12-byte Finished it must be the byte 12 and those 12 bytes.
int tls_parse_ctos_renegotiate(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  PACKET value;
  if (packet_as_length_prefixed_1(pkt, &value) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR);
  size_t len = 0;
  const unsigned char *expected = previous_client_finished(s, &len);
  // The lengths are compared first, so that the comparison cannot read past either buffer.
  // CRYPTO_memcmp takes the same time wherever the bytes differ, and it is skipped when there is
  // nothing to compare.
  if (packet_remaining(&value) != len || (len != 0 && CRYPTO_memcmp(packet_data(&value), expected, len) != 0))
    KRVN_EXT_REFUSE(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_RENEGOTIATION_MISMATCH);
  // Set after the match, so a value that was refused does not set it.
  s->s3.send_connection_binding = 1;
  return 1;
}

// The body is nested: list length, name type, name length, name. For an 11-byte name the list
// length is 1 + 2 + 11 = 14. Whether the name is stored or just compared with the session's
// depends on resumption and version.
int tls_parse_ctos_server_name(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // One host_name entry only: the list must hold exactly that.
  PACKET list, name;
  uint32_t type = 0;
  // The name must use up the rest of the list, so a second entry after it makes the length test
  // fail and the extension is refused.
  if (packet_as_length_prefixed_2(pkt, &list) == 0 || packet_remaining(&list) == 0 ||
      packet_get_1(&list, &type) == 0 || type != TLSEXT_NAMETYPE_host_name ||
      packet_as_length_prefixed_2(&list, &name) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);

  // In TLS 1.3 the name belongs to each handshake and not to the session, so it is taken anew even
  // when resuming.
  if (s->hit == 0 || krvn::ssl::treat_as_tls13(s)) {
    // The name is kept as a C string. A zero byte inside it would cut it short for later readers,
    // so that "a", zero, "b" would pass for "a".
    if (packet_remaining(&name) > TLSEXT_MAXLEN_host_name || packet_contains_zero_byte(&name) != 0)
      KRVN_EXT_REFUSE(s, SSL_AD_UNRECOGNIZED_NAME, SSL_R_BAD_EXTENSION);
    KRVN_free(s->ext.hostname);
    // Cleared so that a failed copy leaves null and not a pointer to freed memory.
    s->ext.hostname = nullptr;
    if (packet_strndup(&name, &s->ext.hostname) == 0) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    s->ext.servername_done = 1;
    return 1;
  }
  // A resumption below TLS 1.3 keeps the session's name; the offered one
  // is only acknowledged when it is that name.
  const char *held = s->session != nullptr ? s->session->ext.hostname : nullptr;
  // packet_equal needs the same length as well as the same bytes, so a mere prefix of the held
  // name does not match. A different name raises no alert here; it just leaves servername_done at
  // 0.
  s->ext.servername_done = held != nullptr && packet_equal(&name, held, std::strlen(held)) != 0 ? 1 : 0;
  return 1;
}

int tls_parse_ctos_maxfragmentlen(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  uint32_t code = 0;
  if (packet_get_1(pkt, &code) == 0 || packet_remaining(pkt) != 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The valid codes are consecutive, 1 to 4 for 512, 1024, 2048 and 4096 bytes, so a range test is
  // enough. The code is well formed but not allowed, hence illegal_parameter and not decode_error.
  // The session is read below without a null test, so one must be attached by now.
  if (code < TLSEXT_max_fragment_length_512 || code > TLSEXT_max_fragment_length_4096)
    KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
  // A resumed session keeps its own code; the final check compares them.
  if (s->session->ext.max_fragment_len_mode == TLSEXT_max_fragment_length_UNSPECIFIED)
    s->session->ext.max_fragment_len_mode = static_cast<uint8_t>(code);
  return 1;
}

int tls_parse_ctos_srp(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  PACKET name;
  // As with the host name, the login becomes a C string, so a zero byte within it is refused
  // before the copy.
  if (packet_as_length_prefixed_1(pkt, &name) == 0 || packet_contains_zero_byte(&name) != 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  KRVN_free(s->srp_ctx.login);
  s->srp_ctx.login = nullptr;
  if (packet_strndup(&name, &s->srp_ctx.login) == 0) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int tls_parse_ctos_ec_pt_formats(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  PACKET formats;
  if (packet_as_length_prefixed_1(pkt, &formats) == 0 || packet_remaining(&formats) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The formats are kept for a full handshake. When resuming, the list is checked for form and
  // then dropped.
  if (s->hit == 0 && packet_memdup(&formats, &s->ext.peer_ecpointformats, &s->ext.peer_ecpointformats_len) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int tls_parse_ctos_supported_groups(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  PACKET groups;
  // Each group takes two bytes, so an odd length is malformed: 5 bytes would be two groups and a
  // half.
  if (packet_as_length_prefixed_2(pkt, &groups) == 0 || packet_remaining(&groups) == 0 ||
      (packet_remaining(&groups) % 2) != 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // TLS 1.3 needs the list on a resumption too, because tls_parse_ctos_key_share checks each share
  // it considers against it. This parser therefore has to run before that one.
  if (s->hit == 0 || krvn::ssl::treat_as_tls13(s)) {
    KRVN_free(s->ext.peer_supportedgroups);
    s->ext.peer_supportedgroups = nullptr;
    // The length is cleared together with the pointer, so the pair agrees if the save fails. The
    // key_share parser takes a length of 0 to mean that no groups were sent.
    s->ext.peer_supportedgroups_len = 0;
    if (tls1_save_u16(&groups, &s->ext.peer_supportedgroups, &s->ext.peer_supportedgroups_len) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  return 1;
}

int tls_parse_ctos_session_ticket(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // The ticket bytes are not interpreted here; the callback sees them as sent. Its 0 ends the
  // handshake, and without a callback the extension is simply accepted.
  if (s->session_ticket_cb != nullptr &&
      krvn_call(s->session_ticket_cb, s->user_ssl, packet_data(pkt), static_cast<int>(packet_remaining(pkt)),
                s->session_ticket_cb_arg) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int tls_parse_ctos_status_request(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)chainidx;
  // Nothing is stapled to a resumed session, and a client's own
  // certificate entry asks nothing of the server.
  if (s->hit != 0 || x != nullptr) return 1;
  uint32_t type = 0;
  if (packet_get_1(pkt, &type) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // A status type other than OCSP is no error. The rest of the body has a form unknown here, so it
  // is left unread and no status is recorded as asked for.
  if (type != TLSEXT_STATUSTYPE_ocsp) {
    s->ext.status_type = TLSEXT_STATUSTYPE_NONE;
    return 1;
  }
  s->ext.status_type = TLSEXT_STATUSTYPE_ocsp;
  PACKET ids, exts;
  // The ids are cut off the front, since the request extensions follow; those must then fill what
  // is left. The shortest OCSP request is five bytes: the type and two empty 2-byte lengths.
  if (packet_get_length_prefixed_2(pkt, &ids) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The helper has already raised the alert, so its failure is just passed on.
  if (parse_responder_ids(s, &ids) == 0) return 0;
  if (packet_as_length_prefixed_2(pkt, &exts) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  return parse_request_extensions(s, &exts);
}

int tls_parse_ctos_npn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)pkt, (void)context, (void)x, (void)chainidx;
  // A renegotiation does not set the flag, so the extension has no effect there.
  if (first_handshake(s)) s->s3.npn_seen = 1;
  return 1;
}

int tls_parse_ctos_alpn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // The protocol is chosen once per connection.
  if (!first_handshake(s)) return 1;
  PACKET list;
  // Two bytes are the least a list can hold: one length byte and one byte of name.
  if (packet_as_length_prefixed_2(pkt, &list) == 0 || packet_remaining(&list) < 2)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The walk uses up names, a second cursor, while list still spans the whole. What is stored
  // below is therefore the checked list with its length bytes: "h2" and "http/1.1" give 3 + 9 = 12
  // bytes.
  PACKET names = list, name;
  do {
    if (packet_get_length_prefixed_1(&names, &name) == 0 || packet_remaining(&name) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  } while (packet_remaining(&names) != 0);
  if (packet_memdup(&list, &s->s3.alpn_proposed, &s->s3.alpn_proposed_len) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 1;
}

int tls_parse_ctos_use_srtp(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *own = SSL_get_srtp_profiles(krvn::ssl::object_of(s));
  // Without profiles of its own the server ignores the extension, and its body is not even
  // checked.
  if (own == nullptr) return 1;
  uint32_t ids_len = 0;
  PACKET ids;
  // The profile ids take two bytes each and are cut out by length, because the MKI field comes
  // after them.
  if (packet_get_net_2(pkt, &ids_len) == 0 || (ids_len % 2) != 0 ||
      packet_get_sub_packet(pkt, &ids, ids_len) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
  // Of the offered profiles, the one that stands first in the own list.
  s->srtp_profile = nullptr;
  int best = sk_SRTP_PROTECTION_PROFILE_num(own);
  uint32_t id = 0;
  // The scan stops below the best index so far, so a match can only improve it. With own profiles
  // A, B, C and an offer of C, A, best goes from 3 to 2 and then to 0, after which further ids are
  // compared with nothing. Without a common profile srtp_profile stays null and the parser still
  // succeeds.
  while (packet_get_net_2(&ids, &id) != 0) {
    for (int i = 0; i < best; ++i) {
      const SRTP_PROTECTION_PROFILE *p = sk_SRTP_PROTECTION_PROFILE_value(own, i);
      if (p->id == id) {
        // The pointer is borrowed from the own list and not copied, so it must not be freed
        // through the connection.
        s->srtp_profile = p;
        best = i;
        break;
      }
    }
  }
  PACKET mki;
  // The MKI is read for its form alone and its value dropped. It must be the last field.
  if (packet_get_length_prefixed_1(pkt, &mki) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST);
  if (packet_remaining(pkt) != 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_MKI_VALUE);
  return 1;
}

int tls_parse_ctos_etm(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)pkt, (void)context, (void)x, (void)chainidx;
  // The body is not looked at. The option turns the client's offer into a no-op and not into an
  // error.
  if ((s->options & SSL_OP_NO_ENCRYPT_THEN_MAC) == 0) s->use_etm = 1;
  return 1;
}

int tls_parse_ctos_ems(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (packet_remaining(pkt) != 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The flag records the offer only where the option permits it; with the option set the extension
  // is still checked for form.
  if ((s->options & SSL_OP_NO_EXTENDED_MASTER_SECRET) == 0) s->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS;
  return 1;
}

int tls_parse_ctos_sig_algs_cert(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  return parse_sigalgs(s, pkt, 1);
}

int tls_parse_ctos_sig_algs(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  return parse_sigalgs(s, pkt, 0);
}

int tls_parse_ctos_post_handshake_auth(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x,
                                       size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (packet_remaining(pkt) != 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_POST_HANDSHAKE_AUTH_ENCODING_ERR);
  s->post_handshake_auth = SSL_PHA_EXT_RECEIVED;
  return 1;
}

int tls_parse_ctos_client_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x,
                                    size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // Without a configured list the server takes no part in the negotiation, so the body is left
  // unparsed.
  if (s->client_cert_type == nullptr) {
    krvn::ssl::srvr_ext::fall_back_to_x509(&s->negotiated_client_cert_type, &s->ext.client_cert_type_ctos);
    return 1;
  }
  PACKET types;
  if (!get_cert_types(pkt, &types)) {
    s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_ERROR;
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  }
  // The client's order decides; no common type is for the constructor to
  // judge, since it knows whether a certificate will be asked for.
  uint32_t type = 0;
  // With an offer of B, A and an own list of A, B the result is B. Type numbers the server does
  // not know match nothing and are passed over.
  while (packet_get_1(&types, &type) != 0) {
    if (has_byte(s->client_cert_type, s->client_cert_type_len, type)) {
      s->negotiated_client_cert_type = static_cast<unsigned char>(type);
      s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
      return 1;
    }
  }
  // Success is returned although no type was agreed; the error state is what carries the result
  // onwards.
  s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_ERROR;
  return 1;
}

int tls_parse_ctos_server_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x,
                                    size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (s->server_cert_type == nullptr) {
    krvn::ssl::srvr_ext::fall_back_to_x509(&s->negotiated_server_cert_type, &s->ext.server_cert_type_ctos);
    return 1;
  }
  PACKET types;
  if (!get_cert_types(pkt, &types)) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // The own order decides.
  for (size_t i = 0; i < s->server_cert_type_len; ++i) {
    // The search runs the other way round from the client type: own entries are looked up in the
    // offer. With an offer of B, A and an own list of A, B the result is A.
    if (has_byte(packet_data(&types), packet_remaining(&types), s->server_cert_type[i])) {
      s->negotiated_server_cert_type = s->server_cert_type[i];
      s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
      return 1;
    }
  }
  s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_ERROR;
  // Here a missing common type ends the handshake at once, unlike for the client's certificate.
  KRVN_EXT_REFUSE(s, SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_R_BAD_EXTENSION);
}

int tls_process_next_proto(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET proto, padding;
  // The message is two strings with 1-byte lengths and nothing after them. The padding has to be
  // well framed, but its bytes are not examined.
  if (packet_get_length_prefixed_1(pkt, &proto) == 0 || packet_get_length_prefixed_1(pkt, &padding) == 0 ||
      packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  size_t len = 0;
  if (packet_memdup(&proto, &s->npn_negotiated, &len) == 0) {
    s->npn_negotiated_len = 0;
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_PROCESS_ERROR;
  }
  // The length came from a 1-byte prefix, so it is at most 255 and the cast loses nothing.
  s->npn_negotiated_len = static_cast<unsigned char>(len);
  return KRVN_PROCESS_CONTINUE_READING;
}

}  // extern "C"
