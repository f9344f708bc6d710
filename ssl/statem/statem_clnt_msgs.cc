// The three client messages that only the client's dispatch needs: the
// padded NextProtocol, the empty EndOfEarlyData, and CertificateStatus as
// a message of its own.
#include <cstring>

#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"

namespace {

// NextProtocol is padded so that its length says nothing of the name's.
constexpr size_t kNextProtoBlock = 32;

}  // namespace

extern "C" {

int tls_construct_next_proto(SSL_CONNECTION *s, WPACKET *pkt) {
  const size_t len = s->npn_negotiated_len;
  const size_t padding_len = kNextProtoBlock - ((len + 2) % kNextProtoBlock);
  unsigned char *padding = nullptr;
  if (wpacket_sub_memcpy(pkt, s->npn_negotiated, len, 1) == 0 ||
      wpacket_sub_allocate_bytes(pkt, padding_len, &padding, 1) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  memset(padding, 0, padding_len);
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_construct_end_of_early_data(SSL_CONNECTION *s, WPACKET *) {
  if (s->early_data_state != SSL_EARLY_DATA_WRITE_RETRY && s->early_data_state != SSL_EARLY_DATA_FINISHED_WRITING)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED), KRVN_CONSTRUCT_ERROR;
  s->early_data_state = SSL_EARLY_DATA_FINISHED_WRITING;
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_process_cert_status(SSL_CONNECTION *s, PACKET *pkt) {
  return tls_process_cert_status_body(s, pkt) != 0 ? KRVN_PROCESS_CONTINUE_READING : KRVN_PROCESS_ERROR;
}

}  // extern "C"
