// Round-trip estimates.
#include "include/internal/quic_statm.h"

namespace {

// Keeps a smoothed round-trip time and its mean deviation from a series of samples. Init seeds
// both with guesses, which the first sample replaces outright; later samples only nudge them, and
// the getter copies out the current figures.
constexpr KRVN_TIME kInitialRtt = UINT64_C(333000000);

}  // namespace

int krvn_statm_init(KRVN_STATM *statm) {
  statm->smoothed_rtt = kInitialRtt;
  statm->latest_rtt = 0;
  statm->min_rtt = krvn_time_infinite();
  statm->rtt_variance = kInitialRtt / 2;
  statm->have_first_sample = 0;
  return 1;
}

void krvn_statm_destroy(KRVN_STATM *) {}

void krvn_statm_get_rtt_info(const KRVN_STATM *statm, KRVN_RTT_INFO *info) {
  info->smoothed_rtt = statm->smoothed_rtt;
  info->latest_rtt = statm->latest_rtt;
  info->rtt_variance = statm->rtt_variance;
  info->min_rtt = statm->min_rtt;
}

void krvn_statm_update_rtt(KRVN_STATM *statm, KRVN_TIME ack_delay, KRVN_TIME sample) {
  if (sample == 0)
    sample = statm->latest_rtt;
  else
    statm->latest_rtt = sample;

  if (!statm->have_first_sample) {
    statm->min_rtt = sample;
    statm->smoothed_rtt = sample;
    statm->rtt_variance = sample / 2;
    statm->have_first_sample = 1;
    return;
  }

  if (sample < statm->min_rtt) statm->min_rtt = sample;

  // The delay the peer reports is taken off only when what is left cannot
  // undercut the smallest RTT seen: a larger claim is not believed.
  KRVN_TIME adjusted = sample;
  if (sample >= krvn_time_add(statm->min_rtt, ack_delay)) adjusted = sample - ack_delay;

  const KRVN_TIME diff = statm->smoothed_rtt > adjusted ? statm->smoothed_rtt - adjusted : adjusted - statm->smoothed_rtt;
  // Both lines use the old smoothed_rtt through diff. With smoothed 100, variance 50, minimum 80,
  // sample 120 and delay 10, adjusted is 110 and diff 10, so the variance becomes 160 / 4 = 40 and
  // smoothed_rtt 810 / 8 = 101.
  statm->rtt_variance = krvn_time_add(krvn_time_multiply(statm->rtt_variance, 3), diff) / 4;
  statm->smoothed_rtt = krvn_time_add(krvn_time_multiply(statm->smoothed_rtt, 7), adjusted) / 8;
}
