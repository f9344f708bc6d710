// DTLS-SRTP: the protection-profile table, the parsing of a colon-separated
// profile list, and the settings of contexts and connections.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

using ProfileList = KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE);

// The list and the selection hand out rows as the public form has them,
// writable in type only.
const SRTP_PROTECTION_PROFILE kProfiles[] = {
    {"SRTP_AES128_CM_SHA1_80", SRTP_AES128_CM_SHA1_80},
    {"SRTP_AES128_CM_SHA1_32", SRTP_AES128_CM_SHA1_32},
    {"SRTP_AEAD_AES_128_GCM", SRTP_AEAD_AES_128_GCM},
    {"SRTP_AEAD_AES_256_GCM", SRTP_AEAD_AES_256_GCM},
    {"SRTP_DOUBLE_AEAD_AES_128_GCM_AEAD_AES_128_GCM", SRTP_DOUBLE_AEAD_AES_128_GCM_AEAD_AES_128_GCM},
    {"SRTP_DOUBLE_AEAD_AES_256_GCM_AEAD_AES_256_GCM", SRTP_DOUBLE_AEAD_AES_256_GCM_AEAD_AES_256_GCM},
    {"SRTP_ARIA_128_CTR_HMAC_SHA1_80", SRTP_ARIA_128_CTR_HMAC_SHA1_80},
    {"SRTP_ARIA_128_CTR_HMAC_SHA1_32", SRTP_ARIA_128_CTR_HMAC_SHA1_32},
    {"SRTP_ARIA_256_CTR_HMAC_SHA1_80", SRTP_ARIA_256_CTR_HMAC_SHA1_80},
    {"SRTP_ARIA_256_CTR_HMAC_SHA1_32", SRTP_ARIA_256_CTR_HMAC_SHA1_32},
    {"SRTP_AEAD_ARIA_128_GCM", SRTP_AEAD_ARIA_128_GCM},
    {"SRTP_AEAD_ARIA_256_GCM", SRTP_AEAD_ARIA_256_GCM},
    {nullptr, 0},
};

// Length and bytes must both agree, so "SRTP_AES128_CM_SHA1_8" does not match the row that ends in
// 80. An empty name equals no row, and the null name of the last row ends the walk.
SRTP_PROTECTION_PROFILE *find_profile(const char *name, size_t len) {
  for (const SRTP_PROTECTION_PROFILE *p = kProfiles; p->name != nullptr; ++p)
    if (std::strlen(p->name) == len && std::memcmp(p->name, name, len) == 0)
      return const_cast<SRTP_PROTECTION_PROFILE *>(p);
  return nullptr;
}

// Comparing pointers is enough to find a duplicate, because each entry was returned by
// find_profile and so is a row of the one table.
bool listed(const ProfileList *list, const SRTP_PROTECTION_PROFILE *p) {
  for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(list); ++i)
    if (sk_SRTP_PROTECTION_PROFILE_value(list, i) == p) return true;
  return false;
}

// Replaces *out by the list the text names; 0, or 1 with the old list kept
// and the new one freed on every failure.
int make_profiles(const char *text, ProfileList **out) {
  // The new list grows apart from *out, so a bad name late in the text cannot leave a
  // half-replaced setting behind.
  ProfileList *list = sk_SRTP_PROTECTION_PROFILE_new_null();
  KRVN_RAISE_RETURN_IF(list == nullptr, ERR_LIB_SSL, SSL_R_SRTP_COULD_NOT_ALLOCATE_PROFILES, 1);
  const char *name = text;
  for (;;) {
    const char *colon = std::strchr(name, ':');
    // The name is a slice of the caller's text and is not terminated at the colon: in "A:B" the
    // first pass has a length of 1.
    const size_t len = colon != nullptr ? static_cast<size_t>(colon - name) : std::strlen(name);
    SRTP_PROTECTION_PROFILE *p = find_profile(name, len);
    int reason = 0;
    if (p == nullptr)
      reason = SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE;
    else if (listed(list, p))
      reason = SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST;
    else if (sk_SRTP_PROTECTION_PROFILE_push(list, p) == 0)
      reason = SSL_R_SRTP_COULD_NOT_ALLOCATE_PROFILES;
    if (reason != 0) {
      // This frees the list alone; its entries are static rows and must not be freed.
      sk_SRTP_PROTECTION_PROFILE_free(list);
      KRVN_RAISE_RETURN(ERR_LIB_SSL, reason, 1);
    }
    // The last name has no colon after it. A trailing colon does not end the loop here: it leads
    // to one more pass with an empty name, which fails as an unknown profile.
    if (colon == nullptr) break;
    name = colon + 1;
  }
  sk_SRTP_PROTECTION_PROFILE_free(*out);
  *out = list;
  return 0;
}

}  // namespace

extern "C" {

// Success is 0 and failure 1, the reverse of most setters in this API. A refusal on this line
// queues no error, while make_profiles raises a reason for its own failures.
int SSL_CTX_set_tlsext_use_srtp(SSL_CTX *ctx, const char *profiles) {
  if (ctx == nullptr || profiles == nullptr || krvn::ssl::is_quic_client_method(ctx->method)) return 1;
  return make_profiles(profiles, &ctx->srtp_profiles);
}

int SSL_set_tlsext_use_srtp(SSL *ssl, const char *profiles) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(ssl);
  if (sc == nullptr || profiles == nullptr) return 1;
  return make_profiles(profiles, &sc->srtp_profiles);
}

// The connection's own list hides the context's; the two are not merged. The caller gets the
// stored list itself, which a later successful set call on the same object frees.
KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *SSL_get_srtp_profiles(SSL *ssl) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  if (sc == nullptr) return nullptr;
  if (sc->srtp_profiles != nullptr) return sc->srtp_profiles;
  return sc->ssl.ctx != nullptr ? sc->ssl.ctx->srtp_profiles : nullptr;
}

SRTP_PROTECTION_PROFILE *SSL_get_selected_srtp_profile(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? const_cast<SRTP_PROTECTION_PROFILE *>(sc->srtp_profile) : nullptr;
}

}  // extern "C"
