// What the handshake-message tests share: a connection over the recording
// record layer (keysched_fixture.h), the outcome of a refused message as
// its alert and reason, and the RFC 8448 cases of the key-schedule file.
#ifndef QUORIX_TESTS_SSL_STATEM_CLNT_STATEM_TEST_SUPPORT_H
#define QUORIX_TESTS_SSL_STATEM_CLNT_STATEM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"
#include "tests/ssl/keysched/keysched_fixture.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/err_records.h"

namespace qtest {

// A refusal's alert and the reason of the first TLS error queued since the
// queue was last emptied (clear it before the call; what the layers below
// queued first is passed over); no fatal error at all gives alert -2.
struct Refusal {
  int alert;
  int reason;
  bool operator==(const Refusal &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Refusal &r) {
  return os << "{alert " << r.alert << ", reason " << r.reason << "}";
}
inline Refusal refusal(SSL_CONNECTION *s) {
  const auto errs = drain_errors();
  int reason = 0;
  for (const ErrRecord &e : errs) {
    if (ERR_GET_LIB(e.code) != ERR_LIB_SSL) continue;
    reason = ERR_GET_REASON(e.code);
    break;
  }
  return {s->statem.state == KRVN_FLOW_ERROR ? s->s3.send_alert[1] : -2, reason};
}
// The reason number of a common reason (internal error, EVP lib, ...).
constexpr int common(int reason) { return ERR_GET_REASON(reason); }

inline KatCase kat_case(const std::string &file, const std::string &name) {
  for (const KatCase &k : read_kat(QUORIX_VECTORS_DIR "/ssl/" + file))
    if (k["Name"] == name) return k;
  throw KatError(file + " has no case " + name);
}

inline void feed(SSL_CONNECTION *s, const Bytes &m) { ASSERT_EQ(ssl3_finish_mac(s, m.data(), m.size()), 1); }

// A message body (after the 4-byte header) as a reader, kept alive by the
// caller's bytes.
inline PACKET body_of(const Bytes &msg, size_t header = SSL3_HM_HEADER_LENGTH) {
  PACKET p;
  packet_buf_init(&p, msg.data() + header, msg.size() - header);
  return p;
}
inline PACKET reader(const Bytes &b) { return body_of(b, 0); }

}  // namespace qtest

#endif
