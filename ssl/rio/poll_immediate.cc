// Immediate polling: the events each item's QUIC object has right now,
// found one item after the other under that object's connection lock. It
// never waits, so a timeout other than zero is refused.
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"
#include "ssl/ssl_local.h"

namespace {

// Every refusal is the one reason, named after the public call wherever
// it is found.
int raise_unsupported(int line, const char *fmt, ...) {
  ERR_new();
  ERR_set_debug("ssl/rio/poll_immediate", line, "SSL_poll");
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(ERR_LIB_SSL, SSL_R_POLL_REQUEST_NOT_SUPPORTED, fmt, args);
  va_end(args);
  return 0;
}
#define POLL_REFUSE(...) raise_unsupported(__LINE__, __VA_ARGS__)

// The caller's items lie stride bytes apart, possibly inside records of
// its own, so they are copied in and out rather than taken in place: a
// stride need not keep the event words aligned.
unsigned char *item_at(SSL_POLL_ITEM *items, size_t stride, size_t i) {
  return reinterpret_cast<unsigned char *>(items) + stride * i;
}

void store_revents(SSL_POLL_ITEM *items, size_t stride, size_t i, uint64_t revents) {
  memcpy(item_at(items, stride, i) + offsetof(SSL_POLL_ITEM, revents), &revents, sizeof revents);
}

void clear_revents(SSL_POLL_ITEM *items, size_t stride, size_t from, size_t num_items) {
  for (size_t i = from; i < num_items; ++i) store_revents(items, stride, i, 0);
}

// The C library's time value: seconds, then microseconds, each a long.
bool is_zero_timeout(const struct timeval *timeout) {
  if (timeout == nullptr) return false;
  long field[2];
  memcpy(field, timeout, sizeof field);
  return field[0] == 0 && field[1] == 0;
}

// One item's events; 0 with an error queued when the item cannot be
// polled.
int poll_item(const SSL_POLL_ITEM &item, uint64_t flags, uint64_t *revents) {
  *revents = 0;
  switch (item.desc.type) {
    case BIO_POLL_DESCRIPTOR_TYPE_SSL: {
      auto *s = static_cast<SSL *>(item.desc.value.custom);
      if (s == nullptr) return 1;
      if (!krvn::ssl::is_quic_object(s)) return POLL_REFUSE("SSL_poll currently only supports QUIC SSL objects");
      int do_tick = (flags & SSL_POLL_FLAG_NO_HANDLE_EVENTS) == 0;
      return krvn_quic_conn_poll_events(s, item.events, do_tick, revents);
    }
    case BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD:
      return POLL_REFUSE("SSL_poll currently does not support polling sockets");
    default:
      return POLL_REFUSE("SSL_poll does not support unknown poll descriptor type %d", static_cast<int>(item.desc.type));
  }
}

}  // namespace

extern "C" {

int SSL_poll(SSL_POLL_ITEM *items, size_t num_items, size_t stride, const struct timeval *timeout, uint64_t flags,
             size_t *result_count) {
  if (!is_zero_timeout(timeout)) {
    POLL_REFUSE("SSL_poll does not currently support blocking operation");
    clear_revents(items, stride, 0, num_items);
    if (result_count != nullptr) *result_count = 0;
    return 0;
  }
  size_t count = 0;
  int ok = 1;
  for (size_t i = 0; i < num_items; ++i) {
    SSL_POLL_ITEM item;
    memcpy(&item, item_at(items, stride, i), sizeof item);
    uint64_t revents = 0;
    if (!poll_item(item, flags, &revents)) {
      // The failing item says so; those after it were never looked at.
      store_revents(items, stride, i, SSL_POLL_EVENT_F);
      ++count;
      clear_revents(items, stride, i + 1, num_items);
      ok = 0;
      break;
    }
    store_revents(items, stride, i, revents);
    if (revents != 0) ++count;
  }
  if (result_count != nullptr) *result_count = count;
  return ok;
}

}  // extern "C"
