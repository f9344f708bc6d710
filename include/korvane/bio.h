/* I/O streams: the stream object, chains of filters, user callbacks,
 * method records and user-defined kinds, and the in-memory kinds (memory,
 * null and pair). Further kinds and the formatted output add their
 * declarations in the marked section at the end. */
#ifndef KORVANE_BIO_H
#define KORVANE_BIO_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "korvane/bioerr.h"
#include "korvane/buffer.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares a uniform byte and message stream interface over memory, files, sockets and filters. A
   method record supplies the functions of one kind of stream, and a stream object made from it
   carries the state, flags and link to the next stream in its chain. Reads, writes and line calls
   have their own entry points; nearly everything else is a macro that packs its arguments into a
   numbered control command. Retry bits on the stream tell a caller whether a failed call may be
   repeated and what it waits for. User callbacks can see operations before and after they run. */
typedef struct bio_method_st BIO_METHOD;
typedef struct bio_addr_st BIO_ADDR;
typedef struct bio_poll_descriptor_st BIO_POLL_DESCRIPTOR;

/* ---- type numbers: index in the low byte, class bits above it ---- */
#define BIO_TYPE_DESCRIPTOR 0x0100
/* The class bits leave the low byte free for the index, so one number answers both questions:
   BIO_TYPE_FD is 4 | 0x400 | 0x100 = 0x504, whose low byte is 4 and whose upper bits mark a
   source/sink that has a descriptor. */
#define BIO_TYPE_FILTER 0x0200
#define BIO_TYPE_SOURCE_SINK 0x0400

#define BIO_TYPE_NONE 0
#define BIO_TYPE_MEM (1 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_FILE (2 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_FD (4 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_SOCKET (5 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_NULL (6 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_SSL (7 | BIO_TYPE_FILTER)
#define BIO_TYPE_MD (8 | BIO_TYPE_FILTER)
#define BIO_TYPE_BUFFER (9 | BIO_TYPE_FILTER)
#define BIO_TYPE_CIPHER (10 | BIO_TYPE_FILTER)
#define BIO_TYPE_BASE64 (11 | BIO_TYPE_FILTER)
#define BIO_TYPE_CONNECT (12 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_ACCEPT (13 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_NBIO_TEST (16 | BIO_TYPE_FILTER)
#define BIO_TYPE_NULL_FILTER (17 | BIO_TYPE_FILTER)
#define BIO_TYPE_BIO (19 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_LINEBUFFER (20 | BIO_TYPE_FILTER)
#define BIO_TYPE_DGRAM (21 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_ASN1 (22 | BIO_TYPE_FILTER)
#define BIO_TYPE_CORE_TO_PROV (25 | BIO_TYPE_SOURCE_SINK)
/* Neither this kind nor BIO_TYPE_DGRAM_MEM carries the descriptor bit that BIO_TYPE_DGRAM has: 26
   | 0x400 is 0x41A, against 0x515 for the socket form. Code that looks for a descriptor by class
   must therefore not expect one from these two. */
#define BIO_TYPE_DGRAM_PAIR (26 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_DGRAM_MEM (27 | BIO_TYPE_SOURCE_SINK)
/* An alias, not a type of its own: prefix, read buffer and buffer all have the value 0x209, and
   the reliable filter shares 0x20A with the cipher filter. A comparison of type numbers cannot
   tell the members of such a group apart, and they cannot be separate cases of one switch. */
#define BIO_TYPE_PREFIX BIO_TYPE_BUFFER
#define BIO_TYPE_READBUFFER BIO_TYPE_BUFFER
#define BIO_TYPE_RELIABLE BIO_TYPE_CIPHER
/* Indexes handed out at run time start above this. */
#define BIO_TYPE_START 128
/* Cuts the index out of a type number, for example 0x504 & 0xff = 4. It also bounds the run-time
   indexes: above 128 and within one byte leaves 129 to 255, and a larger index would spill into
   the class bits. */
#define BIO_TYPE_MASK 0xff

/* ---- flag bits ---- */
#define BIO_FLAGS_READ 0x01
#define BIO_FLAGS_WRITE 0x02
#define BIO_FLAGS_IO_SPECIAL 0x04
/* The three reasons for a retry, without the retry bit itself. The mask is 0x07, and with
   BIO_FLAGS_SHOULD_RETRY it becomes 0x0F, the whole group that has to be cleared and copied
   together. */
#define BIO_FLAGS_RWS (BIO_FLAGS_READ | BIO_FLAGS_WRITE | BIO_FLAGS_IO_SPECIAL)
#define BIO_FLAGS_SHOULD_RETRY 0x08
/* This and the flags below lie outside the retry group 0x0F, so BIO_clear_retry_flags leaves them
   alone. A new lasting flag must keep clear of those four low bits, or the next I/O call that
   resets the retry state would wipe it. */
#define BIO_FLAGS_MEM_RDONLY 0x200
#define BIO_FLAGS_NONCLEAR_RST 0x400
#define BIO_FLAGS_IN_EOF 0x800

#define BIO_get_flags(b) BIO_test_flags((b), ~0)
/* Each of the three setters raises a reason together with the retry bit, as 0x0C here, 0x09 for
   read and 0x0A for write. Setting one does not remove another: a read retry followed by a write
   retry leaves 0x0B, so a method should clear the group before it records a new reason. */
#define BIO_set_retry_special(b) BIO_set_flags((b), (BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY))
#define BIO_set_retry_read(b) BIO_set_flags((b), (BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY))
#define BIO_set_retry_write(b) BIO_set_flags((b), (BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY))
#define BIO_clear_retry_flags(b) BIO_clear_flags((b), (BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY))
/* Gives reason and retry bit in one value, which can be passed to BIO_set_flags on another stream.
   A filter needs this to show its caller the state of the stream below it. */
#define BIO_get_retry_flags(b) BIO_test_flags((b), (BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY))
/* Tests the reason only. A caller should first ask BIO_should_retry, which tells a temporary
   condition from a final failure, and then use the reason to choose what to wait for. */
#define BIO_should_read(a) BIO_test_flags((a), BIO_FLAGS_READ)
#define BIO_should_write(a) BIO_test_flags((a), BIO_FLAGS_WRITE)
#define BIO_should_io_special(a) BIO_test_flags((a), BIO_FLAGS_IO_SPECIAL)
#define BIO_retry_type(a) BIO_test_flags((a), BIO_FLAGS_RWS)
#define BIO_should_retry(a) BIO_test_flags((a), BIO_FLAGS_SHOULD_RETRY)

