// The layer object through the method table: construction and its
// settings, the empty-fragment rule, the sequence counter, hand-over of
// unread bytes, returning and releasing records, the buffers, the read
// buffer handed to the next layer, and the wiping of released plaintext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/record/rl_harness.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using qtest::rl::Layer;
using qtest::rl::record;
using qtest::rl::LayerSetup;
using qtest::rl::tls;
using qtest::rl::operator+;
using Bytes = std::vector<unsigned char>;

using RecordLayer = qtest::rl::RecordTest;
using qtest::rl::reason_text;

// The function's own address serves as a pointer that is not null and cannot be a real layer. A
// constructor that fails without writing its result would leave it in place, and the null checks
// would catch that.
KRVN_RECORD_LAYER *sentinel() { return reinterpret_cast<KRVN_RECORD_LAYER *>(&sentinel); }

// The TLS method's constructor with only what the tests vary.
int construct(int version, int level, const KRVN_PARAM *settings, const KRVN_PARAM *options,
              KRVN_RECORD_LAYER **out) {
  *out = sentinel();
  // Keys, transports and callbacks are all null or zero, so a refusal comes from the version, the
  // level, the settings or the options.
  return tls().new_record_layer(nullptr, nullptr, version, KRVN_RECORD_ROLE_CLIENT, KRVN_RECORD_DIRECTION_READ, level,
                                0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, settings, options, nullptr,
                                nullptr, nullptr, out);
}

TEST_F(RecordLayer, ConstructorRefusals) {
  char text[] = "16384";
  int one = 1;
  struct Case {
    const char *name;
    int version;
    int level;
    // Two entries are enough for one parameter and the end marker. Cases that test something else
    // put the end marker first, so the second entry is not reached.
    KRVN_PARAM settings[2];
    const char *reason;
  } cases[] = {
      {"unknown setting", TLS_ANY_VERSION, 0,
       {KRVN_PARAM_construct_int("no_such_key", &one), KRVN_PARAM_construct_end()}, "unknown mandatory parameter"},
      {"text for a number", TLS_ANY_VERSION, 0,
       {KRVN_PARAM_construct_utf8_string("max_frag_len", text, 0), KRVN_PARAM_construct_end()},
       "failed to get parameter"},
      {"unknown version", 0x0305, 0, {KRVN_PARAM_construct_end(), {}}, "internal error"},
      {"keys on an any-version layer", TLS_ANY_VERSION, KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE,
       {KRVN_PARAM_construct_end(), {}}, "internal error"},
  };
  // Each refusal must return the fatal code, set the result to null and leave the reason that
  // belongs to this case, so one kind of refusal cannot pass for another.
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    KRVN_RECORD_LAYER *l = nullptr;
    EXPECT_EQ(construct(c.version, c.level, c.settings, nullptr, &l), KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(reason_text(), c.reason);
  }
  // Options come in through a separate list from the settings, so a wrong type there needs its own
  // check. The text consists of digits and is still refused: strings are not converted to numbers.
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_utf8_string("options", text, 0), KRVN_PARAM_construct_end()};
  KRVN_RECORD_LAYER *l = nullptr;
  EXPECT_EQ(construct(TLS_ANY_VERSION, 0, nullptr, opts, &l), KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(reason_text(), "failed to get parameter");
}

