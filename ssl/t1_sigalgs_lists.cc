// Lists of signature schemes: set from text ("ECDSA+SHA256:rsa_pss_pss_sha256",
// '?' before an element that may be unknown), from code points and from
// pairs of digest and key-type numbers, and the lists a peer sends stored
// as received.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/conf.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_sigalgs.h"

namespace {

namespace n = krvn::ssl::nid;

// The most schemes a text list holds, and the longest element.
constexpr size_t kMaxListed = 62;
// This counts the terminating null, so an element may have at most 39 characters, a leading '?'
// not included.
constexpr size_t kMaxElement = 40;

// The state that CONF_parse_list carries from one call of element to the next. Code points collect
// here first, so a bad element leaves the certificate record untouched.
struct ListArg {
  SSL_CTX *ctx;
  bool search_providers;
  size_t count;
  uint16_t list[kMaxListed];
};

bool listed(const uint16_t *list, size_t count, uint16_t cp) {
  for (size_t i = 0; i < count; i++)
    if (list[i] == cp) return true;
  return false;
}

// One side of "KEY+DIGEST": a key-type word, else a digest's short or long
// name.
void key_or_digest(const char *word, int &sig, int &hash) {
  // A word sets either sig or hash, never both, so "SHA256+ECDSA" gives the same result as
  // "ECDSA+SHA256". An unknown word sets hash to 0.
  if (strcmp(word, "RSA") == 0) {
    sig = n::rsaEncryption;
  } else if (strcmp(word, "RSA-PSS") == 0 || strcmp(word, "PSS") == 0) {
    sig = n::rsassa_pss;
  } else if (strcmp(word, "DSA") == 0) {
    sig = n::dsa;
  } else if (strcmp(word, "ECDSA") == 0) {
    sig = n::ec_public_key;
  } else {
    hash = OBJ_sn2nid(word);
    if (hash == 0) hash = OBJ_ln2nid(word);
  }
}

// The first built-in row of that digest and key type; 0 for none.
uint16_t builtin_by_pair(int hash, int sig) {
  // Several rows can share a pair, and table order settles it: SHA-256 with rsassa_pss gives
  // 0x0804, not 0x0809, and SHA-256 with an EC key gives 0x0403, not 0x081A. In a text list the
  // later rows are reached only by name.
  const SIGALG_LOOKUP *rows = krvn_ssl_builtin_sigalgs();
  for (size_t i = 0; i < KRVN_SIGALG_BUILTIN_COUNT; i++)
    if (rows[i].hash == hash && rows[i].sig == sig) return rows[i].sigalg;
  return 0;
}

// Provider names are tried first, so a provider scheme wins over a built-in one of the same name.
// The match is exact, case included.
uint16_t by_name(const ListArg &arg, const char *name) {
  if (arg.search_providers)
    for (size_t i = 0; i < arg.ctx->sigalg_list_len; i++)
      if (strcmp(name, arg.ctx->sigalg_list[i].sigalg_name) == 0) return arg.ctx->sigalg_list[i].code_point;
  const SIGALG_LOOKUP *rows = krvn_ssl_builtin_sigalgs();
  for (size_t i = 0; i < KRVN_SIGALG_BUILTIN_COUNT; i++)
    if (strcmp(name, rows[i].name) == 0) return rows[i].sigalg;
  return 0;
}

int element(const char *elem, int len, void *varg) {
  auto &arg = *static_cast<ListArg *>(varg);
  // Once 62 schemes are stored any further element fails, even a repeat of one already listed.
  if (elem == nullptr || arg.count == kMaxListed) return 0;
  bool may_skip = elem[0] == '?';
  if (may_skip) {
    elem++;
    len--;
  }
  if (len < 0 || static_cast<size_t>(len) >= kMaxElement) return 0;
  char word[kMaxElement];
  // Copied by length because the element may be followed by the rest of the list, and because the
  // '+' is overwritten below.
  memcpy(word, elem, static_cast<size_t>(len));
  word[len] = '\0';
  uint16_t cp = 0;
  char *plus = strchr(word, '+');
  if (plus != nullptr) {
    *plus = '\0';
    // A '+' with nothing after it is malformed, and a leading '?' does not excuse that; it excuses
    // only unknown schemes.
    if (plus[1] == '\0') return 0;
    int sig = 0, hash = 0;
    key_or_digest(word, sig, hash);
    key_or_digest(plus + 1, sig, hash);
    if (sig != 0 && hash != 0) cp = builtin_by_pair(hash, sig);
  } else {
    cp = by_name(arg, word);
  }
  if (cp == 0) return may_skip ? 1 : 0;
  if (!listed(arg.list, arg.count, cp)) arg.list[arg.count++] = cp;
  return 1;
}

// Replaces a record's client or configured list by a copy of count code
// points.
int store_list(CERT *c, const uint16_t *list, size_t count, int client) {
  // Asking for at least one entry keeps an empty list from looking like a failed allocation.
  auto *copy = static_cast<uint16_t *>(KRVN_malloc((count != 0 ? count : 1) * sizeof(uint16_t)));
  if (copy == nullptr) return 0;
  memcpy(copy, list, count * sizeof(uint16_t));
  uint16_t *&field = client != 0 ? c->client_sigalgs : c->conf_sigalgs;
  size_t &len = client != 0 ? c->client_sigalgslen : c->conf_sigalgslen;
  // The old list goes only after the copy exists, so a failure leaves the record as it was.
  KRVN_free(field);
  field = copy;
  len = count;
  return 1;
}

}  // namespace