/* ---- close-on-free ---- */
#define BIO_NOCLOSE 0x00
/* Shares its bit with the open-mode flags of the file stream, where it is combined with them in
   one argument; that is why BIO_FP_READ starts at 0x02. */
#define BIO_CLOSE 0x01

/* ---- callback operation codes; the after-form adds BIO_CB_RETURN ---- */
#define BIO_CB_FREE 0x01
#define BIO_CB_READ 0x02
#define BIO_CB_WRITE 0x03
#define BIO_CB_PUTS 0x04
#define BIO_CB_GETS 0x05
#define BIO_CB_CTRL 0x06
#define BIO_CB_RECVMMSG 0x07
#define BIO_CB_SENDMMSG 0x08
#define BIO_CB_RETURN 0x80
/* Marks an operation code as the call made after the operation: BIO_CB_READ 0x02 becomes 0x82. A
   callback that compares with the plain code only sees the call before the operation, when no data
   has arrived yet. */
#define BIO_CB_return(a) ((a) | BIO_CB_RETURN)
#define BIO_cb_pre(a) (!((a) & BIO_CB_RETURN))
/* Yields 0x80 for an after-call and not 1, so use it as a condition and do not compare it with 1.
   BIO_cb_pre, being a negation, yields exactly 0 or 1. */
#define BIO_cb_post(a) ((a) & BIO_CB_RETURN)

/* ---- control commands ---- */
#define BIO_CTRL_RESET 1
/* All commands, including the BIO_C_ and datagram groups further down, go through the one cmd
   argument of BIO_ctrl, so they share a single number space. A new command needs a number that is
   unused in every group, since a filter may pass on a command meant for a stream further along the
   chain. */
#define BIO_CTRL_EOF 2
#define BIO_CTRL_INFO 3
#define BIO_CTRL_SET 4
#define BIO_CTRL_GET 5
#define BIO_CTRL_PUSH 6
#define BIO_CTRL_POP 7
#define BIO_CTRL_GET_CLOSE 8
#define BIO_CTRL_SET_CLOSE 9
#define BIO_CTRL_PENDING 10
#define BIO_CTRL_FLUSH 11
#define BIO_CTRL_DUP 12
#define BIO_CTRL_WPENDING 13
/* Setting a callback goes through BIO_callback_ctrl, because C does not guarantee that a function
   pointer survives conversion to the void pointer of BIO_ctrl. Reading it back can use BIO_ctrl,
   as there the argument is the address of a pointer variable. */
#define BIO_CTRL_SET_CALLBACK 14
#define BIO_CTRL_GET_CALLBACK 15
#define BIO_CTRL_PEEK 29
#define BIO_CTRL_SET_PREFIX 79
#define BIO_CTRL_SET_INDENT 80
#define BIO_CTRL_GET_INDENT 81
#define BIO_CTRL_GET_RPOLL_DESCRIPTOR 91
#define BIO_CTRL_GET_WPOLL_DESCRIPTOR 92
#define BIO_C_DO_STATE_MACHINE 101
#define BIO_C_SET_NBIO 102
#define BIO_C_SET_FD 104
#define BIO_C_GET_FD 105
#define BIO_C_SET_FILE_PTR 106
#define BIO_C_GET_FILE_PTR 107
#define BIO_C_SET_FILENAME 108
#define BIO_C_SET_BUF_MEM 114
#define BIO_C_GET_BUF_MEM_PTR 115
#define BIO_C_GET_BUFF_NUM_LINES 116
#define BIO_C_SET_BUFF_SIZE 117
#define BIO_C_SET_BUFF_READ_DATA 122
#define BIO_C_FILE_SEEK 128
#define BIO_C_SET_BUF_MEM_EOF_RETURN 130
#define BIO_C_FILE_TELL 133
#define BIO_C_SET_WRITE_BUF_SIZE 136
#define BIO_C_GET_WRITE_BUF_SIZE 137
#define BIO_C_MAKE_BIO_PAIR 138
#define BIO_C_DESTROY_BIO_PAIR 139
#define BIO_C_GET_WRITE_GUARANTEE 140
#define BIO_C_GET_READ_REQUEST 141
#define BIO_C_SHUTDOWN_WR 142
#define BIO_C_NREAD0 143
#define BIO_C_NREAD 144
#define BIO_C_NWRITE0 145
#define BIO_C_NWRITE 146
#define BIO_C_RESET_READ_REQUEST 147

#define BIO_reset(b) BIO_ctrl((b), BIO_CTRL_RESET, 0, NULL)
/* Like the other plain control macros this has the type long, the result of BIO_ctrl. Assigning it
   to a narrower type can lose part of a size or position. */
#define BIO_eof(b) BIO_ctrl((b), BIO_CTRL_EOF, 0, NULL)
#define BIO_set_close(b, c) BIO_ctrl((b), BIO_CTRL_SET_CLOSE, (c), NULL)
#define BIO_get_close(b) BIO_ctrl((b), BIO_CTRL_GET_CLOSE, 0, NULL)
#define BIO_pending(b) BIO_ctrl((b), BIO_CTRL_PENDING, 0, NULL)
#define BIO_wpending(b) BIO_ctrl((b), BIO_CTRL_WPENDING, 0, NULL)
#define BIO_flush(b) BIO_ctrl((b), BIO_CTRL_FLUSH, 0, NULL)
#define BIO_seek(b, ofs) BIO_ctrl((b), BIO_C_FILE_SEEK, (ofs), NULL)
#define BIO_tell(b) BIO_ctrl((b), BIO_C_FILE_TELL, 0, NULL)
/* The pointer argument is the address of the caller's pointer variable, and the length is the
   macro's result. The cast to char * accepts any pointer, so passing the variable itself instead
   of its address compiles without a warning. */
#define BIO_get_mem_data(b, pp) BIO_ctrl((b), BIO_CTRL_INFO, 0, (char *)(pp))
#define BIO_set_mem_buf(b, bm, c) BIO_ctrl((b), BIO_C_SET_BUF_MEM, (c), (char *)(bm))
/* Hands out the buffer object behind the stream and not just its bytes, so changes made through it
   act on the stream's own storage. As with BIO_get_mem_data, pass the address of a pointer
   variable. */
#define BIO_get_mem_ptr(b, pp) BIO_ctrl((b), BIO_C_GET_BUF_MEM_PTR, 0, (char *)(pp))
#define BIO_set_mem_eof_return(b, v) BIO_ctrl((b), BIO_C_SET_BUF_MEM_EOF_RETURN, (v), NULL)
#define BIO_set_write_buf_size(b, size) BIO_ctrl((b), BIO_C_SET_WRITE_BUF_SIZE, (size), NULL)
#define BIO_get_write_buf_size(b, size) ((size_t)BIO_ctrl((b), BIO_C_GET_WRITE_BUF_SIZE, (size), NULL))
/* Joins two existing streams. The second travels as the pointer argument of a command sent to the
   first, so the method of the first has to reach into both. BIO_new_bio_pair creates and joins
   them in one call. */
