// Splitting "host:service" texts and turning a host and a service into a
// list of addresses through the socket library's classic look-ups.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_addr.h"
#include "include/internal/bio_sock.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"

namespace {

// The socket library answers look-ups in storage that its next look-up
// overwrites, so one opener's look-ups take turns.
KRVN_GLOBAL(static, CRYPTO_ONCE, lookup_once, CRYPTO_ONCE_STATIC_INIT);
// Created once by make_lookup_lock and null until then; bio_lookup_cleanup sets it back to null.
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, lookup_lock, nullptr);

// A once routine cannot report failure, so a failed allocation shows only as a null lock, which
// lookup_ready tests for.
void make_lookup_lock(void) { KRVN_G(lookup_lock) = CRYPTO_THREAD_lock_new(); }

bool lookup_ready() {
  // A started toolkit, so that its clean-up frees the lock.
  if (KORVANE_init_crypto(0, nullptr) == 0) return false;
  // The once routine does not run a second time after bio_lookup_cleanup, so the lock stays null
  // and this answers false from then on.
  return CRYPTO_THREAD_run_once(&KRVN_G(lookup_once), make_lookup_lock) != 0 && KRVN_G(lookup_lock) != nullptr;
}

// A part of the text: empty or "*" means "any" and stores null.
bool store_part(const char *part, size_t len, char **out) {
  // The length is tested first, so part[0] is not read for an empty part, as in the service of
  // "host:".
  if (len == 0 || (len == 1 && part[0] == '*')) {
    *out = nullptr;
    // Null in *out is a success here; the caller tells it from a failed copy by the return value
    // alone.
    return true;
  }
  *out = KRVN_strndup(part, len);
  return *out != nullptr;
}

// Holds the look-up lock for the length of a scope, so each early return in BIO_lookup_ex releases
// it. Taking the lock can fail, and the user has to ask held() before going on. Copying is ruled
// out because two objects would unlock the same lock twice.
class LookupLock {
 public:
  LookupLock() : held_(CRYPTO_THREAD_write_lock(KRVN_G(lookup_lock)) != 0) {}
  ~LookupLock() {
    if (held_) CRYPTO_THREAD_unlock(KRVN_G(lookup_lock));
  }
  LookupLock(const LookupLock &) = delete;
  LookupLock &operator=(const LookupLock &) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// Null, the answer for other socket types, lets getservbyname match a service under any protocol.
const char *protocol_name(int socktype) {
  if (socktype == BSD_SOCK_STREAM) return "tcp";
  if (socktype == BSD_SOCK_DGRAM) return "udp";
  return nullptr;
}

// The service as a port: a decimal number or a name the socket library
// knows. 0 with the error recorded when it is neither.
bool service_port(const char *service, int socktype, unsigned short *port) {
  // No service means port 0, which leaves the port open.
  if (service == nullptr) {
    *port = 0;
    return true;
  }
  char *end = nullptr;
  // If no digits were consumed, end still equals service and the text is taken as a name: "http"
  // goes to getservbyname, "80" does not.
  long value = std::strtol(service, &end, 10);
  if (end == service) {
    const bsd_servent *se = krvn::rt::getservbyname(service, protocol_name(socktype));
    if (se == nullptr) {
      ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "calling getservbyname()");
      return false;
    }
    *port = static_cast<unsigned short>(se->s_port);
    return true;
  }
  // The whole text has to be the number: "80x" stops at x and is refused, as are "0" and "65536".
  // A number too large for long comes back as the largest long and fails the same range test.
  KRVN_RAISE_RETURN_IF(*end != '\0' || value < 1 || value > 65535, ERR_LIB_BIO, BIO_R_MALFORMED_HOST_OR_SERVICE,
                       false);
  *port = static_cast<unsigned short>(value);
  return true;
}

// One entry per address of the host entry, in the host entry's order.
bool build_list(const bsd_hostent *he, int socktype, unsigned short port, BIO_ADDRINFO **res) {
  int count = 0;
  while (he->h_addr_list[count] != nullptr) ++count;
  // Each entry is put in front of the list, so walking backwards restores the order: for addresses
  // A, B, C the loop adds C, then B, then A, and A ends up as the head.
  for (int i = count - 1; i >= 0; --i) {
    auto *entry = static_cast<BIO_ADDRINFO *>(KRVN_zalloc(sizeof(BIO_ADDRINFO)));
    if (entry == nullptr) return false;
    // Linked in before it is complete, so that after a failure further down the caller can free
    // everything through *res.
    entry->bai_next = *res;
    *res = entry;
    entry->bai_family = he->h_addrtype;
    entry->bai_socktype = socktype;
    // Derived from the entry itself, so the socket type must be filled in first.
    entry->bai_protocol = BIO_ADDRINFO_protocol(entry);
    entry->bai_addr = BIO_ADDR_new();
    if (entry->bai_addr == nullptr) return false;
    BIO_ADDR_rawmake(entry->bai_addr, he->h_addrtype, he->h_addr_list[i], static_cast<size_t>(he->h_length), port);
  }
  return true;
}

}  // namespace

