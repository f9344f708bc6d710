// The stream tests' fixture: the connection environment of the QUIC tests,
// made anew for each row that needs a fresh connection, with the names the
// stream tests use for its two sides.
#ifndef QUORIX_TESTS_SSL_QUIC_API_STREAMS_STREAM_ENV_H
#define QUORIX_TESTS_SSL_QUIC_API_STREAMS_STREAM_ENV_H

#include <memory>
#include <string>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/api_streams/server_side.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::api_streams {

class StreamEnv : public RuntimeTest {
 public:
  SSL *conn() const { return env_->client; }
  QUIC_CHANNEL *srv() const { return env_->server_ch; }
  QUIC_CHANNEL *cli() const { return env_->client_ch(); }
  QUIC_STREAM *cli_stream(uint64_t id) const { return krvn_quic_channel_get_stream_by_id(cli(), id); }
  bool handshake() { return env_->handshake(); }
  template <typename Done>
  bool pump(Done done, int max_rounds = 4000) {
    return env_->run(done, max_rounds);
  }
  std::string describe() { return env_->describe(); }

  // A new connection and server for the next row.
  void reset_pair() {
    env_.reset();
    ERR_clear_error();
    env_ = std::make_unique<quic::ConnEnv>();
  }

 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    env_ = std::make_unique<quic::ConnEnv>();
  }
  void TearDown() override {
    env_.reset();
    ERR_clear_error();
    RuntimeTest::TearDown();
  }

 private:
  std::unique_ptr<quic::ConnEnv> env_;
};

}  // namespace qtest::api_streams

#endif
