// The protocol version of a connection made from a version-flexible
// method: the range the settings enable, the version a client offers and
// its acceptance of the server's (with the TLS 1.3 downgrade sentinels),
// and the server's choice from a ClientHello. A chosen version replaces
// the flexible method by the fixed one.
#include <cstring>

#include "ssl/ssl_sigalgs.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_groups.h"

extern "C" {

// SSL 3.0 has no methods here: its row is a gap, so no range reaches
// below TLS 1.0.
const version_info tls_version_table[] = {
    {TLS1_3_VERSION, tlsv1_3_client_method, tlsv1_3_server_method},
    {TLS1_2_VERSION, tlsv1_2_client_method, tlsv1_2_server_method},
    {TLS1_1_VERSION, tlsv1_1_client_method, tlsv1_1_server_method},
    {TLS1_VERSION, tlsv1_client_method, tlsv1_server_method},
    {SSL3_VERSION, nullptr, nullptr},
    {0, nullptr, nullptr},
};

const version_info dtls_version_table[] = {
    {DTLS1_2_VERSION, dtlsv1_2_client_method, dtlsv1_2_server_method},
    {DTLS1_VERSION, dtlsv1_client_method, dtlsv1_server_method},
    {DTLS1_BAD_VER, dtls_bad_ver_client_method, nullptr},
    {0, nullptr, nullptr},
};

}  // extern "C"

namespace {

using krvn::ssl::is_dtls_connection;

// The rows older versions have: not allowed with a Suite B mode.
constexpr uint32_t kMethodNoSuiteB = 0x2;

// The fixed-version method's table, or null for a fixed method.
const version_info *table_of(const SSL_CONNECTION *s) {
  const uint32_t v = s->ssl.method->version;
  if (v == TLS_ANY_VERSION) return tls_version_table;
  if (v == DTLS_ANY_VERSION) return dtls_version_table;
  return nullptr;
}

// Whether a fixed-version method may be used on the connection.
bool method_refused(const SSL_CONNECTION *s, const SSL_METHOD *m) {
  const int v = static_cast<int>(m->version);
  if (s->min_proto_version != 0 && ssl_version_cmp(s, v, s->min_proto_version) < 0) return true;
  if (ssl_security(s, SSL_SECOP_VERSION, 0, v, nullptr) == 0) return true;
  if (s->max_proto_version != 0 && ssl_version_cmp(s, v, s->max_proto_version) > 0) return true;
  if ((s->options & m->mask) != 0) return true;
  return (m->flags & kMethodNoSuiteB) != 0 && krvn::ssl::suiteb_mode(s) != 0;
}

// A server without a callback that might supply one needs a key slot that
// can sign in TLS 1.3: not DSA or GOST, and an EC key only on a curve
// TLS 1.3 signs with.
bool server_can_do_tls13(const SSL_CONNECTION *s) {
  if (s->ssl.ctx->ext.servername_cb != nullptr || s->session_ctx->ext.servername_cb != nullptr) return true;
  if (s->psk_server_callback != nullptr || s->psk_find_session_cb != nullptr) return true;
  if (s->cert->cert_cb != nullptr) return true;
  const bool rpk = krvn::ssl::own_types_allow_rpk(s);
  for (size_t i = 0; i < s->ssl_pkey_num; i++) {
    if (i == SSL_PKEY_DSA_SIGN || i == SSL_PKEY_GOST01 || i == SSL_PKEY_GOST12_256 || i == SSL_PKEY_GOST12_512)
      continue;
    if (!krvn::ssl::slot_has_cert(s, i, rpk)) continue;
    if (i != SSL_PKEY_ECC) return true;
    if (tls_check_sigalg_curve(s, ssl_get_EC_curve_nid(s->cert->pkeys[i].privatekey)) != 0) return true;
  }
  return false;
}

int downgrade_marker(const SSL_CONNECTION *s, int version) {
  if (version == TLS1_2_VERSION && ssl_version_supported(s, TLS1_3_VERSION, nullptr) != 0) return DOWNGRADE_TO_1_2;
  if (!is_dtls_connection(s) && version < TLS1_2_VERSION && ssl_version_supported(s, TLS1_2_VERSION, nullptr) != 0)
    return DOWNGRADE_TO_1_1;
  return DOWNGRADE_NONE;
}

// The server takes the version: 0, or a reason code.
int take_server_version(SSL_CONNECTION *s, int version, const SSL_METHOD *m, int *dgrd) {
  *dgrd = downgrade_marker(s, version);
  s->version = version;
  s->ssl.method = m;
  return ssl_set_record_protocol_version(s, version) != 0 ? 0 : ERR_R_INTERNAL_ERROR;
}

// The client's choice failed: the old version back, then the alert.
#define KRVN_CLIENT_VERSION_FATAL(s, origv, al, reason) \
  ((s)->version = (origv), KRVN_SSLFATAL((s), (al), (reason)), 0)

bool server_random_ends_with(const SSL_CONNECTION *s, const unsigned char (&sentinel)[8]) {
  return memcmp(s->s3.server_random + SSL3_RANDOM_SIZE - sizeof sentinel, sentinel, sizeof sentinel) == 0;
}

// The server's choice from the supported_versions list: 0, or a reason.
int choose_from_list(SSL_CONNECTION *s, RAW_EXTENSION *ext, int *dgrd) {
  ext->parsed = 1;
  PACKET list;
  if (packet_as_length_prefixed_1(&ext->data, &list) == 0) return SSL_R_LENGTH_MISMATCH;
  if (s->client_version <= SSL3_VERSION) return SSL_R_BAD_LEGACY_VERSION;
  int best = 0;
  const SSL_METHOD *best_method = nullptr;
  uint32_t candidate = 0;
  while (packet_get_net_2(&list, &candidate) != 0) {
    const int v = static_cast<int>(candidate);
    if (best != 0 && ssl_version_cmp(s, v, best) <= 0) continue;
    if (ssl_version_supported(s, v, &best_method) != 0) best = v;
  }
  if (packet_remaining(&list) != 0) return SSL_R_LENGTH_MISMATCH;
  if (best == 0) return SSL_R_UNSUPPORTED_PROTOCOL;
  // The second ClientHello of a HelloRetryRequest keeps what was chosen.
  if (s->hello_retry_request != SSL_HRR_NONE) return best == TLS1_3_VERSION ? 0 : SSL_R_UNSUPPORTED_PROTOCOL;
  return take_server_version(s, best, best_method, dgrd);
}

}  // namespace

