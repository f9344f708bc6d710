// How much early data a connection may send or take, and its count.
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

extern "C" {

uint32_t krvn_get_max_early_data(SSL_CONNECTION *s) {
  if (s->server == 0) {
    uint32_t max = s->session != nullptr ? s->session->ext.max_early_data : 0;
    if (max == 0 && s->psksession != nullptr) max = s->psksession->ext.max_early_data;
    if (max == 0) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return max;
  }
  // A server that took the early data holds it to what it promised then.
  uint32_t max = s->recv_max_early_data;
  if (s->early_data_status == KRVN_EARLY_DATA_ACCEPTED && s->session != nullptr &&
      s->session->ext.max_early_data < max)
    max = s->session->ext.max_early_data;
  return max;
}

int krvn_early_data_count_ok(SSL_CONNECTION *s, size_t length, size_t overhead, int send) {
  const uint32_t max = krvn_get_max_early_data(s);
  if (max == 0) return 0;
  // Compared as room left, so that no sum wraps.
  const uint64_t room = static_cast<uint64_t>(max) + overhead;
  if (s->early_data_count > room || length > room - s->early_data_count) {
    KRVN_SSLFATAL(s, send != 0 ? SSL_AD_INTERNAL_ERROR : SSL_AD_UNEXPECTED_MESSAGE, SSL_R_TOO_MUCH_EARLY_DATA);
    return 0;
  }
  s->early_data_count += static_cast<uint32_t>(length);
  return 1;
}

}  // extern "C"