#define BIO_make_bio_pair(b1, b2) BIO_ctrl((b1), BIO_C_MAKE_BIO_PAIR, 0, (b2))
#define BIO_destroy_bio_pair(b) BIO_ctrl((b), BIO_C_DESTROY_BIO_PAIR, 0, NULL)
#define BIO_shutdown_wr(b) BIO_ctrl((b), BIO_C_SHUTDOWN_WR, 0, NULL)
#define BIO_get_write_guarantee(b) BIO_ctrl((b), BIO_C_GET_WRITE_GUARANTEE, 0, NULL)
#define BIO_get_read_request(b) BIO_ctrl((b), BIO_C_GET_READ_REQUEST, 0, NULL)

/* ---- callbacks ---- */
/* Old style: byte counts travel in argi and ret. */
typedef long (*BIO_callback_fn)(BIO *b, int oper, const char *argp, int argi, long argl, long ret);
/* The extended form keeps lengths in size_t: len is the size asked for and processed points to the
   count moved, so ret is left to tell success from failure. In the old form the count had to fit
   argi and come back in ret, which limits it to the range of int. */
typedef long (*BIO_callback_fn_ex)(BIO *b, int oper, const char *argp, size_t len, int argi,
                                   long argl, int ret, size_t *processed);
typedef int BIO_info_cb(BIO *b, int state, int res);
typedef long (*BIO_ctrl_callback_fn)(BIO *b, int state, int res);

/* ---- message batches ---- */
typedef struct bio_msg_st {
  void *data;
  uint32_t data_len; /* on receive: the received length */
  BIO_ADDR *peer;
  BIO_ADDR *local;
  uint64_t flags;
} BIO_MSG;

/* Gathers the arguments of a batch call into one record, because the callback signatures have no
   parameters for a stride, a message array or the 64-bit flags. */
typedef struct bio_mmsg_cb_args_st {
  BIO_MSG *msg;
  uint32_t stride;
  /* Counts messages, not bytes. Message number k starts k * stride bytes after msg, so a caller
     may embed BIO_MSG in a larger record; with a stride of 48, message 2 lies at byte 96. */
  uint32_t num_msg;
  uint64_t flags;
  size_t *msgs_processed;
} BIO_MMSG_CB_ARGS;

/* ---- method records ---- */
struct bio_method_st {
  /* Holds index and class bits together, as in the BIO_TYPE_ values, because chain searches
     compare this number. */
  int32_t type;
  const char *name;
  /* Writing and reading each have two slots. This form reports success in its result and the count
     through written, while bwrite_old has both in one int, where a count, zero and a negative
     error share the range. */
  int (*bwrite)(BIO *b, const char *data, size_t dlen, size_t *written);
  int (*bwrite_old)(BIO *b, const char *data, int dlen);
  int (*bread)(BIO *b, char *data, size_t dlen, size_t *readbytes);
  int (*bread_old)(BIO *b, char *data, int dlen);
  int (*bputs)(BIO *b, const char *str);
  int (*bgets)(BIO *b, char *buf, int size);
  /* The single entry for the numbered commands. What larg and parg mean depends on cmd, and for
     some commands larg is itself a selector that decides the type behind parg. */
  long (*ctrl)(BIO *b, int cmd, long larg, void *parg);
  /* Gets nothing but the new stream, so a kind that needs state of its own allocates it here and
     attaches it with BIO_set_data; destroy then has to fetch it with BIO_get_data and release it. */
  int (*create)(BIO *b);
  int (*destroy)(BIO *b);
  long (*callback_ctrl)(BIO *b, int cmd, BIO_info_cb *fp);
  int (*bsendmmsg)(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                   size_t *msgs_processed);
  int (*brecvmmsg)(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                   size_t *msgs_processed);
};

int BIO_get_new_index(void);
/* The type must already contain the class bits, as BIO_get_new_index supplies an index only. For a
   new source/sink with index 129 the type is 129 | BIO_TYPE_SOURCE_SINK = 0x481. */
BIO_METHOD *BIO_meth_new(int type, const char *name);
/* Streams refer to their method record while they live, so a record may be released only after the
   last stream made from it has been freed. */
void BIO_meth_free(BIO_METHOD *biom);
int BIO_meth_set_write(BIO_METHOD *biom, int (*write)(BIO *, const char *, int));
/* The declaration reads from the inside out: a function that takes a method record and returns a
   pointer to a write function. The other getters follow the same pattern, so a method can be built
   by reading a slot of an existing kind and placing the function in a new record. */
int (*BIO_meth_get_write(const BIO_METHOD *biom))(BIO *, const char *, int);
int BIO_meth_set_write_ex(BIO_METHOD *biom, int (*bwrite)(BIO *, const char *, size_t, size_t *));
int (*BIO_meth_get_write_ex(const BIO_METHOD *biom))(BIO *, const char *, size_t, size_t *);
int BIO_meth_set_read(BIO_METHOD *biom, int (*read)(BIO *, char *, int));
int (*BIO_meth_get_read(const BIO_METHOD *biom))(BIO *, char *, int);
int BIO_meth_set_read_ex(BIO_METHOD *biom, int (*bread)(BIO *, char *, size_t, size_t *));
int (*BIO_meth_get_read_ex(const BIO_METHOD *biom))(BIO *, char *, size_t, size_t *);
int BIO_meth_set_puts(BIO_METHOD *biom, int (*puts)(BIO *, const char *));
int (*BIO_meth_get_puts(const BIO_METHOD *biom))(BIO *, const char *);
int BIO_meth_set_gets(BIO_METHOD *biom, int (*gets)(BIO *, char *, int));
int (*BIO_meth_get_gets(const BIO_METHOD *biom))(BIO *, char *, int);
int BIO_meth_set_ctrl(BIO_METHOD *biom, long (*ctrl)(BIO *, int, long, void *));
long (*BIO_meth_get_ctrl(const BIO_METHOD *biom))(BIO *, int, long, void *);
int BIO_meth_set_create(BIO_METHOD *biom, int (*create)(BIO *));
int (*BIO_meth_get_create(const BIO_METHOD *biom))(BIO *);
int BIO_meth_set_destroy(BIO_METHOD *biom, int (*destroy)(BIO *));
int (*BIO_meth_get_destroy(const BIO_METHOD *biom))(BIO *);
int BIO_meth_set_callback_ctrl(BIO_METHOD *biom, long (*callback_ctrl)(BIO *, int, BIO_info_cb *));
long (*BIO_meth_get_callback_ctrl(const BIO_METHOD *biom))(BIO *, int, BIO_info_cb *);
int BIO_meth_set_sendmmsg(BIO_METHOD *biom,
                          int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *));