extern "C" {

// Finds the two parts as pointer and length inside the text, then copies those the caller asked
// for. "host:80" gives both, "[::1]:80" gives "::1" and "80", and "[::1]" gives a host alone. An
// output whose part does not occur in the text is left unwritten, so the caller should preset both
// to null. The copies belong to the caller.
int BIO_parse_hostserv(const char *hostserv, char **host, char **service, enum BIO_hostserv_priorities hostserv_prio) {
  KRVN_RAISE_RETURN_IF(hostserv == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  const char *h = nullptr, *p = nullptr;
  size_t hl = 0, pl = 0;
  if (*hostserv == '[') {
    const char *close = std::strchr(hostserv, ']');
    KRVN_RAISE_RETURN_IF(close == nullptr, ERR_LIB_BIO, BIO_R_MALFORMED_HOST_OR_SERVICE, 0);
    h = hostserv + 1;
    hl = static_cast<size_t>(close - h);
    if (close[1] == ':') {
      p = close + 2;
      pl = std::strlen(p);
    } else {
      KRVN_RAISE_RETURN_IF(close[1] != '\0', ERR_LIB_BIO, BIO_R_MALFORMED_HOST_OR_SERVICE, 0);
    }
  } else {
    const char *first = std::strchr(hostserv, ':');
    const char *last = std::strrchr(hostserv, ':');
    // More than one colon without brackets, as in "::1:80", could be split in several places, so
    // it is refused.
    KRVN_RAISE_RETURN_IF(first != last, ERR_LIB_BIO, BIO_R_AMBIGUOUS_HOST_OR_SERVICE, 0);
    if (first != nullptr) {
      h = hostserv;
      hl = static_cast<size_t>(first - hostserv);
      p = first + 1;
      pl = std::strlen(p);
    } else if (hostserv_prio == BIO_PARSE_PRIO_HOST) {
      h = hostserv;
      hl = std::strlen(h);
    } else {
      p = hostserv;
      pl = std::strlen(p);
    }
  }
  // Reached with a colon only from the bracket form, as in "[::1]:80:90"; the other branch has
  // already refused a second colon.
  KRVN_RAISE_RETURN_IF(p != nullptr && std::memchr(p, ':', pl) != nullptr, ERR_LIB_BIO,
                       BIO_R_MALFORMED_HOST_OR_SERVICE, 0);

  if (h != nullptr && host != nullptr && !store_part(h, hl, host)) return 0;
  if (p != nullptr && service != nullptr && !store_part(p, pl, service)) {
    // The host copy made just above is taken back, so a failed call leaves nothing for the caller
    // to free.
    if (h != nullptr && host != nullptr) {
      KRVN_free(*host);
      *host = nullptr;
    }
    return 0;
  }
  return 1;
}

int BIO_lookup_ex(const char *host, const char *service, int lookup_type, int family, int socktype, int protocol,
                  BIO_ADDRINFO **res) {
  (void)protocol;  // the entry's protocol follows from the socket type
  KRVN_RAISE_RETURN_IF(family != BSD_AF_UNSPEC && family != BSD_AF_INET, ERR_LIB_BIO,
                       BIO_R_UNSUPPORTED_PROTOCOL_FAMILY, 0);
  KRVN_RAISE_RETURN_IF(res == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(!lookup_ready(), ERR_LIB_BIO, ERR_R_CRYPTO_LIB, 0);
  // Held until the function returns, because build_list still reads the library's own storage
  // through he.
  LookupLock lock;
  if (!lock.held()) return 0;

  // Without a host the one address is 0.0.0.0, "any".
  uint8_t any_address[4] = {0, 0, 0, 0};
  char *any_list[2] = {reinterpret_cast<char *>(any_address), nullptr};
  char *no_aliases[1] = {nullptr};
  const bsd_hostent any_host = {nullptr, no_aliases, BSD_AF_INET, 4, any_list};

  const bsd_hostent *he = nullptr;
  if (host != nullptr) {
    he = krvn::rt::gethostbyname(host);
    if (he == nullptr) {
      // The resolver's own error number does not reach us.
      ERR_raise_data(ERR_LIB_SYS, 1000, "calling gethostbyname()%s", KRVN_NO_SOCKET_LIBRARY_NOTE());
      return 0;
    }
  } else {
    // The lookup type is examined only when there is no host, and both types then get the same
    // "any" address.
    KRVN_RAISE_RETURN_IF(lookup_type != BIO_LOOKUP_CLIENT && lookup_type != BIO_LOOKUP_SERVER, ERR_LIB_BIO,
                         ERR_R_INTERNAL_ERROR, 0);
    he = &any_host;
  }

  unsigned short port = 0;
  if (!service_port(service, socktype, &port)) return 0;

  *res = nullptr;
  // Failures before this point leave *res as the caller had it; from here on it holds either the
  // list or null.
  if (!build_list(he, socktype, port, res)) {
    BIO_ADDRINFO_free(*res);
    *res = nullptr;
    KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_BIO_LIB, 0);
  }
  return 1;
}

int BIO_lookup(const char *host, const char *service, enum BIO_lookup_type lookup_type, int family, int socktype,
               BIO_ADDRINFO **res) {
  return BIO_lookup_ex(host, service, lookup_type, family, socktype, 0, res);
}

// For shutdown, when no look-up is running any more. Clearing the pointer makes lookup_ready turn
// down later calls.
void bio_lookup_cleanup(void) {
  CRYPTO_THREAD_lock_free(KRVN_G(lookup_lock));
  KRVN_G(lookup_lock) = nullptr;
}

}  // extern "C"
