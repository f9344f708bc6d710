// What stands in for the connection side in the record-layer tests: a
// layer made through the TLS method (or through the shared constructor
// with a test version table), fed from a memory stream, with the
// callbacks a connection offers and the error the layer left.
#ifndef QUORIX_TESTS_SSL_RECORD_RL_HARNESS_H
#define QUORIX_TESTS_SSL_RECORD_RL_HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/ssl.h"
#include "ssl/record/methods/recmethod_local.h"

namespace qtest::rl {

// Without compression room the read buffer is 16716 bytes.
constexpr uint64_t kNoCompression = KRVN_RL_OPTION_NO_COMPRESSION;

inline const KRVN_RECORD_METHOD &tls() { return krvn_tls_record_method; }

// What the connection learns through the callbacks.
struct Callbacks {
  int skip = 0;
  std::vector<int> reported_types;
  static int skip_early_data(void *arg) { return static_cast<Callbacks *>(arg)->skip; }
  static void msg(int, int, int content_type, const void *, size_t, void *arg) {
    static_cast<Callbacks *>(arg)->reported_types.push_back(content_type);
  }
};

inline const KRVN_DISPATCH kFns[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_SKIP_EARLY_DATA, Callbacks::skip_early_data),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RLAYER_MSG_CALLBACK, Callbacks::msg),
    KRVN_DISPATCH_END,
};

struct LayerSetup {
  int version = TLS_ANY_VERSION;
  int role = KRVN_RECORD_ROLE_SERVER;
  int level = KRVN_RECORD_PROTECTION_LEVEL_NONE;
  uint64_t options = kNoCompression;
  size_t read_buffer_len = 0;
  BIO *prev = nullptr;
  BIO *next = nullptr;
  const EVP_CIPHER *ciph = nullptr;
  // The keys a protected layer is made with.
  int direction = KRVN_RECORD_DIRECTION_READ;
  std::vector<unsigned char> key;
  std::vector<unsigned char> iv;
  size_t taglen = 0;
  int mactype = 0;
  const EVP_MD *md = nullptr;
  std::vector<unsigned char> mackey;
  COMP_METHOD *comp = nullptr;
  // Settings of the older versions' protection.
  int use_etm = 0;
  int stream_mac = 0;
  // Set: the layer is made by the shared constructor and goes through
  // this table (a test's own protection in place of a version's).
  const RECORD_FUNCTIONS *funcs = nullptr;
  // Set: the layer's transport in place of the memory stream.
  BIO *transport = nullptr;
};

// A read layer over a memory stream the test writes into.
class Layer {
 public:
  explicit Layer(const LayerSetup &s = LayerSetup{}) : in_(BIO_new(BIO_s_mem())) {
    uint64_t options = s.options;
    size_t rbl = s.read_buffer_len;
    std::vector<KRVN_PARAM> opts{KRVN_PARAM_construct_uint64("options", &options)};
    if (rbl != 0) opts.push_back(KRVN_PARAM_construct_size_t("read_buffer_len", &rbl));
    opts.push_back(KRVN_PARAM_construct_end());
    KRVN_RECORD_LAYER *l = nullptr;
    BIO *transport = s.transport != nullptr ? s.transport : in_;
    if (s.funcs != nullptr) {
      status = tls_int_new_record_layer(nullptr, nullptr, s.version, s.role, s.direction, s.level, s.ciph, 0, nullptr,
                                        nullptr, s.prev, transport, s.next, nullptr, opts.data(), kFns, &cb, &l);
      if (l != nullptr) l->funcs = s.funcs;
      rl = l;
      return;
    }
    std::vector<unsigned char> key = s.key, iv = s.iv, mackey = s.mackey;
    int use_etm = s.use_etm, stream_mac = s.stream_mac;
    std::vector<KRVN_PARAM> settings;
    if (use_etm != 0) settings.push_back(KRVN_PARAM_construct_int("use_etm", &use_etm));
    if (stream_mac != 0) settings.push_back(KRVN_PARAM_construct_int("stream_mac", &stream_mac));
    settings.push_back(KRVN_PARAM_construct_end());
    status = tls().new_record_layer(nullptr, nullptr, s.version, s.role, s.direction, s.level, 0, nullptr, 0,
                                    key.data(), key.size(), iv.data(), iv.size(), mackey.data(), mackey.size(),
                                    s.ciph, s.taglen, s.mactype, s.md, s.comp, nullptr, s.prev, transport, s.next,
                                    nullptr, nullptr, settings.data(), opts.data(), kFns, &cb, nullptr, &l);
    rl = l;
  }
  ~Layer() {
    tls().free(rl);
    BIO_free(in_);
  }
  Layer(const Layer &) = delete;
  Layer &operator=(const Layer &) = delete;

  void feed(const std::vector<unsigned char> &bytes) {
    if (!bytes.empty()) BIO_write(in_, bytes.data(), static_cast<int>(bytes.size()));
  }
  // What a write layer sent to the memory stream.
  std::vector<unsigned char> sent() {
    std::vector<unsigned char> out(static_cast<size_t>(BIO_ctrl_pending(in_)));
    if (!out.empty()) out.resize(static_cast<size_t>(BIO_read(in_, out.data(), static_cast<int>(out.size()))));
    return out;
  }
  // The stream ends after what was fed.
  void end() { BIO_set_mem_eof_return(in_, 0); }

  struct Read {
    int ret;
    void *handle = nullptr;
    int version = 0;
    uint8_t type = 0;
    std::vector<unsigned char> data;
  };
  Read read() {
    Read r{};
    const unsigned char *data = nullptr;
    size_t len = 0;
    r.ret = tls().read_record(rl, &r.handle, &r.version, &r.type, &data, &len, nullptr, nullptr);
    if (r.ret == KRVN_RECORD_RETURN_SUCCESS) r.data.assign(data, data + len);
    return r;
  }
  // Reads a record and gives it back whole.
  Read take() {
    Read r = read();
    if (r.ret == KRVN_RECORD_RETURN_SUCCESS) {
      EXPECT_EQ(tls().release_record(rl, r.handle, r.data.size()), 1);
    }
    return r;
  }
  int alert() const { return tls().get_alert_code(rl); }

  Callbacks cb;
  int status = 0;
  TLS_RECORD_LAYER *rl = nullptr;

 private:
  BIO *in_;
};

// The reason of the newest error, and the queue emptied.
inline int last_reason() {
  unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

// The any-version table with the default header check and version rule:
// a TLS 1.2 layer at level none.
inline const RECORD_FUNCTIONS *plain_tls12_funcs() {
  static const RECORD_FUNCTIONS f = [] {
    RECORD_FUNCTIONS t = tls_any_funcs;
    t.set_protocol_version = tls_default_set_protocol_version;
    t.validate_record_header = tls_default_validate_record_header;
    return t;
  }();
  return &f;
}

inline std::vector<unsigned char> record(uint8_t type, int version, const std::vector<unsigned char> &body) {
  std::vector<unsigned char> r{type, static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
                               static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

inline std::vector<unsigned char> operator+(std::vector<unsigned char> a, const std::vector<unsigned char> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The tests' frame: the TLS reason texts loaded, the queue empty before and
// after each case.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_load_SSL_strings();
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
};

// The text of the last reason raised, the queue emptied.
inline std::string reason_text() {
  const char *t = ERR_reason_error_string(ERR_peek_last_error());
  ERR_clear_error();
  return t != nullptr ? t : "";
}

}  // namespace qtest::rl

#endif
