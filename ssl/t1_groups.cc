// The groups of a context: what the activated providers offer through
// their "TLS-GROUP" capability, the default list taken from it, the
// code-point, object and name conversions, and the group lists set from
// object numbers or from text.
#include <cstring>
#include <iterator>

#include "include/internal/err.h"
#include "include/korvane/conf.h"
#include "include/korvane/core.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/t1_groups.h"

namespace {

// A code point and the object it names on the wire.
struct GroupNid {
  int nid;
  uint16_t group_id;
};

constexpr GroupNid kNidTable[] = {
    {721, 1},    // sect163k1
    {722, 2},    // sect163r1
    {723, 3},    // sect163r2
    {724, 4},    // sect193r1
    {725, 5},    // sect193r2
    {726, 6},    // sect233k1
    {727, 7},    // sect233r1
    {728, 8},    // sect239k1
    {729, 9},    // sect283k1
    {730, 10},   // sect283r1
    {731, 11},   // sect409k1
    {732, 12},   // sect409r1
    {733, 13},   // sect571k1
    {734, 14},   // sect571r1
    {708, 15},   // secp160k1
    {709, 16},   // secp160r1
    {710, 17},   // secp160r2
    {711, 18},   // secp192k1
    {409, 19},   // prime192v1
    {712, 20},   // secp224k1
    {713, 21},   // secp224r1
    {714, 22},   // secp256k1
    {415, 23},   // prime256v1
    {715, 24},   // secp384r1
    {716, 25},   // secp521r1
    {927, 26},   // brainpoolP256r1
    {931, 27},   // brainpoolP384r1
    {933, 28},   // brainpoolP512r1
    {1034, 29},  // X25519
    {1035, 30},  // X448
    {1285, 31},  // brainpoolP256r1tls13
    {1286, 32},  // brainpoolP384r1tls13
    {1287, 33},  // brainpoolP512r1tls13
    {1148, 34},  // id-tc26-gost-3410-2012-256-paramSetA
    {1184, 35},  // id-tc26-gost-3410-2012-256-paramSetB
    {1185, 36},  // id-tc26-gost-3410-2012-256-paramSetC
    {1186, 37},  // id-tc26-gost-3410-2012-256-paramSetD
    {998, 38},   // id-tc26-gost-3410-2012-512-paramSetA
    {999, 39},   // id-tc26-gost-3410-2012-512-paramSetB
    {1149, 40},  // id-tc26-gost-3410-2012-512-paramSetC
    {1126, 256}, // ffdhe2048
    {1127, 257}, // ffdhe3072
    {1128, 258}, // ffdhe4096
    {1129, 259}, // ffdhe6144
    {1130, 260}, // ffdhe8192
};
static_assert(std::size(kNidTable) == 45);

// In preference order; a context keeps those its providers offer.
constexpr uint16_t kDefaultGroups[] = {29, 23, 30, 25, 24, 34, 35, 36, 37, 38, 39, 40, 256, 257, 258, 259, 260};

// The Suite B groups: P-256 then P-384; each mode takes a slice.
constexpr uint16_t kSuiteBGroups[] = {23, 24};
// uncompressed, compressed over a prime field, compressed over a binary one
constexpr unsigned char kPointFormats[] = {0, 1, 2};

constexpr size_t kGroupListStep = 10;
constexpr size_t kTextListStep = 40;
constexpr size_t kMaxGroupNameLength = 63;

void clear_group(TLS_GROUP_INFO *g) {
  KRVN_free(g->tlsname);
  KRVN_free(g->realname);
  KRVN_free(g->algorithm);
  memset(g, 0, sizeof *g);
}

struct ProviderGroups {
  SSL_CTX *ctx;
  KRVN_PROVIDER *provider;
};

// What reading one capability set came to.
enum class Read { ok, malformed, no_memory };

Read copy_text(const KRVN_PARAM *params, const char *key, char **to) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  const char *value = nullptr;
  if (p == nullptr || p->data_type != KRVN_PARAM_UTF8_STRING || !KRVN_PARAM_get_utf8_string_ptr(p, &value))
    return Read::malformed;
  *to = KRVN_strdup(value);
  return *to != nullptr ? Read::ok : Read::no_memory;
}

bool read_uint(const KRVN_PARAM *params, const char *key, unsigned int *to) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p != nullptr && KRVN_PARAM_get_uint(p, to);
}

bool read_int(const KRVN_PARAM *params, const char *key, int *to) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p != nullptr && KRVN_PARAM_get_int(p, to);
}