TEST_F(RecordLayer, SettingsAndOptions) {
  int etm = 1, stream = 1, tree = 1, ahead = 1;
  unsigned int frag = 512;
  uint32_t early = 7000, mode = 0x10;
  uint64_t options = 0x2;
  size_t rbl = 40000, pad = 16;
  KRVN_PARAM settings[] = {KRVN_PARAM_construct_int("use_etm", &etm), KRVN_PARAM_construct_uint("max_frag_len", &frag),
                           KRVN_PARAM_construct_uint32("max_early_data", &early),
                           KRVN_PARAM_construct_int("stream_mac", &stream), KRVN_PARAM_construct_int("tlstree", &tree),
                           KRVN_PARAM_construct_end()};
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_uint32("mode", &mode),
                       KRVN_PARAM_construct_size_t("read_buffer_len", &rbl),
                       KRVN_PARAM_construct_size_t("block_padding", &pad),
                       KRVN_PARAM_construct_int("read_ahead", &ahead), KRVN_PARAM_construct_end()};
  KRVN_RECORD_LAYER *l = nullptr;
  ASSERT_EQ(construct(TLS_ANY_VERSION, 0, settings, opts, &l), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(l->use_etm, 1);
  EXPECT_EQ(l->max_frag_len, 512u);
  EXPECT_EQ(l->max_early_data, 7000u);
  EXPECT_EQ(l->stream_mac, 1);
  EXPECT_EQ(l->tlstree, 1);
  EXPECT_EQ(l->options, 0x2u);
  EXPECT_EQ(l->mode, 0x10u);
  EXPECT_EQ(l->rbuf_default_len, 40000u) << "a read layer takes the read buffer length";
  EXPECT_EQ(l->block_padding, 0u) << "only a write layer takes padding";
  EXPECT_EQ(l->read_ahead, 0) << "read-ahead is for protected layers only";
  EXPECT_EQ(l->alert, -1);
  EXPECT_EQ(l->is_first_record, 1);
  EXPECT_EQ(l->funcs, &tls_any_funcs);
  tls().free(l);
  // The same options now go to write layers. These take the padding and ignore the read buffer
  // length, the reverse of the read layer above, and only the application level turns read-ahead
  // on.
  for (int level : {KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION}) {
    TLS_RECORD_LAYER *rl = nullptr;
    ASSERT_EQ(tls_int_new_record_layer(nullptr, nullptr, TLS1_3_VERSION, 0, KRVN_RECORD_DIRECTION_WRITE, level,
                                       nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, opts,
                                       nullptr, nullptr, &rl),
              KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(rl->read_ahead, level == KRVN_RECORD_PROTECTION_LEVEL_APPLICATION ? 1 : 0);
    EXPECT_EQ(rl->block_padding, 16u);
    EXPECT_EQ(rl->rbuf_default_len, 0u);
    EXPECT_EQ(rl->is_first_record, 0);
    tls_int_free(rl);
  }
}

// Of a name listed twice only the first record counts, as a search by name
// would find it: the second is not even read.
TEST_F(RecordLayer, OptionsListedTwiceTakeTheFirst) {
  uint32_t mode = 0x10, other_mode = 0x20;
  uint64_t options = 0x2;
  // Text under this name makes the constructor fail when it is read, as ConstructorRefusals shows.
  // Success here therefore proves that the later entry was skipped and not merely overruled.
  char text[] = "not a number";
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint32("mode", &mode), KRVN_PARAM_construct_uint64("options", &options),
                       KRVN_PARAM_construct_uint32("mode", &other_mode),
                       KRVN_PARAM_construct_utf8_string("options", text, 0), KRVN_PARAM_construct_end()};
  KRVN_RECORD_LAYER *l = nullptr;
  ASSERT_EQ(construct(TLS_ANY_VERSION, 0, nullptr, opts, &l), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(l->mode, 0x10u);
  EXPECT_EQ(l->options, 0x2u);
  tls().free(l);
}

// Up to TLS 1.0 the last CBC block of one record is the IV of the next, and an empty fragment sent
// first makes that IV unpredictable. TLS 1.1 carries an explicit IV, and RC4 and the null cipher
// do not chain blocks, so these need none. Without a cipher the flag is still set.
TEST_F(RecordLayer, EmptyFragmentsRule) {
  // The null cipher as the provider names it.
  EVP_CIPHER *null_cipher = EVP_CIPHER_fetch(nullptr, "NULL", nullptr);
  ASSERT_NE(null_cipher, nullptr);
  uint64_t no_empty = KRVN_RL_OPTION_NO_EMPTY_FRAGMENTS;
  KRVN_PARAM off[] = {KRVN_PARAM_construct_uint64("options", &no_empty), KRVN_PARAM_construct_end()};
  struct Case {
    int version;
    const EVP_CIPHER *ciph;
    const KRVN_PARAM *options;
    int want;
  } cases[] = {
      {TLS1_VERSION, EVP_aes_128_cbc(), nullptr, 1}, {SSL3_VERSION, EVP_aes_128_cbc(), nullptr, 1},
      {DTLS1_BAD_VER, EVP_aes_128_cbc(), nullptr, 1}, {TLS1_1_VERSION, EVP_aes_128_cbc(), nullptr, 0},
      {TLS1_VERSION, EVP_rc4(), nullptr, 0},          {TLS1_VERSION, null_cipher, nullptr, 0},
      {TLS1_VERSION, nullptr, nullptr, 1},            {TLS1_VERSION, EVP_aes_128_cbc(), off, 0},
  };
  for (const Case &c : cases) {
    // The name is looked up only when there is a cipher, as one case passes none.
    SCOPED_TRACE(std::to_string(c.version) + (c.ciph != nullptr ? EVP_CIPHER_get0_name(c.ciph) : " none"));
    TLS_RECORD_LAYER *rl = nullptr;
    ASSERT_EQ(tls_int_new_record_layer(nullptr, nullptr, c.version, 0, KRVN_RECORD_DIRECTION_WRITE, 3, c.ciph, 0,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c.options, nullptr,
                                       nullptr, &rl),
              KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(rl->need_empty_fragments, c.want);
    tls_int_free(rl);
  }
  EVP_CIPHER_free(null_cipher);
}

TEST_F(RecordLayer, SequenceCounter) {
  Layer l;
  // The literal contains zero bytes, so it is copied by length and not as a string. The counter is
  // big-endian: adding one to 01 FF carries into the byte before and gives 02 00.
  std::memcpy(l.rl->sequence, "\x00\x00\x00\x00\x00\x00\x01\xff", 8);
  EXPECT_EQ(tls().increment_sequence_ctr(l.rl), 1);
  EXPECT_EQ(Bytes(l.rl->sequence, l.rl->sequence + 8), (Bytes{0, 0, 0, 0, 0, 0, 2, 0}));
  // The counter starts two steps before the wrap, at seven FF bytes and FE. The first step reaches
  // all FF and is allowed; the second would return to zero and repeat numbers, so it fails with an
  // alert.
  std::memset(l.rl->sequence, 0xff, 7);
  l.rl->sequence[7] = 0xfe;
  EXPECT_EQ(tls().increment_sequence_ctr(l.rl), 1) << "2^64 - 1 is still a sequence number";
  EXPECT_EQ(tls().increment_sequence_ctr(l.rl), 0);
  EXPECT_EQ(reason_text(), "sequence ctr wrapped");
  EXPECT_EQ(l.alert(), SSL_AD_INTERNAL_ERROR);
}

TEST_F(RecordLayer, UnreadBytesPassToTheNextLayer) {
  BIO *handover = BIO_new(BIO_s_mem());
  const Bytes first = record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2, 3});
  const Bytes second = record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, Bytes(32, 4));
  // Five header bytes and 32 of content make 37, the count that should turn up in the read buffer
  // and later in the handover stream.
  ASSERT_EQ(second.size(), 37u);
  {
    LayerSetup s;
    s.next = handover;
    Layer old(s);
    tls().set_max_pipelines(old.rl, 2);  // reads ahead: the second record comes in with the first
    old.feed(first + second);
    EXPECT_EQ(old.take().ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(tls().unprocessed_read_pending(old.rl), 1);
    EXPECT_EQ(old.rl->rbuf.left, 37u);
  }
  // The bytes reach this stream when the old layer is freed at the end of the scope above, not
  // when they are read ahead.
  EXPECT_EQ(BIO_ctrl_pending(handover), 37u);
  LayerSetup s;
  s.prev = handover;
  Layer fresh(s);
  BIO_free(handover);
  // The alert waits in the new layer's own transport before the first read, so both sources have
  // data and the result shows which one is used first.
  fresh.feed(record(KRVN_RT_ALERT, TLS1_2_VERSION, {1, 0}));
  Layer::Read r = fresh.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.data, Bytes(32, 4)) << "the previous layer's bytes come first";
  // This read finds the handed-over stream empty, lets it go and turns to the layer's own
  // transport.
  r = fresh.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.type, KRVN_RT_ALERT);
  EXPECT_EQ(fresh.rl->prev, nullptr) << "the exhausted stream is let go";
}