int (*BIO_meth_get_sendmmsg(const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t,
                                                      size_t *);
int BIO_meth_set_recvmmsg(BIO_METHOD *biom,
                          int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *));
int (*BIO_meth_get_recvmmsg(const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t,
                                                      size_t *);

/* ---- the stream object ---- */
BIO *BIO_new_ex(KRVN_LIB_CTX *libctx, const BIO_METHOD *method);
BIO *BIO_new(const BIO_METHOD *method);
/* Adds an owner, and each owner must then release the stream once. Without it, two holders that
   both call BIO_free would release the same object twice. */
int BIO_up_ref(BIO *b);
int BIO_free(BIO *b);
/* The same release as BIO_free but without a result, so that it fits where a function returning
   void is expected. */
void BIO_vfree(BIO *b);
/* Works along the chain from the given stream, whereas BIO_free deals with one stream. Do not keep
   bare pointers to later members of the chain after this call unless a reference is held on them. */
void BIO_free_all(BIO *b);

void BIO_set_data(BIO *b, void *ptr);
void *BIO_get_data(BIO *b);
void BIO_set_init(BIO *b, int init);
int BIO_get_init(BIO *b);
void BIO_set_shutdown(BIO *b, int shut);
int BIO_get_shutdown(BIO *b);
void BIO_set_flags(BIO *b, int flags);
void BIO_clear_flags(BIO *b, int flags);
int BIO_test_flags(const BIO *b, int flags);
void BIO_set_callback(BIO *b, BIO_callback_fn callback);
BIO_callback_fn BIO_get_callback(const BIO *b);
void BIO_set_callback_ex(BIO *b, BIO_callback_fn_ex callback);
BIO_callback_fn_ex BIO_get_callback_ex(const BIO *b);
void BIO_set_callback_arg(BIO *b, char *arg);
char *BIO_get_callback_arg(const BIO *b);
const char *BIO_method_name(const BIO *b);
int BIO_method_type(const BIO *b);
int BIO_get_retry_reason(BIO *bio);
void BIO_set_retry_reason(BIO *bio, int reason);
BIO *BIO_next(BIO *b);
/* Sets the link alone. BIO_push is the call for building a chain, as it also has the BIO_CTRL_PUSH
   command to tell a filter that it has been attached. */
void BIO_set_next(BIO *b, BIO *next);
int BIO_set_ex_data(BIO *bio, int idx, void *data);
void *BIO_get_ex_data(const BIO *bio, int idx);
uint64_t BIO_number_read(BIO *bio);
uint64_t BIO_number_written(BIO *bio);

int BIO_read(BIO *b, void *data, int dlen);
/* The result tells success and readbytes the count, so lengths beyond the range of int can be
   expressed. BIO_read returns the count itself, and there a result of zero or less needs
   BIO_should_retry to tell a pause from an end or error. */
int BIO_read_ex(BIO *b, void *data, size_t dlen, size_t *readbytes);
int BIO_write(BIO *b, const void *data, int dlen);
int BIO_write_ex(BIO *b, const void *data, size_t dlen, size_t *written);
int BIO_puts(BIO *b, const char *buf);
int BIO_gets(BIO *b, char *buf, int size);
int BIO_get_line(BIO *bio, char *buf, int size);
int BIO_indent(BIO *b, int indent, int max);
int BIO_sendmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                 size_t *msgs_processed);
int BIO_recvmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags,
                 size_t *msgs_processed);
long BIO_ctrl(BIO *b, int cmd, long larg, void *parg);
/* Exists beside BIO_ctrl so that a function pointer keeps its own type on the way to the method's
   callback_ctrl slot. */
long BIO_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp);
void *BIO_ptr_ctrl(BIO *b, int cmd, long larg);
/* Carries a long and an int in one command. The macros below use it where larg is already taken by
   a close flag, a size or a selector. */
long BIO_int_ctrl(BIO *b, int cmd, long larg, int iarg);
size_t BIO_ctrl_pending(BIO *b);
size_t BIO_ctrl_wpending(BIO *b);
int BIO_get_rpoll_descriptor(BIO *b, BIO_POLL_DESCRIPTOR *desc);
int BIO_get_wpoll_descriptor(BIO *b, BIO_POLL_DESCRIPTOR *desc);

/* ---- chains ---- */
BIO *BIO_push(BIO *b, BIO *append);
BIO *BIO_pop(BIO *b);
BIO *BIO_find_type(BIO *b, int bio_type);
/* The stream that caused a retry may lie deep in the chain. This finds it and gives the reason for
   a special retry, such as BIO_RR_CONNECT, which the flag bits alone cannot express. */
BIO *BIO_get_retry_BIO(BIO *bio, int *reason);
void BIO_copy_next_retry(BIO *b);
BIO *BIO_dup_chain(BIO *in);

/* ---- waiting and connecting ---- */
int BIO_wait(BIO *bio, time_t max_time, unsigned int nap_milliseconds);
/* The timeout is a span of time, unlike the deadline in time_t that BIO_wait takes, so the two
   values must not be exchanged. */
int BIO_do_connect_retry(BIO *bio, int timeout, int nap_milliseconds);

/* ---- debug callbacks: one line per call, written to the BIO in cb_arg ---- */
long BIO_debug_callback(BIO *bio, int cmd, const char *argp, int argi, long argl, long ret);
long BIO_debug_callback_ex(BIO *bio, int oper, const char *argp, size_t len, int argi, long argl,
                           int ret, size_t *processed);

/* ---- memory, null and pair streams ---- */
const BIO_METHOD *BIO_s_mem(void);
const BIO_METHOD *BIO_s_secmem(void);
BIO *BIO_new_mem_buf(const void *buf, int len);
const BIO_METHOD *BIO_s_null(void);
const BIO_METHOD *BIO_s_bio(void);
/* What is written to one stream is read from the other. Each size is that of the buffer its own
   stream writes into, so the two directions can differ in capacity. */
