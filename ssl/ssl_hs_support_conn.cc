// What a connection answers of its negotiated protocol: the record
// fragment sizes a maximum-fragment-length session permits, and the
// protocol's name.
#include "ssl/ssl_hs_support.h"

namespace {

constexpr unsigned int kMaxFragmentModes = 4;
constexpr unsigned int kSmallestFragment = 512;

// The session's negotiated fragment limit, or 0 for none.
unsigned int session_limit(const SSL_CONNECTION *s) {
  const unsigned int mode = s->session != nullptr ? s->session->ext.max_fragment_len_mode : 0;
  if (mode < 1 || mode > kMaxFragmentModes) return 0;
  return kSmallestFragment << (mode - 1);
}

}  // namespace

extern "C" {

unsigned int ssl_get_max_send_fragment(const SSL_CONNECTION *s) {
  const unsigned int limit = session_limit(s);
  return limit != 0 ? limit : static_cast<unsigned int>(s->max_send_fragment);
}

unsigned int ssl_get_split_send_fragment(const SSL_CONNECTION *s) {
  const unsigned int limit = session_limit(s);
  if (limit != 0 && limit < s->split_send_fragment) return limit;
  if (s->max_send_fragment < s->split_send_fragment) return static_cast<unsigned int>(s->max_send_fragment);
  return static_cast<unsigned int>(s->split_send_fragment);
}

const char *SSL_get_version(const SSL *s) {
  if (s != nullptr && s->type != KRVN_SSL_TYPE_SSL_CONNECTION) return "QUICv1";
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? ssl_protocol_to_string(sc->version) : nullptr;
}

}  // extern "C"
