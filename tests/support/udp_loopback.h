// A datagram socket of the task's socket library bound to 127.0.0.1 on a
// port the system picks, for tests of datagram streams over the loopback.
#ifndef QUORIX_TESTS_SUPPORT_UDP_LOOPBACK_H
#define QUORIX_TESTS_SUPPORT_UDP_LOOPBACK_H

#include "include/internal/bio_addr.h"
#include "include/korvane/bio.h"
#include "runtime/sockets.h"

namespace qtest {

// The socket, with the address it is bound to; -1 when it cannot be made.
inline int udp_loopback_socket(BIO_ADDR *bound) {
  int s = krvn::rt::socket(BSD_AF_INET, BSD_SOCK_DGRAM, 0);
  if (s < 0) return -1;
  const unsigned char loopback[4] = {127, 0, 0, 1};
  BIO_ADDR_rawmake(bound, BSD_AF_INET, loopback, 4, 0);
  bsd_socklen_t len = sizeof(BIO_ADDR);
  if (krvn::rt::bind(s, BIO_ADDR_sockaddr(bound), len) < 0 ||
      krvn::rt::getsockname(s, BIO_ADDR_sockaddr_noconst(bound), &len) < 0) {
    krvn::rt::closesocket(s);
    return -1;
  }
  return s;
}

}  // namespace qtest

#endif
