// The accept stream: resolves a local address, listens on it, and on each
// read or write accepts a connection and puts a socket stream for it (behind
// a copy of the template chain, if any) after itself in the chain. I/O then
// goes to that connection until the application takes it off the chain.
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_sock.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

constexpr int32_t kBefore = 1;
constexpr int32_t kGetAddr = 2;
constexpr int32_t kCreateSocket = 3;
constexpr int32_t kListen = 4;
constexpr int32_t kAccept = 5;
constexpr int32_t kOk = 6;

struct BIO_ACCEPT {
  int32_t state;
  int32_t accept_family;
  int32_t bind_mode;
  int32_t accepted_mode;
  char *param_addr;
  char *param_serv;
  int32_t accept_sock;
  BIO_ADDRINFO *addr_first;
  const BIO_ADDRINFO *addr_iter;
  BIO_ADDR cache_accepting_addr;
  char *cache_accepting_name;
  char *cache_accepting_serv;
  BIO_ADDR cache_peer_addr;
  char *cache_peer_name;
  char *cache_peer_serv;
  BIO *bio_chain;
};

BIO_ACCEPT *data_of(BIO *b) { return static_cast<BIO_ACCEPT *>(b->method_data); }

void replace_text(char **slot, char *text) {
  KRVN_free(*slot);
  *slot = text;
}

// The socket forgotten, after shutting it down first when asked.
void close_accept_socket(BIO *b, BIO_ACCEPT *a, bool shut_down) {
  if (a->accept_sock == -1) return;
  if (shut_down) krvn::rt::shutdown(a->accept_sock, BSD_SHUT_RDWR);
  BIO_closesocket(a->accept_sock);
  a->accept_sock = -1;
  b->num = -1;
}

void drop_addresses(BIO_ACCEPT *a) {
  BIO_ADDRINFO_free(a->addr_first);
  a->addr_first = nullptr;
  a->addr_iter = nullptr;
}

// ---- the machine, one step per state; kNext runs the state now current ----

enum class Step { kNext, kLeave };
using StepFn = Step (*)(BIO *b, BIO_ACCEPT *a, int *ret);

Step before(BIO *, BIO_ACCEPT *a, int *) {
  if (a->param_addr == nullptr && a->param_serv == nullptr) {
    ERR_raise_data(ERR_LIB_BIO, BIO_R_NO_ACCEPT_ADDR_OR_SERVICE_SPECIFIED, "hostname=%s, service=%s", a->param_addr,
                   a->param_serv);
    return Step::kLeave;
  }
  replace_text(&a->cache_accepting_name, nullptr);
  replace_text(&a->cache_accepting_serv, nullptr);
  replace_text(&a->cache_peer_name, nullptr);
  replace_text(&a->cache_peer_serv, nullptr);
  a->state = kGetAddr;
  return Step::kNext;
}

Step get_addr(BIO *, BIO_ACCEPT *a, int *) {
  drop_addresses(a);
  if (!bio_lookup_family(a->param_addr, a->param_serv, BIO_LOOKUP_SERVER, a->accept_family, BSD_SOCK_STREAM,
                         &a->addr_first))
    return Step::kLeave;
  a->addr_iter = a->addr_first;
  a->state = kCreateSocket;
  return Step::kNext;
}

Step create_socket(BIO *b, BIO_ACCEPT *a, int *) {
  ERR_set_mark();
  const int s = BIO_socket(BIO_ADDRINFO_family(a->addr_iter), BIO_ADDRINFO_socktype(a->addr_iter),
                           BIO_ADDRINFO_protocol(a->addr_iter), 0);
  if (s == -1) {
    if (const BIO_ADDRINFO *next = BIO_ADDRINFO_next(a->addr_iter); next != nullptr) {
      a->addr_iter = next;
      ERR_pop_to_mark();
      return Step::kNext;
    }
    ERR_clear_last_mark();
    KRVN_SOCK_RAISE("socket(%s, %s)", a->param_addr, a->param_serv);
    ERR_raise(ERR_LIB_BIO, BIO_R_UNABLE_TO_CREATE_SOCKET);
    return Step::kLeave;
  }
  ERR_clear_last_mark();
  a->accept_sock = s;
  b->num = s;
  a->state = kListen;
  return Step::kNext;
}

// The first run ends here, with the socket listening.
Step listen_step(BIO *b, BIO_ACCEPT *a, int *ret) {
  union BIO_sock_info_u info;
  info.addr = &a->cache_accepting_addr;
  if (!BIO_listen(a->accept_sock, BIO_ADDRINFO_address(a->addr_iter), a->bind_mode) ||
      !BIO_sock_info(a->accept_sock, BIO_SOCK_INFO_ADDRESS, &info)) {
    close_accept_socket(b, a, false);
    return Step::kLeave;
  }
  replace_text(&a->cache_accepting_name, BIO_ADDR_hostname_string(&a->cache_accepting_addr, 1));
  replace_text(&a->cache_accepting_serv, BIO_ADDR_service_string(&a->cache_accepting_addr, 1));
  a->state = kAccept;
  *ret = 1;
  return Step::kLeave;
}

