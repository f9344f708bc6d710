// Sockets on 127.0.0.1 through the toolkit's socket operations, on ports
// the system picks so that parallel test runs never meet.
#ifndef QUORIX_TESTS_SUPPORT_LOOPBACK_H
#define QUORIX_TESTS_SUPPORT_LOOPBACK_H

#include <cstdint>
#include <string>

#include "include/korvane/bio.h"
#include "platform/bsdsocket/bsdsocket.h"

namespace qtest {

// 127.0.0.1 and the port, in a record the caller frees.
inline BIO_ADDR *loopback_addr(unsigned short port) {
  static const unsigned char kLoopback[4] = {127, 0, 0, 1};
  BIO_ADDR *a = BIO_ADDR_new();
  if (a != nullptr) BIO_ADDR_rawmake(a, BSD_AF_INET, kLoopback, 4, port);
  return a;
}

// The port a socket is bound to, or 0.
inline unsigned short local_port(int sock) {
  BIO_ADDR *a = BIO_ADDR_new();
  union BIO_sock_info_u info;
  info.addr = a;
  unsigned short port = BIO_sock_info(sock, BIO_SOCK_INFO_ADDRESS, &info) ? BIO_ADDR_rawport(a) : 0;
  BIO_ADDR_free(a);
  return port;
}

// A socket of the type listening (or, for datagrams, bound) on 127.0.0.1
// at a port the system picked; -1 on failure.
inline int loopback_listener(int socktype = BSD_SOCK_STREAM, int options = 0) {
  int s = BIO_socket(BSD_AF_INET, socktype, 0, 0);
  BIO_ADDR *a = loopback_addr(0);
  if (s != -1 && !BIO_listen(s, a, options)) {
    BIO_closesocket(s);
    s = -1;
  }
  BIO_ADDR_free(a);
  return s;
}

// A connected pair of stream sockets on 127.0.0.1; false (both -1) on
// failure.
inline bool loopback_pair(int *client, int *server) {
  *client = *server = -1;
  const int listener = loopback_listener();
  if (listener == -1) return false;
  BIO_ADDR *a = loopback_addr(local_port(listener));
  *client = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  const bool connected = *client != -1 && BIO_connect(*client, a, 0) == 1;
  if (connected) *server = BIO_accept(listener, nullptr);
  BIO_ADDR_free(a);
  BIO_closesocket(listener);
  if (*server >= 0) return true;
  if (*client != -1) BIO_closesocket(*client);
  *client = *server = -1;
  return false;
}

// A port that nothing listens on at the moment: bound once and let go.
inline unsigned short free_port() {
  int s = loopback_listener();
  unsigned short port = local_port(s);
  BIO_closesocket(s);
  return port;
}

}  // namespace qtest

#endif
