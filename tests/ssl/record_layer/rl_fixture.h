// A record-layer method that records what the connection hands it and
// answers from a script, in the connection's place of the record layers,
// and the connection the record-layer tests run on.
#ifndef QUORIX_TESTS_SSL_RECORD_LAYER_RL_FIXTURE_H
#define QUORIX_TESTS_SSL_RECORD_LAYER_RL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "include/korvane/params.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/err_records.h"

namespace qtest::rec {

// One call of the constructor.
struct Made {
  // The Id of the method that made the layer: 1 for kFirst, 2 for kSecond.
  int method;
  int version, role, direction, level;
  uint16_t epoch;
  std::vector<std::string> options, settings;
  std::vector<int> fns;
  // This and max_early_data stay 0 when the connection did not pass the setting; the settings list
  // tells that from a setting of 0.
  unsigned int max_frag_len = 0;
  uint32_t max_early_data = 0;
  // Plain copies for comparing. The log owns none of these pointers and may outlive what they
  // point to.
  void *cbarg, *rlarg;
  BIO *prev, *transport, *next;
};

// One record a read layer hands up; a datagram layer also tells its
// epoch and sequence number.
struct Incoming {
  uint8_t type;
  std::vector<unsigned char> data;
  uint16_t epoch = 0;
  uint64_t seq = 0;
};

// What the opaque KRVN_RECORD_LAYER pointer really leads to. Tests set some fields to script the
// answers and read others to see what the connection did.
struct Layer {
  int method = 0;
  int free_result = 1;
  int alert = -1;
  // reading; unprocessed: the layer says it holds bytes no record used
  int unprocessed = 0;
  std::deque<Incoming> incoming;
  // Records already handed up stay here until the layer is freed, because the connection holds
  // pointers to them. A deque keeps its elements in place when more are added at the end.
  std::deque<Incoming> handed;
  // writing: the lengths of each write_records call, and its answers
  size_t max_records = 1;
  std::vector<std::vector<size_t>> writes;
  std::vector<unsigned int> versions;
  // Taken from the front, one for each write_records call; when empty, the answer is success.
  std::deque<int> write_results;
  int retries = 0;
  int first_handshake = 0;
  int protocol_version = 0;
  size_t pipelines = 0;
};

struct Log {
  std::vector<Made> made;
  // Answers for coming constructor calls, used in the same way as write_results.
  std::deque<int> results;
  std::vector<int> freed;
};
// One log for the whole test program. Making a RecordingConnection wipes it, so what a test needs
// from it must be read before it makes another connection.
inline Log &log() {
  static Log l;
  return l;
}

// A null layer gives null, which lets tests check that a layer is gone.
inline Layer *of(KRVN_RECORD_LAYER *rl) { return reinterpret_cast<Layer *>(rl); }

// The list ends at an entry with a null key; a null list counts as empty.
inline std::vector<std::string> keys(const KRVN_PARAM *p) {
  std::vector<std::string> out;
  for (; p != nullptr && p->key != nullptr; ++p) out.emplace_back(p->key);
  return out;
}

// Logs the call before it picks an answer, so refused constructions are seen as well. Without
// success *ret is left as it was and no layer exists.
template <int Id>
int new_layer(KRVN_LIB_CTX *, const char *, int vers, int role, int direction, int level, uint16_t epoch,
              unsigned char *, size_t, unsigned char *, size_t, unsigned char *, size_t, unsigned char *, size_t,
              const EVP_CIPHER *, size_t, int, const EVP_MD *, COMP_METHOD *, const EVP_MD *, BIO *prev,
              BIO *transport, BIO *next, BIO_ADDR *, BIO_ADDR *, const KRVN_PARAM *settings,
              const KRVN_PARAM *options, const KRVN_DISPATCH *fns, void *cbarg, void *rlarg,
              KRVN_RECORD_LAYER **ret) {
  // The values follow the order of the fields in Made, so the two must be changed together.
  Made m{Id, vers, role, direction, level, epoch, keys(options), keys(settings), {}, 0, 0, cbarg, rlarg,
         prev, transport, next};
  for (const KRVN_DISPATCH *f = fns; f->function_id != 0; ++f) m.fns.push_back(f->function_id);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(settings, "max_frag_len")) KRVN_PARAM_get_uint(p, &m.max_frag_len);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(settings, "max_early_data"))
    KRVN_PARAM_get_uint32(p, &m.max_early_data);
  log().made.push_back(m);
  int r = KRVN_RECORD_RETURN_SUCCESS;
  if (!log().results.empty()) {
    r = log().results.front();
    log().results.pop_front();
  }
  if (r == KRVN_RECORD_RETURN_SUCCESS) {
    // Belongs to the connection from here on, until it calls free_layer.
    auto *l = new Layer();
    l->method = Id;
    *ret = reinterpret_cast<KRVN_RECORD_LAYER *>(l);
  }
  return r;
}

inline int free_layer(KRVN_RECORD_LAYER *rl) {
  Layer *l = of(rl);
  log().freed.push_back(l->method);
  // Read before the delete, since the answer lives in the layer itself.
  const int r = l->free_result;
  delete l;
  return r;
}

