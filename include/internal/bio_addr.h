// The socket address record and the resolved-address entry, for the stream
// kinds that hand addresses to the task's socket library.
#ifndef QUORIX_INTERNAL_BIO_ADDR_H
#define QUORIX_INTERNAL_BIO_ADDR_H

#include <cstdint>

#include "include/korvane/bio.h"
#include "runtime/runtime.h"

// The socket library's IPv4 address itself, so a record is passed to it as it is.
struct bio_addr_st {
  bsd_sockaddr_in s_in;
};
static_assert(sizeof(bio_addr_st) == 16, "a socket address is 16 bytes");

struct bio_addrinfo_st {
  int32_t bai_family;
  int32_t bai_socktype;
  int32_t bai_protocol;
  uint32_t bai_addrlen;  // not filled by the lookup; an address is always 16 bytes
  BIO_ADDR *bai_addr;
  BIO_ADDRINFO *bai_next;
};

extern "C" {

// 1 after copying a socket address of family AF_INET, else 0.
int BIO_ADDR_make(BIO_ADDR *ap, const struct bsd_sockaddr *sa);
const struct bsd_sockaddr *BIO_ADDR_sockaddr(const BIO_ADDR *ap);
struct bsd_sockaddr *BIO_ADDR_sockaddr_noconst(BIO_ADDR *ap);
bsd_socklen_t BIO_ADDR_sockaddr_size(const BIO_ADDR *ap);
bsd_socklen_t BIO_ADDRINFO_sockaddr_size(const BIO_ADDRINFO *bai);
const struct bsd_sockaddr *BIO_ADDRINFO_sockaddr(const BIO_ADDRINFO *bai);

// The BIO module's clean-up of the name lookup: frees the lookup lock.
void bio_lookup_cleanup(void);
}

#endif
