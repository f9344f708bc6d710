// Handshake extensions: the built-in table (one row per extension, its
// message contexts and operations), the collected form of a received
// extension block, the application's own extensions, and the certificate
// chain, raw-public-key and CA-name writers and readers that the
// Certificate and CertificateRequest messages of both roles share.
//
// This header stands on forward declarations only, so that the TLS
// library's own record header can embed what it defines.
#ifndef QUORIX_SSL_STATEM_EXTENSIONS_H
#define QUORIX_SSL_STATEM_EXTENSIONS_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/ssl.h"
#include "include/korvane/x509.h"

// Names the contexts, records and functions with which both TLS roles write, receive and settle
// handshake extensions. A received block passes through tls_collect_extensions, which hands back
// an array of slots and its length. That array then goes to tls_parse_extension for a single slot
// or to tls_parse_all_extensions for the whole block. In the other direction,
// tls_construct_extensions writes the extensions of one message. The context bits tie it together:
// a table row or custom entry holds the set it allows, and each call names the message at hand.
// The connection is the state these steps share.
typedef struct ssl_connection_st SSL_CONNECTION;
// Just named here, because the prototypes below take it by pointer. Code that reads its members or
// needs its size has to include the full definition.
struct CERT_PKEY;

// Where an extension may appear (a 32-bit set). The application's own
// extensions use the same bits.
enum : uint32_t {
  // Each value is a single bit, so one word can hold a row's limits and its messages together: a
  // TLS-only extension in the ClientHello and the TLS 1.3 ServerHello is 0x1 | 0x80 | 0x200 =
  // 0x281. Registered custom extensions carry the same numbers, so renumbering a bit would change
  // what their contexts mean.
  EXT_CTX_TLS_ONLY = 0x1,
  EXT_CTX_DTLS_ONLY = 0x2,
  // this implementation handles it for TLS only: skipped with DTLS
  EXT_CTX_TLS_IMPLEMENTATION_ONLY = 0x4,
  EXT_CTX_SSL3_ALLOWED = 0x8,
  // A row with neither this bit nor 0x20 puts no version limit on itself.
  EXT_CTX_TLS1_2_AND_BELOW_ONLY = 0x10,
  // only in TLS 1.3, but always allowed in a ClientHello
  EXT_CTX_TLS1_3_ONLY = 0x20,
  // The bits up to this one qualify when an extension applies. Those from 0x80 to 0x4000 name the
  // message that carries it, and 0x8000 and 0x10000 are qualifiers again.
  EXT_CTX_IGNORE_ON_RESUMPTION = 0x40,
  EXT_CTX_CLIENT_HELLO = 0x80,
  // One handshake message has two bits, this and the next, because the negotiated version decides
  // which extensions it may carry. A client learns that version from the ServerHello itself, so
  // until then it cannot tell which of the two applies.
  EXT_CTX_TLS1_2_SERVER_HELLO = 0x100,
  EXT_CTX_TLS1_3_SERVER_HELLO = 0x200,
  EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS = 0x400,
  // On the wire this is a ServerHello with a special random value. It has its own bit because the
  // permitted extensions differ, and so does the layout of some, such as key_share.
  EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST = 0x800,
  // In TLS 1.3 each entry of the Certificate message has its own extension block. This is the
  // context in which the x and chainidx arguments of the callbacks have a certificate to refer to.
  EXT_CTX_TLS1_3_CERTIFICATE = 0x1000,
  EXT_CTX_TLS1_3_NEW_SESSION_TICKET = 0x2000,
  EXT_CTX_TLS1_3_CERTIFICATE_REQUEST = 0x4000,
  // a chain built to be compressed: failures raise no error
  EXT_CTX_TLS1_3_CERTIFICATE_COMPRESSION = 0x8000,
  // Bit 16, so a context does not fit in 16 bits: storing it in a uint16_t would silently drop
  // this flag.
  EXT_CTX_TLS1_3_RAW_PUBLIC_KEY = 0x10000,
};

// Extension type numbers on the wire are the public header's
// (TLSEXT_TYPE_*).

