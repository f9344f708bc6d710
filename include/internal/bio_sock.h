// What the socket stream kinds share beyond the public socket operations.
#ifndef QUORIX_INTERNAL_BIO_SOCK_H
#define QUORIX_INTERNAL_BIO_SOCK_H

#include "include/internal/bio.h"
#include "include/internal/bio_addr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

// Records a failed call of the task's socket library: the system error with
// the task's current socket error number and the call named, as in
// KRVN_SOCK_RAISE("connect()") or, with the call's arguments,
// KRVN_SOCK_RAISE("connect(%s, %s)", host, service). The stream reason follows.
// A task without a socket library gets no error number from a failed
// call, so the text of the failure says what is missing instead.
#define KRVN_NO_SOCKET_LIBRARY_NOTE() \
  (krvn::rt::has_socket_library() ? "" : ": the task has no socket library (QUORIX_SocketBase)")
#define KRVN_SOCK_RAISE(call, ...) \
  ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "calling " call "%s", ##__VA_ARGS__, KRVN_NO_SOCKET_LIBRARY_NOTE())

extern "C" {

// The lookup of a connect or accept stream, whose family is asked for as
// BIO_FAMILY_IPV4, BIO_FAMILY_IPV6 (refused here) or BIO_FAMILY_IPANY: true
// with a list that holds at least one address, else false with the error
// recorded.
bool bio_lookup_family(const char *host, const char *service, int lookup_type, int family, int socktype,
                       BIO_ADDRINFO **list);

// The socket stream's read and write of the socket in `num`, with the
// retry and end-of-input flags set from the result.
int bio_sock_read(BIO *b, char *out, int n);
int bio_sock_write(BIO *b, const char *in, int n);
// The controls the socket kinds answer alike: the socket (105: stored at
// ptr when not null; -1 before initialisation), the close flag (8, 9), the
// end of input (2) and flush (11). 0 for any other command.
long bio_sock_ctrl_common(BIO *b, int cmd, long num, void *ptr);
// As BIO_socket_wait, without a deadline: for a blocking stream, which
// waits in the socket library instead of polling.
int bio_socket_wait_unlimited(int fd, int for_read);
// The socket kinds' release of their socket: closed when the stream owns
// it and has one, and the stream marked as holding none.
void bio_sock_release(BIO *b);
// Their method's free: the socket released, the method's record freed.
int bio_sock_free(BIO *b);
// Controls 91 and 92 of the socket kinds: the poll descriptor of a socket; 1.
long bio_sock_poll_descriptor(int sock, void *ptr);
}

#endif
