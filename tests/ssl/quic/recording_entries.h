// A table of QUIC operations that logs each call with its arguments as
// 64-bit words and answers with the word chosen for that operation (0 when
// none is). The BIOs the two network-BIO setters accept are kept and
// freed with the recorder.
#ifndef QUORIX_TESTS_SSL_QUIC_RECORDING_ENTRIES_H
#define QUORIX_TESTS_SSL_QUIC_RECORDING_ENTRIES_H

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "include/internal/quic_entry.h"
#include "include/korvane/bio.h"

namespace qtest::quic {

template <class T>
uint64_t word(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<uintptr_t>(v);
  else
    return static_cast<uint64_t>(v);
}

template <class R>
R from_word(uint64_t w) {
  if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(static_cast<uintptr_t>(w));
  else
    return static_cast<R>(w);
}

struct Call {
  std::string entry;
  std::vector<uint64_t> args;
  bool operator==(const Call &) const = default;
};

class Recorder {
 public:
  // Installs itself for its life; the table it replaced comes back after.
  Recorder();
  ~Recorder();
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  static Recorder &active() { return *active_; }

  std::vector<Call> calls;
  std::map<std::string, uint64_t> results;
  std::vector<BIO *> held;

  uint64_t result_of(const char *entry) const {
    auto it = results.find(entry);
    return it != results.end() ? it->second : 0;
  }

 private:
  static inline Recorder *active_ = nullptr;
  const krvn_quic_entries *previous_ = nullptr;
};

template <class R>
struct Record {
  const char *entry;
  template <class... A>
  R operator()(A... a) const {
    Recorder &r = Recorder::active();
    r.calls.push_back({entry, {word(a)...}});
    return from_word<R>(r.result_of(entry));
  }
};

#define QTEST_QUIC_RECORD_(ret, name, params, args, failure, objects) \
  inline ret record_##name params { return Record<ret>{#name} args; }
KRVN_QUIC_ENTRIES(QTEST_QUIC_RECORD_)
#undef QTEST_QUIC_RECORD_

inline int record_get_key_update_type() { return Record<int>{"get_key_update_type"}(); }

// A network BIO the layer accepts is its own from then on.
inline int keep_bio(int accepted, BIO *bio) {
  if (accepted != 0) Recorder::active().held.push_back(bio);
  return accepted;
}
inline int record_and_keep_rbio(SSL *s, BIO *bio) { return keep_bio(record_conn_set0_net_rbio(s, bio), bio); }
inline int record_and_keep_wbio(SSL *s, BIO *bio) { return keep_bio(record_conn_set0_net_wbio(s, bio), bio); }

inline krvn_quic_entries recording_table() {
#define QTEST_QUIC_MEMBER_(ret, name, params, args, failure, objects) record_##name,
  krvn_quic_entries t = {KRVN_QUIC_ENTRIES(QTEST_QUIC_MEMBER_) record_get_key_update_type};
#undef QTEST_QUIC_MEMBER_
  t.conn_set0_net_rbio = record_and_keep_rbio;
  t.conn_set0_net_wbio = record_and_keep_wbio;
  return t;
}

inline Recorder::Recorder() {
  static const krvn_quic_entries table = recording_table();
  active_ = this;
  previous_ = krvn_quic_install_entries(&table);
}

inline Recorder::~Recorder() {
  krvn_quic_install_entries(previous_);
  for (BIO *b : held) BIO_free(b);
  active_ = nullptr;
}

}  // namespace qtest::quic

#endif