int BIO_new_bio_pair(BIO **bio1, size_t writebuf1, BIO **bio2, size_t writebuf2);
size_t BIO_ctrl_get_write_guarantee(BIO *b);
size_t BIO_ctrl_get_read_request(BIO *b);
int BIO_ctrl_reset_read_request(BIO *b);
/* The four calls from here on give access to the pair's buffer through buf instead of copying. The
   forms ending in 0 only look, while BIO_nread and BIO_nwrite also move the position. The result
   can be smaller than num, so use the returned count, and finish with the memory before the next
   operation on the pair. */
int BIO_nread0(BIO *bio, char **buf);
int BIO_nread(BIO *bio, char **buf, int num);
int BIO_nwrite0(BIO *bio, char **buf);
int BIO_nwrite(BIO *bio, char **buf, int num);

/* ---- datagram streams: over a datagram socket, the datagram pair and the
 * datagram memory stream ---- */
#define BIO_CTRL_DGRAM_CONNECT 31
#define BIO_CTRL_DGRAM_SET_CONNECTED 32
#define BIO_CTRL_DGRAM_SET_RECV_TIMEOUT 33
#define BIO_CTRL_DGRAM_GET_RECV_TIMEOUT 34
#define BIO_CTRL_DGRAM_SET_SEND_TIMEOUT 35
#define BIO_CTRL_DGRAM_GET_SEND_TIMEOUT 36
#define BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP 37
#define BIO_CTRL_DGRAM_GET_SEND_TIMER_EXP 38
#define BIO_CTRL_DGRAM_MTU_DISCOVER 39
#define BIO_CTRL_DGRAM_QUERY_MTU 40
#define BIO_CTRL_DGRAM_GET_MTU 41
#define BIO_CTRL_DGRAM_SET_MTU 42
#define BIO_CTRL_DGRAM_MTU_EXCEEDED 43
#define BIO_CTRL_DGRAM_SET_PEER 44
#define BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT 45
#define BIO_CTRL_DGRAM_GET_PEER 46
#define BIO_CTRL_DGRAM_GET_FALLBACK_MTU 47
#define BIO_CTRL_DGRAM_SET_DONT_FRAG 48
#define BIO_CTRL_DGRAM_GET_MTU_OVERHEAD 49
#define BIO_CTRL_DGRAM_SET_PEEK_MODE 71
#define BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP 82
#define BIO_CTRL_DGRAM_GET_LOCAL_ADDR_ENABLE 83
#define BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE 84
#define BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS 85
#define BIO_CTRL_DGRAM_GET_CAPS 86
#define BIO_CTRL_DGRAM_SET_CAPS 87
#define BIO_CTRL_DGRAM_GET_NO_TRUNC 88
#define BIO_CTRL_DGRAM_SET_NO_TRUNC 89
#define BIO_CTRL_DGRAM_DETECT_PEER_ADDR 93

/* Capability bits of a datagram stream (commands 85 to 87). */
#define BIO_DGRAM_CAP_HANDLES_SRC_ADDR 0x1
/* Source and destination addresses have separate bits for handling and for providing them. A
   stream that does both for source addresses has 0x1 | 0x4 = 0x5, and all four bits make 0x0F. */
#define BIO_DGRAM_CAP_HANDLES_DST_ADDR 0x2
#define BIO_DGRAM_CAP_PROVIDES_SRC_ADDR 0x4
#define BIO_DGRAM_CAP_PROVIDES_DST_ADDR 0x8

/* The stream over a datagram socket of the task's socket library. */
const BIO_METHOD *BIO_s_datagram(void);
BIO *BIO_new_dgram(int fd, int close_flag);
/* 1 for the error numbers after which a datagram call may be retried. */
int BIO_dgram_non_fatal_error(int error);

/* The pair and the memory stream keep message boundaries and each
 * message's two addresses; a write buffer size of 0 is the default. */
const BIO_METHOD *BIO_s_dgram_pair(void);
const BIO_METHOD *BIO_s_dgram_mem(void);
int BIO_new_bio_dgram_pair(BIO **bio1, size_t writebuf1, BIO **bio2, size_t writebuf2);

/* ---- end of the datagram streams ---- */

/* ==== formatted output, file and descriptor streams, filters, hex dumps,
 * compression: declarations below this line ==== */

/* ---- formatted output (hK) ----
 * The toolkit's own engine: integers up to 64 bits, %e/%f/%g with a fixed
 * method (integer part below 2^32, at most 9 computed fraction digits).
 * BIO_snprintf answers -1 when the text did not fit. */
int BIO_printf(BIO *bio, const char *format, ...);
/* The caller's va_list cannot be used again after this call, as the C standard leaves it
   indeterminate once another function has taken arguments from it. Make a va_copy first if the
   same arguments are needed twice, for instance to measure and then print. */
int BIO_vprintf(BIO *bio, const char *format, va_list args);
int BIO_snprintf(char *buf, size_t n, const char *format, ...);
int BIO_vsnprintf(char *buf, size_t n, const char *format, va_list args);

/* ---- file and descriptor streams (hK) ----
 * Open-mode bits of the set-file-name command and BIO_new_fp; BIO_CLOSE
 * (0x01) closes the file when the stream is freed. */
#define BIO_FP_READ 0x02
/* These bits share one argument with BIO_CLOSE, so the file name macros below combine them:
   reading is 0x01 | 0x02 = 0x03, writing 0x05, appending 0x09 and reading with writing 0x07. All
   of them include BIO_CLOSE, so the stream closes a file that it opened by name. */
#define BIO_FP_WRITE 0x04
#define BIO_FP_APPEND 0x08
#define BIO_FP_TEXT 0x10

#define BIO_set_fp(b, fp, c) BIO_ctrl((b), BIO_C_SET_FILE_PTR, (c), (void *)(fp))
#define BIO_get_fp(b, fpp) BIO_ctrl((b), BIO_C_GET_FILE_PTR, 0, (void *)(fpp))
#define BIO_read_filename(b, name) BIO_ctrl((b), BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ, (void *)(name))
#define BIO_write_filename(b, name) BIO_ctrl((b), BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_WRITE, (void *)(name))
#define BIO_append_filename(b, name) BIO_ctrl((b), BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_APPEND, (void *)(name))
/* Unlike the three macros above, this one converts the result to int. */
#define BIO_rw_filename(b, name) \
  ((int)BIO_ctrl((b), BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ | BIO_FP_WRITE, (void *)(name)))
/* The close flag goes in the long and the descriptor in the int, so both arrive in one command and
   the stream never holds a descriptor without knowing whether to close it. */
#define BIO_set_fd(b, fd, c) BIO_int_ctrl((b), BIO_C_SET_FD, (c), (fd))
#define BIO_get_fd(b, c) BIO_ctrl((b), BIO_C_GET_FD, 0, (void *)(c))