Read read_group(const KRVN_PARAM *params, TLS_GROUP_INFO *g) {
  unsigned int id = 0, kem = 0;
  Read r = copy_text(params, "tls-group-name", &g->tlsname);
  if (r == Read::ok) r = copy_text(params, "tls-group-name-internal", &g->realname);
  if (r == Read::ok && (!read_uint(params, "tls-group-id", &id) || id > UINT16_MAX)) r = Read::malformed;
  if (r == Read::ok) r = copy_text(params, "tls-group-alg", &g->algorithm);
  if (r != Read::ok) return r;
  if (!read_uint(params, "tls-group-sec-bits", &g->secbits)) return Read::malformed;
  g->group_id = static_cast<uint16_t>(id);
  if (KRVN_PARAM_locate_const(params, "tls-group-is-kem") != nullptr) {
    if (!read_uint(params, "tls-group-is-kem", &kem) || kem > 1) return Read::malformed;
    g->is_kem = static_cast<char>(kem);
  }
  bool bounds = read_int(params, "tls-min-tls", &g->mintls) && read_int(params, "tls-max-tls", &g->maxtls) &&
                read_int(params, "tls-min-dtls", &g->mindtls) && read_int(params, "tls-max-dtls", &g->maxdtls);
  return bounds ? Read::ok : Read::malformed;
}

// Whether the group's key type has a key manager of the offering provider
// itself: a group served by someone else's keys is not that provider's.
bool keys_from_same_provider(SSL_CTX *ctx, const char *algorithm, const KRVN_PROVIDER *provider) {
  ERR_set_mark();
  EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(ctx->libctx, algorithm, ctx->propq);
  bool same = km != nullptr && EVP_KEYMGMT_get0_provider(km) == provider;
  EVP_KEYMGMT_free(km);
  ERR_pop_to_mark();
  return same;
}

int add_provider_groups(const KRVN_PARAM params[], void *data) {
  auto *pg = static_cast<ProviderGroups *>(data);
  SSL_CTX *ctx = pg->ctx;
  if (ctx->group_list_len == ctx->group_list_max_len) {
    size_t more = ctx->group_list_max_len + kGroupListStep;
    auto *grown = static_cast<TLS_GROUP_INFO *>(KRVN_realloc(ctx->group_list, more * sizeof(TLS_GROUP_INFO)));
    if (grown == nullptr) return 0;
    memset(grown + ctx->group_list_max_len, 0, kGroupListStep * sizeof(TLS_GROUP_INFO));
    ctx->group_list = grown;
    ctx->group_list_max_len = more;
  }
  TLS_GROUP_INFO *g = &ctx->group_list[ctx->group_list_len];
  if (Read r = read_group(params, g); r != Read::ok) {
    clear_group(g);
    // the allocator has said why already
    if (r == Read::malformed) ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  if (keys_from_same_provider(ctx, g->algorithm, pg->provider))
    ctx->group_list_len++;
  else
    clear_group(g);
  return 1;
}

int discover_provider_groups(KRVN_PROVIDER *provider, void *data) {
  ProviderGroups pg{static_cast<SSL_CTX *>(data), provider};
  return KRVN_PROVIDER_get_capabilities(provider, "TLS-GROUP", add_provider_groups, &pg);
}

bool in_list(uint16_t id, const uint16_t *list, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (list[i] == id) return true;
  return false;
}

// Replaces an owned list with a copy of the count entries of from.
int replace_list(uint16_t **list, size_t *len, const uint16_t *from, size_t count) {
  auto *copy = static_cast<uint16_t *>(KRVN_memdup(from, count * sizeof(uint16_t)));
  if (copy == nullptr) return 0;
  KRVN_free(*list);
  *list = copy;
  *len = count;
  return 1;
}

// The working list of the text form.
struct TextGroups {
  SSL_CTX *ctx;
  uint16_t *ids;
  size_t len;
  size_t cap;
};

int add_group_by_name(const char *elem, int len, void *arg) {
  auto *tg = static_cast<TextGroups *>(arg);
  if (elem == nullptr || len <= 0) return 0;
  bool ignore_unknown = elem[0] == '?';
  if (ignore_unknown) {
    ++elem;
    --len;
  }
  if (tg->len == tg->cap) {
    size_t more = tg->cap + kTextListStep;
    auto *grown = static_cast<uint16_t *>(KRVN_realloc(tg->ids, more * sizeof(uint16_t)));
    if (grown == nullptr) return 0;
    tg->ids = grown;
    tg->cap = more;
  }
  if (static_cast<size_t>(len) > kMaxGroupNameLength) return 0;
  char name[kMaxGroupNameLength + 1];
  memcpy(name, elem, static_cast<size_t>(len));
  name[len] = '\0';
  uint16_t id = 0;
  for (size_t i = 0; i < tg->ctx->group_list_len && id == 0; ++i) {
    const TLS_GROUP_INFO &g = tg->ctx->group_list[i];
    if (strcmp(g.tlsname, name) == 0 || strcmp(g.realname, name) == 0) id = g.group_id;
  }
  if (id == 0) return ignore_unknown ? 1 : 0;
  if (!in_list(id, tg->ids, tg->len)) tg->ids[tg->len++] = id;
  return 1;
}

uint32_t suiteb_mode(const SSL_CONNECTION *s) { return s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS; }

}  // namespace

