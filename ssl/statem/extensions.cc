// The built-in extension table and the three walks over it: collecting a
// received block into slots, parsing the slots in table order, and writing
// a block in table order after the application's own extensions. The
// table's order is the wire order of what we send: padding second to
// last and pre_shared_key last, as a ClientHello must have them.
#include "include/internal/owned.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_local.h"

namespace krvn::ssl {
namespace {

// These masks name the messages an extension may appear in. Several rows share them, so changing
// one mask changes what is accepted and sent for all of its rows.
constexpr uint32_t kHellos12 = EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_2_SERVER_HELLO;
// For answers that sit in the ServerHello up to TLS 1.2 and in EncryptedExtensions in TLS 1.3.
constexpr uint32_t kHellosEe = kHellos12 | EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS;
// The added flag is a version restriction, not a message: context_is_valid ignores it, and
// extension_is_relevant acts on it once TLS 1.3 is in use.
constexpr uint32_t kTls12Hellos = EXT_CTX_TLS1_2_AND_BELOW_ONLY | kHellos12;
constexpr uint32_t kCertContexts = kHellos12 | EXT_CTX_TLS1_3_CERTIFICATE | EXT_CTX_TLS1_3_CERTIFICATE_REQUEST;
constexpr uint32_t kChCr = EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_CERTIFICATE_REQUEST;
// Messages whose extensions ask for answers: what they carried is recorded
// so that an answer can be told from an unsolicited one.
constexpr uint32_t kSoliciting =
    EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_CERTIFICATE_REQUEST | EXT_CTX_TLS1_3_NEW_SESSION_TICKET;

// Each row holds the type, the context mask, init, the client-to-server parser, the
// server-to-client parser, the server's writer, the client's writer and final. A null writer means
// that side sends nothing, and a null parser passes the data on to custom_ext_parse. Row positions
// double as TLSEXT_IDX values and as indexes into extflags, so a new row needs its index constant
// at the same place.
const ExtensionTable kExtDefs = {
    {TLSEXT_TYPE_renegotiate, EXT_CTX_SSL3_ALLOWED | kTls12Hellos, nullptr, tls_parse_ctos_renegotiate,
     tls_parse_stoc_renegotiate, tls_construct_stoc_renegotiate, tls_construct_ctos_renegotiate, final_renegotiate},
    {TLSEXT_TYPE_server_name, kHellosEe, init_server_name, tls_parse_ctos_server_name, tls_parse_stoc_server_name,
     tls_construct_stoc_server_name, tls_construct_ctos_server_name, final_server_name},
    {TLSEXT_TYPE_max_fragment_length, kHellosEe, nullptr, tls_parse_ctos_maxfragmentlen, tls_parse_stoc_maxfragmentlen,
     tls_construct_stoc_maxfragmentlen, tls_construct_ctos_maxfragmentlen, final_maxfragmentlen},
    {TLSEXT_TYPE_srp, EXT_CTX_TLS1_2_AND_BELOW_ONLY | EXT_CTX_CLIENT_HELLO, init_srp, tls_parse_ctos_srp, nullptr,
     nullptr, tls_construct_ctos_srp, nullptr},
    {TLSEXT_TYPE_ec_point_formats, kTls12Hellos, init_ec_point_formats, tls_parse_ctos_ec_pt_formats,
     tls_parse_stoc_ec_pt_formats, tls_construct_stoc_ec_pt_formats, tls_construct_ctos_ec_pt_formats,
     final_ec_pt_formats},
    {TLSEXT_TYPE_supported_groups, kHellosEe, nullptr, tls_parse_ctos_supported_groups, nullptr,
     tls_construct_stoc_supported_groups, tls_construct_ctos_supported_groups, nullptr},
    {TLSEXT_TYPE_session_ticket, kTls12Hellos, init_session_ticket, tls_parse_ctos_session_ticket,
     tls_parse_stoc_session_ticket, tls_construct_stoc_session_ticket, tls_construct_ctos_session_ticket, nullptr},
    {TLSEXT_TYPE_status_request, kCertContexts, init_status_request, tls_parse_ctos_status_request,
     tls_parse_stoc_status_request, tls_construct_stoc_status_request, tls_construct_ctos_status_request, nullptr},
    {TLSEXT_TYPE_next_proto_neg, kTls12Hellos, init_npn, tls_parse_ctos_npn, tls_parse_stoc_npn,
     tls_construct_stoc_next_proto_neg, tls_construct_ctos_npn, nullptr},
    {TLSEXT_TYPE_application_layer_protocol_negotiation, kHellosEe, init_alpn, tls_parse_ctos_alpn,
     tls_parse_stoc_alpn, tls_construct_stoc_alpn, tls_construct_ctos_alpn, final_alpn},
    {TLSEXT_TYPE_use_srtp, EXT_CTX_DTLS_ONLY | kHellosEe, init_srtp, tls_parse_ctos_use_srtp, tls_parse_stoc_use_srtp,
     tls_construct_stoc_use_srtp, tls_construct_ctos_use_srtp, nullptr},
    {TLSEXT_TYPE_encrypt_then_mac, kTls12Hellos, init_etm, tls_parse_ctos_etm, tls_parse_stoc_etm,
     tls_construct_stoc_etm, tls_construct_ctos_etm, nullptr},
    {TLSEXT_TYPE_signed_certificate_timestamp, kCertContexts, nullptr, nullptr, tls_parse_stoc_sct, nullptr,
     tls_construct_ctos_sct, nullptr},
    {TLSEXT_TYPE_extended_master_secret, kTls12Hellos, init_ems, tls_parse_ctos_ems, tls_parse_stoc_ems,
     tls_construct_stoc_ems, tls_construct_ctos_ems, final_ems},
    {TLSEXT_TYPE_signature_algorithms_cert, kChCr, init_sig_algs_cert, tls_parse_ctos_sig_algs_cert,
     tls_parse_ctos_sig_algs_cert, nullptr, nullptr, nullptr},
    {TLSEXT_TYPE_post_handshake_auth, EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO, init_post_handshake_auth,
     tls_parse_ctos_post_handshake_auth, nullptr, nullptr, tls_construct_ctos_post_handshake_auth, nullptr},
    {TLSEXT_TYPE_client_cert_type, kHellosEe, init_client_cert_type, tls_parse_ctos_client_cert_type,
     tls_parse_stoc_client_cert_type, tls_construct_stoc_client_cert_type, tls_construct_ctos_client_cert_type,
     nullptr},
    {TLSEXT_TYPE_server_cert_type, kHellosEe, init_server_cert_type, tls_parse_ctos_server_cert_type,
     tls_parse_stoc_server_cert_type, tls_construct_stoc_server_cert_type, tls_construct_ctos_server_cert_type,
     nullptr},
    {TLSEXT_TYPE_signature_algorithms, kChCr, init_sig_algs, tls_parse_ctos_sig_algs, tls_parse_ctos_sig_algs,
     tls_construct_ctos_sig_algs, tls_construct_ctos_sig_algs, final_sig_algs},
    {TLSEXT_TYPE_supported_versions,
     EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO |
         EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST,
     nullptr, nullptr, tls_parse_stoc_supported_versions, tls_construct_stoc_supported_versions,
     tls_construct_ctos_supported_versions, final_supported_versions},
    {TLSEXT_TYPE_psk_kex_modes, EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO,
     init_psk_kex_modes, tls_parse_ctos_psk_kex_modes, nullptr, nullptr, tls_construct_ctos_psk_kex_modes, nullptr},
    {TLSEXT_TYPE_key_share,
     EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO |
         EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST,
     nullptr, tls_parse_ctos_key_share, tls_parse_stoc_key_share, tls_construct_stoc_key_share,
     tls_construct_ctos_key_share, final_key_share},
    {TLSEXT_TYPE_cookie,
     EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST,
     nullptr, tls_parse_ctos_cookie, tls_parse_stoc_cookie, tls_construct_stoc_cookie, tls_construct_ctos_cookie,
     nullptr},
    // A server's answer to clients that expect the old GOST suites' quirk.
    {TLSEXT_TYPE_cryptopro_bug, kTls12Hellos, nullptr, nullptr, nullptr, tls_construct_stoc_cryptopro_bug, nullptr,
     nullptr},
    {TLSEXT_TYPE_compress_certificate,
     EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_CERTIFICATE_REQUEST,
     init_compress_certificate, tls_parse_compress_certificate, tls_parse_compress_certificate,
     tls_construct_compress_certificate, tls_construct_compress_certificate, nullptr},
    {TLSEXT_TYPE_early_data,
     EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS |
         EXT_CTX_TLS1_3_NEW_SESSION_TICKET,
     nullptr, tls_parse_ctos_early_data, tls_parse_stoc_early_data, tls_construct_stoc_early_data,
     tls_construct_ctos_early_data, final_early_data},
    {TLSEXT_TYPE_certificate_authorities, EXT_CTX_TLS1_3_ONLY | kChCr, init_certificate_authorities,
     tls_parse_certificate_authorities, tls_parse_certificate_authorities, tls_construct_certificate_authorities,
     tls_construct_certificate_authorities, nullptr},
    // Second to last and then pre_shared_key: padding is sized from what
    // precedes it, and the binders cover everything before them.
    {TLSEXT_TYPE_padding, EXT_CTX_CLIENT_HELLO, nullptr, nullptr, nullptr, nullptr, tls_construct_ctos_padding,
     nullptr},
    {TLSEXT_TYPE_psk,
     EXT_CTX_TLS_IMPLEMENTATION_ONLY | EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO,
     nullptr, tls_parse_ctos_psk, tls_parse_stoc_psk, tls_construct_stoc_psk, tls_construct_ctos_psk, final_psk},
};

// Where the rows are expected to sit: a moved row would give every
// connection's flag bytes and every collected slot another meaning.
static_assert(TLSEXT_IDX_psk == 28 && TLSEXT_IDX_padding == 27 && TLSEXT_IDX_num_builtins == 29);

// The slot for a received type: a built-in row, else a custom extension
// registered for the role that receives this message, else none (unknown
// types are skipped). False when the slot's contexts refuse the message.
bool find_slot(const ExtensionTable &defs, SSL_CONNECTION *s, unsigned int context, unsigned int type,
               RAW_EXTENSION *raw, RAW_EXTENSION **found) {
  *found = nullptr;
  // Built-in rows are searched first, so a custom extension of the same type is not reached
  // through this lookup, even when the built-in row refuses the message.
  for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++) {
    if (defs[i].type != type) continue;
    if (!context_is_valid(s, defs[i].context, context)) return false;
    *found = &raw[i];
    return true;
  }
  // Custom slots lie after the built-in ones in registration order: the method at offset 2 uses
  // slot 29 + 2 = 31.
  size_t offset = 0;
  const CUSTOM_EXT_METHOD *meth = custom_ext_find(&s->cert->custext, receiving_role(context), type, &offset);
  // True with *found still null tells the collector to skip the extension rather than fail.
  if (meth == nullptr) return true;
  if (!context_is_valid(s, meth->context, context)) return false;
  *found = &raw[TLSEXT_IDX_num_builtins + offset];
  return true;
}

// Answers the peer may give without our asking: the SCT list comes from
// the server's configuration, the cookie parser decides for itself, the
// renegotiation answer is checked by its final callback; the GOST answer
// comes unasked in a TLS 1.2 ServerHello.
bool may_come_unasked(unsigned int type, unsigned int context) {
  // The names here are exempt from the extflags test in collect_extensions_in. Adding one lets a
  // peer send that extension without our having sent it first.
  return type == TLSEXT_TYPE_signed_certificate_timestamp || type == TLSEXT_TYPE_cookie ||
         type == TLSEXT_TYPE_renegotiate ||
         ((context & EXT_CTX_TLS1_2_SERVER_HELLO) != 0 && type == TLSEXT_TYPE_cryptopro_bug);
}

}  // namespace