// The new connection's stream: a socket stream with this stream's
// callbacks, at the end of a copy of the template chain.
BIO *connection_stream(BIO *b, BIO_ACCEPT *a, int s) {
  BIO *sock = BIO_new_socket(s, BIO_CLOSE);
  if (sock == nullptr) {
    BIO_closesocket(s);
    return nullptr;
  }
  BIO_set_callback(sock, BIO_get_callback(b));
  BIO_set_callback_ex(sock, BIO_get_callback_ex(b));
  BIO_set_callback_arg(sock, BIO_get_callback_arg(b));
  if (a->bio_chain == nullptr) return sock;
  BIO *chain = BIO_dup_chain(a->bio_chain);
  if (chain == nullptr) {
    BIO_free(sock);
    return nullptr;
  }
  BIO_push(chain, sock);
  return chain;
}

Step accept_step(BIO *b, BIO_ACCEPT *a, int *ret) {
  if (b->next_bio != nullptr) {
    a->state = kOk;
    return Step::kNext;
  }
  BIO_clear_retry_flags(b);
  b->retry_reason = 0;
  replace_text(&a->cache_peer_name, nullptr);
  replace_text(&a->cache_peer_serv, nullptr);
  const int s = BIO_accept_ex(a->accept_sock, &a->cache_peer_addr, a->accepted_mode);
  if (s < 0) {
    if (BIO_sock_should_retry(s)) {
      BIO_set_retry_special(b);
      b->retry_reason = BIO_RR_ACCEPT;
      *ret = -1;
    } else {
      *ret = s;
    }
    return Step::kLeave;
  }
  BIO *next = connection_stream(b, a, s);
  if (next == nullptr) return Step::kLeave;
  if (BIO_push(b, next) == nullptr) {
    BIO_free_all(next);
    return Step::kLeave;
  }
  replace_text(&a->cache_peer_name, BIO_ADDR_hostname_string(&a->cache_peer_addr, 1));
  replace_text(&a->cache_peer_serv, BIO_ADDR_service_string(&a->cache_peer_addr, 1));
  a->state = kOk;
  *ret = 1;
  return Step::kLeave;
}

Step accepted(BIO *b, BIO_ACCEPT *a, int *ret) {
  // Once the application has taken the connection off, the next one is accepted.
  if (b->next_bio == nullptr) {
    a->state = kAccept;
    return Step::kNext;
  }
  *ret = 1;
  return Step::kLeave;
}

constexpr StepFn kSteps[] = {nullptr, before, get_addr, create_socket, listen_step, accept_step, accepted};
static_assert(sizeof kSteps / sizeof kSteps[0] == kOk + 1, "one step per state");

int acpt_state(BIO *b, BIO_ACCEPT *a) {
  int ret = -1;
  for (;;) {
    if (a->state < kBefore || a->state > kOk) return 0;
    if (kSteps[a->state](b, a, &ret) == Step::kLeave) return ret;
  }
}

// ---- the method ----

int acpt_new(BIO *b) {
  b->init = 0;
  b->num = -1;
  b->flags = 0;
  b->shutdown = 1;
  auto *a = static_cast<BIO_ACCEPT *>(KRVN_zalloc(sizeof(BIO_ACCEPT)));
  if (a == nullptr) return 0;
  a->accept_family = BIO_FAMILY_IPANY;
  a->accept_sock = -1;
  a->state = kBefore;
  b->method_data = a;
  return 1;
}

int acpt_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_ACCEPT *a = data_of(b);
  if (a == nullptr) return 1;
  if (b->shutdown) {
    close_accept_socket(b, a, true);
    b->init = 0;
    b->flags = 0;
  }
  // The stream's own data goes whatever becomes of the socket.
  KRVN_free(a->param_addr);
  KRVN_free(a->param_serv);
  BIO_ADDRINFO_free(a->addr_first);
  KRVN_free(a->cache_accepting_name);
  KRVN_free(a->cache_accepting_serv);
  KRVN_free(a->cache_peer_name);
  KRVN_free(a->cache_peer_serv);
  BIO_free_all(a->bio_chain);
  KRVN_free(a);
  b->method_data = nullptr;
  return 1;
}

// Accepts until a connection follows this stream, then hands it the I/O.
template <class Io>
int through_connection(BIO *b, Io io) {
  BIO_clear_retry_flags(b);
  BIO_ACCEPT *a = data_of(b);
  while (b->next_bio == nullptr) {
    const int ret = acpt_state(b, a);
    if (ret <= 0) return ret;
  }
  const int ret = io(b->next_bio);
  BIO_copy_next_retry(b);
  return ret;
}

