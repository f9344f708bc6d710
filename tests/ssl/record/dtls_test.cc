// The DTLS record layer through its method table over datagram memory
// streams: the replay window, epochs and the records kept for the next
// one, datagrams holding several records or stray bytes, the records that
// are dropped rather than ending the connection, the version rule at level
// none, the overhead, the header writer and the constructor's versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "tests/ssl/record/dtls_harness.h"

namespace {

using namespace qtest::dtls;
using qtest::rl::reason_text;

constexpr uint8_t kHs = KRVN_RT_HANDSHAKE;
constexpr uint8_t kApp = KRVN_RT_APPLICATION_DATA;

// What a read that drops everything it was given answers: nothing more
// to read, no alert, no error.
void expect_nothing_left(Layer &l) {
  // A retry alone would not prove a silent drop, so the alert must still be -1 and the error queue
  // empty. The peek sees the oldest queued error, so a test that provoked one earlier has to clear
  // it before it calls this.
  EXPECT_EQ(l.take().ret, KRVN_RECORD_RETURN_RETRY);
  EXPECT_EQ(l.alert(), -1);
  EXPECT_EQ(ERR_peek_error(), 0u) << reason_text();
}

class DtlsRecord : public qtest::rl::RecordTest {};

// Bit n of the map stands for the number n below the highest one taken. In the first row 5 sets
// bit 0, 3 sets bit 2 and 4 sets bit 1, which gives 7; the second 3 finds its bit set and is
// refused.
TEST_F(DtlsRecord, ReplayWindow) {
  struct Row {
    const char *name;
    std::vector<uint64_t> seqs;
    std::vector<bool> accepted;
    uint64_t map;
    uint64_t max;
  };
  // With 100 as the maximum, 37 is 63 behind and sets the top bit, while 36 would need a bit 64
  // that the map does not have. The jump from 10 to 1000 pushes the old bit out, so the map is 1
  // again and 999 makes it 3.
  const Row rows[] = {
      {"a reordered record is taken, its repeat is not", {5, 3, 4, 3}, {true, true, true, false}, 7, 5},
      {"64 behind is too old, 63 behind is taken once", {100, 36, 37, 37}, {true, false, true, false},
       0x8000000000000001, 100},
      {"a jump beyond the window starts it again", {10, 1000, 999}, {true, true, true}, 3, 1000},
      {"record 0 is taken once", {0, 0}, {true, false}, 1, 0},
      {"the highest 48-bit number", {0xFFFFFFFFFFFF, 0xFFFFFFFFFFFE, 0xFFFFFFFFFFFF}, {true, true, false}, 3,
       0xFFFFFFFFFFFF},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Layer l(DtlsSetup{});
    ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS);
    for (size_t i = 0; i < row.seqs.size(); ++i) {
      // The content is the record's index in the row, so the data check shows which record came
      // back.
      l.feed(record(kHs, DTLS1_2_VERSION, 0, row.seqs[i], {static_cast<unsigned char>(i)}));
      Layer::Read r = l.take();
      if (row.accepted[i]) {
        ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS) << i;
        EXPECT_EQ(r.seq, row.seqs[i]);
        EXPECT_EQ(r.data, Bytes{static_cast<unsigned char>(i)});
      } else {
        // A refused record is dropped inside the read, which then finds the transport empty and
        // asks for more. The layer stays usable for the rest of the row.
        EXPECT_EQ(r.ret, KRVN_RECORD_RETURN_RETRY) << i;
      }
    }
    EXPECT_EQ(l.rl->bitmap.map, row.map);
    EXPECT_EQ(hex(Bytes(l.rl->bitmap.max_seq_num, l.rl->bitmap.max_seq_num + 8)), hex(be(row.max, 8)));
  }
}

