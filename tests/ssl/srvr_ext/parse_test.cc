// The server's parsers of the client's extensions, one table per extension:
// a body and the connection it meets, then what is kept or the refusal's
// alert and reason. And the NextProtocol message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/korvane/sslerr.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/srvr_ext/srvr_ext_support.h"

namespace {

using namespace qtest::srvr_ext;

// One row of a parser table. The trailing members have defaults, so a row can stop after the
// reason. A row that writes {} for a hook to reach a later member gets an empty std::function, not
// the default no-op, which is why run tests the hooks before calling them.
struct Case {
  const char *name;
  Bytes body;
  int alert;  // -1: accepted
  // Compared only when a refusal is expected; accepted rows put 0 here as a filler.
  int reason;
  std::function<void(Server &)> before = [](Server &) {};
  std::function<void(Server &)> after = [](Server &) {};
  // Rows run as TLS 1.2 unless they name a version, so a row about TLS 1.3 behaviour has to spell
  // out both hooks first.
  int version = TLS1_2_VERSION;
};

// Runs each row on a Server of its own, so nothing kept by one row can reach the next. The order
// is fixed: before prepares the connection, the parser reads the body, after inspects what is
// left.
void run(ParseFn fn, const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Server srv(c.version);
    if (c.before) c.before(srv);
    const auto o = srv.parse(fn, c.body);
    if (c.alert == -1)
      expect_ok(o);
    else
      expect_refused(o, c.alert, c.reason);
    // This runs after refusals too, which lets a row check that a rejected body left the
    // connection's fields as expected.
    if (c.after) c.after(srv);
  }
}

// Turns a null pointer into a visible text, because building a std::string from null is undefined.
// Both sides of a comparison go through it, so an expected nullptr matches a field that was not
// set.
std::string str(const char *p) { return p != nullptr ? p : "(null)"; }
// Copies a pointer and length pair out for comparison. A null pointer gives an empty value, so an
// expected {} matches both a field never allocated and one of length zero.
Bytes held(const unsigned char *p, size_t n) { return p != nullptr ? Bytes(p, p + n) : Bytes(); }
// Widens the 16-bit code points to unsigned so that rows can list them as plain numbers. The
// length n counts entries, not bytes, and null gives an empty list.
template <typename T>
std::vector<unsigned> list16(const T *p, size_t n) {
  return p != nullptr ? std::vector<unsigned>(p, p + n) : std::vector<unsigned>();
}

// Two Finished values of equal length but different content. A row that sends the wrong one
// therefore fails on the comparison and not on the length. The 0c before them in the bodies is
// their length, 12.
const Bytes kClientFin = repeat(0xC1, 12), kServerFin = repeat(0x5E, 12);

// The body is one length byte and the value. The value must be empty on a first handshake and
// equal the client's previous Finished on a renegotiation. A mismatch is a handshake failure,
// while a length the body cannot satisfy, such as 02 followed by one byte, is a decode error.
TEST(ServerParse, RenegotiationInfo) {
  auto renegotiating = [](Server &s) { s.renegotiating(kClientFin, kServerFin); };
  auto bound = [](Server &s) { EXPECT_EQ(s->s3.send_connection_binding, 1); };
  // A refused body must not leave the binding flag set, or a later step could take the peer as
  // bound.
  auto unbound = [](Server &s) { EXPECT_EQ(s->s3.send_connection_binding, 0); };
  run(tls_parse_ctos_renegotiate,
      {
          {"empty on a first handshake", bytes("00"), -1, 0, {}, bound},
          {"the client's previous Finished", cat({bytes("0c"), kClientFin}), -1, 0, renegotiating, bound},
          {"empty on a renegotiation", bytes("00"), SSL_AD_HANDSHAKE_FAILURE, SSL_R_RENEGOTIATION_MISMATCH,
           renegotiating, unbound},
          {"the server's Finished instead", cat({bytes("0c"), kServerFin}), SSL_AD_HANDSHAKE_FAILURE,
           SSL_R_RENEGOTIATION_MISMATCH, renegotiating, unbound},
          {"a value on a first handshake", bytes("01 00"), SSL_AD_HANDSHAKE_FAILURE, SSL_R_RENEGOTIATION_MISMATCH},
          {"no length", bytes(""), SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR},
          {"length beyond the body", bytes("02 00"), SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR},
      });
}