int acpt_read(BIO *b, char *out, int n) {
  return through_connection(b, [&](BIO *next) { return BIO_read(next, out, n); });
}

int acpt_write(BIO *b, const char *in, int n) {
  return through_connection(b, [&](BIO *next) { return BIO_write(next, in, n); });
}

int acpt_puts(BIO *b, const char *text) { return acpt_write(b, text, static_cast<int>(std::strlen(text))); }

long set_accept(BIO *b, BIO_ACCEPT *a, long which, void *ptr) {
  if (ptr == nullptr) {
    if (which == 2) a->bind_mode &= ~BIO_SOCK_NONBLOCK;
    if (which == 5) a->bind_mode &= ~BIO_SOCK_TFO;
    return 1;
  }
  switch (which) {
    case 0: {
      // A text without a colon is a service; with one it may replace the service held.
      char *held_serv = a->param_serv;
      replace_text(&a->param_addr, nullptr);
      const int ret = BIO_parse_hostserv(static_cast<const char *>(ptr), &a->param_addr, &a->param_serv,
                                         BIO_PARSE_PRIO_SERV);
      if (held_serv != a->param_serv) KRVN_free(held_serv);
      b->init = 1;
      return ret;
    }
    case 1:
      replace_text(&a->param_serv, KRVN_strdup(static_cast<const char *>(ptr)));
      if (a->param_serv == nullptr) return 0;
      b->init = 1;
      return 1;
    case 2:
      a->bind_mode |= BIO_SOCK_NONBLOCK;
      return 1;
    case 3:
      BIO_free_all(a->bio_chain);
      a->bio_chain = static_cast<BIO *>(ptr);
      return 1;
    case 4:
      a->accept_family = *static_cast<const int *>(ptr);
      return 1;
    case 5:
      a->bind_mode |= BIO_SOCK_TFO;
      return 1;
    default:
      return 1;
  }
}

long get_accept(BIO *b, BIO_ACCEPT *a, long which, void *ptr) {
  if (!b->init) return -1;
  char *const texts[] = {a->cache_accepting_name, a->cache_accepting_serv, a->cache_peer_name, a->cache_peer_serv};
  if (which >= 0 && which < 4) {
    if (ptr == nullptr) return -1;
    *static_cast<char **>(ptr) = texts[which];
    return 1;
  }
  if (which != 4) return -1;
  if (a->addr_iter == nullptr) return a->accept_family;
  return BIO_ADDRINFO_family(a->addr_iter) == BSD_AF_INET ? BIO_FAMILY_IPV4 : -1;
}

long acpt_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_ACCEPT *a = data_of(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      a->state = kBefore;
      close_accept_socket(b, a, true);
      drop_addresses(a);
      b->flags = 0;
      return 0;
    case BIO_C_DO_STATE_MACHINE:
      return acpt_state(b, a);
    case BIO_C_SET_ACCEPT:
      return set_accept(b, a, num, ptr);
    case BIO_C_GET_ACCEPT:
      return get_accept(b, a, num, ptr);
    case BIO_C_SET_NBIO:
      if (num != 0)
        a->accepted_mode |= BIO_SOCK_NONBLOCK;
      else
        a->accepted_mode &= ~BIO_SOCK_NONBLOCK;
      return 1;
    case BIO_C_SET_FD:
      if (ptr == nullptr) return 0;
      a->accept_sock = *static_cast<const int *>(ptr);
      b->num = a->accept_sock;
      a->state = kAccept;
      b->shutdown = static_cast<int32_t>(num);
      b->init = 1;
      return 1;
    case BIO_C_SET_BIND_MODE:
      a->bind_mode = static_cast<int32_t>(num);
      return 1;
    case BIO_C_GET_BIND_MODE:
      return a->bind_mode;
    case BIO_CTRL_EOF:
      return b->next_bio != nullptr ? BIO_ctrl(b->next_bio, cmd, num, ptr) : 0;
    case BIO_CTRL_DUP:
      return 1;
    default:
      // The socket held is the accept socket, kept in `num` as well.
      return bio_sock_ctrl_common(b, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kAcceptMethod = {
    BIO_TYPE_ACCEPT, "socket accept", bwrite_conv, acpt_write, bread_conv, acpt_read, acpt_puts,
    nullptr,         acpt_ctrl,       acpt_new,    acpt_free,  nullptr,    nullptr,   nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_accept(void) { return &kAcceptMethod; }

BIO *BIO_new_accept(const char *host_port) {
  BIO *b = BIO_new(BIO_s_accept());
  if (b == nullptr) return nullptr;
  if (BIO_set_accept_name(b, host_port) <= 0) {
    BIO_free(b);
    return nullptr;
  }
  return b;
}

}  // extern "C"