inline int read_record(KRVN_RECORD_LAYER *rl, void **handle, int *version, uint8_t *type, const unsigned char **data,
                       size_t *len, uint16_t *epoch, unsigned char *seq_num) {
  Layer *l = of(rl);
  if (l->incoming.empty()) return KRVN_RECORD_RETURN_RETRY;
  // The record moves to handed first and the pointers are taken from there; those into incoming
  // would die with the pop.
  l->handed.push_back(l->incoming.front());
  l->incoming.pop_front();
  Incoming &r = l->handed.back();
  *handle = &r;
  *version = 0x0303;
  *type = r.type;
  *data = r.data.data();
  *len = r.data.size();
  if (epoch != nullptr) *epoch = r.epoch;
  // Writes the number with its highest byte first: 258 gives six zero bytes, then 1 and 2. The
  // epoch and the number may be null when the caller has no use for them.
  for (int i = 0; seq_num != nullptr && i < 8; ++i) seq_num[i] = static_cast<unsigned char>(r.seq >> (56 - 8 * i));
  return KRVN_RECORD_RETURN_SUCCESS;
}
// Keeps no account of released bytes, so the offsets and lengths that tests see are the
// connection's own work.
inline int release_record(KRVN_RECORD_LAYER *, void *, size_t) { return KRVN_RECORD_RETURN_SUCCESS; }
inline int processed_read_pending(KRVN_RECORD_LAYER *rl) { return of(rl)->incoming.empty() ? 0 : 1; }
inline int unprocessed_read_pending(KRVN_RECORD_LAYER *rl) { return of(rl)->unprocessed; }
inline size_t app_data_pending(KRVN_RECORD_LAYER *) { return 0; }
// Ignores the lengths offered, which leaves the cutting of a write wholly to the connection.
inline size_t get_max_records(KRVN_RECORD_LAYER *rl, uint8_t, size_t, size_t, size_t *) { return of(rl)->max_records; }
// Logs the call before answering, so a write that is told to retry is in writes too. The version
// comes from the first template, so n must be at least 1.
inline int write_records(KRVN_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *t, size_t n) {
  Layer *l = of(rl);
  std::vector<size_t> lens;
  for (size_t i = 0; i < n; ++i) lens.push_back(t[i].buflen);
  l->writes.push_back(lens);
  l->versions.push_back(t[0].version);
  if (l->write_results.empty()) return KRVN_RECORD_RETURN_SUCCESS;
  const int r = l->write_results.front();
  l->write_results.pop_front();
  return r;
}
// Succeeds at once and adds nothing to writes; the blocked call is already there.
inline int retry_write_records(KRVN_RECORD_LAYER *rl) {
  of(rl)->retries++;
  return KRVN_RECORD_RETURN_SUCCESS;
}
inline int get_alert_code(KRVN_RECORD_LAYER *rl) { return of(rl)->alert; }
inline int set_protocol_version(KRVN_RECORD_LAYER *rl, int version) {
  of(rl)->protocol_version = version;
  return 1;
}
inline void set_first_handshake(KRVN_RECORD_LAYER *rl, int first) { of(rl)->first_handshake = first; }
inline void set_max_pipelines(KRVN_RECORD_LAYER *rl, size_t n) { of(rl)->pipelines = n; }
inline void get_state(KRVN_RECORD_LAYER *, const char **s, const char **l) {
  *s = "RB";
  *l = "read body";
}

template <int Id>
constexpr KRVN_RECORD_METHOD make_method() {
  // Entries not set below stay null.
  KRVN_RECORD_METHOD m{};
  m.new_record_layer = new_layer<Id>;
  m.free = free_layer;
  m.unprocessed_read_pending = unprocessed_read_pending;
  m.processed_read_pending = processed_read_pending;
  m.app_data_pending = app_data_pending;
  m.get_max_records = get_max_records;
  m.write_records = write_records;
  m.retry_write_records = retry_write_records;
  m.read_record = read_record;
  m.release_record = release_record;
  m.get_alert_code = get_alert_code;
  m.set_protocol_version = set_protocol_version;
  m.set_first_handshake = set_first_handshake;
  m.set_max_pipelines = set_max_pipelines;
  m.get_state = get_state;
  return m;
}
// Two of them, to tell which one made a layer.
inline constexpr KRVN_RECORD_METHOD kFirst = make_method<1>();
inline constexpr KRVN_RECORD_METHOD kSecond = make_method<2>();

}  // namespace qtest::rec

namespace qtest {

// A connection whose layers are made by the first recording method from
// now on, with its own layers replaced by that method's.
class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(const SSL_METHOD *method) : Connection(method) {
    // Cleared twice. This one drops answers an earlier test left in results, which could make the
    // reset below fail. The later one drops the layers made here, so a script for results must be
    // set after construction.
    rec::log() = {};
    // What a real context gives its connections.
    sc()->max_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
    // A connection starts with no fragment sizes of its own here, and a write with a size of 0 is
    // refused.
    sc()->split_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
    // The method must be in place before the reset, which is what builds the new layers. The
    // address of rlarg is there to be recognised in the log.
    krvn_ssl_set_custom_record_layer((*this).operator->(), &rec::kFirst, &rlarg);
    EXPECT_EQ(RECORD_LAYER_reset(&sc()->rlayer), 1);
    rec::log() = {};
    ERR_clear_error();
  }
  SSL_CONNECTION *sc() const { return operator->(); }
  // Ask again after a change of layers; an older pointer may lead to a freed one.
  rec::Layer *read_layer() const { return rec::of(sc()->rlayer.rrl); }
  rec::Layer *write_layer() const { return rec::of(sc()->rlayer.wrl); }
  // A new layer of one direction at a level, no keys.
  int install(int direction, int level, int version = TLS1_2_VERSION) const {
    return ssl_set_new_record_layer(sc(), version, direction, level, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                    nullptr, 0, 0, nullptr, nullptr, nullptr);
  }
  int rlarg = 0;
};

}  // namespace qtest

#endif
