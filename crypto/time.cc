// The toolkit's clock over the C runtime's time of day.
#include "include/internal/time.h"

#include "include/korvane/err.h"
#include "runtime/runtime.h"

extern "C" {

KRVN_TIME krvn_time_now(void) {
  rt_timeval tv;
  if (rt_gettimeofday(&tv, nullptr) != 0) {
    ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "calling gettimeofday()");
    return 0;
  }
  // The seconds are read as unsigned so that times past 2038 stay ahead.
  uint64_t micros = static_cast<uint64_t>(static_cast<uint32_t>(tv.tv_sec)) * 1000000u +
                    static_cast<uint64_t>(static_cast<uint32_t>(tv.tv_usec));
  return micros * 1000u;
}

void KRVN_sleep(uint64_t milliseconds) { rt_sleep(milliseconds); }

}  // extern "C"