extern "C" {

int tls1_set_sigalgs_list(SSL_CTX *ctx, CERT *c, const char *str, int client) {
  ListArg arg{};
  arg.ctx = ctx;
  // Without a context, or when the provider schemes cannot be loaded, only the built-in names are
  // recognized.
  arg.search_providers = ctx != nullptr && ssl_load_sigalgs(ctx) != 0;
  if (CONF_parse_list(str, ':', 1, element, &arg) <= 0) return 0;
  // Reached when the elements were all marked '?' and none was known, as in "?foo:?bar"; such a
  // list is refused rather than stored empty.
  if (arg.count == 0) {
    ERR_raise_data(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, "No valid signature algorithms in '%s'", str);
    return 0;
  }
  if (c == nullptr) return 1;
  return store_list(c, arg.list, arg.count, client);
}

// The code points are taken as given, without a check against the scheme table.
int tls1_set_raw_sigalgs(CERT *c, const uint16_t *psigs, size_t salglen, int client) {
  return store_list(c, psigs, salglen, client);
}

// The numbers come in pairs, digest first, then key type, and salglen counts numbers: the two ids
// for SHA-256 and an EC key become the single code point 0x0403. One unknown pair fails the call
// and the record keeps its old list.
int tls1_set_sigalgs(CERT *c, const int *psig_nids, size_t salglen, int client) {
  if (salglen % 2 != 0) return 0;
  const size_t count = salglen / 2;
  auto *list = static_cast<uint16_t *>(KRVN_malloc((count != 0 ? count : 1) * sizeof(uint16_t)));
  if (list == nullptr) return 0;
  for (size_t i = 0; i < count; i++) {
    list[i] = builtin_by_pair(psig_nids[2 * i], psig_nids[2 * i + 1]);
    if (list[i] == 0) {
      KRVN_free(list);
      return 0;
    }
  }
  int ok = store_list(c, list, count, client);
  KRVN_free(list);
  return ok;
}

// Reads big-endian pairs to the end of the packet: 04 03 08 04 becomes 0x0403, 0x0804 with a count
// of 2. An empty or odd-sized body is refused before anything is read, and *pdest is replaced only
// on success.
int tls1_save_u16(PACKET *pkt, uint16_t **pdest, size_t *pdestlen) {
  const size_t size = packet_remaining(pkt);
  if (size == 0 || (size & 1) != 0) return 0;
  const size_t count = size / 2;
  auto *buf = static_cast<uint16_t *>(KRVN_malloc(count * sizeof(uint16_t)));
  if (buf == nullptr) return 0;
  for (size_t i = 0; i < count; i++) {
    uint32_t v = 0;
    // The size was found even above, so count reads of two bytes cannot run short.
    packet_get_net_2(pkt, &v);
    buf[i] = static_cast<uint16_t>(v);
  }
  KRVN_free(*pdest);
  *pdest = buf;
  *pdestlen = count;
  return 1;
}

int tls1_save_sigalgs(SSL_CONNECTION *s, PACKET *pkt, int cert) {
  // For versions without the signature-scheme flag this succeeds with nothing stored and the
  // packet unread.
  if ((krvn::ssl::method_of(s)->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) == 0) return 1;
  if (s->cert == nullptr) return 0;
  // Duplicates and unknown code points are kept in the order received, so users of either list
  // must look the entries up themselves.
  if (cert != 0) return tls1_save_u16(pkt, &s->s3.tmp.peer_cert_sigalgs, &s->s3.tmp.peer_cert_sigalgslen);
  return tls1_save_u16(pkt, &s->s3.tmp.peer_sigalgs, &s->s3.tmp.peer_sigalgslen);
}

}  // extern "C"