TEST_F(RecordLayer, FreeingWithoutAStreamToTakeTheBytes) {
  EXPECT_EQ(tls().free(nullptr), 1);
  Layer l;
  // Two pipelines make the layer read ahead, so the two stray bytes after the record are already
  // in its buffer when it is freed.
  tls().set_max_pipelines(l.rl, 2);
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1}) + Bytes{0x16, 0x03});
  EXPECT_EQ(l.take().ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(tls().free(l.rl), 0) << "two bytes are lost";
  ERR_clear_error();
  // A result of 0 reports the lost bytes, but the layer is gone all the same. Clearing the pointer
  // keeps the destructor from freeing it a second time.
  l.rl = nullptr;
}

TEST_F(RecordLayer, ReturningAndReleasing) {
  Layer l;
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2, 3, 4, 5}) + record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {6}));
  // Unlike take, read leaves the record unreleased, and the refusals that follow depend on that.
  Layer::Read r = l.read();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(tls().free_buffers(l.rl), 0) << "a record is still out";
  EXPECT_NE(l.rl->rbuf.buf, nullptr);
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "records not released");
  EXPECT_EQ(l.alert(), SSL_AD_INTERNAL_ERROR);
  // Record 0 is the one that is out, so a handle to record 1 is refused even though it points into
  // the layer's own table.
  EXPECT_EQ(tls().release_record(l.rl, &l.rl->rrec[1], 1), KRVN_RECORD_RETURN_FATAL);
  EXPECT_EQ(reason_text(), "invalid record");
  // A record may be released in pieces. Two of its five bytes go here, which leaves three and
  // moves the offset on to the byte with value 3.
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 2), KRVN_RECORD_RETURN_SUCCESS);
  const unsigned char *data = nullptr;
  // Asking for more than is left changes nothing: the length stays 3, and the exact release
  // further down still works.
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 4), KRVN_RECORD_RETURN_FATAL) << "only 3 bytes are left";
  EXPECT_EQ(reason_text(), "internal error");
  EXPECT_EQ(l.rl->rrec[0].length, 3u);
  data = l.rl->rrec[0].data + l.rl->rrec[0].off;
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 3), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 0), KRVN_RECORD_RETURN_FATAL) << "released already";
  ERR_clear_error();
  // The refusals above did not spoil the layer: the second record can still be read once the first
  // is fully released.
  r = l.take();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(r.data, Bytes{6});
  EXPECT_EQ(tls().free_buffers(l.rl), 1);
  EXPECT_EQ(l.rl->rbuf.buf, nullptr);
  // The packet pointer must go together with the read buffer, or it would point into freed memory.
  EXPECT_EQ(l.rl->packet, nullptr);
  EXPECT_EQ(tls().alloc_buffers(l.rl), 1);
  EXPECT_EQ(l.rl->rbuf.len, 16716u);
}