/* Files are named the AmigaOS way ("Volume:dir/file"). The handle of
 * BIO_new_fp is a dos.library file handle. */
const BIO_METHOD *BIO_s_file(void);
BIO *BIO_new_file(const char *filename, const char *mode);
BIO *BIO_new_fp(void *handle, int close_flag);
const BIO_METHOD *BIO_s_fd(void);
BIO *BIO_new_fd(int fd, int close_flag);
int BIO_fd_should_retry(int i);
int BIO_fd_non_fatal_error(int error);
/* There is no system log here: null. */
const BIO_METHOD *BIO_s_log(void);

/* ---- filter streams (hK) ---- */
#define BIO_get_buffer_num_lines(b) BIO_ctrl((b), BIO_C_GET_BUFF_NUM_LINES, 0, NULL)
#define BIO_set_buffer_size(b, size) BIO_ctrl((b), BIO_C_SET_BUFF_SIZE, (size), NULL)
/* The final 0 selects the read buffer and the 1 in the next macro the write buffer.
   BIO_set_buffer_size uses the same command with a null pointer, thus without choosing a side. */
#define BIO_set_read_buffer_size(b, size) BIO_int_ctrl((b), BIO_C_SET_BUFF_SIZE, (size), 0)
#define BIO_set_write_buffer_size(b, size) BIO_int_ctrl((b), BIO_C_SET_BUFF_SIZE, (size), 1)
#define BIO_set_buffer_read_data(b, buf, num) BIO_ctrl((b), BIO_C_SET_BUFF_READ_DATA, (num), (buf))
#define BIO_set_prefix(b, p) BIO_ctrl((b), BIO_CTRL_SET_PREFIX, 0, (void *)(p))
#define BIO_set_indent(b, i) BIO_ctrl((b), BIO_CTRL_SET_INDENT, (i), NULL)
#define BIO_get_indent(b) BIO_ctrl((b), BIO_CTRL_GET_INDENT, 0, NULL)

const BIO_METHOD *BIO_f_buffer(void);
const BIO_METHOD *BIO_f_linebuffer(void);
const BIO_METHOD *BIO_f_nbio_test(void);
const BIO_METHOD *BIO_f_null(void);
const BIO_METHOD *BIO_f_prefix(void);
const BIO_METHOD *BIO_f_readbuffer(void);

/* ---- hex dumps and the error test (hK) ---- */
typedef int (*BIO_dump_cb_fn)(const void *data, size_t len, void *u);
/* The dump goes to a function instead of a stream, and u is handed through to it unchanged.
   BIO_dump and BIO_dump_indent are the forms that take a stream. */
int BIO_dump_cb(BIO_dump_cb_fn cb, void *u, const void *s, int len);
int BIO_dump_indent_cb(BIO_dump_cb_fn cb, void *u, const void *s, int len, int indent);
int BIO_dump(BIO *b, const void *bytes, int len);
int BIO_dump_indent(BIO *b, const void *bytes, int len, int indent);
int BIO_hex_string(BIO *out, int indent, int width, const void *data, int datalen);
/* 1 when the packed error code tells of a temporary failure. */
int BIO_err_is_non_fatal(uint32_t errcode);

/* ---- end of the declarations of hK ---- */

/* ---- socket addresses and name lookup ----
 * The socket library offers IPv4 only: an address is of family AF_UNSPEC
 * (an empty record) or AF_INET. Ports and raw addresses are in network
 * byte order, which on this platform is the machine's own order. */
typedef struct bio_addrinfo_st BIO_ADDRINFO;

enum BIO_hostserv_priorities { BIO_PARSE_PRIO_HOST, BIO_PARSE_PRIO_SERV };
/* The enumerators are 0 and 1, which matters for BIO_lookup_ex, where the lookup type is a plain
   int. */
enum BIO_lookup_type { BIO_LOOKUP_CLIENT, BIO_LOOKUP_SERVER };

BIO_ADDR *BIO_ADDR_new(void);
void BIO_ADDR_free(BIO_ADDR *ap);
void BIO_ADDR_clear(BIO_ADDR *ap);
int BIO_ADDR_copy(BIO_ADDR *dst, const BIO_ADDR *src);
BIO_ADDR *BIO_ADDR_dup(const BIO_ADDR *ap);
/* The port is taken in network order: 443 is 0x01BB, stored as the bytes 01 BB. Because the
   machine has the same order, a missing conversion does not show here, but it would on a
   little-endian system. */
int BIO_ADDR_rawmake(BIO_ADDR *ap, int family, const void *where, size_t wherelen, unsigned short port);
int BIO_ADDR_family(const BIO_ADDR *ap);
int BIO_ADDR_rawaddress(const BIO_ADDR *ap, void *p, size_t *l);
unsigned short BIO_ADDR_rawport(const BIO_ADDR *ap);
char *BIO_ADDR_hostname_string(const BIO_ADDR *ap, int numeric);
char *BIO_ADDR_service_string(const BIO_ADDR *ap, int numeric);
char *BIO_ADDR_path_string(const BIO_ADDR *ap);

/* Results form a list. Step through it with this call and pass the head to BIO_ADDRINFO_free once;
   an address that is needed afterwards should be copied with BIO_ADDR_dup first. */
const BIO_ADDRINFO *BIO_ADDRINFO_next(const BIO_ADDRINFO *bai);
int BIO_ADDRINFO_family(const BIO_ADDRINFO *bai);
int BIO_ADDRINFO_socktype(const BIO_ADDRINFO *bai);
int BIO_ADDRINFO_protocol(const BIO_ADDRINFO *bai);
const BIO_ADDR *BIO_ADDRINFO_address(const BIO_ADDRINFO *bai);
void BIO_ADDRINFO_free(BIO_ADDRINFO *bai);

/* The priority settles a string without a colon, such as "4433", which could be a host or a
   service. With BIO_PARSE_PRIO_SERV it is taken as the service. */
int BIO_parse_hostserv(const char *hostserv, char **host, char **service,
                       enum BIO_hostserv_priorities hostserv_prio);
int BIO_lookup(const char *host, const char *service, enum BIO_lookup_type lookup_type, int family,
               int socktype, BIO_ADDRINFO **res);
/* Adds the protocol that BIO_lookup has no parameter for. */
int BIO_lookup_ex(const char *host, const char *service, int lookup_type, int family, int socktype,
                  int protocol, BIO_ADDRINFO **res);

/* ---- socket operations ----
 * A socket is a descriptor of the calling task's socket library; -1 is none.
 * The option bits of BIO_connect, BIO_bind, BIO_listen and BIO_accept_ex: */