// Custom extensions can be registered separately per role, and this picks the side that reads the
// message. A mask combining the TLS 1.2 and TLS 1.3 ServerHello gives the client role through its
// TLS 1.2 bit; a TLS 1.3 message alone gives EXT_ROLE_BOTH.
ENDPOINT receiving_role(unsigned int context) {
  if ((context & EXT_CTX_CLIENT_HELLO) != 0) return EXT_ROLE_SERVER;
  if ((context & EXT_CTX_TLS1_2_SERVER_HELLO) != 0) return EXT_ROLE_CLIENT;
  return EXT_ROLE_BOTH;
}

// The table is passed by reference into the *_in functions, which take it as a parameter and do
// not name kExtDefs themselves.
const ExtensionTable &builtin_extensions() { return kExtDefs; }

// Tests message and transport only, not the protocol version, because a ServerHello's extensions
// are collected before the version is settled. For example, use_srtp in a ClientHello passes on
// DTLS and fails on TLS.
bool context_is_valid(const SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx) {
  if ((extctx & thisctx) == 0) return false;
  const bool dtls = is_dtls_connection(s);
  if (dtls && (extctx & EXT_CTX_TLS_ONLY) != 0) return false;
  if (!dtls && (extctx & EXT_CTX_DTLS_ONLY) != 0) return false;
  return true;
}

