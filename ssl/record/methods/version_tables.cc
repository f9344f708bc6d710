// The six version tables a layer chooses from when it is created. Slots
// a version does not have stay null.
#include "ssl/record/methods/recmethod_local.h"

namespace {

// The slots every TLS table shares in reading.
constexpr RECORD_FUNCTIONS tls_reader(RECORD_FUNCTIONS f) {
  f.read_n = tls_default_read_n;
  f.get_more_records = tls_get_more_records;
  return f;
}

// The record writer every table shares; the TLS 1.3 and DTLS tables
// change single steps.
constexpr RECORD_FUNCTIONS default_writer(RECORD_FUNCTIONS f) {
  f.get_max_records = tls_get_max_records_default;
  f.write_records = tls_write_records_default;
  f.allocate_write_buffers = tls_allocate_write_buffers_default;
  f.initialise_write_packets = tls_initialise_write_packets_default;
  f.prepare_record_header = tls_prepare_record_header_default;
  f.prepare_for_encryption = tls_prepare_for_encryption_default;
  f.post_encryption_processing = tls_post_encryption_processing_default;
  return f;
}

// SSL 3.0 to TLS 1.2 send an empty record before application data when
// their CBC IV would be known in advance.
constexpr RECORD_FUNCTIONS prefix_writer(RECORD_FUNCTIONS f) {
  f = default_writer(f);
  f.allocate_write_buffers = tls1_allocate_write_buffers;
  f.initialise_write_packets = tls1_initialise_write_packets;
  return f;
}

// DTLS writes one record per datagram, with its epoch and sequence in the
// header; the sequence advances once the record is finished.
constexpr RECORD_FUNCTIONS dtls_writer(RECORD_FUNCTIONS f) {
  f = default_writer(f);
  f.get_max_records = nullptr;
  f.prepare_record_header = dtls_prepare_record_header;
  f.post_encryption_processing = dtls_post_encryption_processing;
  return f;
}

// SSL 3.0 and TLS 1.0 to 1.2 (with DTLS) differ in their protection.
constexpr RECORD_FUNCTIONS tls1_protection(RECORD_FUNCTIONS f) {
  f.set_crypto_state = tls1_set_crypto_state;
  f.cipher = tls1_cipher;
  f.mac = tls1_mac;
  return f;
}

constexpr RECORD_FUNCTIONS ssl3_protection(RECORD_FUNCTIONS f) {
  f.set_crypto_state = ssl3_set_crypto_state;
  f.cipher = ssl3_cipher;
  f.mac = ssl3_mac;
  return f;
}

// SSL 3.0 shares the TLS 1.0 to 1.2 table but for its protection and the
// multi-block writer.
constexpr RECORD_FUNCTIONS make_tls_1(bool ssl3) {
  RECORD_FUNCTIONS f = prefix_writer(tls_reader({}));
  f = ssl3 ? ssl3_protection(f) : tls1_protection(f);
  f.set_protocol_version = tls_default_set_protocol_version;
  f.validate_record_header = tls_default_validate_record_header;
  f.post_process_record = tls_default_post_process_record;
  if (!ssl3) {
    f.get_max_records = tls_get_max_records_multiblock;
    f.write_records = tls_write_records_multiblock;
  }
  return f;
}

constexpr RECORD_FUNCTIONS make_tls_1_3() {
  RECORD_FUNCTIONS f = default_writer(tls_reader({}));
  f.set_crypto_state = tls13_set_crypto_state;
  f.cipher = tls13_cipher;
  f.set_protocol_version = tls_default_set_protocol_version;
  f.validate_record_header = tls13_validate_record_header;
  f.post_process_record = tls13_post_process_record;
  f.get_record_type = tls13_get_record_type;
  f.add_record_padding = tls13_add_record_padding;
  return f;
}

constexpr RECORD_FUNCTIONS make_tls_any() {
  RECORD_FUNCTIONS f = default_writer(tls_reader({}));
  f.set_crypto_state = tls_any_set_crypto_state;
  f.cipher = tls_any_cipher;
  f.set_protocol_version = tls_any_set_protocol_version;
  f.validate_record_header = tls_validate_record_header;
  f.post_process_record = tls_default_post_process_record;
  f.prepare_for_encryption = tls_any_prepare_for_encryption;
  return f;
}

// The DTLS tables read datagrams through the DTLS record reader, which
// checks the header, epoch and window itself.
constexpr RECORD_FUNCTIONS dtls_reader(RECORD_FUNCTIONS f) {
  f.read_n = tls_default_read_n;
  f.get_more_records = dtls_get_more_records;
  return f;
}

constexpr RECORD_FUNCTIONS make_dtls_1() {
  RECORD_FUNCTIONS f = tls1_protection(dtls_writer(dtls_reader({})));
  f.set_protocol_version = tls_default_set_protocol_version;
  return f;
}

constexpr RECORD_FUNCTIONS make_dtls_any() {
  RECORD_FUNCTIONS f = dtls_writer(dtls_reader({}));
  f.set_crypto_state = tls_any_set_crypto_state;
  f.cipher = tls_any_cipher;
  f.set_protocol_version = dtls_any_set_protocol_version;
  return f;
}

}  // namespace

extern "C" constinit const RECORD_FUNCTIONS tls_1_funcs = make_tls_1(false);
extern "C" constinit const RECORD_FUNCTIONS ssl_3_0_funcs = make_tls_1(true);
extern "C" constinit const RECORD_FUNCTIONS tls_1_3_funcs = make_tls_1_3();
extern "C" constinit const RECORD_FUNCTIONS tls_any_funcs = make_tls_any();
extern "C" constinit const RECORD_FUNCTIONS dtls_1_funcs = make_dtls_1();
extern "C" constinit const RECORD_FUNCTIONS dtls_any_funcs = make_dtls_any();
