// The client role functions the handshake driver calls, until the client
// transitions and dispatch are built: each fails as a handshake fails.
#include "ssl/ssl_local.h"

extern "C" {

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_write_transition(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WTRAN_ERROR;
}

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_pre_work(SSL_CONNECTION *s, int) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WORK_ERROR;
}

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_construct_message(SSL_CONNECTION *s, krvn_construct_fn *, int *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_post_work(SSL_CONNECTION *s, int) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WORK_ERROR;
}

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_read_transition(SSL_CONNECTION *s, int) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// waiting: the client transitions and dispatch (issue 112).
size_t krvn_statem_client_max_message_size(SSL_CONNECTION *) { return 0; }

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_process_message(SSL_CONNECTION *s, PACKET *) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_PROCESS_ERROR;
}

// waiting: the client transitions and dispatch (issue 112).
int krvn_statem_client_post_process_message(SSL_CONNECTION *s, int) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_WORK_ERROR;
}

}  // extern "C"