// The row of each built-in extension in the table; also its slot in a
// collected block and its byte in the connection's extension flags.
enum TLSEXT_INDEX : size_t {
  // These are positions, not wire types: server_name has wire type 0 but index 1. The values must
  // stay dense and in step with the table rows, since the same number selects the row, the
  // collected slot and the flag byte.
  TLSEXT_IDX_renegotiate = 0,
  TLSEXT_IDX_server_name = 1,
  TLSEXT_IDX_max_fragment_length = 2,
  TLSEXT_IDX_srp = 3,
  TLSEXT_IDX_ec_point_formats = 4,
  TLSEXT_IDX_supported_groups = 5,
  TLSEXT_IDX_session_ticket = 6,
  TLSEXT_IDX_status_request = 7,
  TLSEXT_IDX_next_proto_neg = 8,
  TLSEXT_IDX_application_layer_protocol_negotiation = 9,
  TLSEXT_IDX_use_srtp = 10,
  TLSEXT_IDX_encrypt_then_mac = 11,
  TLSEXT_IDX_signed_certificate_timestamp = 12,
  TLSEXT_IDX_extended_master_secret = 13,
  TLSEXT_IDX_signature_algorithms_cert = 14,
  TLSEXT_IDX_post_handshake_auth = 15,
  TLSEXT_IDX_client_cert_type = 16,
  TLSEXT_IDX_server_cert_type = 17,
  TLSEXT_IDX_signature_algorithms = 18,
  TLSEXT_IDX_supported_versions = 19,
  TLSEXT_IDX_psk_kex_modes = 20,
  // Stands after supported_groups (5), so a walk in index order meets the group list before the
  // key shares that must correspond to it.
  TLSEXT_IDX_key_share = 21,
  TLSEXT_IDX_cookie = 22,
  TLSEXT_IDX_cryptopro_bug = 23,
  TLSEXT_IDX_compress_certificate = 24,
  TLSEXT_IDX_early_data = 25,
  TLSEXT_IDX_certificate_authorities = 26,
  // Stands directly before psk, because TLS 1.3 requires pre_shared_key to be the last extension
  // of a ClientHello. Padding can therefore come no later than second to last.
  TLSEXT_IDX_padding = 27,
  TLSEXT_IDX_psk = 28,
  // Not an extension but the number of rows, and so the first custom slot. A new row needs this
  // value raised, which also moves every custom slot up by one.
  TLSEXT_IDX_num_builtins = 29,
};

// What a constructor did.
enum EXT_RETURN : int {
  // Only failure is zero. A plain truth test accepts both other results, so code that records an
  // extension as sent must compare with EXTRET_SENT, or an omitted one (2) would count as sent.
  EXTRET_FAIL = 0,
  EXTRET_SENT = 1,
  EXTRET_NOT_SENT = 2,
};

// Bits of an extension's flags (a built-in row's byte, a custom entry's
// word): it came in this handshake; it was sent in a ClientHello,
// CertificateRequest or NewSessionTicket, so that an answer is solicited.
enum : uint32_t {
  // The two bits are independent: a value of 3 means that the extension was both sent and received
  // in this handshake.
  EXT_FLAG_RECEIVED = 0x1,
  EXT_FLAG_SENT = 0x2,
};

// The PSK key-exchange modes as bits: psk_ke (PSK only) and psk_dhe_ke.
enum : int {
  // These are not the wire codes but 1 shifted left by them: psk_ke is 0 on the wire and gives 1,
  // psk_dhe_ke is 1 and gives 2. A peer that lists both yields 3, and zero is left to mean that no
  // mode is known.
  TLSEXT_KEX_MODE_FLAG_NONE = 0,
  TLSEXT_KEX_MODE_FLAG_KE = 1,
  TLSEXT_KEX_MODE_FLAG_KE_DHE = 2,
};

// Where a certificate-type extension stands: not sent or not agreed, sent
// or agreed, refused.
enum : int {
  KRVN_CERT_TYPE_CTOS_NONE = 0,
  KRVN_CERT_TYPE_CTOS_GOOD = 1,
  KRVN_CERT_TYPE_CTOS_ERROR = 2,
};

