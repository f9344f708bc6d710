// Socket address records, their texts, and the entries of a resolved-address
// list. Only IPv4 exists here, so a record is empty or of family AF_INET.
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_addr.h"
#include "include/internal/byte_order.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// Wraps an IPv4 socket address in a record whose family field decides everything: the accessors go
// through this function, which treats a null record like an empty one. BIO_ADDR_rawmake and
// BIO_ADDR_make fill a record, and the raw getters and addr_text read it back. Port and address
// are held as bytes in network order, so conversion happens only at the edges. The list functions
// at the end read entries that each own their address record, which BIO_ADDRINFO_free releases
// with them.
int family_of(const BIO_ADDR *ap) { return ap != nullptr ? ap->s_in.sin_family : BSD_AF_UNSPEC; }

// The address in dotted decimal form or the port in decimal: never a
// reverse lookup, whatever the caller's numeric flag says.
char *addr_text(const BIO_ADDR *ap, bool host) {
  if (ap == nullptr || family_of(ap) != BSD_AF_INET || BIO_sock_init() != 1) return nullptr;
  if (host) {
    // The four bytes are joined with the first one highest, so 127, 0, 0, 1 becomes 0x7f000001.
    // The text is then duplicated, which gives the caller a string of its own to free.
    const char *dotted = krvn::rt::inet_ntoa(krvn::load_be32(ap->s_in.sin_addr));
    return dotted != nullptr ? KRVN_strdup(dotted) : nullptr;
  }
  char digits[6];  // a port has at most five
  BIO_snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(BIO_ADDR_rawport(ap)));
  return KRVN_strdup(digits);
}

}  // namespace