// Splits the block into slots without interpreting the contents. On success the caller owns the
// array in *res and must free it; on failure *res is null. When len is given it receives the
// number of slots, including empty ones.
int collect_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, PACKET *packet, unsigned int context,
                          RAW_EXTENSION **res, size_t *len, int init) {
  *res = nullptr;
  CUSTOM_EXT_METHODS *exts = &s->cert->custext;
  // Custom extension state starts over with each ClientHello, the message that opens a new
  // exchange.
  if ((context & EXT_CTX_CLIENT_HELLO) != 0) custom_ext_init(exts);
  // With 2 custom methods registered this is 31 slots. parse_all_extensions_in and
  // tls_validate_all_contexts compute the same number again, so the method list must not change
  // while the array is in use.
  const size_t num = TLSEXT_IDX_num_builtins + exts->meths_count;
  // Zeroed memory matters: present and parsed must read 0 in slots that the block does not fill.
  // The owner frees the array on each early return.
  Owned<RAW_EXTENSION, free_block<RAW_EXTENSION>> raw(
      static_cast<RAW_EXTENSION *>(KRVN_zalloc(num * sizeof(RAW_EXTENSION))));
  if (!raw) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  // Works on a copy, so the caller's packet keeps its position.
  PACKET block = *packet;
  size_t order = 0;
  while (packet_remaining(&block) > 0) {
    uint32_t type = 0;
    PACKET data;
    // Each entry is a 2-byte type, a 2-byte length and the data. An empty extension such as 00 17
    // 00 00 is valid and gives data of length 0.
    if (!packet_get_net_2(&block, &type) || !packet_get_length_prefixed_2(&block, &data)) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      return 0;
    }
    RAW_EXTENSION *slot = nullptr;
    // Three refusals share one alert: a known type in a message its contexts exclude, a second
    // copy of a known type, and a pre_shared_key in a ClientHello with anything after it. The last
    // holds because the binders cover all that precedes them.
    if (!find_slot(defs, s, context, type, raw.get(), &slot) || (slot != nullptr && slot->present) ||
        (type == TLSEXT_TYPE_psk && (context & EXT_CTX_CLIENT_HELLO) != 0 && packet_remaining(&block) != 0)) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
      return 0;
    }
    // Unknown types are dropped here, so neither repeats of them nor their contents are examined.
    if (slot == nullptr) continue;
    const size_t idx = static_cast<size_t>(slot - raw.get());
    // An answer is legal only if we sent the matching extension, as recorded in extflags by
    // construct_extensions_in. Soliciting messages are exempt since they open the exchange, and
    // custom slots are exempt because extflags is consulted only for built-in rows.
    if (idx < TLSEXT_IDX_num_builtins && (context & kSoliciting) == 0 && !may_come_unasked(type, context) &&
        (s->ext.extflags[idx] & EXT_FLAG_SENT) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_UNSOLICITED_EXTENSION);
      return 0;
    }
    slot->data = data;
    slot->present = 1;
    slot->type = type;
    // Counts recognised extensions only: an unknown type followed by server_name and key_share
    // gives those two orders 0 and 1.
    slot->received_order = order++;
    if (s->ext.debug_cb != nullptr)
      krvn_call(s->ext.debug_cb, s->user_ssl, s->server ? 0 : 1, static_cast<int>(type), packet_data(&data),
                static_cast<int>(packet_remaining(&data)), s->ext.debug_arg);
  }
  // Init callbacks run for each relevant row, present or not, so state from an earlier handshake
  // is reset even when the peer leaves the extension out. They run after the whole block has been
  // split and before any parser.
  if (init) {
    for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++) {
      const EXTENSION_DEFINITION &def = defs[i];
      if (def.init != nullptr && (def.context & context) != 0 && extension_is_relevant(s, def.context, context) &&
          !def.init(s, context))
        return 0;
    }
  }
  *res = raw.release();
  // This is the slot count, not the number of extensions received.
  if (len != nullptr) *len = num;
  return 1;
}