TEST_F(RecordLayer, ReleaseBuffersMode) {
  uint32_t mode = KRVN_RL_MODE_RELEASE_BUFFERS;
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint32("mode", &mode), KRVN_PARAM_construct_end()};
  Layer l;
  ASSERT_EQ(tls().set_options(l.rl, opts), 1);
  // With nothing to read, the layer gives its buffer back before it returns, so the next read has
  // to allocate one again.
  EXPECT_EQ(l.read().ret, KRVN_RECORD_RETURN_RETRY);
  EXPECT_EQ(l.rl->rbuf.buf, nullptr) << "an idle layer holds no buffer";
  l.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2}));
  Layer::Read r = l.read();
  ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
  // One of two bytes is released, so the buffer must stay: the caller may still be using the
  // other. Releasing the last byte is what frees it.
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 1), 1);
  EXPECT_NE(l.rl->rbuf.buf, nullptr);
  EXPECT_EQ(tls().release_record(l.rl, r.handle, 1), 1);
  EXPECT_EQ(l.rl->rbuf.buf, nullptr);
}

TEST_F(RecordLayer, WriteBuffers) {
  TLS_RECORD_LAYER *rl = nullptr;
  ASSERT_EQ(tls_int_new_record_layer(nullptr, nullptr, TLS1_2_VERSION, 0, KRVN_RECORD_DIRECTION_WRITE, 3, nullptr, 0,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &rl),
            KRVN_RECORD_RETURN_SUCCESS);
  ASSERT_EQ(tls().alloc_buffers(rl), 1);
  EXPECT_EQ(rl->numwpipes, 1u);
  // The largest explicit IV, header allowance, the largest fragment with a
  // type byte, the seal room, compression room and a prefix's room.
  EXPECT_EQ(rl->wbuf[0].len, 16u + 12 + 16384 + 1 + 80 + 1024 + 12 + 80);
  // Setting the count by hand stands in for a record that was only partly sent. Freeing the buffer
  // now would lose those bytes, so it is refused until the count is zero.
  rl->wbuf[0].left = 10;
  EXPECT_EQ(tls().free_buffers(rl), 0) << "bytes wait to be sent";
  rl->wbuf[0].left = 0;
  EXPECT_EQ(tls().free_buffers(rl), 1);
  EXPECT_EQ(rl->numwpipes, 0u);
  EXPECT_EQ(rl->wbuf[0].buf, nullptr);
  // A new layer's table is left as allocated: each buffer is set up when the
  // count in use grows over it, and those past a smaller count are freed.
  ASSERT_EQ(tls_setup_write_buffer(rl, 3, 100, 200), 1);
  EXPECT_EQ(rl->numwpipes, 3u);
  // The third argument is the length of the first buffer and the fourth that of the buffers after
  // it, hence 100 once and 200 for the others.
  EXPECT_EQ(rl->wbuf[0].len, 100u);
  for (size_t j = 1; j < 3; ++j) {
    EXPECT_NE(rl->wbuf[j].buf, nullptr);
    EXPECT_EQ(rl->wbuf[j].len, 200u);
  }
  ASSERT_EQ(tls_setup_write_buffer(rl, 2, 100, 200), 1);
  EXPECT_EQ(rl->numwpipes, 2u);
  EXPECT_EQ(rl->wbuf[2].buf, nullptr);
  // Growing from 2 to 4 has to set up buffer 2 again, which the smaller count had freed, as well
  // as buffer 3, which was not in use before.
  ASSERT_EQ(tls_setup_write_buffer(rl, 4, 100, 200), 1);
  EXPECT_EQ(rl->numwpipes, 4u);
  tls_int_free(rl);
}