extern "C" {

BIO_ADDR *BIO_ADDR_new(void) {
  // Zeroed: the length byte 0 and family AF_UNSPEC.
  return static_cast<BIO_ADDR *>(KRVN_zalloc(sizeof(BIO_ADDR)));
}

void BIO_ADDR_free(BIO_ADDR *ap) { KRVN_free(ap); }

void BIO_ADDR_clear(BIO_ADDR *ap) {
  if (ap != nullptr) std::memset(ap, 0, sizeof *ap);
}

// Only the family is checked, so sa must point to a whole IPv4 socket address; its port and
// address bytes are taken over as they are.
int BIO_ADDR_make(BIO_ADDR *ap, const bsd_sockaddr *sa) {
  if (ap == nullptr || sa == nullptr || sa->sa_family != BSD_AF_INET) return 0;
  std::memcpy(&ap->s_in, sa, sizeof ap->s_in);
  return 1;
}

int BIO_ADDR_copy(BIO_ADDR *dst, const BIO_ADDR *src) {
  if (dst == nullptr || src == nullptr) return 0;
  // An empty source needs its own path, because BIO_ADDR_make refuses every family but AF_INET.
  // Copying an empty record therefore succeeds and empties dst.
  if (family_of(src) == BSD_AF_UNSPEC) {
    BIO_ADDR_clear(dst);
    return 1;
  }
  return BIO_ADDR_make(dst, BIO_ADDR_sockaddr(src));
}

BIO_ADDR *BIO_ADDR_dup(const BIO_ADDR *ap) {
  if (ap == nullptr) return nullptr;
  BIO_ADDR *copy = BIO_ADDR_new();
  if (copy != nullptr && !BIO_ADDR_copy(copy, ap)) {
    BIO_ADDR_free(copy);
    return nullptr;
  }
  return copy;
}

// The address is four bytes in network order, but the port is an ordinary number: 443 is 0x01BB
// and is stored as the bytes 1 and 187. A refused call leaves the record unchanged.
int BIO_ADDR_rawmake(BIO_ADDR *ap, int family, const void *where, size_t wherelen, unsigned short port) {
  if (ap == nullptr || family != BSD_AF_INET || wherelen != 4 || where == nullptr) return 0;
  BIO_ADDR_clear(ap);
  ap->s_in.sin_family = BSD_AF_INET;
  ap->s_in.sin_port[0] = static_cast<uint8_t>(port >> 8);
  ap->s_in.sin_port[1] = static_cast<uint8_t>(port);
  std::memcpy(ap->s_in.sin_addr, where, 4);
  return 1;
}

int BIO_ADDR_family(const BIO_ADDR *ap) { return family_of(ap); }

// The length is output only, so p needs room for four bytes; a null p just asks for the length.
int BIO_ADDR_rawaddress(const BIO_ADDR *ap, void *p, size_t *l) {
  if (family_of(ap) != BSD_AF_INET) return 0;
  if (p != nullptr) std::memcpy(p, ap->s_in.sin_addr, 4);
  if (l != nullptr) *l = 4;
  return 1;
}

// Puts the two stored bytes together again, 1 and 187 giving 443. A result of 0 may mean port 0 or
// a record that is not IPv4.
unsigned short BIO_ADDR_rawport(const BIO_ADDR *ap) {
  if (family_of(ap) != BSD_AF_INET) return 0;
  return static_cast<unsigned short>((ap->s_in.sin_port[0] << 8) | ap->s_in.sin_port[1]);
}

char *BIO_ADDR_hostname_string(const BIO_ADDR *ap, int numeric) {
  (void)numeric;
  return addr_text(ap, true);
}

char *BIO_ADDR_service_string(const BIO_ADDR *ap, int numeric) {
  (void)numeric;
  return addr_text(ap, false);
}

char *BIO_ADDR_path_string(const BIO_ADDR *ap) {
  (void)ap;  // there are no local-domain sockets
  return nullptr;
}

const bsd_sockaddr *BIO_ADDR_sockaddr(const BIO_ADDR *ap) { return reinterpret_cast<const bsd_sockaddr *>(ap); }

bsd_sockaddr *BIO_ADDR_sockaddr_noconst(BIO_ADDR *ap) { return reinterpret_cast<bsd_sockaddr *>(ap); }

bsd_socklen_t BIO_ADDR_sockaddr_size(const BIO_ADDR *ap) {
  (void)ap;
  return sizeof(bsd_sockaddr_in);
}

const BIO_ADDRINFO *BIO_ADDRINFO_next(const BIO_ADDRINFO *bai) {
  return bai != nullptr ? bai->bai_next : nullptr;
}

int BIO_ADDRINFO_family(const BIO_ADDRINFO *bai) { return bai != nullptr ? bai->bai_family : 0; }

int BIO_ADDRINFO_socktype(const BIO_ADDRINFO *bai) { return bai != nullptr ? bai->bai_socktype : 0; }

int BIO_ADDRINFO_protocol(const BIO_ADDRINFO *bai) {
  if (bai == nullptr) return 0;
  // A protocol given in the entry wins; only a 0 is replaced by the usual one for the socket type.
  if (bai->bai_protocol != 0) return bai->bai_protocol;
  switch (bai->bai_socktype) {
    case BSD_SOCK_STREAM:
      return BSD_IPPROTO_TCP;
    case BSD_SOCK_DGRAM:
      return BSD_IPPROTO_UDP;
    default:
      return 0;
  }
}

const BIO_ADDR *BIO_ADDRINFO_address(const BIO_ADDRINFO *bai) {
  return bai != nullptr ? bai->bai_addr : nullptr;
}

bsd_socklen_t BIO_ADDRINFO_sockaddr_size(const BIO_ADDRINFO *bai) {
  return bai != nullptr ? bai->bai_addrlen : 0;
}

const bsd_sockaddr *BIO_ADDRINFO_sockaddr(const BIO_ADDRINFO *bai) {
  return bai != nullptr ? BIO_ADDR_sockaddr(bai->bai_addr) : nullptr;
}

// Frees from the given entry to the end, so it has to be given the head of the list. The link is
// read before its entry is freed.
void BIO_ADDRINFO_free(BIO_ADDRINFO *bai) {
  while (bai != nullptr) {
    BIO_ADDRINFO *next = bai->bai_next;
    BIO_ADDR_free(bai->bai_addr);
    KRVN_free(bai);
    bai = next;
  }
}

}  // extern "C"