// Only a record that passed its protection moves the window, so a forgery
// cannot shut out the genuine record with its number.
TEST_F(DtlsRecord, AForgedRecordLeavesTheWindowAlone) {
  Fetched f("AES-128-GCM", nullptr);
  Layer w(gcm(f, 1, KRVN_RECORD_DIRECTION_WRITE));
  Layer r(gcm(f, 1));
  ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS);
  const Bytes good = w.seal(kApp, {1, 2, 3}, 7);
  Bytes forged = good;
  // The last byte belongs to the GCM tag, so the header with its number 7 stays intact and only
  // the authentication fails.
  forged.back() ^= 1;
  r.feed(forged);
  expect_nothing_left(r);
  EXPECT_EQ(r.rl->bitmap.map, 0u);
  r.feed(good);
  Layer::Read got = r.take();
  ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
  EXPECT_EQ(got.seq, 7u);
  EXPECT_EQ(got.epoch, 1);
  EXPECT_EQ(got.data, (Bytes{1, 2, 3}));
  // The same bytes again still carry a valid tag, so only the window, which now holds 7, can stop
  // them.
  r.feed(good);
  expect_nothing_left(r);
}

// Each bad record is dropped silently and the good record after it read.
TEST_F(DtlsRecord, BadRecordsAreDroppedNotFatal) {
  enum Kind { kGcm, kMte, kEtm };
  struct Row {
    const char *name;
    Kind kind;
    std::function<Bytes(Layer &w)> bad;
    unsigned max_frag_len = 0;
  };
  // In the GCM and encrypt-then-MAC records the last byte is part of the tag. In the
  // MAC-then-encrypt record it lies in the last CBC block, which then decrypts to something else,
  // so the check of padding and MAC fails.
  auto flip_last = [](Bytes b) {
    b.back() ^= 0x80;
    return b;
  };
  // The bad records have number 3 or cannot be opened at all. Of the hand-made sizes, 23 is one
  // short of the 8-byte nonce plus the 16-byte tag, 20 is less than the 32 bytes of an
  // HMAC-SHA256, and 512 + 321 makes 833 bytes against a fragment limit of 512.
  const Row rows[] = {
      {"AES-GCM tag tampered", kGcm, [&](Layer &w) { return flip_last(w.seal(kApp, pattern(40, 1), 3)); }},
      {"MAC-then-encrypt CBC record tampered", kMte,
       [&](Layer &w) { return flip_last(w.seal(kApp, pattern(40, 1), 3)); }},
      {"encrypt-then-MAC MAC tampered", kEtm, [&](Layer &w) { return flip_last(w.seal(kApp, pattern(40, 1), 3)); }},
      {"encrypt-then-MAC record shorter than its MAC", kEtm,
       [](Layer &) { return record(kApp, DTLS1_2_VERSION, 1, 3, pattern(20, 5)); }},
      {"another version on a protected layer", kGcm,
       [](Layer &w) {
         Bytes b = w.seal(kApp, pattern(40, 1), 3);
         // Turns DTLS 1.2 (FE FD) into DTLS 1.0 (FE FF). The major byte still matches, so this
         // drop depends on the whole version being compared once the layer is protected.
         b[2] = 0xFF;
         return b;
       }},
      {"an AES-GCM record too short for its nonce and tag", kGcm,
       [](Layer &) { return record(kApp, DTLS1_2_VERSION, 1, 3, pattern(23, 5)); }},
      {"an empty record", kGcm, [](Layer &) { return record(kApp, DTLS1_2_VERSION, 1, 3, {}); }},
      {"a body above the fragment limit and the cipher's room", kGcm,
       [](Layer &) { return record(kApp, DTLS1_2_VERSION, 1, 3, pattern(512 + 321, 5)); }, 512},
      {"a body that runs past its datagram", kGcm,
       [](Layer &w) {
         Bytes b = w.seal(kApp, pattern(40, 1), 3);
         // The length in the header is left alone, so it promises one byte more than the datagram
         // holds.
         b.resize(b.size() - 1);
         return b;
       }},
      {"an epoch behind the layer's", kGcm,
       [](Layer &) { return record(kApp, DTLS1_2_VERSION, 0, 3, pattern(40, 5)); }},
  };
  Fetched gcm_f("AES-128-GCM", nullptr), cbc_f("AES-128-CBC", "SHA256");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DtlsSetup ws = row.kind == kGcm ? gcm(gcm_f, 1, KRVN_RECORD_DIRECTION_WRITE)
                                : cbc(cbc_f, 1, row.kind == kEtm, KRVN_RECORD_DIRECTION_WRITE);
    // Copying the writer's settings gives the reader the same keys and epoch. The fragment limit
    // is set on the reader alone, so it does not bind the writer.
    DtlsSetup rs = ws;
    rs.direction = KRVN_RECORD_DIRECTION_READ;
    rs.max_frag_len = row.max_frag_len;
    Layer w(ws), r(rs);
    ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    r.feed(row.bad(w));
    // This is a datagram of its own, so a wrong length in the first one cannot swallow it. The
    // single take below has to step over the bad record and return this one.
    r.feed(w.seal(kApp, {9, 8, 7}, 4));
    Layer::Read got = r.take();
    ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    EXPECT_EQ(got.seq, 4u);
    EXPECT_EQ(got.data, (Bytes{9, 8, 7}));
    expect_nothing_left(r);
  }
}