#define BIO_SOCK_REUSEADDR 0x01
#define BIO_SOCK_V6_ONLY 0x02 /* accepted and ignored: there is no IPv6 */
#define BIO_SOCK_KEEPALIVE 0x04
#define BIO_SOCK_NONBLOCK 0x08
#define BIO_SOCK_NODELAY 0x10
#define BIO_SOCK_TFO 0x20 /* accepted and ignored: no TCP fast open here */

/* An incomplete type is enough for the pointer returned below and keeps the system's network
   header out of this one. Code that reads the fields has to include that header itself. */
struct hostent;

enum BIO_sock_info_type { BIO_SOCK_INFO_ADDRESS };
/* The type argument of BIO_sock_info tells which member is in use. The member is a pointer, so the
   caller must supply the BIO_ADDR that receives the answer. */
union BIO_sock_info_u {
  BIO_ADDR *addr;
};

/* The task's socket library is set up by its per-task initialisation: 1. */
int BIO_sock_init(void);
int BIO_sock_non_fatal_error(int error);
int BIO_sock_should_retry(int i);
int BIO_sock_error(int sock);
/* The socket library's own answer, in its storage until its next look-up. */
struct hostent *BIO_gethostbyname(const char *name);
int BIO_socket_ioctl(int fd, long type, void *arg);
int BIO_socket_nbio(int fd, int mode);
int BIO_set_tcp_ndelay(int sock, int turn_on);
int BIO_sock_info(int sock, enum BIO_sock_info_type type, union BIO_sock_info_u *info);
/* 1 ready (or no deadline), 0 timed out, -1 an unusable socket or a failed wait. */
int BIO_socket_wait(int fd, int for_read, time_t max_time);
int BIO_socket(int domain, int socktype, int protocol, int options);
/* The options are single bits to be combined: a non-blocking connection without send delay uses
   0x08 | 0x10 = 0x18. */
int BIO_connect(int sock, const BIO_ADDR *addr, int options);
int BIO_bind(int sock, const BIO_ADDR *addr, int options);
int BIO_listen(int sock, const BIO_ADDR *addr, int options);
int BIO_accept_ex(int accept_sock, BIO_ADDR *addr, int options);
int BIO_closesocket(int sock);
/* -2 when the accept should be retried. *ip_port gets "host:port". */
int BIO_accept(int sock, char **ip_port);
int BIO_get_host_ip(const char *str, unsigned char *ip);
int BIO_get_port(const char *str, unsigned short *port_ptr);
int BIO_get_accept_socket(char *host_port, int mode);

/* ---- socket, connect and accept streams ---- */
#define BIO_CTRL_DGRAM_GET_PEER 46
/* Repeats a definition from the datagram section, as does the line above. C permits this only
   while both replacement texts are identical, so change the number in both places or in neither. */
#define BIO_CTRL_DGRAM_DETECT_PEER_ADDR 93
#define BIO_C_SET_CONNECT 100
#define BIO_C_SET_ACCEPT 118
#define BIO_C_GET_CONNECT 123
#define BIO_C_GET_ACCEPT 124
#define BIO_C_SET_BIND_MODE 131
#define BIO_C_GET_BIND_MODE 132
#define BIO_C_SET_CONNECT_MODE 155
#define BIO_C_SET_SOCK_TYPE 157
#define BIO_C_GET_SOCK_TYPE 158
#define BIO_C_GET_DGRAM_BIO 159

/* Retry reasons of the special retry. */
#define BIO_RR_CONNECT 0x02
/* Goes with BIO_set_retry_special: the flag says that the wait is neither a plain read nor a plain
   write, and this number says what it is for. */
#define BIO_RR_ACCEPT 0x03

/* The address families a connect or accept stream may be asked for. */
#define BIO_FAMILY_IPV4 4
#define BIO_FAMILY_IPV6 6 /* refused: there is no IPv6 */
/* These family numbers belong to the streams and are not the AF_ constants that the address and
   lookup functions take, so they must not be passed to BIO_lookup. */
#define BIO_FAMILY_IPANY 256

/* The states of the connect stream, as its info callback sees them. */
#define BIO_CONN_S_BEFORE 1
#define BIO_CONN_S_GET_ADDR 2
#define BIO_CONN_S_CREATE_SOCKET 3
#define BIO_CONN_S_CONNECT 4
/* Not the highest state: the blocked and failed states are 6 and 7. Test for equality with 5,
   since a comparison such as "at least OK" would also accept a failed connection. */
#define BIO_CONN_S_OK 5
#define BIO_CONN_S_BLOCKED_CONNECT 6
#define BIO_CONN_S_CONNECT_ERROR 7

#define BIO_BIND_NORMAL 0
#define BIO_BIND_REUSEADDR BIO_SOCK_REUSEADDR
/* Has the same value as BIO_BIND_REUSEADDR, 0x01, so the two modes act alike and reading the mode
   back cannot tell which name was used. */
#define BIO_BIND_REUSEADDR_IF_UNUSED BIO_SOCK_REUSEADDR

#define BIO_POLL_DESCRIPTOR_TYPE_NONE 0
#define BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD 1
/* A tagged union: read type first. With BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD the member fd is the
   valid one, and with BIO_POLL_DESCRIPTOR_TYPE_NONE there is nothing to wait on. */
struct bio_poll_descriptor_st {
  uint32_t type;
  union {
    int fd;
    void *custom;
    uintptr_t custom_ui;
  } value;
};

#define BIO_do_handshake(b) BIO_ctrl((b), BIO_C_DO_STATE_MACHINE, 0, NULL)
/* Connecting, accepting and the handshake are one command, number 101. The stream that receives it
   decides which is meant, so the names only help the reader. */
#define BIO_do_connect(b) BIO_do_handshake(b)
#define BIO_do_accept(b) BIO_do_handshake(b)
#define BIO_set_nbio(b, n) BIO_ctrl((b), BIO_C_SET_NBIO, (n), NULL)
#define BIO_get_info_callback(b, cbp) BIO_ctrl((b), BIO_CTRL_GET_CALLBACK, 0, (cbp))
#define BIO_set_info_callback(b, cb) BIO_callback_ctrl((b), BIO_CTRL_SET_CALLBACK, (cb))

/* For BIO_C_SET_CONNECT the long selects the setting: 0 host, 1 port, 2 address, 3 family. The
   method converts the pointer according to that number, so selector and argument type must stay
   matched. */
