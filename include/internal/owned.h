// Owning pointers and frame scopes for the toolkit's own C records, so that
// every way out of a function frees what it took without a clean-up label.
// No exceptions and no allocation: a record is freed by its own `_free`
// function when its owner goes out of scope, unless release() handed it on.
#ifndef QUORIX_INTERNAL_OWNED_H
#define QUORIX_INTERNAL_OWNED_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"

namespace krvn {

// One record of type T, freed by Free. For values that hold secrets name the
// record's `_clear_free` (e.g. Owned<BIGNUM, BN_clear_free>) so that they are
// wiped on every path.
template <class T, void (*Free)(T *)>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T *p) : p_(p) {}
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  Owned(Owned &&o) : p_(o.release()) {}
  Owned &operator=(Owned &&o) {
    reset(o.release());
    return *this;
  }
  ~Owned() { reset(); }

  T *get() const { return p_; }
  T *operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For functions that hand back a fresh record through a T ** argument;
  // whatever the owner held before is freed first.
  T **out() {
    reset();
    return &p_;
  }

  // Gives the record up to the caller, who frees it from now on.
  T *release() {
    T *p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(T *p = nullptr) {
    T *old = p_;
    p_ = p;
    if (old != nullptr) Free(old);
  }

 private:
  T *p_ = nullptr;
};

// A block from the toolkit's allocator.
template <class T>
inline void free_block(T *p) {
  KRVN_free(p);
}
template <class T = unsigned char>
using OwnedBytes = Owned<T, free_block<T>>;

// A block of secret bytes: the first `len` bytes are wiped before it is freed.
class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(unsigned char *p, size_t len) : p_(p), len_(len) {}
  SecretBytes(const SecretBytes &) = delete;
  SecretBytes &operator=(const SecretBytes &) = delete;
  ~SecretBytes() { reset(); }

  unsigned char *get() const { return p_; }
  size_t size() const { return len_; }
  unsigned char *release() {
    unsigned char *p = p_;
    p_ = nullptr;
    len_ = 0;
    return p;
  }
  void reset(unsigned char *p = nullptr, size_t len = 0) {
    unsigned char *old = p_;
    const size_t old_len = len_;
    p_ = p;
    len_ = len;
    if (old != nullptr) KRVN_clear_free(old, old_len);
  }

 private:
  unsigned char *p_ = nullptr;
  size_t len_ = 0;
};

// One frame of a BN_CTX: opened on construction, closed (handing back every
// value taken from it) when the scope ends.
class BnCtxScope {
 public:
  explicit BnCtxScope(BN_CTX *ctx) : ctx_(ctx) { BN_CTX_start(ctx_); }
  BnCtxScope(const BnCtxScope &) = delete;
  BnCtxScope &operator=(const BnCtxScope &) = delete;
  ~BnCtxScope() { BN_CTX_end(ctx_); }

  // A temporary of the frame; null once the pool has failed.
  BIGNUM *get() const { return BN_CTX_get(ctx_); }

 private:
  BN_CTX *ctx_;
};

}  // namespace krvn

#endif
