// The socket stream: reads and writes an open socket of the task's socket
// library. Its reads and writes are shared by the connect stream.
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_sock.h"
#include "include/korvane/crypto.h"

namespace {

// Fast-open data: kept as the controls ask, though no send path here uses it.
struct SockData {
  BIO_ADDR tfo_peer;
  int32_t tfo_first;
};

// init stays 0 until BIO_C_SET_FD supplies a socket, so releasing a fresh stream closes nothing.
int sock_new(BIO *b) {
  b->init = 0;
  b->num = 0;
  b->flags = 0;
  b->method_data = KRVN_zalloc(sizeof(SockData));
  return b->method_data != nullptr ? 1 : 0;
}

int sock_puts(BIO *b, const char *text) { return bio_sock_write(b, text, static_cast<int>(std::strlen(text))); }

long sock_ctrl(BIO *b, int cmd, long num, void *ptr) {
  auto *data = static_cast<SockData *>(b->method_data);
  switch (cmd) {
    case BIO_C_SET_FD:
      if (ptr == nullptr) return 0;
      // The old socket is released under its old close flag, before num and shutdown are
      // overwritten.
      bio_sock_release(b);
      b->num = *static_cast<const int *>(ptr);
      b->shutdown = static_cast<int32_t>(num);
      b->init = 1;
      // The address kept for the previous socket does not carry over to the new one.
      std::memset(data, 0, sizeof *data);
      return 1;
    case BIO_CTRL_DUP:
      return 1;
    case BIO_CTRL_GET_RPOLL_DESCRIPTOR:
    case BIO_CTRL_GET_WPOLL_DESCRIPTOR:
      return b->init ? bio_sock_poll_descriptor(b->num, ptr) : 0;
    case BIO_C_SET_CONNECT:
      // Only num 2 with an IPv4 address is accepted. The address goes into the stream's own state,
      // so the caller's object need not outlive the call.
      if (num != 2 || ptr == nullptr || BIO_ADDR_family(static_cast<const BIO_ADDR *>(ptr)) != BSD_AF_INET)
        return 0;
      BIO_ADDR_copy(&data->tfo_peer, static_cast<const BIO_ADDR *>(ptr));
      data->tfo_first = 1;
      return 1;
    // Hands out a pointer into the stream's state, which is valid until bio_sock_free and is
    // zeroed by BIO_C_SET_FD.
    case BIO_C_GET_CONNECT:
      if (num != 2 || ptr == nullptr) return 0;
      *static_cast<BIO_ADDR **>(ptr) = &data->tfo_peer;
      return 1;
    default:
      return bio_sock_ctrl_common(b, cmd, num, ptr);
  }
}

constexpr BIO_METHOD kSocketMethod = {
    BIO_TYPE_SOCKET, "socket", bwrite_conv, bio_sock_write, bread_conv, bio_sock_read, sock_puts,
    nullptr,         sock_ctrl, sock_new,   bio_sock_free,  nullptr,    nullptr,       nullptr,
};

}  // namespace

extern "C" {

// With shutdown at 0 the socket belongs to someone else, so it stays open, and init and flags keep
// their values.
void bio_sock_release(BIO *b) {
  if (b->shutdown) {
    if (b->init) BIO_closesocket(b->num);
    b->init = 0;
    b->flags = 0;
  }
}

int bio_sock_free(BIO *b) {
  if (b == nullptr) return 0;
  bio_sock_release(b);
  KRVN_free(b->method_data);
  b->method_data = nullptr;
  return 1;
}

int bio_sock_read(BIO *b, char *out, int n) {
  if (out == nullptr) return 0;
  // Cleared so that the retry test after the call cannot act on an error left by an earlier one.
  rt_set_errno(0);
  const int ret = krvn::rt::recv(b->num, out, n, 0);
  BIO_clear_retry_flags(b);
  if (ret <= 0) {
    // A 0 that is not a retry means the other side has closed; it is recorded in the flag that
    // BIO_CTRL_EOF reports. A negative result that is not a retry is simply returned.
    if (BIO_sock_should_retry(ret))
      BIO_set_retry_read(b);
    else if (ret == 0)
      b->flags |= BIO_FLAGS_IN_EOF;
  }
  return ret;
}

// Returns send's count as it is, so the caller has to deal with a short write.
int bio_sock_write(BIO *b, const char *in, int n) {
  rt_set_errno(0);
  const int ret = krvn::rt::send(b->num, in, n, 0);
  BIO_clear_retry_flags(b);
  if (ret <= 0 && BIO_sock_should_retry(ret)) BIO_set_retry_write(b);
  return ret;
}

// Touches no method_data, so streams with a different state can share it.
long bio_sock_ctrl_common(BIO *b, int cmd, long num, void *ptr) {
  switch (cmd) {
    case BIO_C_GET_FD:
      // Uses -1 because 0 is a valid descriptor.
      if (!b->init) return -1;
      if (ptr != nullptr) *static_cast<int *>(ptr) = b->num;
      return b->num;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int32_t>(num);
      return 1;
    case BIO_CTRL_EOF:
      return (b->flags & BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

long bio_sock_poll_descriptor(int sock, void *ptr) {
  auto *desc = static_cast<BIO_POLL_DESCRIPTOR *>(ptr);
  if (desc == nullptr) return 0;
  desc->type = BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD;
  desc->value.fd = sock;
  return 1;
}

const BIO_METHOD *BIO_s_socket(void) { return &kSocketMethod; }

BIO *BIO_new_socket(int sock, int close_flag) { return bio_new_with_fd(BIO_s_socket(), sock, close_flag); }

}  // extern "C"
