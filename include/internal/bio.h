// The stream record and the generic layer's internal entry points, for the
// stream kinds that live in other modules (filters, sockets, TLS).
#ifndef QUORIX_INTERNAL_BIO_H
#define QUORIX_INTERNAL_BIO_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "include/korvane/bio.h"
#include "include/korvane/ex_data.h"

// The counted handle a provider is given on a stream (core_bio.cc); it
// holds one reference on the stream.
struct krvn_core_bio_st {
  int32_t ref_cnt;
  BIO *bio;
};

struct bio_st {
  KRVN_LIB_CTX *libctx;
  const BIO_METHOD *method;
  BIO_callback_fn callback;
  BIO_callback_fn_ex callback_ex;
  char *cb_arg;
  int32_t init;
  int32_t shutdown;
  int32_t flags;
  int32_t retry_reason;
  int32_t num;
  void *method_data;
  BIO *next_bio;
  BIO *prev_bio;
  int32_t references;
  uint64_t num_read;
  uint64_t num_write;
  CRYPTO_EX_DATA ex_data;  // class CRYPTO_EX_INDEX_BIO
  // method_data lies in the stream's own block (bio_new_with_state): the
  // method's destroy leaves it to the stream.
  bool state_in_record;
  // The first handle made on the stream while none other of its own is in
  // use: the decoders make one per level and stream.
  bool core_handle_taken;
  struct krvn_core_bio_st core_handle;
};

extern "C" {

// The shared converters that let an int-length method sit in the size slots.
int bwrite_conv(BIO *bio, const char *data, size_t datal, size_t *written);
int bread_conv(BIO *bio, char *data, size_t datal, size_t *readbytes);

// Runs the stream's callback (extended, or old style adapted); 1 when none.
long bio_call_callback(BIO *b, int oper, const char *argp, size_t len, int argi, long argl,
                       long inret, size_t *processed);

int bio_read_intern(BIO *b, void *data, size_t dlen, size_t *readbytes);
int bio_write_intern(BIO *b, const void *data, size_t dlen, size_t *written);

// 1 ready, 0 timed out, -1 failure.
int bio_wait(BIO *bio, time_t max_time, unsigned int nap_milliseconds);

// A new stream of a descriptor kind (file descriptor, socket, datagram
// socket) over `fd`, which it closes when freed if `close_flag` says so.
BIO *bio_new_with_fd(const BIO_METHOD *method, int fd, int close_flag);

// A new stream whose method's state, state_size bytes cleared, lies in the
// stream's block: method_data points at it before the method's create runs.
BIO *bio_new_with_state(const BIO_METHOD *method, size_t state_size);

// Two new streams of a joined kind, each given its write-buffer size (0:
// the default) and then joined; 0 with both outputs null on any failure.
int bio_new_joined_pair(const BIO_METHOD *method, BIO **bio1_p, size_t writebuf1, BIO **bio2_p,
                        size_t writebuf2);

// A memory stream's position questions, answered from its state when the
// stream is one of the memory methods' and no callback watches it, else
// through BIO_ctrl as a caller would ask them. bio_mem_left: the bytes
// left to read, *left at them, as BIO_get_mem_data gives. bio_mem_skip:
// true when the stream moved past n of them as a seek there (from where a
// tell says it stands) would move it; false when fewer are left or the
// seek fails.
long bio_mem_left(BIO *b, const char **left);
bool bio_mem_skip(BIO *b, long n);

void bio_free_ex_data(BIO *bio);
void bio_cleanup(void);
// The socket layer's part of the clean-up: the task's socket library needs none.
void bio_sock_cleanup(void);
}

#endif
