// The C-runtime socket wrappers over the calling task's socket library.
#include "runtime/sockets.h"

#include "runtime/bridge.h"
#include "runtime/task_registry.h"

namespace {

// Bit 12, the Ctrl-C signal; given as the break mask, it lets that signal interrupt a blocking
// socket call.
constexpr ULONG kCtrlC = 0x1000;

// Asked for at each call and not kept here, so a wrapper works on the interface of the task that
// runs it.
SocketIFace *socket_iface() { return reinterpret_cast<SocketIFace *>(rt_get_socket_iface()); }

// Calls entry M of the task's socket interface, or gives `failure` without one.
template <auto M, class R, class... A>
R forward(R failure, A... args) {
  // The interface or the single entry may be missing; socket() then gives -1 and gethostbyname()
  // null. R is deduced from the failure value alone, so callers that get a pointer back pass a
  // typed null.
  SocketIFace *s = socket_iface();
  if (s == nullptr || s->*M == nullptr) return failure;
  return krvn_call(s->*M, s, args...);
}

// Without a SocketBaseTagList entry nothing is sent, and the result is 1.
LONG base_tags(SocketIFace *s, const TagItem *tags) {
  if (s->SocketBaseTagList == nullptr) return 1;
  return krvn_call(s->SocketBaseTagList, s, tags);
}

}  // namespace

extern "C" {

// The flag in the record makes the tags go out once per record. errno_ptr is read at that moment,
// so a later change of it does not reach the library through here; rt_socket_redirect_errno sends
// a new address after set-up.
int32_t rt_socket_setup(task_record *record) {
  if (record == nullptr) return 0;
  if (record->socket_setup_done) return 1;
  auto *s = reinterpret_cast<SocketIFace *>(rt_task_socket_iface(record));
  // Without an interface yet (a program variable still empty) the set-up
  // stays due, so the interface placed there later still learns the errno address.
  if (s == nullptr) return 0;
  record->socket_setup_done = 1;
  const TagItem tags[] = {{SBTM_SETVAL(SBTC_ERRNOLONGPTR), reinterpret_cast<QX_WORD>(record->errno_ptr)},
                          {SBTM_SETVAL(SBTC_BREAKMASK), kCtrlC},
                          {TAG_END, 0}};
  return base_tags(s, tags);
}

// Moves the library's errno store to another word, but only after set-up and only while the record
// still uses its own_errno; an errno_ptr set to anything else is left in force. errno_ptr itself
// does not change, so a later call can redirect again, even back to own_errno. The word must stay
// valid as long as the library may write to it.
void rt_socket_redirect_errno(task_record *record, int32_t *word) {
  if (record == nullptr || !record->socket_setup_done || record->errno_ptr != &record->own_errno) return;
  auto *s = reinterpret_cast<SocketIFace *>(rt_task_socket_iface(record));
  if (s == nullptr) return;
  const TagItem tags[] = {{SBTM_SETVAL(SBTC_ERRNOLONGPTR), reinterpret_cast<QX_WORD>(word)}, {TAG_END, 0}};
  base_tags(s, tags);
}

}  // extern "C"

namespace krvn::rt {

// True says only that the task has an interface; a single entry in it may still be null, and
// forward gives the failure value for that call.
bool has_socket_library() { return socket_iface() != nullptr; }

int32_t socket(int32_t domain, int32_t type, int32_t protocol) {
  return forward<&SocketIFace::socket>(-1, domain, type, protocol);
}
int32_t bind(int32_t s, const bsd_sockaddr *address, bsd_socklen_t length) {
  return forward<&SocketIFace::bind>(-1, s, address, length);
}
int32_t listen(int32_t s, int32_t backlog) { return forward<&SocketIFace::listen>(-1, s, backlog); }
int32_t accept(int32_t s, bsd_sockaddr *address, bsd_socklen_t *length) {
  return forward<&SocketIFace::accept>(-1, s, address, length);
}
int32_t connect(int32_t s, const bsd_sockaddr *address, bsd_socklen_t length) {
  return forward<&SocketIFace::connect>(-1, s, address, length);
}
int32_t send(int32_t s, const void *data, int32_t length, int32_t flags) {
  return forward<&SocketIFace::send>(-1, s, data, length, flags);
}
int32_t sendto(int32_t s, const void *data, int32_t length, int32_t flags, const bsd_sockaddr *to,
               bsd_socklen_t to_length) {
  return forward<&SocketIFace::sendto>(-1, s, data, length, flags, to, to_length);
}
int32_t recv(int32_t s, void *buffer, int32_t length, int32_t flags) {
  return forward<&SocketIFace::recv>(-1, s, buffer, length, flags);
}
int32_t recvfrom(int32_t s, void *buffer, int32_t length, int32_t flags, bsd_sockaddr *from,
                 bsd_socklen_t *from_length) {
  return forward<&SocketIFace::recvfrom>(-1, s, buffer, length, flags, from, from_length);
}
int32_t shutdown(int32_t s, int32_t how) { return forward<&SocketIFace::shutdown>(-1, s, how); }
int32_t setsockopt(int32_t s, int32_t level, int32_t option, const void *value, bsd_socklen_t length) {
  return forward<&SocketIFace::setsockopt>(-1, s, level, option, value, length);
}
int32_t getsockopt(int32_t s, int32_t level, int32_t option, void *value, bsd_socklen_t *length) {
  return forward<&SocketIFace::getsockopt>(-1, s, level, option, value, length);
}
int32_t getsockname(int32_t s, bsd_sockaddr *address, bsd_socklen_t *length) {
  return forward<&SocketIFace::getsockname>(-1, s, address, length);
}
int32_t getpeername(int32_t s, bsd_sockaddr *address, bsd_socklen_t *length) {
  return forward<&SocketIFace::getpeername>(-1, s, address, length);
}
int32_t ioctlsocket(int32_t s, uint32_t request, void *argument) {
  return forward<&SocketIFace::IoctlSocket>(-1, s, request, argument);
}
int32_t closesocket(int32_t s) { return forward<&SocketIFace::CloseSocket>(-1, s); }
int32_t select(int32_t count, bsd_fd_set *read_set, bsd_fd_set *write_set, bsd_fd_set *except_set,
               bsd_timeval *timeout) {
  // WaitSelect takes one argument more than select, a signal mask; null means no extra signals to
  // wait for. The cast gives the argument its pointer type, which a bare nullptr would lose when
  // the template deduces it.
  return forward<&SocketIFace::WaitSelect>(-1, count, read_set, write_set, except_set, timeout,
                                           static_cast<ULONG *>(nullptr));
}
bsd_hostent *gethostbyname(const char *name) {
  return forward<&SocketIFace::gethostbyname>(static_cast<bsd_hostent *>(nullptr), name);
}
bsd_servent *getservbyname(const char *name, const char *protocol) {
  return forward<&SocketIFace::getservbyname>(static_cast<bsd_servent *>(nullptr), name, protocol);
}
// The text belongs to the socket library, not to the caller, who must not free it and should copy
// it before a later call can overwrite it.
char *inet_ntoa(uint32_t address) {
  return forward<&SocketIFace::Inet_NtoA>(static_cast<char *>(nullptr), static_cast<ULONG>(address));
}

}  // namespace krvn::rt