// Parses one slot. An absent extension counts as success, so callers need not test for presence
// first.
int parse_extension_in(const ExtensionTable &defs, SSL_CONNECTION *s, size_t idx, unsigned int context,
                       RAW_EXTENSION *exts, X509 *x, size_t chainidx) {
  RAW_EXTENSION *ext = &exts[idx];
  if (!ext->present || ext->parsed) return 1;
  // Marked before the parser runs, so each slot is parsed at most once. The client relies on this
  // when it parses pre_shared_key early to decide on resumption and then walks all slots.
  ext->parsed = 1;
  if (idx < TLSEXT_IDX_num_builtins) {
    const EXTENSION_DEFINITION &def = defs[idx];
    // An extension that does not apply to the negotiated version or to a resumption is ignored
    // here, not treated as an error.
    if (!extension_is_relevant(s, def.context, context)) return 1;
    // A server reads what clients send and a client what servers send, so the role alone picks the
    // parser.
    auto parser = s->server ? def.parse_ctos : def.parse_stoc;
    if (parser != nullptr) return parser(s, &ext->data, context, x, chainidx);
  }
  // Reached for custom slots, and for built-in rows that have no parser in this direction.
  return custom_ext_parse(s, context, ext->type, packet_data(&ext->data), packet_remaining(&ext->data), x, chainidx);
}