extern "C" {

int ssl_version_cmp(const SSL_CONNECTION *s, int versiona, int versionb) {
  if (versiona == versionb) return 0;
  if (!is_dtls_connection(s)) return versiona < versionb ? -1 : 1;
  // DTLS numbers run downwards; the pre-standard version is the oldest.
  const int a = versiona == DTLS1_BAD_VER ? 0xFF00 : versiona;
  const int b = versionb == DTLS1_BAD_VER ? 0xFF00 : versionb;
  return a > b ? -1 : 1;
}

int ssl_get_min_max_version(const SSL_CONNECTION *s, int *min_version, int *max_version, int *real_max) {
  const version_info *table = table_of(s);
  if (table == nullptr) {
    *min_version = *max_version = s->version;
    return real_max != nullptr ? ERR_R_INTERNAL_ERROR : 0;
  }
  // The range is the top run of the lowest contiguous enabled versions:
  // a disabled version cuts off everything above it.
  bool gap = true;
  int provisional_real_max = 0;
  int version = 0;
  *min_version = 0;
  for (const version_info *row = table; row->version != 0; ++row) {
    if (row->cmeth == nullptr) {
      gap = true;
      provisional_real_max = 0;
      continue;
    }
    const SSL_METHOD *m = row->cmeth();
    if (gap && provisional_real_max == 0) provisional_real_max = row->version;
    if (method_refused(s, m)) {
      gap = true;
    } else if (!gap) {
      *min_version = row->version;
    } else {
      if (real_max != nullptr && provisional_real_max != 0) *real_max = provisional_real_max;
      version = *min_version = row->version;
      gap = false;
    }
  }
  *max_version = version;
  return version == 0 ? SSL_R_NO_PROTOCOLS_AVAILABLE : 0;
}

int ssl_set_client_hello_version(SSL_CONNECTION *s) {
  // A renegotiating client repeats what it offered before.
  if (!krvn::ssl::first_handshake(s)) return 0;
  int ver_min = 0, ver_max = 0;
  const int reason = ssl_get_min_max_version(s, &ver_min, &ver_max, nullptr);
  if (reason != 0) return reason;
  s->version = ver_max;
  if (is_dtls_connection(s)) {
    // The pre-standard version changes how the ServerHello's records are
    // read, so the layers learn it now.
    if (ver_max == DTLS1_BAD_VER && ssl_set_record_protocol_version(s, ver_max) == 0) return ERR_R_INTERNAL_ERROR;
  } else if (ver_max > TLS1_2_VERSION) {
    // TLS 1.3 is offered in supported_versions; the legacy field says 1.2.
    ver_max = TLS1_2_VERSION;
  }
  s->client_version = ver_max;
  return 0;
}

int ssl_choose_client_version(SSL_CONNECTION *s, int version, RAW_EXTENSION *extensions) {
  const int origv = s->version;
  s->version = version;
  // supported_versions may name the version in place of the legacy field
  // (an absent one is nothing to parse).
  const bool sent = extensions != nullptr && extensions[TLSEXT_IDX_supported_versions].present != 0;
  if (sent && tls_parse_extension(s, TLSEXT_IDX_supported_versions,
                                  EXT_CTX_TLS1_2_SERVER_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO, extensions, nullptr,
                                  0) == 0) {
    s->version = origv;
    return 0;
  }
  if (s->hello_retry_request != SSL_HRR_NONE && s->version != TLS1_3_VERSION)
    return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_SSL_VERSION);
  const version_info *table = table_of(s);
  if (table == nullptr) {
    if (s->version != static_cast<int>(s->ssl.method->version))
      return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_SSL_VERSION);
    if (ssl_set_record_protocol_version(s, s->version) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  int ver_min = 0, ver_max = 0, real_max = 0;
  const int reason = ssl_get_min_max_version(s, &ver_min, &ver_max, &real_max);
  if (reason != 0) return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_PROTOCOL_VERSION, reason);
  if (ssl_version_cmp(s, s->version, ver_min) < 0 || ssl_version_cmp(s, s->version, ver_max) > 0)
    return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_PROTOCOL_VERSION, SSL_R_UNSUPPORTED_PROTOCOL);
  // Only a client that says it falls back knows of versions above its
  // range.
  if ((s->mode & SSL_MODE_SEND_FALLBACK_SCSV) == 0) real_max = ver_max;
  const bool to_12 = s->version == TLS1_2_VERSION && real_max > s->version &&
                     server_random_ends_with(s, krvn::ssl::downgrade_to_12);
  const bool to_11 = !is_dtls_connection(s) && s->version < TLS1_2_VERSION && real_max > s->version &&
                     server_random_ends_with(s, krvn::ssl::downgrade_to_11);
  if (to_12 || to_11)
    return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INAPPROPRIATE_FALLBACK);
  for (const version_info *row = table; row->version != 0; ++row) {
    if (row->cmeth == nullptr || row->version != s->version) continue;
    s->ssl.method = row->cmeth();
    if (ssl_set_record_protocol_version(s, s->version) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  return KRVN_CLIENT_VERSION_FATAL(s, origv, SSL_AD_PROTOCOL_VERSION, SSL_R_UNSUPPORTED_PROTOCOL);
}

int ssl_choose_server_version(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello, int *dgrd) {
  s->client_version = static_cast<int>(hello->legacy_version);
  const uint32_t method_version = s->ssl.method->version;
  const version_info *table = table_of(s);
  if (table == nullptr && method_version != TLS1_3_VERSION) {
    if (ssl_version_cmp(s, s->client_version, s->version) < 0) return SSL_R_WRONG_SSL_VERSION;
    *dgrd = DOWNGRADE_NONE;
    return 0;
  }
  // A fixed TLS 1.3 server negotiates as the flexible one does.
  if (table == nullptr) table = tls_version_table;
  const bool dtls = is_dtls_connection(s);
  RAW_EXTENSION *exts = hello->pre_proc_exts;
  if (!dtls && exts != nullptr && hello->pre_proc_exts_len > TLSEXT_IDX_supported_versions &&
      exts[TLSEXT_IDX_supported_versions].present != 0)
    return choose_from_list(s, &exts[TLSEXT_IDX_supported_versions], dgrd);
  if (s->hello_retry_request != SSL_HRR_NONE) return SSL_R_UNSUPPORTED_PROTOCOL;
  // Without the extension TLS 1.3 cannot be chosen.
  int client_version = s->client_version;
  if (ssl_version_cmp(s, client_version, TLS1_3_VERSION) >= 0) client_version = TLS1_2_VERSION;
  bool disabled = false;
  for (const version_info *row = table; row->version != 0; ++row) {
    if (row->smeth == nullptr || ssl_version_cmp(s, client_version, row->version) < 0) continue;
    const SSL_METHOD *m = row->smeth();
    if (!method_refused(s, m)) return take_server_version(s, row->version, m, dgrd);
    disabled = true;
  }
  return disabled ? SSL_R_UNSUPPORTED_PROTOCOL : SSL_R_VERSION_TOO_LOW;
}

int ssl_version_supported(const SSL_CONNECTION *s, int version, const SSL_METHOD **meth) {
  const version_info *table = table_of(s);
  if (table == nullptr) {
    // A fixed-version method is the method of its one version: a fixed
    // TLS 1.3 server negotiates from the list and takes the method found.
    if (ssl_version_cmp(s, version, s->version) != 0) return 0;
    if (meth != nullptr) *meth = s->ssl.method;
    return 1;
  }
  for (const version_info *row = table; row->version != 0 && ssl_version_cmp(s, version, row->version) <= 0; ++row) {
    const SSL_METHOD *(*getter)(void) = s->server != 0 ? row->smeth : row->cmeth;
    if (getter == nullptr || row->version != version || method_refused(s, getter())) continue;
    if (s->server != 0 && version == TLS1_3_VERSION && !server_can_do_tls13(s)) continue;
    if (meth != nullptr) *meth = getter();
    return 1;
  }
  return 0;
}

int ssl_check_version_downgrade(SSL_CONNECTION *s) {
  const SSL_METHOD *dflt = s->ssl.default_method;
  if (s->version == static_cast<int>(dflt->version)) return 1;
  const version_info *table = nullptr;
  if (dflt->version == TLS_ANY_VERSION) table = tls_version_table;
  if (dflt->version == DTLS_ANY_VERSION) table = dtls_version_table;
  if (table == nullptr) return 0;
  for (const version_info *row = table; row->version != 0; ++row)
    if (row->smeth != nullptr && !method_refused(s, row->smeth())) return s->version == row->version ? 1 : 0;
  return 0;
}

}  // extern "C"
