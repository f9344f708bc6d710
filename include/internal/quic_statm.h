// Round-trip estimates of one QUIC connection: the latest and smallest
// sample, the smoothed estimate and its variance (RFC 9002, section 5). The
// ACK manager feeds samples; everything that sets a timer reads a copy.
// All values are nanoseconds; arithmetic saturates (include/internal/time.h).
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_STATM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_STATM_H

#include <cstdint>

#include "include/internal/time.h"

struct KRVN_STATM {
  KRVN_TIME smoothed_rtt;
  KRVN_TIME latest_rtt;
  KRVN_TIME min_rtt;
  KRVN_TIME rtt_variance;
  unsigned char have_first_sample;
};

struct KRVN_RTT_INFO {
  KRVN_TIME smoothed_rtt;
  KRVN_TIME latest_rtt;
  KRVN_TIME rtt_variance;
  KRVN_TIME min_rtt;
};

// Starts from the initial RTT of 333 ms, its variance half of that, and no
// minimum (infinite) until the first sample.
int krvn_statm_init(KRVN_STATM *statm);
void krvn_statm_destroy(KRVN_STATM *statm);
void krvn_statm_get_rtt_info(const KRVN_STATM *statm, KRVN_RTT_INFO *info);
// A sample of 0 folds the latest sample in again. The caller limits the ACK
// delay to the peer's max_ack_delay.
void krvn_statm_update_rtt(KRVN_STATM *statm, KRVN_TIME ack_delay, KRVN_TIME sample);

#endif
