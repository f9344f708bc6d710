// The cipher-suite tables: their sort, the lookups by identifier, wire
// bytes, index and standard name, and the writing of a suite's wire bytes.
#include <cstring>

#include "include/internal/bsearch.h"
#include "ssl/ssl_local.h"

namespace {

krvn_cipher_tables &tables() { return KRVN_G(krvn_ssl_cipher_tables); }

// Compares rather than subtracts, because a 32-bit unsigned difference read as an int can have the
// wrong sign: 0xFFFFFFFF minus 0 would read as -1 although the first is larger.
int id_order(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Insertion sort: three short tables that arrive in order, sorted once per
// opener.
void sort_rows(SSL_CIPHER *rows, int n) {
  for (int i = 1; i < n; ++i) {
    SSL_CIPHER row = rows[i];
    int j = i;
    // The strict comparison keeps rows of equal identifier in their order. On rows already sorted
    // it fails at once, so the sort is a single pass.
    for (; j > 0 && id_order(rows[j - 1].id, row.id) > 0; --j) rows[j] = rows[j - 1];
    rows[j] = row;
  }
}

// The key row carries nothing but the identifier, which is enough because the comparison reads no
// other field. The tables must have been through ssl_sort_cipher_list, as each search is binary.
const SSL_CIPHER *find_in_tables(uint32_t id) {
  SSL_CIPHER key{};
  key.id = id;
  krvn_cipher_tables &t = tables();
  const SSL_CIPHER *c = krvn_ssl_cipher_search(&key, t.tls13, KRVN_TLS13_CIPHER_COUNT);
  if (c == nullptr) c = krvn_ssl_cipher_search(&key, t.main, KRVN_SSL3_CIPHER_COUNT);
  if (c == nullptr) c = krvn_ssl_cipher_search(&key, t.scsv, KRVN_SCSV_CIPHER_COUNT);
  return c;
}

// Scans row by row, since the tables are ordered by identifier and not by name. Rows without a
// standard name are skipped, and the match is case-sensitive.
const SSL_CIPHER *find_std_name(const SSL_CIPHER *rows, int n, const char *stdname) {
  for (int i = 0; i < n; ++i)
    if (rows[i].stdname != nullptr && std::strcmp(rows[i].stdname, stdname) == 0) return &rows[i];
  return nullptr;
}

}  // namespace

extern "C" {

int ssl_cipher_id_cmp(const SSL_CIPHER *a, const SSL_CIPHER *b) { return id_order(a->id, b->id); }

// For arrays of suite pointers, where a sort or search hands over the address of each pointer;
// hence the double dereference.
int ssl_cipher_ptr_id_cmp(const SSL_CIPHER *const *ap, const SSL_CIPHER *const *bp) {
  return id_order((*ap)->id, (*bp)->id);
}

const SSL_CIPHER *krvn_ssl_cipher_search(const SSL_CIPHER *key, const SSL_CIPHER *table, int num) {
  auto cmp = [](const void *k, const void *e) {
    return ssl_cipher_id_cmp(static_cast<const SSL_CIPHER *>(k), static_cast<const SSL_CIPHER *>(e));
  };
  return static_cast<const SSL_CIPHER *>(krvn::bsearch_with(key, table, num, sizeof(SSL_CIPHER), cmp, 0));
}

void ssl_sort_cipher_list(void) {
  krvn_cipher_tables &t = tables();
  sort_rows(t.tls13, KRVN_TLS13_CIPHER_COUNT);
  sort_rows(t.main, KRVN_SSL3_CIPHER_COUNT);
  sort_rows(t.scsv, KRVN_SCSV_CIPHER_COUNT);
}

int ssl3_num_ciphers(void) { return KRVN_SSL3_CIPHER_COUNT; }

// Highest identifier first: the rule-string builder walks this order, so its
// ties fall to the higher identifier.
const SSL_CIPHER *ssl3_get_cipher(unsigned int u) {
  // The bound comes first because the subtraction below is unsigned and would wrap. Index 0 gives
  // the last row of the main table, and the highest valid index gives row 0.
  if (u >= static_cast<unsigned int>(KRVN_SSL3_CIPHER_COUNT)) return nullptr;
  return &tables().main[KRVN_SSL3_CIPHER_COUNT - 1 - u];
}

const SSL_CIPHER *ssl3_get_cipher_by_id(uint32_t id) { return find_in_tables(id); }

const SSL_CIPHER *ssl3_get_cipher_by_char(const unsigned char *p) {
  // The first wire byte is the high one: 0xC0 0x2F becomes 0xC02F, and the flag then completes the
  // identifier as the tables store it.
  uint32_t code = (static_cast<uint32_t>(p[0]) << 8) | p[1];
  return find_in_tables(SSL3_CK_CIPHERSUITE_FLAG | code);
}

const SSL_CIPHER *ssl3_get_cipher_by_std_name(const char *stdname) {
  krvn_cipher_tables &t = tables();
  const SSL_CIPHER *c = find_std_name(t.tls13, KRVN_TLS13_CIPHER_COUNT, stdname);
  if (c == nullptr) c = find_std_name(t.main, KRVN_SSL3_CIPHER_COUNT, stdname);
  if (c == nullptr) c = find_std_name(t.scsv, KRVN_SCSV_CIPHER_COUNT, stdname);
  return c;
}

int ssl3_put_cipher_by_char(const SSL_CIPHER *c, WPACKET *pkt, size_t *len) {
  // A suite outside the flagged range has no two-byte form. That is success with nothing written,
  // so a caller must look at the length as well as the result.
  if ((c->id & 0xFF000000u) != SSL3_CK_CIPHERSUITE_FLAG) {
    *len = 0;
    return 1;
  }
  if (wpacket_put_bytes(pkt, c->id & 0xFFFFu, 2) == 0) return 0;
  *len = 2;
  return 1;
}

const SSL_CIPHER *ssl_get_cipher_by_char(SSL_CONNECTION *s, const unsigned char *ptr, int all) {
  const SSL_CIPHER *c = krvn_call(krvn::ssl::method_of(s)->get_cipher_by_char, ptr);
  // With all at 0 a suite that is known but not marked valid is answered like an unknown one; a
  // nonzero all lets it through.
  if (c == nullptr || (all == 0 && c->valid != 1)) return nullptr;
  return c;
}

// Makes no check of the valid mark, unlike ssl_get_cipher_by_char.
const SSL_CIPHER *SSL_CIPHER_find(SSL *ssl, const unsigned char *ptr) {
  return krvn_call(ssl->method->get_cipher_by_char, ptr);
}

}  // extern "C"