extern "C" {

int ssl_load_groups(SSL_CTX *ctx) {
  if (!KRVN_PROVIDER_do_all(ctx->libctx, discover_provider_groups, ctx)) return 0;
  uint16_t taken[std::size(kDefaultGroups)];
  size_t count = 0;
  for (uint16_t id : kDefaultGroups)
    if (tls1_group_id_lookup(ctx, id) != nullptr) taken[count++] = id;
  if (count == 0) return 1;
  return replace_list(&ctx->supported_groups_default, &ctx->supported_groups_default_len, taken, count);
}

void ssl_free_groups(SSL_CTX *ctx) {
  for (size_t i = 0; i < ctx->group_list_len; ++i) clear_group(&ctx->group_list[i]);
  KRVN_free(ctx->group_list);
  ctx->group_list = nullptr;
  ctx->group_list_len = ctx->group_list_max_len = 0;
  KRVN_free(ctx->supported_groups_default);
  ctx->supported_groups_default = nullptr;
  ctx->supported_groups_default_len = 0;
}

const TLS_GROUP_INFO *tls1_group_id_lookup(SSL_CTX *ctx, uint16_t group_id) {
  for (size_t i = 0; i < ctx->group_list_len; ++i)
    if (ctx->group_list[i].group_id == group_id) return &ctx->group_list[i];
  return nullptr;
}

const char *tls1_group_id2name(SSL_CTX *ctx, uint16_t group_id) {
  const TLS_GROUP_INFO *g = tls1_group_id_lookup(ctx, group_id);
  return g != nullptr ? g->tlsname : nullptr;
}

int tls1_group_id2nid(uint16_t group_id, int include_unknown) {
  if (group_id == 0) return 0;
  for (const GroupNid &row : kNidTable)
    if (row.group_id == group_id) return row.nid;
  return include_unknown ? TLSEXT_nid_unknown | group_id : 0;
}

uint16_t tls1_nid2group_id(int nid) {
  for (const GroupNid &row : kNidTable)
    if (row.nid == nid) return row.group_id;
  return 0;
}

void tls1_get_supported_groups(SSL_CONNECTION *s, const uint16_t **pgroups, size_t *pgroupslen) {
  switch (suiteb_mode(s)) {
    case SSL_CERT_FLAG_SUITEB_128_LOS:
      *pgroups = kSuiteBGroups;
      *pgroupslen = 2;
      return;
    case SSL_CERT_FLAG_SUITEB_128_LOS_ONLY:
      *pgroups = kSuiteBGroups;
      *pgroupslen = 1;
      return;
    case SSL_CERT_FLAG_SUITEB_192_LOS:
      *pgroups = kSuiteBGroups + 1;
      *pgroupslen = 1;
      return;
    default:
      break;
  }
  if (s->ext.supportedgroups != nullptr) {
    *pgroups = s->ext.supportedgroups;
    *pgroupslen = s->ext.supportedgroups_len;
  } else {
    *pgroups = s->ssl.ctx->supported_groups_default;
    *pgroupslen = s->ssl.ctx->supported_groups_default_len;
  }
}

void tls1_get_formatlist(SSL_CONNECTION *s, const unsigned char **pformats, size_t *num_formats) {
  if (s->ext.ecpointformats != nullptr) {
    *pformats = s->ext.ecpointformats;
    *num_formats = s->ext.ecpointformats_len;
    return;
  }
  *pformats = kPointFormats;
  // Suite B speaks of no char2 curves.
  *num_formats = suiteb_mode(s) != 0 ? 2 : std::size(kPointFormats);
}

int tls1_set_groups(uint16_t **grpext, size_t *grpextlen, const int *groups, size_t ngroups) {
  if (ngroups == 0) {
    ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
    return 0;
  }
  auto *list = static_cast<uint16_t *>(KRVN_malloc(ngroups * sizeof(uint16_t)));
  if (list == nullptr) return 0;
  // Duplicates are looked for over the whole code, so every known group
  // can be set, whatever its low byte.
  for (size_t i = 0; i < ngroups; ++i) {
    uint16_t id = tls1_nid2group_id(groups[i]);
    if (id == 0 || in_list(id, list, i)) {
      KRVN_free(list);
      return 0;
    }
    list[i] = id;
  }
  KRVN_free(*grpext);
  *grpext = list;
  *grpextlen = ngroups;
  return 1;
}

int tls1_set_groups_list(SSL_CTX *ctx, uint16_t **grpext, size_t *grpextlen, const char *str) {
  TextGroups tg{ctx, static_cast<uint16_t *>(KRVN_malloc(kTextListStep * sizeof(uint16_t))), 0, kTextListStep};
  if (tg.ids == nullptr) return 0;
  int ret = 0;
  if (CONF_parse_list(str, ':', 1, add_group_by_name, &tg) <= 0) {
    // the element's own failure is all there is to say
  } else if (tg.len == 0) {
    ERR_raise_data(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, "No valid groups in '%s'", str);
  } else {
    ret = grpext == nullptr ? 1 : replace_list(grpext, grpextlen, tg.ids, tg.len);
  }
  KRVN_free(tg.ids);
  return ret;
}

}  // extern "C"
