// Waiting for a stream with a deadline, and connecting with retries.

#include "include/internal/time.h"
#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/bio_addr.h"
#include "include/korvane/bio.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

constexpr unsigned int kDefaultNapMs = 100;

bool retryable_connect_error(uint32_t err) {
  if (ERR_GET_LIB(err) != ERR_LIB_BIO) return false;
  int reason = ERR_GET_REASON(err);
  return reason == ERR_R_SYS_LIB || reason == BIO_R_CONNECT_ERROR ||
         reason == BIO_R_NBIO_CONNECT_ERROR;
}

// Socket 0 is a socket like any other, but a kind that knows no descriptor
// also answers 0 to the question: only the socket kinds are believed there.
bool waits_on_socket(BIO *bio, int fd) {
  if (fd > 0) return true;
  if (fd < 0) return false;
  BIO *sink = bio;
  while (BIO_next(sink) != nullptr) sink = BIO_next(sink);
  switch (BIO_method_type(sink)) {
    case BIO_TYPE_SOCKET:
    case BIO_TYPE_CONNECT:
    case BIO_TYPE_ACCEPT:
    case BIO_TYPE_DGRAM:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

int bio_wait(BIO *bio, time_t max_time, unsigned int nap_milliseconds) {
  if (max_time == 0) return 1;
  const int fd = bio != nullptr ? static_cast<int>(BIO_get_fd(bio, nullptr)) : -1;
  if (waits_on_socket(bio, fd)) {
    int rv = BIO_socket_wait(fd, BIO_should_read(bio), max_time);
    if (rv != -1) return rv;
  }
  // Streams without a socket to wait on are polled: the nap never
  // oversleeps the deadline by more than the current second.
  auto now = static_cast<time_t>(rt_time(nullptr));
  if (max_time < now) return 0;
  uint64_t cap = max_time == now ? 1000u : static_cast<uint64_t>(max_time - now) * 1000u;
  uint64_t nap = nap_milliseconds < cap ? nap_milliseconds : cap;
  KRVN_sleep(nap);
  return 1;
}

int BIO_wait(BIO *bio, time_t max_time, unsigned int nap_milliseconds) {
  int rv = bio_wait(bio, max_time, nap_milliseconds);
  if (rv <= 0) ERR_raise(ERR_LIB_BIO, rv == 0 ? BIO_R_TRANSFER_TIMEOUT : BIO_R_TRANSFER_ERROR);
  return rv;
}

int BIO_do_connect_retry(BIO *bio, int timeout, int nap_milliseconds) {
  KRVN_RAISE_RETURN_IF(bio == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  time_t max_time = timeout > 0 ? static_cast<time_t>(rt_time(nullptr)) + timeout : 0;
  unsigned int nap = nap_milliseconds < 0 ? kDefaultNapMs : static_cast<unsigned int>(nap_milliseconds);
  BIO_ctrl(bio, BIO_C_SET_NBIO, timeout > 0 ? 1 : 0, nullptr);

  for (;;) {
    ERR_set_mark();
    int rv = static_cast<int>(BIO_ctrl(bio, BIO_C_DO_STATE_MACHINE, 0, nullptr));
    if (rv > 0) {
      ERR_clear_last_mark();
      return rv;
    }
    uint32_t err = ERR_peek_last_error();
    bool retry;
    if (retryable_connect_error(err)) {
      BIO_ctrl(bio, BIO_CTRL_RESET, 0, nullptr);
      retry = true;
    } else {
      retry = BIO_should_retry(bio) != 0;
    }
    // Without a deadline a retry would spin for ever on a blocking stream.
    if (max_time != 0 && retry) {
      ERR_pop_to_mark();
      rv = bio_wait(bio, max_time, nap);
      if (rv > 0) continue;
      KRVN_RAISE_RETURN(ERR_LIB_BIO, rv == 0 ? BIO_R_CONNECT_TIMEOUT : BIO_R_CONNECT_ERROR, rv);
    }
    ERR_clear_last_mark();
    if (err == 0) ERR_raise(ERR_LIB_BIO, BIO_R_CONNECT_ERROR);
    return -1;
  }
}

void bio_cleanup(void) {
  bio_sock_cleanup();
  bio_lookup_cleanup();
}

}  // extern "C"