TEST(ServerParse, ServerName) {
  // Builds a server_name body with a single host_name entry, with lengths computed and not
  // checked, so over-long names can be made as well.
  auto host = [](const std::string &name) {
    Bytes n(name.begin(), name.end());
    // The list length covers the type byte and the two-byte name length besides the name: "host"
    // gives 4 + 3 = 7, so the body is 0007 00 0004 and the four letters.
    const size_t list = n.size() + 3;
    return cat({Bytes{static_cast<unsigned char>(list >> 8), static_cast<unsigned char>(list)}, bytes("00"),
                Bytes{static_cast<unsigned char>(n.size() >> 8), static_cast<unsigned char>(n.size())}, n});
  };
  // The lambda captures the pointer and not the text, so the name must outlive the run call.
  // Literals do, and so does the local string longest.
  auto stored = [](const char *name, int done) {
    return [=](Server &s) {
      EXPECT_EQ(str(s->ext.hostname), str(name));
      EXPECT_EQ(s->ext.servername_done, done);
    };
  };
  // Makes the connection look resumed, with the given name held in the session. The TLS 1.2 rows
  // then compare the offer with that name.
  auto resumed_with = [](const char *name) {
    return [=](Server &s) {
      s->hit = 1;
      s->session->ext.hostname = dup_text(name);
    };
  };
  // These sit on either side of the length limit. The 256-byte name is correctly framed, with a
  // list length of 259, so it is refused as an unrecognized name and not as a decode error.
  const std::string longest(255, 'a'), too_long(256, 'a');
  // On a TLS 1.2 resumption the offer is only compared: servername_done tells whether it matched
  // and ext.hostname stays null. "hosts" against "host" catches a comparison that stops at the
  // shorter name. TLS 1.3 stores the offer even when it differs from the session's name. The
  // zero-byte row gives std::string an explicit length of 5, since the name would otherwise end at
  // "ab".
  run(tls_parse_ctos_server_name,
      {
          {"one host name", host("example.org"), -1, 0, {}, stored("example.org", 1)},
          {"255 bytes", host(longest), -1, 0, {}, stored(longest.c_str(), 1)},
          {"256 bytes", host(too_long), SSL_AD_UNRECOGNIZED_NAME, SSL_R_BAD_EXTENSION, {}, stored(nullptr, 0)},
          {"a zero byte", host(std::string("ab\0cd", 5)), SSL_AD_UNRECOGNIZED_NAME, SSL_R_BAD_EXTENSION},
          {"two host names", bytes("000e 00 0004 686f7374 00 0004 686f7374"), SSL_AD_DECODE_ERROR,
           SSL_R_BAD_EXTENSION},
          {"name type 1", bytes("0007 01 0004 686f7374"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"empty list", bytes("0000"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"name shorter than its length", bytes("0007 00 0005 686f7374"), SSL_AD_DECODE_ERROR,
           SSL_R_BAD_EXTENSION},
          {"byte after the list", bytes("0007 00 0004 686f7374 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"TLS 1.2 resumption, same name", host("host"), -1, 0, resumed_with("host"), stored(nullptr, 1)},
          {"TLS 1.2 resumption, other name", host("hast"), -1, 0, resumed_with("host"), stored(nullptr, 0)},
          {"TLS 1.2 resumption, longer name", host("hosts"), -1, 0, resumed_with("host"), stored(nullptr, 0)},
          {"TLS 1.3 resumption keeps the offer", host("hast"), -1, 0, resumed_with("host"), stored("hast", 1),
           TLS1_3_VERSION},
      });
}

// The codes 1 to 4 stand for 512, 1024, 2048 and 4096 bytes, so 0 and 5 are the nearest values
// outside the range. The last row presets 3 in the session without setting hit: a code already
// held there is enough for an offered 1 to be accepted and passed over.
TEST(ServerParse, MaxFragmentLength) {
  auto code = [](int want) { return [=](Server &s) { EXPECT_EQ(s->session->ext.max_fragment_len_mode, want); }; };
  run(tls_parse_ctos_maxfragmentlen,
      {
          {"1024", bytes("02"), -1, 0, {}, code(2)},
          {"4096", bytes("04"), -1, 0, {}, code(4)},
          {"0", bytes("00"), SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, {}, code(255)},
          {"5", bytes("05"), SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH},
          {"empty", bytes(""), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"two bytes", bytes("0102"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"a resumed session keeps its code", bytes("01"), -1, 0,
           [](Server &s) { s->session->ext.max_fragment_len_mode = 3; }, code(3)},
      });
}

// The body is a one-byte length and the name. The name is kept as a C string, so a zero byte
// inside it has to be refused: 75 00 72 would otherwise read back as just "u".
TEST(ServerParse, SrpName) {
  auto login = [](const char *want) { return [=](Server &s) { EXPECT_EQ(str(s->srp_ctx.login), str(want)); }; };
  run(tls_parse_ctos_srp,
      {
          {"a name", bytes("04 75736572"), -1, 0, {}, login("user")},
          {"replaces an earlier one", bytes("03 626f62"), -1, 0,
           [](Server &s) { s->srp_ctx.login = dup_text("alice"); }, login("bob")},
          {"shorter than its length", bytes("04 7573"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"a zero byte", bytes("03 750072"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      });
}

TEST(ServerParse, EcPointFormats) {
  // The expected bytes are captured by copy, so the temporary passed in a row may be gone by the
  // time the hook runs.
  auto formats = [](Bytes want) {
    return [=](Server &s) { EXPECT_EQ(held(s->ext.peer_ecpointformats, s->ext.peer_ecpointformats_len), want); };
  };
  run(tls_parse_ctos_ec_pt_formats,
      {
          {"uncompressed and more", bytes("02 0001"), -1, 0, {}, formats(bytes("0001"))},
          {"empty list", bytes("00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"byte after the list", bytes("01 00 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"not kept on resumption", bytes("01 00"), -1, 0, [](Server &s) { s->hit = 1; }, formats({})},
      });
}

// The leading length counts bytes, not groups: 0004 announces two entries, 001d and 0017, kept in
// the client's order as 29 and 23. An odd length cannot be split into 16-bit entries and is
// refused with nothing kept.
TEST(ServerParse, SupportedGroups) {
  auto groups = [](std::vector<unsigned> want) {
    return [=](Server &s) {
      EXPECT_EQ(list16(s->ext.peer_supportedgroups, s->ext.peer_supportedgroups_len), want);
    };
  };
  // Gives a resumed connection an older list to show which versions replace it. The block comes
  // from the library's allocator because the connection takes it over, and the TLS 1.3 row puts a
  // new list in its place. Two bytes are allocated, but the length field is 1, as it counts
  // entries.
  auto resumed_holding_p256 = [](Server &s) {
    s->hit = 1;
    s->ext.peer_supportedgroups = static_cast<uint16_t *>(KRVN_malloc(2));
    s->ext.peer_supportedgroups[0] = 23;
    s->ext.peer_supportedgroups_len = 1;
  };
  run(tls_parse_ctos_supported_groups,
      {
          {"two groups", bytes("0004 001d 0017"), -1, 0, {}, groups({29, 23})},
          {"odd length", bytes("0003 001d 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, {}, groups({})},
          {"empty list", bytes("0000"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"byte after the list", bytes("0002 001d 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"TLS 1.2 resumption keeps the old list", bytes("0002 001d"), -1, 0, resumed_holding_p256, groups({23})},
          {"TLS 1.3 resumption replaces it", bytes("0002 001d"), -1, 0, resumed_holding_p256, groups({29}),
           TLS1_3_VERSION},
      });
}

// Shared between a test and ticket_cb through the callback's arg: the callback records the bytes
// it was given and returns answer as its verdict.
struct TicketSeen {
  Bytes data;
  int answer = 1;
};
int ticket_cb(SSL *, const unsigned char *data, int len, void *arg) {
  auto *seen = static_cast<TicketSeen *>(arg);
  seen->data.assign(data, data + len);
  return seen->answer;
}

// The callback sees the extension body as it came, with no length taken off, whichever way it
// answers. An answer of 0 turns into an internal error alert. Without a callback an empty ticket
// is accepted.
TEST(ServerParse, SessionTicketGoesToTheCallback) {
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Server srv;
    TicketSeen seen;
    seen.answer = answer;
    ASSERT_EQ(SSL_set_session_ticket_ext_cb(srv.ssl(), ticket_cb, &seen), 1);
    const auto o = srv.parse(tls_parse_ctos_session_ticket, bytes("0102 03"));
    EXPECT_EQ(seen.data, bytes("010203"));
    if (answer != 0)
      expect_ok(o);
    else
      expect_refused(o, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  Server without;
  expect_ok(without.parse(tls_parse_ctos_session_ticket, bytes("")));
}

// A responder id by key hash ([2] OCTET STRING of 20 bytes) and the OCSP
// nonce as the one request extension.
const Bytes kRespId = bytes("a216 0414 1111111111111111111111111111111111111111");
// The whole value is 19 bytes long, which is the 0013 written before it in the rows below. The row
// with 0014 adds one more byte inside the announced length.
const Bytes kNonceExts = bytes("3011 300f 06092b0601050507300102 0402 0400");

// The body is a type byte, a list of responder ids with a two-byte length before the list and
// before each id, and then the extensions with their own two-byte length. Each DER value must fill
// its announced length exactly: an id length of 0019 over the 24 bytes of kRespId leaves one byte
// over and is refused.
TEST(ServerParse, StatusRequest) {
  // A type of -1 is what the connection shows when no request was taken up; a null responder list
  // counts as zero ids.
  auto status = [](int type, int ids, bool exts) {
    return [=](Server &s) {
      EXPECT_EQ(s->ext.status_type, type);
      EXPECT_EQ(s->ext.ocsp.ids != nullptr ? sk_OCSP_RESPID_num(s->ext.ocsp.ids) : 0, ids);
      EXPECT_EQ(s->ext.ocsp.exts != nullptr, exts);
    };
  };
  // The id takes 24 bytes (0018), and with its own length field the list takes 26 (001a).
  const Bytes one_id = cat({bytes("001a 0018"), kRespId});
  run(tls_parse_ctos_status_request,
      {
          {"OCSP, nothing named", bytes("01 0000 0000"), -1, 0, {}, status(1, 0, false)},
          {"OCSP with a responder and a nonce", cat({bytes("01"), one_id, bytes("0013"), kNonceExts}), -1, 0, {},
           status(1, 1, true)},
          {"type 2 is ignored", bytes("02 0000 0000"), -1, 0, {}, status(-1, 0, false)},
          {"a repeat replaces the responders", cat({bytes("01"), one_id, bytes("0000")}), -1, 0,
           [](Server &s) {
             // Two copies of the same id make a list of 2 * 26 = 52 bytes, 0034. This request is
             // parsed on the same connection before the row's own body, so the final count of 1
             // shows that the second list replaced the first; adding to it would give 3.
             const Bytes first = cat({bytes("01 0034 0018"), kRespId, bytes("0018"), kRespId, bytes("0000")});
             expect_ok(s.parse(tls_parse_ctos_status_request, first));
             EXPECT_EQ(sk_OCSP_RESPID_num(s->ext.ocsp.ids), 2);
           },
           status(1, 1, false)},
          {"no type", bytes(""), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"responder list beyond the body", bytes("01 0005 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"an empty responder id", bytes("01 0002 0000 0000"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"a responder id that is no DER", bytes("01 0004 0002 0500 0000"), SSL_AD_DECODE_ERROR,
           SSL_R_BAD_EXTENSION},
          {"a byte after the responder id", cat({bytes("01 001b 0019"), kRespId, bytes("00 0000")}),
           SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"extensions beyond the body", bytes("01 0000 0014"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"a byte after the extensions", cat({bytes("01 0000 0014"), kNonceExts, bytes("00")}), SSL_AD_DECODE_ERROR,
           SSL_R_BAD_EXTENSION},
          {"ignored on resumption", bytes("ff"), -1, 0, [](Server &s) { s->hit = 1; }, status(-1, 0, false)},
      });

  // Inside a client's certificate entry it asks nothing of the server.
  Server srv(TLS1_3_VERSION);
  // An empty certificate is enough here, since the test only needs an entry to pass along with the
  // certificate context. The test frees it itself afterwards.
  X509 *leaf = X509_new();
  expect_ok(srv.parse(tls_parse_ctos_status_request, bytes("ff"), EXT_CTX_TLS1_3_CERTIFICATE, leaf));
  EXPECT_EQ(srv->ext.status_type, -1);
  X509_free(leaf);
}

// A renegotiation accepts the extension without an error but leaves npn_seen at 0, so the outcome
// shows only in that field.
TEST(ServerParse, NextProtocolNegotiationOnAFirstHandshakeOnly) {
  auto seen = [](int want) { return [=](Server &s) { EXPECT_EQ(s->s3.npn_seen, want); }; };
  run(tls_parse_ctos_npn, {
                              {"first handshake", bytes(""), -1, 0, {}, seen(1)},
                              {"the body is not examined", bytes("ff"), -1, 0, {}, seen(1)},
                              {"renegotiation", bytes(""), -1, 0,
                               [](Server &s) { s.renegotiating(kClientFin, kServerFin); }, seen(0)},
                          });
}

// What is kept is the list without its two-byte length but with each name's own length byte: 0006
// 026832 026833 becomes 026832026833. In the renegotiation row, ffff would announce 65535 bytes
// that are not there, so its acceptance shows the body was not read.
TEST(ServerParse, Alpn) {
  auto proposed = [](Bytes want) {
    return [=](Server &s) { EXPECT_EQ(held(s->s3.alpn_proposed, s->s3.alpn_proposed_len), want); };
  };
  run(tls_parse_ctos_alpn,
      {
          {"two names", bytes("0006 026832 026833"), -1, 0, {}, proposed(bytes("026832026833"))},
          {"replaces an earlier offer", bytes("0003 026832"), -1, 0,
           [](Server &s) {
             // The earlier offer is allocated with the library's allocator because the parser has
             // to release it when the new one takes its place.
             s->s3.alpn_proposed = static_cast<unsigned char *>(KRVN_malloc(4));
             // The name is "old" behind its length byte, copied without the literal's terminating
             // zero. The hex escape ends at the "o"; a name beginning with a to f would be read as
             // part of the escape.
             memcpy(s->s3.alpn_proposed, "\x03old", 4);
             s->s3.alpn_proposed_len = 4;
           },
           proposed(bytes("026832"))},
          {"an empty name", bytes("0004 026832 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, {}, proposed({})},
          {"empty list", bytes("0000"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"one byte", bytes("0001 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"name beyond the list", bytes("0003 056832"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"byte after the list", bytes("0003 026832 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
          {"ignored on renegotiation", bytes("ffff"), -1, 0,
           [](Server &s) { s.renegotiating(kClientFin, kServerFin); }, proposed({})},
      });
}

// The body is a two-byte list length, the 16-bit profile ids, then a one-byte MKI length and the
// MKI. A fault in the list and a byte left after the MKI are both decode errors, told apart by
// their reasons.
TEST(ServerParse, UseSrtp) {
  auto profiles = [](const char *list) {
    // This setter returns 0 on success, unlike most of the library's calls. A failed ASSERT leaves
    // only the hook, and run still goes on to parse the row.
    return [=](Server &s) { ASSERT_EQ(SSL_set_tlsext_use_srtp(s.ssl(), list), 0); };
  };
  // No selected profile is reported as id 0.
  auto chosen = [](unsigned long id) {
    return [=](Server &s) { EXPECT_EQ(s->srtp_profile != nullptr ? s->srtp_profile->id : 0, id); };
  };
  // The 80-bit tag profile has id 1 and the 32-bit one id 2. The first row offers 2 before 1 and
  // still gets 1, because the server's list decides; the second offers 7 and 2, and 2 is the only
  // one shared.
  const char *own = "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32";
  run(tls_parse_ctos_use_srtp,
      {
          {"the own order wins", bytes("0004 0002 0001 00"), -1, 0, profiles(own), chosen(1)},
          {"one shared", bytes("0004 0007 0002 00"), -1, 0, profiles(own), chosen(2)},
          {"none shared", bytes("0002 0007 00"), -1, 0, profiles(own), chosen(0)},
          {"an MKI is read and dropped", bytes("0002 0001 02 abcd"), -1, 0, profiles(own), chosen(1)},
          {"odd length", bytes("0003 000200 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST,
           profiles(own)},
          {"list beyond the body", bytes("0006 0001 00"), SSL_AD_DECODE_ERROR,
           SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST, profiles(own)},
          {"no MKI", bytes("0002 0001"), SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST, profiles(own)},
          {"a byte after the MKI", bytes("0002 0001 00 ff"), SSL_AD_DECODE_ERROR, SSL_R_BAD_SRTP_MKI_VALUE,
           profiles(own)},
          {"ignored without own profiles", bytes("ff"), -1, 0, {}, chosen(0)},
      });
}

// Extensions whose presence is the whole message. They differ on a stray body: encrypt_then_mac
// does not look at it, while the other two refuse it and leave their state unset.
TEST(ServerParse, FlagExtensions) {
  auto etm = [](int want) { return [=](Server &s) { EXPECT_EQ(s->use_etm, want); }; };
  run(tls_parse_ctos_etm, {
                              {"requested", bytes(""), -1, 0, {}, etm(1)},
                              {"the body is not examined", bytes("00"), -1, 0, {}, etm(1)},
                              {"switched off", bytes(""), -1, 0,
                               [](Server &s) { SSL_set_options(s.ssl(), SSL_OP_NO_ENCRYPT_THEN_MAC); }, etm(0)},
                          });
  // The flag is one bit in a shared word, so it is masked and reduced to a bool before the
  // comparison.
  auto ems = [](bool want) {
    return [=](Server &s) { EXPECT_EQ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) != 0, want); };
  };
  run(tls_parse_ctos_ems,
      {
          {"requested", bytes(""), -1, 0, {}, ems(true)},
          {"a body", bytes("00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, {}, ems(false)},
          {"switched off", bytes(""), -1, 0,
           [](Server &s) { SSL_set_options(s.ssl(), SSL_OP_NO_EXTENDED_MASTER_SECRET); }, ems(false)},
      });
  auto pha = [](int want) { return [=](Server &s) { EXPECT_EQ(s->post_handshake_auth, want); }; };
  run(tls_parse_ctos_post_handshake_auth,
      {
          {"offered", bytes(""), -1, 0, {}, pha(SSL_PHA_EXT_RECEIVED), TLS1_3_VERSION},
          {"a body", bytes("00"), SSL_AD_DECODE_ERROR, SSL_R_POST_HANDSHAKE_AUTH_ENCODING_ERR, {}, pha(SSL_PHA_NONE),
           TLS1_3_VERSION},
      });
}

TEST(ServerParse, SignatureAlgorithms) {
  // Checks both lists in each row, so a parser that stored its schemes in the other extension's
  // field would fail.
  auto lists = [](std::vector<unsigned> sig, std::vector<unsigned> cert) {
    return [=](Server &s) {
      EXPECT_EQ(list16(s->s3.tmp.peer_sigalgs, s->s3.tmp.peer_sigalgslen), sig);
      EXPECT_EQ(list16(s->s3.tmp.peer_cert_sigalgs, s->s3.tmp.peer_cert_sigalgslen), cert);
    };
  };
  // These rows expect both lists empty, which makes them valid for either parser.
  const std::vector<Case> shared = {
      {"empty list", bytes("0000"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, {}, lists({}, {})},
      {"odd length", bytes("0003 040308"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      {"byte after the list", bytes("0002 0403 00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      {"not kept on resumption", bytes("0002 0403"), -1, 0, [](Server &s) { s->hit = 1; }, lists({}, {})},
  };
  // Each parser gets its own copy of the common rows plus one accepted row, which differs only in
  // the list the two schemes should land in.
  std::vector<Case> sig = shared, cert = shared;
  sig.push_back({"two schemes", bytes("0004 0403 0804"), -1, 0, {}, lists({0x0403, 0x0804}, {})});
  cert.push_back({"two schemes", bytes("0004 0403 0804"), -1, 0, {}, lists({}, {0x0403, 0x0804})});
  run(tls_parse_ctos_sig_algs, sig);
  run(tls_parse_ctos_sig_algs_cert, cert);
}

// The two parsers are given the same offer, 00 then 02, and the same own preference, 02 then 00.
// For the client's certificate the offer's order decides and type 0 results; for the server's
// certificate the own order decides and type 2 results.
TEST(ServerParse, CertificateTypes) {
  auto accepts = [](bool client, Bytes types) {
    return [=](Server &s) {
      if (client)
        ASSERT_EQ(SSL_set1_client_cert_type(s.ssl(), types.data(), types.size()), 1);
      else
        ASSERT_EQ(SSL_set1_server_cert_type(s.ssl(), types.data(), types.size()), 1);
    };
  };
  auto client_type = [](int type, int ctos) {
    return [=](Server &s) {
      EXPECT_EQ(s->negotiated_client_cert_type, type);
      EXPECT_EQ(s->ext.client_cert_type_ctos, ctos);
    };
  };
  auto server_type = [](int type, int ctos) {
    return [=](Server &s) {
      EXPECT_EQ(s->negotiated_server_cert_type, type);
      EXPECT_EQ(s->ext.server_cert_type_ctos, ctos);
    };
  };
  // The state is recorded apart from the type, since type 0 is both a real choice and the value
  // left when nothing was chosen. With no common type the client_cert_type parser succeeds and
  // only records the error, whereas the server_cert_type parser sends the alert itself. Without a
  // configured list the body is not examined and the state stays at none.
  const int none = KRVN_CERT_TYPE_CTOS_NONE, good = KRVN_CERT_TYPE_CTOS_GOOD, error = KRVN_CERT_TYPE_CTOS_ERROR;
  run(tls_parse_ctos_client_cert_type,
      {
          {"the client's order wins", bytes("02 00 02"), -1, 0, accepts(true, bytes("0200")), client_type(0, good)},
          {"no common type is left to the answer", bytes("01 00"), -1, 0, accepts(true, bytes("02")),
           client_type(0, error)},
          {"empty list", bytes("00"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, accepts(true, bytes("02")),
           client_type(0, error)},
          {"nothing configured", bytes("ff"), -1, 0, {}, client_type(0, none)},
      });
  run(tls_parse_ctos_server_cert_type,
      {
          {"the own order wins", bytes("02 00 02"), -1, 0, accepts(false, bytes("0200")), server_type(2, good)},
          {"no common type", bytes("01 00"), SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_R_BAD_EXTENSION,
           accepts(false, bytes("02")), server_type(0, error)},
          {"list beyond the body", bytes("02 02"), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION,
           accepts(false, bytes("02")), server_type(0, none)},
          {"nothing configured", bytes("ff"), -1, 0, {}, server_type(0, none)},
      });
}

// The message is a length-prefixed protocol followed by length-prefixed padding, and only the
// protocol is kept.
TEST(NextProtocolMessage, KeepsTheProtocolAndRefusesTrailingBytes) {
  Server srv;
  PACKET pkt;
  // Protocol 6832 of 2 bytes, then 3 bytes of padding, which ends the message exactly.
  const Bytes msg = bytes("02 6832 03 000000");
  packet_buf_init(&pkt, msg.data(), msg.size());
  EXPECT_EQ(tls_process_next_proto(srv.get(), &pkt), KRVN_PROCESS_CONTINUE_READING);
  EXPECT_EQ(held(srv->npn_negotiated, srv->npn_negotiated_len), bytes("6832"));

  // The padding is empty here (the first 00), so the last 00 belongs to no field and the message
  // is refused for its length.
  const Bytes trailing = bytes("02 6833 00 00");
  packet_buf_init(&pkt, trailing.data(), trailing.size());
  EXPECT_EQ(tls_process_next_proto(srv.get(), &pkt), KRVN_PROCESS_ERROR);
  // Index 1 holds the alert's description; index 0 is its level.
  EXPECT_EQ(srv->s3.send_alert[1], SSL_AD_DECODE_ERROR);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_LENGTH_MISMATCH);
}

}  // namespace