// A key change: the next layer takes the read buffer once every record in
// it is used, wiped first where plaintext is wiped, and reads on in it; a
// buffer still holding something, or of another size, stays.
TEST_F(RecordLayer, AnEmptyReadBufferGoesToTheNextLayer) {
  // The first round runs without wiping and the second with it. Both layers get the same settings,
  // so their buffer sizes agree and the buffer can move.
  for (uint64_t options : {qtest::rl::kNoCompression, KRVN_RL_OPTION_CLEANSE_PLAINTEXT | qtest::rl::kNoCompression}) {
    SCOPED_TRACE(options);
    LayerSetup s;
    s.options = options;
    Layer before(s), after(s);
    before.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2, 3}));
    ASSERT_EQ(before.take().data, (Bytes{1, 2, 3}));
    unsigned char *buf = before.rl->rbuf.buf;
    const size_t len = before.rl->rbuf.len;
    ASSERT_EQ(krvn_rlayer_take_buffers(&tls(), after.rl, &tls(), before.rl), 1);
    EXPECT_EQ(before.rl->rbuf.buf, nullptr);
    // Comparing pointers shows that the buffer itself changed hands and that nothing was copied.
    EXPECT_EQ(after.rl->rbuf.buf, buf);
    EXPECT_EQ(after.rl->rbuf.len, len);
    // The left side is true when the whole buffer is zero, and that must hold exactly when wiping
    // is on. Without it the used record's bytes are still there, which proves that the count can
    // tell the two apart.
    EXPECT_EQ(std::count(buf, buf + len, 0) == static_cast<long>(len), options != qtest::rl::kNoCompression);
    after.feed(record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {4, 5}));
    EXPECT_EQ(after.take().data, (Bytes{4, 5}));
    EXPECT_EQ(after.rl->rbuf.buf, buf) << "read in the buffer it took";
  }

  struct Case {
    const char *name;
    Bytes fed;
    bool release;
    size_t taker_buffer;
  };
  const Bytes one = record(KRVN_RT_HANDSHAKE, TLS1_2_VERSION, {1, 2, 3});
  // The half record announces 9 bytes and brings only 1. The last case asks for a 20000-byte
  // buffer, so a buffer of the default size is no use to the new layer even when it is empty.
  const Case kept[] = {
      {"a record not released", one, false, 0},
      {"half a record read", one + Bytes{KRVN_RT_HANDSHAKE, 3, 3, 0, 9, 1}, true, 0},
      {"a larger buffer wanted", one, true, 20000},
  };
  for (const Case &c : kept) {
    SCOPED_TRACE(c.name);
    LayerSetup big;
    big.read_buffer_len = c.taker_buffer;
    Layer before, after(big);
    before.feed(c.fed);
    Layer::Read r = before.read();
    ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
    if (c.release) {
      ASSERT_EQ(tls().release_record(before.rl, r.handle, r.data.size()), 1);
      // The second read pulls the start of the half record into the buffer. In the case without
      // extra bytes it finds nothing and leaves the buffer empty.
      before.read();
    }
    // A refusal leaves both layers as they were: the old one keeps its buffer and the new one
    // still has none.
    EXPECT_EQ(krvn_rlayer_take_buffers(&tls(), after.rl, &tls(), before.rl), 0);
    EXPECT_NE(before.rl->rbuf.buf, nullptr);
    EXPECT_EQ(after.rl->rbuf.buf, nullptr);
    ERR_clear_error();
  }
}

