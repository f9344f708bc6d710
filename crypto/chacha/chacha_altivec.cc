// The four-block ChaCha20 routine on the AltiVec unit (PowerPC build only).
// The compiler saves the call-preserved vector registers it uses; the
// register-save mask, which tells the system which vector registers to keep
// across a task switch, is raised for the whole routine and put back after.
#include <cstdint>

namespace {

class VrsaveGuard {
 public:
  VrsaveGuard() {
    __asm__ volatile("mfvrsave %0" : "=r"(old_));
    __asm__ volatile("mtvrsave %0" : : "r"(0xFFFFFFFFu));
  }
  ~VrsaveGuard() { __asm__ volatile("mtvrsave %0" : : "r"(old_)); }
  VrsaveGuard(const VrsaveGuard &) = delete;
  VrsaveGuard &operator=(const VrsaveGuard &) = delete;

 private:
  uint32_t old_;
};

}  // namespace

#define KRVN_CHACHA_QUAD_GUARD VrsaveGuard
#define KRVN_CHACHA_QUAD_ENTRY ChaCha20_ctr32_vmx
#include "crypto/chacha/chacha_quad.inc"