// One row of the built-in table. Absent operations are null.
struct EXTENSION_DEFINITION {
  // Wider than the 16-bit field on the wire, like the result of krvn_get_extension_type, whose
  // 65537 for a bad index can therefore match no type a peer could send.
  unsigned int type;
  uint32_t context;
  // Gets neither packet nor certificate, so it can prepare connection state but cannot depend on
  // what the peer sent in this block.
  int (*init)(SSL_CONNECTION *s, unsigned int context);
  // The ctos and stoc suffixes give the direction, client to server or server to client. The
  // parsers of the two directions have the same pointer type, so exchanging them in a table row
  // would still compile.
  int (*parse_ctos)(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
  int (*parse_stoc)(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
  // The constructors are listed server to client first, the reverse of the parsers above. Both
  // have the same type, so a positional initialiser in the wrong order raises no compile error.
  EXT_RETURN (*construct_stoc)(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
  EXT_RETURN (*construct_ctos)(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
  // Takes a sent flag instead of data, so it can also act on an extension that is absent, for
  // which there is nothing to parse.
  int (*final)(SSL_CONNECTION *s, unsigned int context, int sent);
};

// One slot of a collected extension block: its data, whether it came and
// was parsed, its type and its place among the recognised extensions in
// the order received. Slot i < 29 is row i; slot 29 + j is custom entry j.
struct RAW_EXTENSION {
  PACKET data;
  // Needed apart from the data, because an empty body is valid: extended_master_secret, for
  // example, consists of its type and a zero length, so the length cannot show whether it came.
  int present;
  // Kept per slot because a single extension can be parsed ahead of the rest of its block through
  // tls_parse_extension.
  int parsed;
  unsigned int type;
  // The slot number gives table order and loses the order of arrival: key_share followed by
  // server_name lands in slots 21 and 1. Rules about position, such as pre_shared_key being last
  // in a ClientHello, need this field.
  size_t received_order;
};

// The roles a custom extension is registered for.
enum ENDPOINT : int32_t {
  // These are plain values, not bits: EXT_ROLE_CLIENT | EXT_ROLE_SERVER is 1, not EXT_ROLE_BOTH.
  // Roles have to be compared, with the value for both handled as a case of its own.
  EXT_ROLE_CLIENT = 0,
  EXT_ROLE_SERVER = 1,
  EXT_ROLE_BOTH = 2,
};

// One extension an application registered, in registration order.
struct CUSTOM_EXT_METHOD {
  // Holds 16 bits, while the registration functions take an unsigned int. The range matters before
  // the value is stored: 65541 would become 5 here and name a different extension.
  uint16_t ext_type;
  // Part of the entry's identity: custom_ext_find looks up by role and type together, not by type
  // alone.
  ENDPOINT role;
  uint32_t context;
  // Holds EXT_FLAG_RECEIVED and EXT_FLAG_SENT. This is handshake progress, unlike the other
  // members, which describe the registration.
  uint32_t ext_flags;
  SSL_custom_ext_add_cb_ex add_cb;
  SSL_custom_ext_free_cb_ex free_cb;
  // Serves both add_cb and free_cb; the parse callback has a separate argument below.
  void *add_arg;
  SSL_custom_ext_parse_cb_ex parse_cb;
  void *parse_arg;
};
// The list kept in the certificate configuration.
struct CUSTOM_EXT_METHODS {
  // Entry j corresponds to slot 29 + j of a collected block, so entries must not be reordered
  // while such a block is in use.
  CUSTOM_EXT_METHOD *meths;
  // Also decides how many slots lie beyond the built-in ones: two registrations occupy slots 29
  // and 30, which makes 31 slots with the built-in rows.
  size_t meths_count;
};

// The records an older-form registration owns: the application's add and
// free functions with their argument, and its parse function with its own.
struct custom_ext_add_fn_wrap {
  // CUSTOM_EXT_METHOD can hold only the newer _ex callback types. A record like this keeps the
  // older functions and their argument reachable through the single add_arg pointer of an entry.
  void *add_arg;
  custom_ext_add_cb add_cb;
  custom_ext_free_cb free_cb;
};
// The parse side has its own record because parse_arg is a separate pointer in the entry. A
// registration of the older form thus has two records to copy and to release.
struct custom_ext_parse_fn_wrap {
  void *parse_arg;
  custom_ext_parse_cb parse_cb;
};

extern "C" {

// --- the framework (ssl/statem/extensions*.cc) ---
int tls_collect_extensions(SSL_CONNECTION *s, PACKET *packet, unsigned int context, RAW_EXTENSION **res, size_t *len,
                           int init);
// Works on one slot of an array that tls_collect_extensions has already filled. It suits an
// extension whose result is needed before the others, such as supported_versions.
int tls_parse_extension(SSL_CONNECTION *s, TLSEXT_INDEX idx, int context, RAW_EXTENSION *exts, X509 *x,
                        size_t chainidx);
int tls_parse_all_extensions(SSL_CONNECTION *s, int context, RAW_EXTENSION *exts, X509 *x, size_t chainidx, int fin);
// Takes no collected block: what to write follows from the connection and the context, with x and
// chainidx identifying the certificate when the message is a TLS 1.3 Certificate.
int tls_construct_extensions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// extctx is the set an extension allows and thisctx describes the message at hand. Both are
// unsigned int, so swapped arguments compile without complaint.
int extension_is_relevant(SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx);
// A ClientHello is written before any version is agreed, so the choice has to rest on the highest
// version on offer, given as max_version.
int should_add_extension(SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx, int max_version);
// Only reports: used on a ServerHello whose version is not known yet.
int tls_validate_all_contexts(SSL_CONNECTION *s, unsigned int thisctx, RAW_EXTENSION *exts);
// The type of a table row; 65537 for an index past the table.
unsigned int krvn_get_extension_type(size_t idx);
// 1 computed (sign) or verified, 0 verification failed, -1 error.
int tls_psk_do_binder(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *msgstart, size_t binderoffset,
                      const unsigned char *binderin, unsigned char *binderout, SSL_SESSION *sess, int sign,
                      int external);

// The init and final callbacks of the table.
int init_server_name(SSL_CONNECTION *s, unsigned int context);
// The init callbacks share the signature of EXTENSION_DEFINITION::init, which lets the table point
// at them directly. A change of signature has to be made to all of them and to the member
// together.
int init_srp(SSL_CONNECTION *s, unsigned int context);
int init_ec_point_formats(SSL_CONNECTION *s, unsigned int context);
int init_session_ticket(SSL_CONNECTION *s, unsigned int context);
int init_status_request(SSL_CONNECTION *s, unsigned int context);
int init_npn(SSL_CONNECTION *s, unsigned int context);
int init_alpn(SSL_CONNECTION *s, unsigned int context);
int init_srtp(SSL_CONNECTION *s, unsigned int context);
int init_etm(SSL_CONNECTION *s, unsigned int context);
int init_ems(SSL_CONNECTION *s, unsigned int context);
int init_sig_algs_cert(SSL_CONNECTION *s, unsigned int context);
int init_post_handshake_auth(SSL_CONNECTION *s, unsigned int context);
int init_client_cert_type(SSL_CONNECTION *s, unsigned int context);
int init_server_cert_type(SSL_CONNECTION *s, unsigned int context);
int init_sig_algs(SSL_CONNECTION *s, unsigned int context);
int init_psk_kex_modes(SSL_CONNECTION *s, unsigned int context);
int init_compress_certificate(SSL_CONNECTION *s, unsigned int context);
int init_certificate_authorities(SSL_CONNECTION *s, unsigned int context);
int final_renegotiate(SSL_CONNECTION *s, unsigned int context, int sent);
int final_server_name(SSL_CONNECTION *s, unsigned int context, int sent);
int final_maxfragmentlen(SSL_CONNECTION *s, unsigned int context, int sent);
int final_ec_pt_formats(SSL_CONNECTION *s, unsigned int context, int sent);
int final_alpn(SSL_CONNECTION *s, unsigned int context, int sent);
// Absence matters here: a client must abort if a resumed session used extended_master_secret and
// the new ServerHello lacks it. No parser runs for an extension that did not come, so this belongs
// in a final callback.
int final_ems(SSL_CONNECTION *s, unsigned int context, int sent);
int final_sig_algs(SSL_CONNECTION *s, unsigned int context, int sent);
int final_supported_versions(SSL_CONNECTION *s, unsigned int context, int sent);
// A missing usable share need not end the handshake, since a TLS 1.3 server may ask for another
// group with a HelloRetryRequest. That choice depends on the group list as well as on the shares,
// so it has to wait until both are parsed.
int final_key_share(SSL_CONNECTION *s, unsigned int context, int sent);
// Early data is tied to the first PSK offered, yet early_data (25) stands before psk (28) in the
// table. In index order its own parser would run too soon to settle this.
int final_early_data(SSL_CONNECTION *s, unsigned int context, int sent);
// A ClientHello with pre_shared_key must also carry psk_key_exchange_modes. Such a rule between
// two extensions can be checked once the whole block has been read.
int final_psk(SSL_CONNECTION *s, unsigned int context, int sent);

// compress_certificate: never sent (no compression algorithm is built);
// the parser accepts what comes without using it.
EXT_RETURN tls_construct_compress_certificate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                              size_t chainidx);
int tls_parse_compress_certificate(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

// --- the client's constructors and parsers (ssl/statem/clnt_ext*.cc) ---
EXT_RETURN tls_construct_ctos_renegotiate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx);
EXT_RETURN tls_construct_ctos_server_name(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx);
EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_ctos_srp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_ec_pt_formats(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx);
EXT_RETURN tls_construct_ctos_supported_groups(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
// An extension with an empty body is a valid result here: it tells the server that the client
// accepts tickets but has none to present.
EXT_RETURN tls_construct_ctos_session_ticket(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_ctos_status_request(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_ctos_npn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_alpn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_use_srtp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_etm(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_sct(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_ems(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                                  size_t chainidx);
// The word client in this name says whose certificate is negotiated, while ctos gives the
// direction. A client therefore sends both this extension and server_cert_type.
EXT_RETURN tls_construct_ctos_client_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
EXT_RETURN tls_construct_ctos_server_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
// Shared by both roles (the server writes it into a CertificateRequest).
EXT_RETURN tls_construct_ctos_sig_algs(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// In TLS 1.3 the real version offer travels here, because the version field of the ClientHello
// itself stays at the TLS 1.2 value.
EXT_RETURN tls_construct_ctos_supported_versions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                                 size_t chainidx);
EXT_RETURN tls_construct_ctos_psk_kex_modes(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx);
EXT_RETURN tls_construct_ctos_key_share(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                        size_t chainidx);
// A cookie is an echo of the one in a HelloRetryRequest, so a first ClientHello has none to send.
EXT_RETURN tls_construct_ctos_cookie(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_ctos_early_data(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                         size_t chainidx);
// The amount of padding depends on the length of the message, so the other extensions must already
// be written and room for a following psk taken into account.
EXT_RETURN tls_construct_ctos_padding(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// Has to come last. Each binder covers the ClientHello up to the binder list, including length
// fields that count the binders, so any later change to that part would invalidate them.
EXT_RETURN tls_construct_ctos_psk(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

int tls_parse_stoc_renegotiate(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_server_name(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_maxfragmentlen(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_ec_pt_formats(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_session_ticket(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// The layout depends on the version: up to TLS 1.2 the body is empty and the response follows in a
// message of its own, while TLS 1.3 puts the response into the extension block of a certificate
// entry.
int tls_parse_stoc_status_request(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_npn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_alpn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_use_srtp(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_etm(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_sct(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_ems(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_client_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_server_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// Fixes the version against which the contexts of the other extensions in the same message are
// judged, so its result is needed before theirs.
int tls_parse_stoc_supported_versions(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// The context selects the layout: a HelloRetryRequest carries just the two-byte group wanted, a
// ServerHello the group followed by the server's key.
int tls_parse_stoc_key_share(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_stoc_cookie(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// In EncryptedExtensions the body is empty and means acceptance. In a NewSessionTicket it is a
// four-byte limit on the amount of early data.
int tls_parse_stoc_early_data(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// The server answers with the index of the identity it chose, counted from zero: with two
// identities offered, 0 and 1 are valid and 2 is not.
int tls_parse_stoc_psk(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

// --- the server's parsers and constructors (ssl/statem/srvr_ext*.cc) ---
int tls_parse_ctos_renegotiate(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_server_name(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_maxfragmentlen(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_srp(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_ec_pt_formats(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_supported_groups(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_session_ticket(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_status_request(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_npn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_alpn(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_use_srtp(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_etm(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_ems(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// Shared by both roles (a client reads them from a CertificateRequest).
int tls_parse_ctos_sig_algs_cert(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_sig_algs(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_post_handshake_auth(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_client_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_server_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_psk_kex_modes(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_key_share(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_cookie(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_early_data(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
int tls_parse_ctos_psk(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

EXT_RETURN tls_construct_stoc_renegotiate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx);
EXT_RETURN tls_construct_stoc_server_name(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                          size_t chainidx);
EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx);
EXT_RETURN tls_construct_stoc_supported_groups(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
EXT_RETURN tls_construct_stoc_session_ticket(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_stoc_status_request(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_stoc_next_proto_neg(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                             size_t chainidx);
EXT_RETURN tls_construct_stoc_alpn(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_stoc_use_srtp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// Encrypt-then-MAC applies to block ciphers in CBC mode, so whether to answer depends on the
// cipher suite, which must be chosen by then.
EXT_RETURN tls_construct_stoc_etm(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_stoc_ems(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
EXT_RETURN tls_construct_stoc_client_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
EXT_RETURN tls_construct_stoc_server_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                               size_t chainidx);
EXT_RETURN tls_construct_stoc_supported_versions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                                 size_t chainidx);
EXT_RETURN tls_construct_stoc_key_share(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                        size_t chainidx);
EXT_RETURN tls_construct_stoc_cookie(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);
// Goes from server to client, and has neither a ctos constructor nor a parser among these
// declarations.
EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                            size_t chainidx);
EXT_RETURN tls_construct_stoc_early_data(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                         size_t chainidx);
EXT_RETURN tls_construct_stoc_psk(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

// --- custom extensions (ssl/statem/extensions_cust.cc) ---
int add_custom_ext_intern(SSL_CTX *ctx, CUSTOM_EXT_METHODS *exts, ENDPOINT role, unsigned int ext_type,
                          unsigned int context, SSL_custom_ext_add_cb_ex add_cb, SSL_custom_ext_free_cb_ex free_cb,
                          void *add_arg, SSL_custom_ext_parse_cb_ex parse_cb, void *parse_arg);
// Accepts the older callback types, which an entry cannot hold directly; the two wrap records
// above carry them.
int add_old_custom_ext(SSL_CTX *ctx, ENDPOINT role, unsigned int ext_type, unsigned int context,
                       custom_ext_add_cb add_cb, custom_ext_free_cb free_cb, void *add_arg,
                       custom_ext_parse_cb parse_cb, void *parse_arg);
// Besides the entry, idx can report its position j, from which the collected slot 29 + j follows.
CUSTOM_EXT_METHOD *custom_ext_find(const CUSTOM_EXT_METHODS *exts, ENDPOINT role, unsigned int ext_type, size_t *idx);
void custom_ext_init(CUSTOM_EXT_METHODS *meths);
// Covers the whole list of custom entries in one call, so it returns a plain int instead of the
// per-extension EXT_RETURN. maxversion has the same role as in should_add_extension.
int custom_ext_add(SSL_CONNECTION *s, int context, WPACKET *pkt, X509 *x, size_t chainidx, int maxversion);
int custom_ext_parse(SSL_CONNECTION *s, unsigned int context, unsigned int ext_type, const unsigned char *ext_data,
                     size_t ext_size, X509 *x, size_t chainidx);
void custom_ext_copy_flags(CUSTOM_EXT_METHODS *dst, const CUSTOM_EXT_METHODS *src);
// The destination comes first. Wrap records belong to their registration, so a copied list needs
// its own, or freeing both lists would release the same memory twice.
int custom_exts_copy(CUSTOM_EXT_METHODS *dst, const CUSTOM_EXT_METHODS *src);
void custom_exts_free(CUSTOM_EXT_METHODS *exts);

// --- certificate chains, raw public keys and CA names (ssl/statem/statem_certs.cc) ---
int ssl3_output_cert_chain(SSL_CONNECTION *s, WPACKET *pkt, CERT_PKEY *cpk, int for_comp);
// Needs the connection as well as the certificate, because in TLS 1.3 each certificate is followed
// by its own extension block.
int ssl_add_cert_to_wpacket(SSL_CONNECTION *s, WPACKET *pkt, X509 *x, int chain, int for_comp);
int tls_output_rpk(SSL_CONNECTION *sc, WPACKET *pkt, CERT_PKEY *cpk);
// Hands the key back through peer_rpk, whereas parse_ca_names below has no output argument and
// leaves its result on the connection.
int tls_process_rpk(SSL_CONNECTION *sc, PACKET *pkt, EVP_PKEY **peer_rpk);
// Borrowed: the session's raw peer key, else its peer certificate's key.
EVP_PKEY *tls_get_peer_pkey(const SSL_CONNECTION *sc);
// The list is returned as const: callers may read it and pass it to construct_ca_names, but must
// not alter or free it.
const KORVANE_STACK_OF(X509_NAME) * get_ca_names(SSL_CONNECTION *s);
int construct_ca_names(SSL_CONNECTION *s, const KORVANE_STACK_OF(X509_NAME) * ca_sk, WPACKET *pkt);
int parse_ca_names(SSL_CONNECTION *s, PACKET *pkt);
// Takes pointers to the elements, not the elements themselves, as the comparison function of a
// sorted stack must.
int ca_dn_cmp(const X509_NAME *const *a, const X509_NAME *const *b);
EXT_RETURN tls_construct_certificate_authorities(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                                 size_t chainidx);
// One constructor and one parser serve both directions, so their names carry neither ctos nor
// stoc, and context tells a ClientHello from a CertificateRequest.
int tls_parse_certificate_authorities(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx);

}  // extern "C"

#endif
