// The server's extension constructors: each case sets up what the parsers
// and the ClientHello left, and the bytes written (or none) are held
// against tests/vectors/ssl/srvr_ext/construct.txt. Then the refusals and
// the state the constructors change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "include/korvane/sslerr.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/srvr_ext/srvr_ext_support.h"

namespace {

using namespace qtest::srvr_ext;

// Runs the server's extension constructors one at a time on connections prepared by hand. setups()
// gives each named case a constructor, a function that puts the connection into the state the
// parsers would have left, and the version, message context and certificate position to call it
// with. The main test walks the vector file, finds the set-up by name, prepares a new Server,
// calls the constructor and compares the outcome, then checks that no set-up lacks a block in the
// file. The later tests look at what bytes cannot show: flags cleared, alerts and reasons on
// refusal, and a parser and constructor working in turn.
struct CaseSetup {
  ConstructFn fn;
  // Called on a new Server before the constructor; whatever it leaves unset keeps the value of a
  // new connection.
  std::function<void(Server &)> before;
  // The defaults suit a TLS 1.2 ServerHello. A TLS 1.3 case has to give both version and context,
  // since its extensions travel in other messages.
  int version = TLS1_2_VERSION;
  unsigned int context = EXT_CTX_TLS1_2_SERVER_HELLO;
  // Position in the certificate chain, 0 being the leaf.
  size_t chainidx = 0;
};

// The list is allocated with the library's allocator because the connection owns it. An old
// pointer is overwritten and not freed, so call this once per Server.
void set_groups(Server &s, std::initializer_list<uint16_t> ids) {
  s->ext.supportedgroups = static_cast<uint16_t *>(KRVN_malloc(ids.size() * sizeof(uint16_t)));
  std::copy(ids.begin(), ids.end(), s->ext.supportedgroups);
  s->ext.supportedgroups_len = ids.size();
}

// Returns whatever arg points to, so that one callback serves both the accepting and the declining
// case.
int npn_advertise(SSL *, const unsigned char **out, unsigned int *outlen, void *arg) {
  // Length-prefixed names, two of them in 6 bytes. Static, because only the pointer is handed back
  // and the constructor reads it after the call.
  static const unsigned char list[] = {2, 'h', '2', 2, 'h', '3'};
  *out = list;
  *outlen = sizeof list;
  return *static_cast<int *>(arg);
}
// The context keeps the address of one of these and the callback reads it later, so they need
// static storage.
int npn_ok = SSL_TLSEXT_ERR_OK, npn_noack = SSL_TLSEXT_ERR_NOACK;

// Everything except the id stays zero, so the id is all that a constructor can tell this suite by.
SSL_CIPHER gost_suite(bool with_bug_id) {
  SSL_CIPHER c{};
  c.id = with_bug_id ? 0x03000081 : 0x03000082;
  return c;
}
// Connections hold only a pointer to the suite, so it has to outlive each Server that uses it.
SSL_CIPHER kGostSuite = gost_suite(true);

// Raw public keys accepted and agreed for the client's or the own
// certificate, as the parsers leave them.
void agreed_raw_key(Server &s, bool client) {
  // A list of a single type. The setter says what this side accepts; the negotiated type and the
  // ctos state are then written directly, in place of the parser.
  const unsigned char rpk[] = {TLSEXT_cert_type_rpk};
  if (client) {
    ASSERT_EQ(SSL_set1_client_cert_type(s.ssl(), rpk, 1), 1);
    s->negotiated_client_cert_type = TLSEXT_cert_type_rpk;
    s->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
  } else {
    ASSERT_EQ(SSL_set1_server_cert_type(s.ssl(), rpk, 1), 1);
    s->negotiated_server_cert_type = TLSEXT_cert_type_rpk;
    s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD;
  }
}

// Finished values have 12 bytes in TLS 1.2. The two fills differ so that a swapped order shows in
// the bytes written.
const Bytes kFin1 = Bytes(12, 0xC1), kFin2 = Bytes(12, 0x5E);

// The keys must match the Case lines of the vector file exactly, as the test looks them up by
// name.
const std::map<std::string, CaseSetup> &setups() {
  // Built on the first call and shared afterwards. The test compares an iterator from one call
  // with end() from another, which is valid only because both come from the same map.
  static const std::map<std::string, CaseSetup> m = {
      {"renegotiate first handshake",
       {tls_construct_stoc_renegotiate, [](Server &s) { s->s3.send_connection_binding = 1; }}},
      {"renegotiate renegotiation", {tls_construct_stoc_renegotiate,
                                     [](Server &s) {
                                       s->s3.send_connection_binding = 1;
                                       // The flag is the same as in the first-handshake case; the
                                       // stored Finished values are what make this a
                                       // renegotiation.
                                       s.renegotiating(kFin1, kFin2);
                                     }}},
      {"renegotiate not secure", {tls_construct_stoc_renegotiate, [](Server &) {}}},
      {"server_name full TLS 1.2", {tls_construct_stoc_server_name, [](Server &s) { s->ext.servername_done = 1; }}},
      {"server_name resumed TLS 1.2", {tls_construct_stoc_server_name,
                                       [](Server &s) {
                                         s->ext.servername_done = 1;
                                         // Differs from the full handshake only in hit, which
                                         // marks a resumed session.
                                         s->hit = 1;
                                       }}},
      {"server_name resumed TLS 1.3",
       {tls_construct_stoc_server_name,
        [](Server &s) {
          s->ext.servername_done = 1;
          // The same two flags as in the TLS 1.2 case, so a different outcome can come only from
          // the version and the message.
          s->hit = 1;
        },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"max_fragment_length 2048",
       {tls_construct_stoc_maxfragmentlen, [](Server &s) { s->session->ext.max_fragment_len_mode = 3; }}},
      {"max_fragment_length not chosen", {tls_construct_stoc_maxfragmentlen, [](Server &) {}}},
      {"ec_point_formats ECDHE", {tls_construct_stoc_ec_pt_formats,
                                  [](Server &s) {
                                    s.set_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
                                    // One zero byte, the code of the uncompressed point format.
                                    s->ext.peer_ecpointformats = static_cast<unsigned char *>(KRVN_zalloc(1));
                                    s->ext.peer_ecpointformats_len = 1;
                                  }}},
      {"ec_point_formats RSA key exchange", {tls_construct_stoc_ec_pt_formats,
                                             [](Server &s) {
                                               // The client's formats are the same as in the ECDHE
                                               // case; only the key exchange of the suite differs.
                                               s.set_suite("TLS_RSA_WITH_AES_128_GCM_SHA256");
                                               s->ext.peer_ecpointformats =
                                                   static_cast<unsigned char *>(KRVN_zalloc(1));
                                               s->ext.peer_ecpointformats_len = 1;
                                             }}},
      // ffdhe2048 is listed in TLS 1.3, where it is a key-exchange group.
      {"supported_groups share of the first group",
       {tls_construct_stoc_supported_groups,
        [](Server &s) {
          set_groups(s, {23, 29, 256});
          // The share is for the group that leads the server's list, so there is no better group
          // to point the client to.
          s->s3.group_id = 23;
        },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"supported_groups share of another group",
       {tls_construct_stoc_supported_groups,
        [](Server &s) {
          set_groups(s, {23, 29, 256});
          // The same list, but the share is for its second group while the server would rather
          // have 23.
          s->s3.group_id = 29;
        },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"session_ticket expected", {tls_construct_stoc_session_ticket, [](Server &s) { s->ticket_expected = 1; }}},
      {"status_request TLS 1.2", {tls_construct_stoc_status_request, [](Server &s) { s->ext.status_expected = 1; }}},
      {"status_request in a CertificateRequest",
       {tls_construct_stoc_status_request, [](Server &s) { s->ext.status_expected = 1; }, TLS1_3_VERSION,
        EXT_CTX_TLS1_3_CERTIFICATE_REQUEST}},
      {"status_request TLS 1.3 second certificate",
       {tls_construct_stoc_status_request, [](Server &s) { s->ext.status_expected = 1; }, TLS1_3_VERSION,
        EXT_CTX_TLS1_3_CERTIFICATE, 1}},
      {"next_protocol_negotiation advertised", {tls_construct_stoc_next_proto_neg,
                                                [](Server &s) {
                                                  // Stands for the client's offer, which the parser
                                                  // would have recorded.
                                                  s->s3.npn_seen = 1;
                                                  SSL_CTX_set_next_protos_advertised_cb(s.ctx(), npn_advertise,
                                                                                        &npn_ok);
                                                }}},
      {"next_protocol_negotiation callback declines",
       {tls_construct_stoc_next_proto_neg,
        [](Server &s) {
          s->s3.npn_seen = 1;
          // The offer and the callback are as before, and only the callback's answer changes.
          SSL_CTX_set_next_protos_advertised_cb(s.ctx(), npn_advertise, &npn_noack);
        }}},
      {"alpn selected", {tls_construct_stoc_alpn,
                         [](Server &s) {
                           // Owned by the connection, hence the library's allocator. The name has
                           // no terminator; its length is kept beside it.
                           s->s3.alpn_selected = static_cast<unsigned char *>(KRVN_malloc(2));
                           memcpy(s->s3.alpn_selected, "h2", 2);
                           s->s3.alpn_selected_len = 2;
                         }}},
      {"use_srtp chosen", {tls_construct_stoc_use_srtp,
                           [](Server &s) {
                             // This setter returns 0 on success, the reverse of most calls here.
                             ASSERT_EQ(SSL_set_tlsext_use_srtp(s.ssl(), "SRTP_AES128_CM_SHA1_80"), 0);
                             // The chosen profile is borrowed from the connection's own list,
                             // where the single name given sits at index 0.
                             s->srtp_profile = sk_SRTP_PROTECTION_PROFILE_value(s->srtp_profiles, 0);
                           }}},
      {"encrypt_then_mac CBC suite", {tls_construct_stoc_etm,
                                      [](Server &s) {
                                        s->use_etm = 1;
                                        s.set_suite("TLS_RSA_WITH_AES_128_CBC_SHA");
                                      }}},
      {"encrypt_then_mac AES-GCM suite", {tls_construct_stoc_etm,
                                          [](Server &s) {
                                            // An AEAD suite has no separate MAC for
                                            // encrypt-then-MAC to reorder, so the flag must not
                                            // lead to an answer.
                                            s->use_etm = 1;
                                            s.set_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
                                          }}},
      {"extended_master_secret",
       {tls_construct_stoc_ems, [](Server &s) { s->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS; }}},
      {"supported_versions TLS 1.3",
       {tls_construct_stoc_supported_versions, [](Server &) {}, TLS1_3_VERSION, EXT_CTX_TLS1_3_SERVER_HELLO}},
      {"cryptopro block", {tls_construct_stoc_cryptopro_bug,
                           [](Server &s) {
                             s->s3.tmp.new_cipher = &kGostSuite;
                             // Suite and option are both needed; the next case keeps the suite and
                             // leaves the option off.
                             SSL_set_options(s.ssl(), SSL_OP_CRYPTOPRO_TLSEXT_BUG);
                           }}},
      {"cryptopro option off",
       {tls_construct_stoc_cryptopro_bug, [](Server &s) { s->s3.tmp.new_cipher = &kGostSuite; }}},
      {"client_certificate_type raw key",
       {tls_construct_stoc_client_cert_type,
        [](Server &s) {
          agreed_raw_key(s, true);
          // With this and the suite set, the server will ask for a client certificate. The next
          // case leaves both out, so the agreed type has no use.
          SSL_set_verify(s.ssl(), SSL_VERIFY_PEER, nullptr);
          s.set_suite("TLS_AES_128_GCM_SHA256");
        },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"client_certificate_type no certificate asked",
       {tls_construct_stoc_client_cert_type,
        [](Server &s) { agreed_raw_key(s, true); },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"server_certificate_type raw key",
       {tls_construct_stoc_server_cert_type,
        [](Server &s) { agreed_raw_key(s, false); },
        TLS1_3_VERSION, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
      {"server_certificate_type X.509",
       {tls_construct_stoc_server_cert_type,
        [](Server &s) { s->ext.server_cert_type_ctos = KRVN_CERT_TYPE_CTOS_GOOD; }, TLS1_3_VERSION,
        EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS}},
  };
  return m;
}

TEST(ServerConstruct, BytesOfEachCase) {
  const auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/srvr_ext/construct.txt");
  // Records which set-ups the file has reached, for the check in the other direction below.
  std::map<std::string, bool> covered;
  for (const auto &kat : cases) {
    const std::string &name = kat["Case"];
    SCOPED_TRACE(kat.where() + " " + name);
    auto it = setups().find(name);
    ASSERT_NE(it, setups().end()) << "no set-up";
    covered[name] = true;
    const CaseSetup &setup = it->second;
    // A new connection for each block, so that no flag or allocation carries over from the case
    // before.
    Server srv(setup.version);
    setup.before(srv);
    Bytes out;
    const auto o = srv.construct(setup.fn, &out, setup.context, nullptr, setup.chainidx);
    // -1 and 0 stand for no alert and no reason. They are expected for unsent extensions too,
    // since leaving one out is not an error.
    EXPECT_EQ(o.alert, -1);
    EXPECT_EQ(o.reason, 0);
    // The word means that no extension is written at all, which differs from one with an empty
    // body.
    if (kat["Out"] == "none") {
      EXPECT_EQ(o.ret, EXTRET_NOT_SENT);
    } else {
      EXPECT_EQ(o.ret, EXTRET_SENT);
      EXPECT_EQ(hex_of(out), hex_of(bytes(kat["Out"])));
    }
  }
  // Looking up a missing name inserts false, so a set-up without a block fails here instead of
  // going unnoticed.
  for (const auto &[name, setup] : setups()) EXPECT_TRUE(covered[name]) << name << " has no block in the file";
}

// What the constructors change besides the bytes: a flag that does not hold
// is cleared, and a certificate type that was not sent falls back to X.509.
TEST(ServerConstruct, StateLeftBehind) {
  Bytes out;
  {
    Server srv;
    srv->use_etm = 1;
    srv.set_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
    EXPECT_EQ(srv.construct(tls_construct_stoc_etm, &out).ret, EXTRET_NOT_SENT);
    // The client sees no answer and will not use encrypt-then-MAC, so the server must drop it as
    // well or the two would protect records differently.
    EXPECT_EQ(srv->use_etm, 0);
  }
  {
    Server srv;
    srv->ticket_expected = 1;
    // The option overrules the expectation left by the parser.
    SSL_set_options(srv.ssl(), SSL_OP_NO_TICKET);
    EXPECT_EQ(srv.construct(tls_construct_stoc_session_ticket, &out).ret, EXTRET_NOT_SENT);
    EXPECT_EQ(srv->ticket_expected, 0);
  }
  {
    Server srv(TLS1_3_VERSION);
    // Raw keys are agreed, but verification is not switched on, so no client certificate will be
    // asked for.
    agreed_raw_key(srv, true);
    EXPECT_EQ(srv.construct(tls_construct_stoc_client_cert_type, &out, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS).ret,
              EXTRET_NOT_SENT);
    // The client was never told of the raw key, so both sides have to stay with the default type.
    EXPECT_EQ(srv->negotiated_client_cert_type, TLSEXT_cert_type_x509);
    EXPECT_EQ(srv->ext.client_cert_type_ctos, KRVN_CERT_TYPE_CTOS_NONE);
  }
}

TEST(ServerConstruct, Refusals) {
  Bytes out;
  {
    // A client whose certificate types the server cannot take, asked for
    // a certificate.
    Server srv(TLS1_3_VERSION);
    SSL_set_verify(srv.ssl(), SSL_VERIFY_PEER, nullptr);
    srv.set_suite("TLS_AES_128_GCM_SHA256");
    // The state for a client whose offered types share nothing with the server's.
    srv->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_ERROR;
    const auto o = srv.construct(tls_construct_stoc_client_cert_type, &out, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS);
    EXPECT_EQ(o.ret, EXTRET_FAIL);
    EXPECT_EQ(o.alert, SSL_AD_UNSUPPORTED_CERTIFICATE);
    EXPECT_EQ(o.reason, SSL_R_BAD_EXTENSION);
  }
  {
    // The same client, when no certificate is asked for, is let through.
    Server srv(TLS1_3_VERSION);
    // Verification stays off here, and that alone turns the refusal into a silent omission.
    srv->ext.client_cert_type_ctos = KRVN_CERT_TYPE_CTOS_ERROR;
    EXPECT_EQ(srv.construct(tls_construct_stoc_client_cert_type, &out, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS).ret,
              EXTRET_NOT_SENT);
  }
  {
    // The constructor belongs to TLS 1.3 only. Reaching it on a TLS 1.2 connection is the server's
    // own mistake, hence internal_error and not an alert blaming the client.
    Server srv(TLS1_2_VERSION);
    const auto o = srv.construct(tls_construct_stoc_supported_versions, &out, EXT_CTX_TLS1_3_SERVER_HELLO);
    EXPECT_EQ(o.ret, EXTRET_FAIL);
    EXPECT_EQ(o.alert, SSL_AD_INTERNAL_ERROR);
    EXPECT_EQ(o.reason, ERR_R_INTERNAL_ERROR);
  }
}

// The next-protocol extension answers a first handshake's offer; the offer
// of a renegotiation is not taken, so nothing is advertised again.
TEST(ServerConstruct, NextProtocolOncePerConnection) {
  Server srv;
  SSL_CTX_set_next_protos_advertised_cb(srv.ctx(), npn_advertise, &npn_ok);
  PACKET empty;
  // The client's offer has no body, so an empty packet is a valid one.
  packet_buf_init(&empty, nullptr, 0);
  Bytes out;
  ASSERT_EQ(tls_parse_ctos_npn(srv.get(), &empty, EXT_CTX_CLIENT_HELLO, nullptr, 0), 1);
  EXPECT_EQ(srv.construct(tls_construct_stoc_next_proto_neg, &out).ret, EXTRET_SENT);
  EXPECT_EQ(srv->s3.npn_seen, 1);

  srv.renegotiating(kFin1, kFin2);
  // Cleared by hand, so that the flag would be set again only if the parser took the second offer.
  srv->s3.npn_seen = 0;
  // The parser still returns 1: the repeated offer is ignored, not refused.
  ASSERT_EQ(tls_parse_ctos_npn(srv.get(), &empty, EXT_CTX_CLIENT_HELLO, nullptr, 0), 1);
  EXPECT_EQ(srv.construct(tls_construct_stoc_next_proto_neg, &out).ret, EXTRET_NOT_SENT);
}

}  // namespace

namespace {

// The CertificateStatus body is the server flight's; until it is built the
// TLS 1.3 form of status_request has nothing to carry.
bool status_body_built() {
  // Tries the body builder on a throwaway connection, so the probe cannot disturb the Server under
  // test.
  Server probe(TLS1_3_VERSION);
  probe->ext.status_type = TLSEXT_STATUSTYPE_ocsp;
  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  wpacket_init(&pkt, buf);
  const bool built = tls_construct_cert_status_body(probe.get(), &pkt) == 1;
  // Closes the writer whether or not the body was built, and before the buffer it writes to is
  // freed.
  wpacket_cleanup(&pkt);
  BUF_MEM_free(buf);
  // A failed attempt may leave an error behind, which a later check could take for its own.
  ERR_clear_error();
  return built;
}

// In TLS 1.3 the stapled response rides in the leaf's certificate entry.
TEST(ServerConstruct, Tls13StatusInTheLeafEntry) {
  if (!status_body_built()) GTEST_SKIP() << "waiting: tls_construct_cert_status_body (issue 119)";
  Server srv(TLS1_3_VERSION);
  srv->ext.status_expected = 1;
  srv->ext.status_type = TLSEXT_STATUSTYPE_ocsp;
  // The response passes to the connection, so it is allocated with the library's allocator and not
  // freed here.
  srv->ext.ocsp.resp = static_cast<unsigned char *>(KRVN_malloc(3));
  memcpy(srv->ext.ocsp.resp, "\x30\x01\x00", 3);
  srv->ext.ocsp.resp_len = 3;
  Bytes out;
  EXPECT_EQ(srv.construct(tls_construct_stoc_status_request, &out, EXT_CTX_TLS1_3_CERTIFICATE, nullptr, 0).ret,
            EXTRET_SENT);
  // Extension type 5, then length 7: one byte of status type, three bytes of response length and
  // the 3-byte response.
  EXPECT_EQ(hex_of(out), "00050007" "01000003" "300100");
}

}  // namespace
