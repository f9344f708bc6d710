// The C-runtime socket functions of the library: each forwards to the
// calling task's own socket library (the interface it named at per-task
// initialisation) and fails at once, without touching the error number,
// when the task has none. Descriptors, addresses and error numbers are that
// socket library's, in the platform's BSD form.
#ifndef QUORIX_RUNTIME_SOCKETS_H
#define QUORIX_RUNTIME_SOCKETS_H

#include <cstdint>

#include "runtime/task_record.h"
#include "platform/bsdsocket/bsdsocket.h"

extern "C" {
// Tells the task's socket library where the task's error number lives and
// which signals break its waits. 1 when that was done before; 0 while the
// task has no socket interface (the set-up then waits for one); otherwise
// the socket library's answer (0 when it took both settings).
int32_t rt_socket_setup(struct task_record *record);
// Before a record goes away: a socket library that was given the record's
// own error storage is told to store error numbers at `word` instead (null:
// nowhere). The purge at an opener's last Close hands it the master's
// fallback word, since a task that never cleaned up may still make socket
// calls of its own.
void rt_socket_redirect_errno(struct task_record *record, int32_t *word);
}

// Named as the C runtime names them, inside the toolkit's own namespace so
// they never stand in for the host's functions of the same names.
namespace krvn::rt {
// Whether the calling task named a socket library when it registered;
// without one every call below fails and sets no error number.
bool has_socket_library();
int32_t socket(int32_t domain, int32_t type, int32_t protocol);
int32_t bind(int32_t s, const struct bsd_sockaddr *address, bsd_socklen_t length);
int32_t listen(int32_t s, int32_t backlog);
int32_t accept(int32_t s, struct bsd_sockaddr *address, bsd_socklen_t *length);
int32_t connect(int32_t s, const struct bsd_sockaddr *address, bsd_socklen_t length);
int32_t send(int32_t s, const void *data, int32_t length, int32_t flags);
int32_t sendto(int32_t s, const void *data, int32_t length, int32_t flags, const struct bsd_sockaddr *to,
               bsd_socklen_t to_length);
int32_t recv(int32_t s, void *buffer, int32_t length, int32_t flags);
int32_t recvfrom(int32_t s, void *buffer, int32_t length, int32_t flags, struct bsd_sockaddr *from,
                 bsd_socklen_t *from_length);
int32_t shutdown(int32_t s, int32_t how);
int32_t setsockopt(int32_t s, int32_t level, int32_t option, const void *value, bsd_socklen_t length);
int32_t getsockopt(int32_t s, int32_t level, int32_t option, void *value, bsd_socklen_t *length);
int32_t getsockname(int32_t s, struct bsd_sockaddr *address, bsd_socklen_t *length);
int32_t getpeername(int32_t s, struct bsd_sockaddr *address, bsd_socklen_t *length);
int32_t ioctlsocket(int32_t s, uint32_t request, void *argument);
int32_t closesocket(int32_t s);
// Waits on the sets and the time-out only: no signal mask is passed.
int32_t select(int32_t count, bsd_fd_set *read_set, bsd_fd_set *write_set, bsd_fd_set *except_set,
               struct bsd_timeval *timeout);
struct bsd_hostent *gethostbyname(const char *name);
struct bsd_servent *getservbyname(const char *name, const char *protocol);
// `address` as a number, first byte most significant.
char *inet_ntoa(uint32_t address);
}  // namespace krvn::rt

#endif
