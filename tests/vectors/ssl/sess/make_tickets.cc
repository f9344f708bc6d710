// Writes tickets.txt: session tickets sealed by Nettle (tests/ssl/sess/
// ticket_seal.h) under fixed keys over the encodings of sessions.txt, so
// that the ticket tests run the same bytes on every build. Built in the
// host test build as ssl_sess_make_tickets; run it once and keep its output:
//   ssl_sess_make_tickets > tests/vectors/ssl/sess/tickets.txt
#include <cstdio>
#include <string>

#include "tests/ssl/sess/sess_der.h"
#include "tests/ssl/sess/ticket_seal.h"

namespace {

using qtest::Bytes;

Bytes run(size_t n, unsigned first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(first + i * 7);
  return b;
}

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

void block(const char *name, const Bytes &plain, const Bytes &ticket) {
  std::printf("\nName = %s\nPlain = %s\nTicket = %s\n", name, hex(plain).c_str(), hex(ticket).c_str());
}

}  // namespace

int main() {
  const qtest::TicketKeys keys{run(16, 0x31), run(32, 0x52), run(32, 0x93)};
  const Bytes iv = run(16, 0xA4);
  std::printf(
      "# Session tickets sealed by Nettle (make_tickets.cc) under the keys below,\n"
      "# as the 80-byte block of the ticket-key control: name, HMAC key, AES key.\n"
      "# Plain: what was encrypted before its padding.\n\n"
      "Name = keys\nKeyName = %s\n",
      hex(keys.name).c_str());
  std::printf("HmacKey = %s\nAesKey = %s\n", hex(keys.hmac).c_str(), hex(keys.aes).c_str());
  const Bytes tls12 = qtest::session_der("the fields always written");
  const Bytes every = qtest::session_der("every field");
  block("session", tls12, qtest::seal_ticket(keys, iv, tls12, qtest::pkcs7_padding(tls12.size())));
  block("every field", every, qtest::seal_ticket(keys, run(16, 0x05), every, qtest::pkcs7_padding(every.size())));
  Bytes trailing = tls12;
  trailing.push_back(0);
  block("bytes after the session", trailing,
        qtest::seal_ticket(keys, iv, trailing, qtest::pkcs7_padding(trailing.size())));
  const Bytes junk = run(40, 0x11);
  block("not a session", junk, qtest::seal_ticket(keys, iv, junk, qtest::pkcs7_padding(junk.size())));
  // The MAC is good; the last block's padding is not.
  Bytes bad_pad = qtest::pkcs7_padding(tls12.size());
  bad_pad.back() = 0;
  block("broken padding", tls12, qtest::seal_ticket(keys, iv, tls12, bad_pad));
  return 0;
}
