// What the encoding, printing and ticket tests share: the known session
// encodings and tickets by name, the tickets' key block, and a session's
// encoding as bytes.
#ifndef QUORIX_TESTS_SSL_SESS_SESS_DER_H
#define QUORIX_TESTS_SSL_SESS_SESS_DER_H

#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/ssl.h"
#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

inline const std::vector<KatCase> &session_cases() {
  static const std::vector<KatCase> cases = read_kat(QUORIX_VECTORS_DIR "/ssl/sess/sessions.txt");
  return cases;
}

// The encoding of the case of that name; a missing name fails the test.
inline Bytes session_der(const std::string &name) {
  for (const KatCase &c : session_cases())
    if (c.at("Name") == name) return unhex(c.at("Der"));
  throw KatError("sessions.txt has no case \"" + name + "\"");
}

inline const KatCase &ticket_case(const std::string &name) {
  static const std::vector<KatCase> cases = read_kat(QUORIX_VECTORS_DIR "/ssl/sess/tickets.txt");
  for (const KatCase &c : cases)
    if (c.at("Name") == name) return c;
  throw KatError("tickets.txt has no case \"" + name + "\"");
}

inline Bytes ticket(const std::string &name) { return unhex(ticket_case(name).at("Ticket")); }

// The 80-byte block of the ticket-key control the tickets were sealed under.
inline Bytes ticket_key_block() {
  const KatCase &k = ticket_case("keys");
  return unhex(k.at("KeyName") + k.at("HmacKey") + k.at("AesKey"));
}

// A decoded session of the named case (null when it does not decode).
inline SSL_SESSION *decode_session(const Bytes &der) {
  const unsigned char *p = der.data();
  return d2i_SSL_SESSION(nullptr, &p, static_cast<long>(der.size()));
}

inline Bytes encode_session(const SSL_SESSION *s) {
  unsigned char *buf = nullptr;
  const int len = i2d_SSL_SESSION(s, &buf);
  Bytes out;
  if (len > 0) out.assign(buf, buf + len);
  KRVN_free(buf);
  return out;
}

}  // namespace qtest

#endif
