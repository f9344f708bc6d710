// The client's extensions of the TLS 1.2 era without lists to negotiate:
// the bytes each constructor writes, or that it writes nothing, and the
// answers each parser takes or refuses.
#include <gtest/gtest.h>

#include "include/korvane/crypto_str.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"

namespace {

using namespace qtest::clnt_kex;

using Constructor = EXT_RETURN (*)(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t);
using Parser = int (*)(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t);

// A CBC suite has a separate MAC step, which the encrypt-then-MAC test at the end of the file
// relies on; the GCM suite it is compared with has none.
constexpr const char *kCbc = "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256";

// The extension a constructor wrote (type, length, body), empty when it
// sent none; *ret is its result.
Bytes written(Constructor f, Client &c, EXT_RETURN *ret) {
  // The packet grows inside this buffer, which belongs to the helper. The bytes are copied into
  // the result before the buffer is freed.
  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  EXPECT_EQ(wpacket_init(&pkt, buf), 1);
  *ret = f(c.get(), &pkt, EXT_CTX_CLIENT_HELLO, nullptr, 0);
  size_t n = 0;
  Bytes out;
  // EXTRET_NOT_SENT takes this branch too, so a constructor that reports nothing sent but still
  // wrote bytes shows up as a non-empty result. The byte count covers the whole extension, its
  // four header bytes included. After a failure the packet is half built, so it is cleaned up and
  // the result stays empty.
  if (*ret != EXTRET_FAIL && wpacket_get_total_written(&pkt, &n) && wpacket_finish(&pkt))
    out.assign(reinterpret_cast<unsigned char *>(buf->data), reinterpret_cast<unsigned char *>(buf->data) + n);
  else
    wpacket_cleanup(&pkt);
  BUF_MEM_free(buf);
  return out;
}

// Returns the parser's raw result and leaves the alert and the error queue for the caller to
// inspect. The packet is a view into body, so body must live until the parser returns. Certificate
// and chain index are passed as null and 0, and the default context is the ServerHello of TLS 1.2.
int parsed(Parser f, Client &c, const Bytes &body, unsigned int context = EXT_CTX_TLS1_2_SERVER_HELLO) {
  PACKET pkt;
  EXPECT_EQ(packet_buf_init(&pkt, body.data(), body.size()), 1);
  return f(c.get(), &pkt, context, nullptr, 0);
}

// A client of TLS 1.2 at most that offers no ECDHE or ECDSA suite.
void no_ec_suites(Client &c) {
  // The configured maximum and the maximum in the handshake's temporary state are lowered
  // together, so code that reads either one sees TLS 1.2.
  c->max_proto_version = TLS1_2_VERSION;
  c->s3.tmp.max_ver = TLS1_2_VERSION;
  // This suite uses RSA key exchange, so nothing in the list calls for a curve. The version limit
  // above matters as well, because a cipher list set this way does not cover the TLS 1.3 suites.
  // ASSERT_EQ leaves just this helper, not the test that called it, and it compiles only in a
  // function returning void.
  ASSERT_EQ(SSL_set_cipher_list(c.ssl(), "AES128-GCM-SHA256"), 1);
}

// A client of TLS 1.2 at most whose only EC suite needs a pre-shared key:
// the suite is one it could offer only with a PSK callback.
void only_ecdhe_psk(Client &c) {
  c->max_proto_version = TLS1_2_VERSION;
  c->s3.tmp.max_ver = TLS1_2_VERSION;
  // The second suite needs neither a curve nor a pre-shared key, so the client still has something
  // to offer when the first is ruled out for want of a callback.
  ASSERT_EQ(SSL_set_cipher_list(c.ssl(), "ECDHE-PSK-AES128-CBC-SHA256:AES128-GCM-SHA256"), 1);
}
// Registering the callback is what matters to the rows that use it. A return of 0 means that no
// key was found.
unsigned int no_psk(SSL *, const char *, char *, unsigned int, unsigned char *, unsigned int) { return 0; }
void ecdhe_psk_with_callback(Client &c) {
  // Differs from only_ecdhe_psk in nothing but the callback, so the two point format rows that use
  // these helpers show its effect alone: nothing is sent without it and eight bytes are sent with
  // it.
  only_ecdhe_psk(c);
  SSL_set_psk_client_callback(c.ssl(), no_psk);
}

// A responder named by its key hash and a nonce request extension, as
// DER (RFC 6960 sections 4.2.1 and 4.4.1).
const Bytes kResponderId = cat({{0xA2, 0x16, 0x04, 0x14}, Bytes(20, 0x5A)});
const Bytes kNonceExtensions = {0x30, 0x13, 0x30, 0x11, 0x06, 0x09, 0x2B, 0x06, 0x01, 0x05, 0x05,
                                0x07, 0x30, 0x01, 0x02, 0x04, 0x04, 0x04, 0x02, 0x01, 0x02};

// Parses both DER constants into the connection's OCSP fields. The stack takes the parsed id and
// the connection takes the stack and the extensions, so nothing is freed here.
void with_responder_and_nonce(Client &c) {
  c->ext.status_type = TLSEXT_STATUSTYPE_ocsp;
  const unsigned char *p = kResponderId.data();
  OCSP_RESPID *id = d2i_OCSP_RESPID(nullptr, &p, static_cast<long>(kResponderId.size()));
  ASSERT_NE(id, nullptr);
  c->ext.ocsp.ids = sk_OCSP_RESPID_new_null();
  ASSERT_GT(sk_OCSP_RESPID_push(c->ext.ocsp.ids, id), 0);
  // The first d2i call moved p to the end of the responder id, so p has to be pointed at the
  // second constant before it is used again.
  p = kNonceExtensions.data();
  c->ext.ocsp.exts = d2i_X509_EXTENSIONS(nullptr, &p, static_cast<long>(kNonceExtensions.size()));
  ASSERT_NE(c->ext.ocsp.exts, nullptr);
}

// Type 1, the ids with a 2-byte total and each with its own 2-byte
// length, the extensions with a 2-byte length.
Bytes status_request_with_responder_and_nonce() {
  // The responder id is 4 + 20 = 24 bytes, which gives an id list of 2 + 24 = 26. The request
  // extensions take 21 bytes. The whole body is therefore 1 + 2 + 26 + 2 + 21 = 52, the length in
  // the header. A change to either constant has to be carried into these numbers.
  return cat({{0, 5, 0, 52, 1, 0, 26, 0, 24}, kResponderId, {0, 21}, kNonceExtensions});
}

// Each row prepares a client of its own, runs one constructor and compares the complete extension.
// For server_name and the host "a.b" the name entry is 1 + 2 + 3 = 6 bytes, and the list length in
// front of it makes the extension 8 bytes long.
TEST(ClientExtensions, Constructors) {
  struct Row {
    const char *name;
    Constructor f;
    // A plain function pointer is enough because the lambdas capture nothing, and it lets named
    // helpers such as no_ec_suites stand in the same column.
    void (*set)(Client &c);
    EXT_RETURN ret;
    // Stays empty in rows that send nothing. It is not compared when the expected result is
    // EXTRET_FAIL.
    Bytes out;
  } const rows[] = {
      {"renegotiation_info, minimum TLS 1.1: an empty value", tls_construct_ctos_renegotiate,
       [](Client &c) { c->min_proto_version = TLS1_1_VERSION; }, EXTRET_SENT, {0xFF, 0x01, 0, 1, 0}},
      {"renegotiation_info, minimum TLS 1.0: the suite signals instead", tls_construct_ctos_renegotiate,
       [](Client &c) {
         // Level 0 goes with the TLS 1.0 minimum because a higher security level can rule that
         // version out, and then the signalling suite would no longer replace the extension.
         c->min_proto_version = TLS1_VERSION;
         SSL_set_security_level(c.ssl(), 0);
       },
       EXTRET_NOT_SENT, {}},
      {"renegotiation_info, renegotiating: the previous Finished", tls_construct_ctos_renegotiate,
       [](Client &c) {
         // The previous Finished is a raw buffer with a separate length, so both must be set.
         // Three bytes give an extension of length 4: the one-byte inner length and then the data.
         c->renegotiate = 1;
         memcpy(c->s3.previous_client_finished, "\x0a\x0b\x0c", 3);
         c->s3.previous_client_finished_len = 3;
       },
       EXTRET_SENT, {0xFF, 0x01, 0, 4, 3, 0x0a, 0x0b, 0x0c}},
      {"server_name", tls_construct_ctos_server_name, [](Client &c) { c->ext.hostname = KRVN_strdup("a.b"); },
       EXTRET_SENT, {0, 0, 0, 8, 0, 6, 0, 0, 3, 'a', '.', 'b'}},
      {"server_name, no host", tls_construct_ctos_server_name, [](Client &) {}, EXTRET_NOT_SENT, {}},
      {"max_fragment_length", tls_construct_ctos_maxfragmentlen, [](Client &c) { c->ext.max_fragment_len_mode = 2; },
       EXTRET_SENT, {0, 1, 0, 1, 2}},
      {"SRP login", tls_construct_ctos_srp, [](Client &c) { c->srp_ctx.login = KRVN_strdup("ab"); }, EXTRET_SENT,
       {0, 12, 0, 3, 2, 'a', 'b'}},
      {"SRP, empty login", tls_construct_ctos_srp, [](Client &c) { c->srp_ctx.login = KRVN_strdup(""); },
       EXTRET_FAIL, {}},
      {"encrypt_then_mac", tls_construct_ctos_etm, [](Client &) {}, EXTRET_SENT, {0, 22, 0, 0}},
      {"encrypt_then_mac, refused by option", tls_construct_ctos_etm,
       [](Client &c) { SSL_set_options(c.ssl(), uint64_t{1} << 19); }, EXTRET_NOT_SENT, {}},
      {"extended_master_secret", tls_construct_ctos_ems, [](Client &) {}, EXTRET_SENT, {0, 23, 0, 0}},
      {"signed_certificate_timestamp, no callback", tls_construct_ctos_sct, [](Client &) {}, EXTRET_NOT_SENT, {}},
      {"post_handshake_auth", tls_construct_ctos_post_handshake_auth, [](Client &c) { c->pha_enabled = 1; },
       EXTRET_SENT, {0, 49, 0, 0}},
      {"server_certificate_type", tls_construct_ctos_server_cert_type,
       [](Client &c) {
         // The length is given explicitly because the second certificate type is a zero byte,
         // where a string function would stop. The field gets a heap copy, not a pointer to the
         // literal.
         c->server_cert_type = static_cast<unsigned char *>(KRVN_memdup("\x02\x00", 2));
         c->server_cert_type_len = 2;
       },
       EXTRET_SENT, {0, 20, 0, 3, 2, 2, 0}},
      {"session_ticket, first connection: empty", tls_construct_ctos_session_ticket, [](Client &) {}, EXTRET_SENT,
       {0, 35, 0, 0}},
      {"session_ticket, tickets off", tls_construct_ctos_session_ticket,
       [](Client &c) { SSL_set_options(c.ssl(), SSL_OP_NO_TICKET); }, EXTRET_NOT_SENT, {}},
      {"ALPN", tls_construct_ctos_alpn,
       [](Client &c) {
         // The list is in wire form, one length byte and then the name, so "h2" takes three bytes.
         // With the two-byte list length in front the extension is 5 bytes long.
         c->ext.alpn = static_cast<unsigned char *>(KRVN_memdup("\x02h2", 3));
         c->ext.alpn_len = 3;
       },
       EXTRET_SENT, {0, 16, 0, 5, 0, 3, 2, 'h', '2'}},
      {"status_request", tls_construct_ctos_status_request,
       [](Client &c) { c->ext.status_type = TLSEXT_STATUSTYPE_ocsp; }, EXTRET_SENT, {0, 5, 0, 5, 1, 0, 0, 0, 0}},
      {"status_request with a responder id and request extensions", tls_construct_ctos_status_request,
       with_responder_and_nonce, EXTRET_SENT, status_request_with_responder_and_nonce()},
      {"signature_algorithms below TLS 1.2", tls_construct_ctos_sig_algs,
       [](Client &c) { c->client_version = TLS1_1_VERSION; }, EXTRET_NOT_SENT, {}},

      {"point formats", tls_construct_ctos_ec_pt_formats, [](Client &) {}, EXTRET_SENT, {0, 11, 0, 4, 3, 0, 1, 2}},
      {"point formats, TLS 1.2 without EC suites", tls_construct_ctos_ec_pt_formats, no_ec_suites, EXTRET_NOT_SENT,
       {}},
      {"supported_groups, TLS 1.2 without EC suites", tls_construct_ctos_supported_groups, no_ec_suites,
       EXTRET_NOT_SENT, {}},
      {"point formats, TLS 1.2, an ECDHE-PSK suite without a PSK callback", tls_construct_ctos_ec_pt_formats,
       only_ecdhe_psk, EXTRET_NOT_SENT, {}},
      {"point formats, TLS 1.2, an ECDHE-PSK suite with a PSK callback", tls_construct_ctos_ec_pt_formats,
       ecdhe_psk_with_callback, EXTRET_SENT, {0, 11, 0, 4, 3, 0, 1, 2}},
  };
  // A row's set-up has to run before ssl_set_client_disabled, because that call works out the
  // usable versions and suites from the limits, cipher list and callbacks the row has put in
  // place.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(TLS_any_version_client_method(), TLS1_2_VERSION, kCbc);
    r.set(c);
    // the suites' version range and what the client cannot use, as the
    // ClientHello sets them first
    ASSERT_EQ(ssl_set_client_disabled(c.get()), 1);
    EXT_RETURN ret = EXTRET_FAIL;
    const Bytes out = written(r.f, c, &ret);
    EXPECT_EQ(ret, r.ret);
    // A failed constructor may leave a partial extension behind, so the alert is checked instead
    // of the bytes.
    if (ret == EXTRET_FAIL) {
      EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
      continue;
    }
    EXPECT_EQ(out, r.out);
  }
}