int parse_all_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, unsigned int context, RAW_EXTENSION *exts,
                            X509 *x, size_t chainidx, int fin) {
  const size_t num = TLSEXT_IDX_num_builtins + s->cert->custext.meths_count;
  // Slots are taken in table order, whatever order the peer used, so a parser may depend on rows
  // above its own. For example, psk in the last built-in row comes after key_share and early_data.
  for (size_t i = 0; i < num; i++)
    if (!parse_extension_in(defs, s, i, context, exts, x, chainidx)) return 0;
  // With fin at 0 the caller gets the parsing alone and no completeness checks.
  if (!fin) return 1;
  // Final callbacks run after all the parsing and also for absent extensions, with present as 0.
  // That is where a missing mandatory extension can be detected and where decisions needing
  // several extensions are made.
  for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++) {
    const EXTENSION_DEFINITION &def = defs[i];
    if (def.final != nullptr && (def.context & context) != 0 && !def.final(s, context, exts[i].present)) return 0;
  }
  return 1;
}

// Writes the length-prefixed block: custom extensions first, then the built-in rows. The custom
// ones must not move to the end, since pre_shared_key has to close a ClientHello.
int construct_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                            size_t chainidx) {
  // A chain built only to be compressed is a trial: its failures stay silent.
  const bool quiet = (context & EXT_CTX_TLS1_3_CERTIFICATE_COMPRESSION) != 0;
  // In a ClientHello or TLS 1.2 ServerHello an empty block is dropped together with its length
  // field. In other messages the field is mandatory, so no extensions still gives 00 00.
  if (!wpacket_start_sub_packet_len(pkt, 2) ||
      ((context & kHellos12) != 0 && !wpacket_set_flags(pkt, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH))) {
    if (!quiet) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  int max_version = 0;
  // Outside a ClientHello max_version stays 0; should_add_extension compares it only for that
  // message.
  if ((context & EXT_CTX_CLIENT_HELLO) != 0) {
    // The suite list just before set the range (ssl_set_client_disabled)
    // and failed the ClientHello if there was none.
    max_version = s->s3.tmp.max_ver;
    custom_ext_init(&s->cert->custext);
  }
  if (!custom_ext_add(s, static_cast<int>(context), pkt, x, chainidx, max_version)) return 0;
  for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++) {
    const EXTENSION_DEFINITION &def = defs[i];
    // Irrelevant rows are skipped before their writer is looked up, so a writer can assume that
    // its message and version fit.
    if (!should_add_extension(s, def.context, context, max_version)) continue;
    auto construct = s->server ? def.construct_stoc : def.construct_ctos;
    if (construct == nullptr) continue;
    // Three outcomes: failure ends the block, sent is recorded below, and any other result means
    // the writer chose to add nothing.
    const EXT_RETURN ret = construct(s, pkt, context, x, chainidx);
    if (ret == EXTRET_FAIL) return 0;
    // This is the record the unsolicited check in collect_extensions_in reads. Setting the flag in
    // answers as well would blur which side asked.
    if (ret == EXTRET_SENT && (context & kSoliciting) != 0) s->ext.extflags[i] |= EXT_FLAG_SENT;
  }
  // Closing fills in the 2-byte length, so it must come after the last row is written.
  if (!wpacket_close(pkt)) {
    if (!quiet) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // namespace krvn::ssl

using krvn::ssl::builtin_extensions;

extern "C" {

// Whether an extension applies to this connection's transport, version and resumption state. It
// does not test that the row lists the message; callers check the context bits separately.
int extension_is_relevant(SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx) {
  // A HelloRetryRequest exists only in TLS 1.3, so it counts as such even though the version may
  // not be settled on the connection yet.
  const bool tls13 = (thisctx & EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST) != 0 || krvn::ssl::treat_as_tls13(s);
  if (krvn::ssl::is_dtls_connection(s) && (extctx & EXT_CTX_TLS_IMPLEMENTATION_ONLY) != 0) return 0;
  // Under SSL 3.0 only rows marked for it survive, which in the built-in table is the
  // renegotiation row.
  if (s->version == SSL3_VERSION && (extctx & EXT_CTX_SSL3_ALLOWED) == 0) return 0;
  if (tls13 && (extctx & EXT_CTX_TLS1_2_AND_BELOW_ONLY) != 0) return 0;
  // A client writing its ClientHello has no negotiated version yet, so TLS 1.3-only rows such as
  // key_share stay relevant there. A server has picked the version by the time it asks, so under
  // TLS 1.2 the same row is ignored.
  if (!tls13 && (extctx & EXT_CTX_TLS1_3_ONLY) != 0 && ((thisctx & EXT_CTX_CLIENT_HELLO) == 0 || s->server)) return 0;
  // s->hit must already be decided for this test to count, so resumption is settled before the
  // remaining extensions are parsed.
  if (s->hit && (extctx & EXT_CTX_IGNORE_ON_RESUMPTION) != 0) return 0;
  return 1;
}

// The sending counterpart of the parse checks: the row must list the message, apply to the
// connection and fit the version range on offer.
int should_add_extension(SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx, int max_version) {
  if ((extctx & thisctx) == 0 || !extension_is_relevant(s, extctx, thisctx)) return 0;
  // extension_is_relevant lets TLS 1.3-only rows through for a client's ClientHello, so the
  // highest version offered decides here. With max_version at TLS 1.2, key_share is left out; with
  // TLS 1.3 it is sent.
  if ((extctx & EXT_CTX_TLS1_3_ONLY) != 0 && (thisctx & EXT_CTX_CLIENT_HELLO) != 0 &&
      (krvn::ssl::is_dtls_connection(s) || max_version < TLS1_3_VERSION))
    return 0;
  return 1;
}

// The C entry point, bound to the built-in table; ownership of *res passes to the caller as in
// collect_extensions_in.
int tls_collect_extensions(SSL_CONNECTION *s, PACKET *packet, unsigned int context, RAW_EXTENSION **res, size_t *len,
                           int init) {
  return krvn::ssl::collect_extensions_in(builtin_extensions(), s, packet, context, res, len, init);
}

// Lets one extension be parsed ahead of the rest. A later tls_parse_all_extensions on the same
// array skips it.
int tls_parse_extension(SSL_CONNECTION *s, TLSEXT_INDEX idx, int context, RAW_EXTENSION *exts, X509 *x,
                        size_t chainidx) {
  return krvn::ssl::parse_extension_in(builtin_extensions(), s, idx, static_cast<unsigned int>(context), exts, x,
                                       chainidx);
}

int tls_parse_all_extensions(SSL_CONNECTION *s, int context, RAW_EXTENSION *exts, X509 *x, size_t chainidx, int fin) {
  return krvn::ssl::parse_all_extensions_in(builtin_extensions(), s, static_cast<unsigned int>(context), exts, x,
                                            chainidx, fin);
}

int tls_construct_extensions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  return krvn::ssl::construct_extensions_in(builtin_extensions(), s, pkt, context, x, chainidx);
}

// A second context check for blocks collected under a combined mask. A ServerHello is collected
// for TLS 1.2 and 1.3 together, so a key_share passes then; once TLS 1.2 is chosen its mask shares
// no bit with that message and 0 is returned. No alert is raised here, so the caller must do it.
int tls_validate_all_contexts(SSL_CONNECTION *s, unsigned int thisctx, RAW_EXTENSION *exts) {
  const CUSTOM_EXT_METHODS *meths = &s->cert->custext;
  const size_t num = TLSEXT_IDX_num_builtins + meths->meths_count;
  const ENDPOINT role = krvn::ssl::receiving_role(thisctx);
  for (size_t i = 0; i < num; i++) {
    if (!exts[i].present) continue;
    uint32_t extctx = 0;
    if (i < TLSEXT_IDX_num_builtins) {
      extctx = builtin_extensions()[i].context;
    } else {
      // Looked up again by the recorded type, because the slot does not keep a pointer to its
      // method.
      const CUSTOM_EXT_METHOD *meth = custom_ext_find(meths, role, exts[i].type, nullptr);
      if (meth == nullptr) return 0;
      extctx = meth->context;
    }
    if (!krvn::ssl::context_is_valid(s, extctx, thisctx)) return 0;
  }
  return 1;
}

// Maps a table position to its wire type. Extension types are 16 bits wide, at most 65535, so the
// out-of-range result 65537 cannot match a real one.
unsigned int krvn_get_extension_type(size_t idx) {
  return idx < TLSEXT_IDX_num_builtins ? builtin_extensions()[idx].type : 65537;
}

}  // extern "C"
