// The fragment sizes a connection writes with: a session's negotiated
// maximum fragment length bounds both the largest record and the size a
// write is split by. The handshake support (its connection queries) makes
// the same two; once both are in one tree this file goes.
#include "ssl/ssl_local.h"

namespace {

constexpr unsigned int kMaxFragmentModes = 4;
constexpr unsigned int kSmallestFragment = 512;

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

}  // extern "C"
