// A legacy key-operation method the tests register for a key type, with
// every call it receives recorded; registered for the life of the object.
#ifndef QUORIX_TESTS_EVP_PKEY_CTX_LEGACY_METHOD_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_CTX_LEGACY_METHOD_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"

namespace legacy {

// The control whose pointer argument the method reads as a 64-bit value.
constexpr int kUint64Cmd = 5;

struct Calls {
  int init_result = 1;
  int copy_result = 1;
  int ctrl_result = 1;
  int inits = 0;
  int copies = 0;
  int cleanups = 0;
  int last_cmd = 0;
  int last_p1 = 0;
  void *last_p2 = nullptr;
  std::vector<unsigned char> last_bytes;  // p1 bytes of p2, when p2 is given and p1 > 0
  uint64_t last_u64 = 0;                  // of kUint64Cmd
  std::string last_name, last_value;      // of the text control
};
extern Calls calls;

// A record for type with the slots asked for, recording into calls (which
// it resets); not registered.
EVP_PKEY_METHOD *make(int type, bool with_copy, bool with_ctrl);

// Registers a record for type with the slots asked for; removed and freed
// again by the destructor.
class Registered {
 public:
  Registered(int type, bool with_copy, bool with_ctrl);
  ~Registered();
  EVP_PKEY_METHOD *get() const { return pmeth_; }

 private:
  EVP_PKEY_METHOD *pmeth_;
};

}  // namespace legacy

#endif