// Until the version is settled only its major byte must match: an
// any-version layer told DTLS 1.0 still takes DTLS 1.2 records.
TEST_F(DtlsRecord, AtLevelNoneOnlyTheMajorVersionByteCounts) {
  Layer l(DtlsSetup{});
  // DTLS 1.0 is FEFF and DTLS 1.2 is FEFD, so they share the major byte FE. TLS 1.2 is 0303 and
  // differs in it.
  ASSERT_EQ(dtls().set_protocol_version(l.rl, DTLS1_VERSION), 1);
  l.feed(record(kHs, DTLS1_2_VERSION, 0, 0, {1}));
  l.feed(record(kHs, TLS1_2_VERSION, 0, 1, {2}));
  l.feed(record(kHs, DTLS1_VERSION, 0, 2, {3}));
  Layer::Read a = l.take();
  ASSERT_EQ(a.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(a.version, DTLS1_2_VERSION);
  Layer::Read b = l.take();
  ASSERT_EQ(b.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(b.data, Bytes{3}) << "the TLS 1.2 record is dropped";
  expect_nothing_left(l);
}

TEST_F(DtlsRecord, DatagramsWithSeveralRecordsOrStrayBytes) {
  const Bytes a = record(kHs, DTLS1_2_VERSION, 0, 0, {0xA});
  const Bytes b = record(kHs, DTLS1_2_VERSION, 0, 1, {0xB});
  const Bytes c = record(kHs, DTLS1_2_VERSION, 0, 2, {0xC});
  struct Row {
    const char *name;
    std::vector<Bytes> datagrams;
    std::vector<Bytes> reads;
  };
  // A header takes 13 bytes, so 9 or 5 stray bytes cannot hold one. In the last row b is 14 bytes
  // long; cut by one, it is a full header announcing a body byte that is not there. Reading
  // resumes with the next datagram.
  const Row rows[] = {
      {"two records in one datagram", {a + b}, {{0xA}, {0xB}}},
      {"9 stray bytes end a datagram", {a + pattern(9, 3), b}, {{0xA}, {0xB}}},
      {"a datagram shorter than a header", {pattern(5, 3), a}, {{0xA}}},
      {"a record cut short, then a whole one", {a + Bytes(b.begin(), b.end() - 1), c}, {{0xA}, {0xC}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Layer l(DtlsSetup{});
    for (const Bytes &d : row.datagrams) l.feed(d);
    for (const Bytes &want : row.reads) {
      Layer::Read r = l.take();
      ASSERT_EQ(r.ret, KRVN_RECORD_RETURN_SUCCESS);
      EXPECT_EQ(r.data, want);
    }
    expect_nothing_left(l);
  }
}

// A next-epoch record that comes during the handshake is kept; the layer
// for that epoch reads it before anything of its own transport.
TEST_F(DtlsRecord, ANextEpochRecordIsTheNextLayersFirst) {
  Fetched f("AES-128-GCM", nullptr);
  Layer w1(gcm(f, 1, KRVN_RECORD_DIRECTION_WRITE)), w2(gcm(f, 2, KRVN_RECORD_DIRECTION_WRITE));
  // The test frees its own reference right after r2 is built, so r2 has to hold one of its own to
  // read from this stream later.
  BIO *handover = BIO_new(BIO_s_dgram_mem());
  DtlsSetup s1 = gcm(f, 1);
  s1.next = handover;
  auto r1 = std::make_unique<Layer>(s1);
  // This epoch 2 record arrives ahead of the one r1 can read. The take below passes over it, keeps
  // it for the next layer and returns the second datagram.
  r1->feed(w2.seal(kApp, {'e', 'a', 'r', 'l', 'y'}, 5));
  r1->feed(w1.seal(kHs, {'f', 'i', 'n'}, 3));
  Layer::Read fin = r1->take();
  ASSERT_EQ(fin.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
  EXPECT_EQ(fin.data, (Bytes{'f', 'i', 'n'}));
  EXPECT_EQ(r1->buffered(), 1u);
  EXPECT_EQ(r1->free_now(), 1);

  DtlsSetup s2 = gcm(f, 2);
  s2.prev = handover;
  Layer r2(s2);
  BIO_free(handover);
  // Fed before r2's first read, so both sources hold a record when it chooses. Getting 5 before 6
  // therefore proves the order and not just the time of arrival.
  r2.feed(w2.seal(kApp, {'l', 'a', 't', 'e'}, 6));
  Layer::Read early = r2.take();
  ASSERT_EQ(early.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
  EXPECT_EQ(early.data, (Bytes{'e', 'a', 'r', 'l', 'y'}));
  EXPECT_EQ(early.epoch, 2);
  EXPECT_EQ(early.seq, 5u);
  Layer::Read late = r2.take();
  ASSERT_EQ(late.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(late.seq, 6u);
}

TEST_F(DtlsRecord, WhatIsKeptOfTheNextEpoch) {
  struct Row {
    const char *name;
    bool in_init;
    std::vector<std::pair<uint16_t, uint64_t>> records;  // epoch, sequence
    size_t kept;
  };
  std::vector<std::pair<uint16_t, uint64_t>> many;
  // Numbers 0 to 100 make 101 different records, one more than the 100 that are kept.
  for (uint64_t i = 0; i < 101; ++i) many.emplace_back(1, i);
  const Row rows[] = {
      {"during the handshake", true, {{1, 4}}, 1},
      {"after the handshake: dropped", false, {{1, 4}}, 0},
      {"an epoch two ahead: dropped", true, {{2, 4}}, 0},
      {"one sequence number twice: kept once", true, {{1, 4}, {1, 4}}, 1},
      {"the 101st: dropped", true, many, 100},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Layer l(DtlsSetup{});
    if (!row.in_init) dtls().set_in_init(l.rl, 0);
    for (const auto &[epoch, seq] : row.records) l.feed(record(kHs, DTLS1_2_VERSION, epoch, seq, {1, 2}));
    // Kept and dropped records look alike to the caller: a retry without an error. The count from
    // buffered() is what tells them apart.
    expect_nothing_left(l);
    EXPECT_EQ(l.buffered(), row.kept);
  }
}

// Freeing hands on the rest of the current datagram, then the kept records
// by sequence number; with nowhere to put them it says so.
TEST_F(DtlsRecord, FreeHandsOnTheDatagramRestThenKeptRecordsOldestFirst) {
  for (bool with_next : {true, false}) {
    SCOPED_TRACE(with_next ? "to a stream" : "no stream");
    BIO *next = with_next ? BIO_new(BIO_s_dgram_mem()) : nullptr;
    DtlsSetup s;
    s.next = next;
    Layer l(s);
    std::vector<Bytes> kept;
    // The numbers arrive out of order: kept[0] is 9, kept[1] is 3 and kept[2] is 5, hence the
    // sequence kept[1], kept[2], kept[0] expected from the stream.
    for (uint64_t seq : {9, 3, 5}) {
      kept.push_back(record(kHs, DTLS1_2_VERSION, 1, seq, {static_cast<unsigned char>(seq)}));
      l.feed(kept.back());
    }
    const Bytes rest = record(kHs, DTLS1_2_VERSION, 0, 1, {0xB});
    l.feed(record(kHs, DTLS1_2_VERSION, 0, 0, {0xA}) + rest);
    // This read goes through the three epoch 1 datagrams and keeps them, then returns the first
    // record of the fourth. The second record of that datagram stays unread in the layer.
    ASSERT_EQ(l.take().ret, KRVN_RECORD_RETURN_SUCCESS);
    EXPECT_EQ(l.buffered(), 3u);
    EXPECT_EQ(l.free_now(), with_next ? 1 : 0);
    ERR_clear_error();
    if (next == nullptr) continue;
    for (const Bytes &want : {rest, kept[1], kept[2], kept[0]}) {
      Bytes got(100);
      // BIO_read gives one datagram at a time and a negative value when there is none. The max
      // turns that into an empty result, which fails the comparison instead of becoming a huge
      // size.
      got.resize(static_cast<size_t>(std::max(0, BIO_read(next, got.data(), 100))));
      EXPECT_EQ(hex(got), hex(want));
    }
    BIO_free(next);
  }
}

TEST_F(DtlsRecord, MaxRecordOverhead) {
  Fetched cbc_f("AES-128-CBC", "SHA1"), gcm_f("AES-128-GCM", nullptr);
  DtlsSetup cbc20 = cbc(cbc_f, 1, 0);
  cbc20.mackey = pattern(20, 0x77);
  cbc20.taglen = 20;
  struct Row {
    const char *name;
    DtlsSetup s;
    size_t eivlen;
    size_t overhead;
  };
  // The sums are 65, 37 and 13. CBC padding counts as a whole 16-byte block, since that much is
  // added when the data already ends on a block boundary.
  const Row rows[] = {
      {"CBC: header, explicit IV, tag and a block of padding", cbc20, 16, 13 + 16 + 20 + 16},
      {"AES-GCM: header, explicit nonce and tag", gcm(gcm_f, 1), 8, 13 + 8 + 16},
      {"no protection: the header", DtlsSetup{}, 0, 13},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Layer l(row.s);
    ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    EXPECT_EQ(l.rl->eivlen, row.eivlen);
    EXPECT_EQ(dtls().get_max_record_overhead(l.rl), row.overhead);
  }
}

TEST_F(DtlsRecord, HeaderCarriesEpochAndSequenceWhichAdvance) {
  DtlsSetup s;
  s.direction = KRVN_RECORD_DIRECTION_WRITE;
  s.epoch = 3;
  Layer w(s);
  ASSERT_EQ(w.write(kHs, {'h', 'i'}, 0x010203040506, DTLS1_VERSION), KRVN_RECORD_RETURN_SUCCESS);
  // In order: type 16, version FEFF, epoch 0003, the 48-bit number, length 0002, then the two
  // letters. The version is the one passed to the write.
  EXPECT_EQ(hex(w.sent()), "16feff00030102030405060002" "6869");
  // With -1 the layer goes on from its own counter, from ...0506 to ...0507. An empty record uses
  // up a number too.
  ASSERT_EQ(w.write(kApp, {}, -1, DTLS1_2_VERSION), KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(hex(w.sent()), "17fefd00030102030405070000");
  EXPECT_EQ(w.sequence(), 0x010203040508u);
}

// A transport that fails outright: the datagram is lost, not retried, and
// its sequence number is not used again.
TEST_F(DtlsRecord, AFailedSendDropsTheDatagramAndTheNumberIsUsedUp) {
  struct Transport {
    bool fail = true;
    std::vector<Bytes> got;
    static int write(BIO *b, const char *in, size_t len, size_t *written) {
      auto *t = static_cast<Transport *>(BIO_get_data(b));
      // With the retry flags clear, a return of 0 means failure. Flags left set would tell the
      // caller to try the same datagram again.
      BIO_clear_retry_flags(b);
      *written = 0;
      if (t->fail) return 0;
      t->got.emplace_back(in, in + len);
      *written = len;
      return 1;
    }
    static long ctrl(BIO *, int, long, void *) { return 0; }
  } t;
  BIO_METHOD *meth = BIO_meth_new(0x4a2, "failing datagrams");
  BIO_meth_set_write_ex(meth, Transport::write);
  BIO_meth_set_ctrl(meth, Transport::ctrl);
  BIO *bio = BIO_new(meth);
  BIO_set_data(bio, &t);
  BIO_set_init(bio, 1);
  Fetched f("AES-128-GCM", nullptr);
  DtlsSetup s = gcm(f, 1, KRVN_RECORD_DIRECTION_WRITE);
  s.transport = bio;
  {
    // The scope ends the layer before the BIO is freed, and the BIO goes before its method,
    // because each of them refers to the next.
    Layer w(s);
    EXPECT_EQ(w.write(kApp, {1}, 8), KRVN_RECORD_RETURN_FATAL);
    ERR_clear_error();
    // Number 8 went with the lost record, so the next write, which names no number, has to take 9.
    EXPECT_EQ(w.sequence(), 9u);
    t.fail = false;
    ASSERT_EQ(w.write(kApp, {2}), KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    ASSERT_EQ(t.got.size(), 1u) << "the lost datagram is not sent again";
    EXPECT_EQ(hex(Bytes(t.got[0].begin() + 3, t.got[0].begin() + 11)), "0001000000000009");
  }
  BIO_free(bio);
  BIO_meth_free(meth);
}

TEST_F(DtlsRecord, ConstructorTakesTheDtlsVersionsOnly) {
  Fetched f("AES-128-GCM", nullptr);
  struct Row {
    int version;
    bool protected_layer;
    const RECORD_FUNCTIONS *funcs;
  };
  // A null table marks a version the constructor must refuse. Both TLS rows are refused, even the
  // any-version one that comes without keys.
  const Row rows[] = {
      {DTLS1_BAD_VER, true, &dtls_1_funcs},   {DTLS1_VERSION, true, &dtls_1_funcs},
      {DTLS1_2_VERSION, true, &dtls_1_funcs}, {DTLS_ANY_VERSION, false, &dtls_any_funcs},
      {TLS1_2_VERSION, true, nullptr},        {TLS_ANY_VERSION, false, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.version);
    DtlsSetup s = row.protected_layer ? gcm(f, 4) : DtlsSetup{};
    s.version = row.version;
    s.epoch = 4;
    Layer l(s);
    if (row.funcs == nullptr) {
      EXPECT_EQ(l.status, KRVN_RECORD_RETURN_FATAL);
      EXPECT_EQ(l.rl, nullptr);
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
      ERR_clear_error();
      continue;
    }
    ASSERT_EQ(l.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    EXPECT_EQ(l.rl->funcs, row.funcs);
    EXPECT_EQ(l.rl->epoch, 4);
    EXPECT_EQ(l.rl->isdtls, 1);
    // A new layer counts as being in the handshake, and that is what lets it keep next-epoch
    // records until set_in_init clears it.
    EXPECT_EQ(l.rl->in_init, 1);
  }
}

}  // namespace