// No ClientHello is built in these tests, so the mark that ALPN was sent is set by hand. Without
// it the parser refuses the answer with an unsupported_extension alert, as the row "ALPN not
// offered" shows, and never gets to compare protocols.
void offer_h2(Client &c) {
  c->ext.alpn = static_cast<unsigned char *>(KRVN_memdup("\x02h2", 3));
  c->ext.alpn_len = 3;
  c->s3.alpn_sent = 1;
}

// A refusal has three parts and each row checks them all: the parser returns 0, the connection
// holds the alert for the peer, and the reason is on the error queue.
TEST(ClientExtensions, ParserRefusals) {
  struct Row {
    const char *name;
    Parser f;
    void (*set)(Client &c);
    Bytes body;
    int alert;
    int reason;
  } const rows[] = {
      {"renegotiation_info with bytes on a first handshake", tls_parse_stoc_renegotiate, [](Client &) {}, {1, 0xAA},
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_RENEGOTIATION_MISMATCH},
      {"renegotiation_info length beyond the body", tls_parse_stoc_renegotiate, [](Client &) {}, {2, 0},
       SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR},
      {"renegotiation_info empty", tls_parse_stoc_renegotiate, [](Client &) {}, {}, SSL_AD_DECODE_ERROR,
       SSL_R_RENEGOTIATION_ENCODING_ERR},
      {"max_fragment_length 2 after 1", tls_parse_stoc_maxfragmentlen,
       [](Client &c) { c->ext.max_fragment_len_mode = 1; }, {2}, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH},
      {"max_fragment_length of two bytes", tls_parse_stoc_maxfragmentlen,
       [](Client &c) { c->ext.max_fragment_len_mode = 1; }, {1, 1}, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      {"server_name not asked for", tls_parse_stoc_server_name, [](Client &) {}, {}, SSL_AD_INTERNAL_ERROR,
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"server_name with a body", tls_parse_stoc_server_name, [](Client &c) { c->ext.hostname = KRVN_strdup("h"); },
       {0}, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      {"SCT without callback or custom extension", tls_parse_stoc_sct, [](Client &) {}, {0, 0},
       SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION},
      {"certificate type not offered", tls_parse_stoc_server_cert_type,
       [](Client &c) {
         // The offer holds just type 2, so the answer 0 is well formed but was not offered. The
         // GOOD state marks the offer as made. The next row leaves that state alone and is refused
         // with SSL_R_BAD_EXTENSION instead of SSL_R_BAD_VALUE.
         c->server_cert_type = static_cast<unsigned char *>(KRVN_memdup("\x02", 1));
         c->server_cert_type_len = 1;
         c->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
       },
       {0}, SSL_AD_DECODE_ERROR, SSL_R_BAD_VALUE},
      {"certificate type never asked for", tls_parse_stoc_client_cert_type, [](Client &) {}, {2}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"ALPN not offered", tls_parse_stoc_alpn, [](Client &) {}, {0, 3, 2, 'h', '2'}, SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"ALPN protocol not offered", tls_parse_stoc_alpn, offer_h2, {0, 3, 2, 'h', '3'}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"ALPN of two names", tls_parse_stoc_alpn, offer_h2, {0, 6, 2, 'h', '2', 2, 'h', '2'}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"status_request with a body in TLS 1.2", tls_parse_stoc_status_request,
       [](Client &c) { c->ext.status_type = TLSEXT_STATUSTYPE_ocsp; }, {1}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"status_request not asked for", tls_parse_stoc_status_request, [](Client &) {}, {}, SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"session_ticket with a body", tls_parse_stoc_session_ticket, [](Client &) {}, {1}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"session_ticket with tickets off", tls_parse_stoc_session_ticket,
       [](Client &c) { SSL_set_options(c.ssl(), SSL_OP_NO_TICKET); }, {}, SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"NPN without a selection callback", tls_parse_stoc_npn, [](Client &) {}, {2, 'h', '2'},
       SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION},
      {"empty point formats", tls_parse_stoc_ec_pt_formats, [](Client &) {}, {0}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
      {"point formats longer than the body", tls_parse_stoc_ec_pt_formats, [](Client &) {}, {2, 0}, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A new client per row keeps the alert and the settings of one refusal out of the next.
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kCbc);
    r.set(c);
    EXPECT_EQ(parsed(r.f, c, r.body), 0);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_TRUE(queued(r.reason));
  }
}

// Registering it is what makes the SCT parser accept a list. The matching row in ParserRefusals
// has no callback and gets an unsupported_extension alert.
int ct_cb(const CT_POLICY_EVAL_CTX *, const KORVANE_STACK_OF(SCT) *, void *) { return 1; }

// All steps share one client, so state builds up from one parser to the next. Each step first sets
// the field that counts as having asked for the extension, and the empty error queue at the end
// speaks for all of them.
TEST(ClientExtensions, ParserResults) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kCbc);
  // The single zero byte is an inner length of 0, the right answer on a first handshake, where
  // there is no earlier Finished to repeat.
  EXPECT_EQ(parsed(tls_parse_stoc_renegotiate, c, {0}), 1);
  EXPECT_EQ(c->s3.send_connection_binding, 1);

  // The server must answer with the mode that was asked for; the accepted mode is then recorded in
  // the session.
  c->ext.max_fragment_len_mode = 3;
  EXPECT_EQ(parsed(tls_parse_stoc_maxfragmentlen, c, {3}), 1);
  EXPECT_EQ(c->session->ext.max_fragment_len_mode, 3);

  // The server's answer is empty and merely confirms the name, so the name stored in the session
  // comes from the client's own setting.
  c->ext.hostname = KRVN_strdup("host.test");
  EXPECT_EQ(parsed(tls_parse_stoc_server_name, c, {}), 1);
  EXPECT_STREQ(c->session->ext.hostname, "host.test");

  // an empty SCT list is a list, not a failed copy
  c->ct_validation_callback = ct_cb;
  EXPECT_EQ(parsed(tls_parse_stoc_sct, c, {}), 1);
  EXPECT_EQ(c->ext_scts_len, 0);
  // The second list replaces the first; the stored length is 3 and nothing of the earlier call
  // remains.
  EXPECT_EQ(parsed(tls_parse_stoc_sct, c, {1, 2, 3}), 1);
  EXPECT_EQ(Bytes(c->ext_scts, c->ext_scts + c->ext_scts_len), (Bytes{1, 2, 3}));

  // Two types are offered and the server answers with a single one, which becomes the negotiated
  // type.
  c->client_cert_type = static_cast<unsigned char *>(KRVN_memdup("\x02\x00", 2));
  c->client_cert_type_len = 2;
  c->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
  EXPECT_EQ(parsed(tls_parse_stoc_client_cert_type, c, {2}), 1);
  EXPECT_EQ(c->negotiated_client_cert_type, 2);

  // a protocol other than the session's: the handshake goes on, early
  // data does not
  offer_h2(c);
  // Preset to 1 so that the parser's clearing of it is visible. The session has no protocol
  // recorded yet, so "h2" counts as a different one.
  c->ext.early_data_ok = 1;
  EXPECT_EQ(parsed(tls_parse_stoc_alpn, c, {0, 3, 2, 'h', '2'}), 1);
  EXPECT_EQ(Bytes(c->s3.alpn_selected, c->s3.alpn_selected + c->s3.alpn_selected_len), (Bytes{'h', '2'}));
  EXPECT_EQ(c->ext.early_data_ok, 0);
  EXPECT_EQ(c->session->ext.alpn_selected_len, 2u);

  // An empty ticket extension is the server's promise of a ticket later in the handshake, hence
  // ticket_expected.
  EXPECT_EQ(parsed(tls_parse_stoc_session_ticket, c, {}), 1);
  EXPECT_EQ(c->ticket_expected, 1);
  // The first byte is the length of the list and is not stored, which leaves two formats.
  EXPECT_EQ(parsed(tls_parse_stoc_ec_pt_formats, c, {2, 0, 1}), 1);
  EXPECT_EQ(c->ext.peer_ecpointformats_len, 2u);

  // The flag is kept twice: on the handshake, and on the session, where a later resumption can
  // find it.
  EXPECT_EQ(parsed(tls_parse_stoc_ems, c, {}), 1);
  EXPECT_NE(c->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS, 0u);
  EXPECT_NE(c->session->flags & SSL_SESS_FLAG_EXTMS, 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(ClientExtensions, SupportedGroupsOfferedInOrder) {
  Client c(TLS_any_version_client_method(), TLS1_2_VERSION, kCbc);
  // The expected bytes keep the configured order, group 23 for P-256 and then 29 for X25519, not
  // numeric preference or a built-in order. Two groups take 4 bytes and the list length 2 more, so
  // the extension length is 6.
  ASSERT_EQ(tls1_set_groups_list(c.ctx(), &c->ext.supportedgroups, &c->ext.supportedgroups_len, "P-256:X25519"), 1);
  ASSERT_EQ(ssl_set_client_disabled(c.get()), 1);  // as the ClientHello's suite list does first
  EXT_RETURN ret = EXTRET_FAIL;
  EXPECT_EQ(written(tls_construct_ctos_supported_groups, c, &ret), (Bytes{0, 10, 0, 6, 0, 4, 0, 23, 0, 29}));
  EXPECT_EQ(ret, EXTRET_SENT);
}

// The parser accepts the server's empty answer in all three rows; what differs is whether use_etm
// gets set. A GCM suite has no separate MAC to reorder, and the option bit in the last row is the
// one that stops the constructor from offering the extension in the Constructors test.
TEST(ClientExtensions, EncryptThenMacOnlyWhereTheSuiteHasAMacStep) {
  struct Row {
    const char *suite;
    uint64_t options;
    int use_etm;
  } const rows[] = {
      {kCbc, 0, 1},
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0, 0},
      {kCbc, uint64_t{1} << 19, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.suite);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, r.suite);
    SSL_set_options(c.ssl(), r.options);
    EXPECT_EQ(parsed(tls_parse_stoc_etm, c, {}), 1);
    EXPECT_EQ(c->use_etm, r.use_etm);
  }
}

}  // namespace