// Layers are made and freed several times a handshake, and the task's pool
// gives every block above its threshold (4096 bytes with the allocator's
// 16-byte header) memory of its own: a layer with all its pipeline tables
// stays below it, on 64-bit hosts too.
TEST(RecordLayerSize, ALayerIsASmallBlockOfTheTasksPool) {
  // The header leaves 4080 bytes for the structure itself, so a new field or a longer pipeline
  // table may bring this test down.
  EXPECT_LE(sizeof(TLS_RECORD_LAYER) + 16, 4096u);
}

TEST_F(RecordLayer, SmallSlots) {
  Layer l;
  // Repeating the version already set is accepted; a different one is refused, both through the
  // table and by the default setter called directly.
  EXPECT_EQ(tls().set_protocol_version(l.rl, TLS1_2_VERSION), 1);
  EXPECT_EQ(tls().set_protocol_version(l.rl, TLS1_2_VERSION), 1);
  EXPECT_EQ(tls().set_protocol_version(l.rl, TLS1_1_VERSION), 0) << "the version is set once";
  EXPECT_EQ(tls_default_set_protocol_version(l.rl, TLS1_1_VERSION), 0);
  // A zeroed structure with only its version filled in is enough for this setter. It goes from the
  // any-version value to DTLS 1.2 and then refuses DTLS 1.0.
  TLS_RECORD_LAYER dtls{};
  dtls.version = DTLS_ANY_VERSION;
  EXPECT_EQ(dtls_any_set_protocol_version(&dtls, DTLS1_2_VERSION), 1);
  EXPECT_EQ(dtls_any_set_protocol_version(&dtls, DTLS1_VERSION), 0);
  tls().set_plain_alerts(l.rl, 1);
  EXPECT_EQ(l.rl->allow_plain_alerts, 1);
  // One pipeline leaves read-ahead off, whereas the tests that set two rely on it being turned on.
  tls().set_max_pipelines(l.rl, 1);
  EXPECT_EQ(l.rl->read_ahead, 0);
  EXPECT_EQ(tls().get_compression(l.rl), nullptr);
  // The TLS table leaves these two slots empty, while the DTLS table fills them, so a caller that
  // works with both has to check for null first.
  EXPECT_EQ(tls().set_in_init, nullptr);
  EXPECT_EQ(tls().get_max_record_overhead, nullptr);
  // State 0 has no name of its own and gives the fallback text. The long form is not wanted here,
  // so its pointer is null.
  l.rl->rstate = 0;
  const char *s = nullptr;
  tls().get_state(l.rl, &s, nullptr);
  EXPECT_STREQ(s, "unknown");
}

TEST_F(RecordLayer, ReleasedPlaintextIsWipedWhenAsked) {
  const Bytes secret(24, 0x5c);
  // The round without wiping is the control: it has to find the secret, otherwise a count of zero
  // in the other round would prove nothing.
  for (uint64_t options : {KRVN_RL_OPTION_CLEANSE_PLAINTEXT | qtest::rl::kNoCompression, qtest::rl::kNoCompression}) {
    SCOPED_TRACE(options);
    qtest::FreshOpener opener;
    ASSERT_EQ(qtest::freed::install(), 1);
    {
      LayerSetup s;
      s.options = options;
      Layer l(s);
      l.feed(record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, secret));
      Layer::Read r = l.read();
      ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
      // Releasing 10 of the 24 bytes must already wipe them, without waiting for the rest of the
      // record.
      EXPECT_EQ(tls().release_record(l.rl, r.handle, 10), 1);
      EXPECT_EQ(l.rl->rrec[0].data[0] == 0, options != qtest::rl::kNoCompression);
      EXPECT_EQ(tls().release_record(l.rl, r.handle, 14), 1);
      // The pattern is set only now, after both releases, so the search covers what is freed as
      // the scope ends and the layer goes away.
      qtest::freed::secret = secret;
    }
    EXPECT_EQ(qtest::freed::leaks, options != qtest::rl::kNoCompression ? 0 : 1);
    // Clearing the pattern stops the search before the next round builds and frees its own copies
    // of the secret.
    qtest::freed::secret.clear();
  }
}

}  // namespace