#define BIO_set_conn_hostname(b, name) BIO_ctrl((b), BIO_C_SET_CONNECT, 0, (char *)(name))
#define BIO_set_conn_port(b, port) BIO_ctrl((b), BIO_C_SET_CONNECT, 1, (char *)(port))
#define BIO_set_conn_address(b, addr) BIO_ctrl((b), BIO_C_SET_CONNECT, 2, (char *)(addr))
#define BIO_set_conn_ip_family(b, f) BIO_int_ctrl((b), BIO_C_SET_CONNECT, 3, (f))
#define BIO_get_conn_hostname(b) ((const char *)BIO_ptr_ctrl((b), BIO_C_GET_CONNECT, 0))
#define BIO_get_conn_port(b) ((const char *)BIO_ptr_ctrl((b), BIO_C_GET_CONNECT, 1))
#define BIO_get_conn_address(b) ((const BIO_ADDR *)BIO_ptr_ctrl((b), BIO_C_GET_CONNECT, 2))
#define BIO_get_conn_ip_family(b) BIO_ctrl((b), BIO_C_GET_CONNECT, 3, NULL)
/* The mode is read with selector 4 of the get command but set through a command of its own, as the
   next macro shows. There is no selector 4 among the setters. */
#define BIO_get_conn_mode(b) BIO_ctrl((b), BIO_C_GET_CONNECT, 4, NULL)
#define BIO_set_conn_mode(b, n) BIO_ctrl((b), BIO_C_SET_CONNECT_MODE, (n), NULL)
#define BIO_set_sock_type(b, t) BIO_ctrl((b), BIO_C_SET_SOCK_TYPE, (t), NULL)
#define BIO_get_sock_type(b) BIO_ctrl((b), BIO_C_GET_SOCK_TYPE, 0, NULL)
/* The inner cast shows that p must be the address of a BIO pointer, which receives the answer. */
#define BIO_get0_dgram_bio(b, p) BIO_ctrl((b), BIO_C_GET_DGRAM_BIO, 0, (void *)(BIO **)(p))

#define BIO_set_accept_name(b, name) BIO_ctrl((b), BIO_C_SET_ACCEPT, 0, (char *)(name))
#define BIO_set_accept_port(b, port) BIO_ctrl((b), BIO_C_SET_ACCEPT, 1, (char *)(port))
#define BIO_get_accept_name(b) ((char *)BIO_ptr_ctrl((b), BIO_C_GET_ACCEPT, 0))
#define BIO_get_accept_port(b) ((char *)BIO_ptr_ctrl((b), BIO_C_GET_ACCEPT, 1))
/* Selectors 2 and 3 mean peer name and peer port when reading, but non-blocking mode and the chain
   for new connections when setting. Take care not to assume that a number has one meaning in both
   directions. */
#define BIO_get_peer_name(b) ((char *)BIO_ptr_ctrl((b), BIO_C_GET_ACCEPT, 2))
#define BIO_get_peer_port(b) ((char *)BIO_ptr_ctrl((b), BIO_C_GET_ACCEPT, 3))
/* The long is occupied by the selector, so the switch travels in the pointer: any non-null pointer
   means on and null means off. The text "a" serves only as such a pointer. BIO_set_tfo_accept does
   the same with selector 5. */
#define BIO_set_nbio_accept(b, n) BIO_ctrl((b), BIO_C_SET_ACCEPT, 2, (n) ? (void *)"a" : NULL)
#define BIO_set_accept_bios(b, bio) BIO_ctrl((b), BIO_C_SET_ACCEPT, 3, (char *)(bio))
/* The family is a number and the long already holds selector 4, so it has to travel through
   BIO_int_ctrl. */
#define BIO_set_accept_ip_family(b, f) BIO_int_ctrl((b), BIO_C_SET_ACCEPT, 4, (f))
#define BIO_get_accept_ip_family(b) BIO_ctrl((b), BIO_C_GET_ACCEPT, 4, NULL)
#define BIO_set_tfo_accept(b, n) BIO_ctrl((b), BIO_C_SET_ACCEPT, 5, (n) ? (void *)"a" : NULL)
#define BIO_set_bind_mode(b, mode) BIO_ctrl((b), BIO_C_SET_BIND_MODE, (mode), NULL)
#define BIO_get_bind_mode(b) BIO_ctrl((b), BIO_C_GET_BIND_MODE, 0, NULL)

const BIO_METHOD *BIO_s_socket(void);
BIO *BIO_new_socket(int sock, int close_flag);
const BIO_METHOD *BIO_s_connect(void);
BIO *BIO_new_connect(const char *host_port);
const BIO_METHOD *BIO_s_accept(void);
BIO *BIO_new_accept(const char *host_port);

/* The envelope filters: hashing, encryption and Base64 coding of what
 * passes through, and the reliable framing with a digest per block. */
#define BIO_C_SET_MD 111
#define BIO_C_GET_MD 112
#define BIO_C_GET_CIPHER_STATUS 113
#define BIO_C_GET_MD_CTX 120
#define BIO_C_GET_CIPHER_CTX 129
#define BIO_C_SET_MD_CTX 148
/* Set on the stream with BIO_set_flags. Its bit 0x100 lies outside the retry group 0x0F, so
   clearing the retry state between calls does not switch it off. */
#define BIO_FLAGS_BASE64_NO_NL 0x100
#define BIO_set_md(b, md) BIO_ctrl((b), BIO_C_SET_MD, 0, (void *)(md))
#define BIO_get_md(b, mdp) BIO_ctrl((b), BIO_C_GET_MD, 0, (void *)(mdp))
#define BIO_get_md_ctx(b, mdcp) BIO_ctrl((b), BIO_C_GET_MD_CTX, 0, (void *)(mdcp))
/* Takes the context pointer itself, whereas BIO_get_md_ctx takes the address of a pointer
   variable. The parameter name is the same in both and the casts hide a mix-up from the compiler. */
#define BIO_set_md_ctx(b, mdcp) BIO_ctrl((b), BIO_C_SET_MD_CTX, 0, (void *)(mdcp))
#define BIO_get_cipher_status(b) BIO_ctrl((b), BIO_C_GET_CIPHER_STATUS, 0, NULL)
#define BIO_get_cipher_ctx(b, c_pp) BIO_ctrl((b), BIO_C_GET_CIPHER_CTX, 0, (void *)(c_pp))
const BIO_METHOD *BIO_f_md(void);
const BIO_METHOD *BIO_f_cipher(void);
const BIO_METHOD *BIO_f_base64(void);
const BIO_METHOD *BIO_f_reliable(void);
/* A function and not a macro, because its four values do not fit the long and the single pointer
   of one control command. */
int BIO_set_cipher(BIO *b, const EVP_CIPHER *c, const unsigned char *k, const unsigned char *i, int enc);

#ifdef __cplusplus
}
#endif

#endif
