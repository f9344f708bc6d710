// Header protection over the sample packets of RFC 9001 (AES-128 for both
// Initials, ChaCha20 for the short header), applied through the positions
// of a real encode and removed through those of a partial decode; the
// protector's refusals; and the Retry integrity tag of RFC 9001 A.4.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "tests/ssl/quic/wire_pkt/pkt_support.h"
#include "tests/support/err_records.h"

namespace {

using qtest::pkt::Bytes;

qtest::OneError ssl_error(uint32_t reason) { return {ERR_LIB_SSL, ERR_GET_REASON(reason), ""}; }

struct Protector {
  QUIC_HDR_PROTECTOR hpr{};
  ~Protector() { krvn_quic_hdr_protector_cleanup(&hpr); }
};

uint32_t hp_cipher_of_suite(uint64_t suite) {
  return suite == 3 ? KRVN_QUIC_HDR_PROT_CIPHER_CHACHA : KRVN_QUIC_HDR_PROT_CIPHER_AES_128;
}

TEST(QuicHdrProtect, Rfc9001SamplePackets) {
  for (const auto &c : qtest::read_kat(qtest::pkt::vectors("rfc9001_packets.txt"))) {
    SCOPED_TRACE(c["Name"]);
    const Bytes hp = qtest::unhex(c["Hp"]), clear_hdr = qtest::unhex(c["Unprotected"]);
    const Bytes wire = qtest::unhex(c["Protected"]), mask = qtest::unhex(c["Mask"]);
    const size_t scil = static_cast<size_t>(qtest::pkt::decnum(c["ShortConnIdLen"]));
    Protector p;
    ASSERT_EQ(krvn_quic_hdr_protector_init(&p.hpr, nullptr, nullptr, hp_cipher_of_suite(qtest::pkt::decnum(c["Suite"])),
                                           hp.data(), hp.size()),
              1);

    // The clear header over the sent ciphertext, as the sender holds it
    // between encrypting the payload and protecting the header.
    Bytes clear = clear_hdr;
    clear.insert(clear.end(), wire.begin() + static_cast<long>(clear_hdr.size()), wire.end());
    PACKET r;
    ASSERT_TRUE(packet_buf_init(&r, clear.data(), clear.size()));
    QUIC_PKT_HDR h{};
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&r, scil, 0, 0, &h, nullptr), 1);
    uint64_t pn = 0;
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr_pn(h.pn, h.pn_len(), qtest::pkt::decnum(c["Largest"]), &pn), 1);
    EXPECT_EQ(pn, qtest::pkt::decnum(c["Pn"]));

    // Encoding the header again gives the same bytes; the sender copies in
    // the ciphertext and protects through the encoder's positions.
    Bytes out(wire.size());
    WPACKET w;
    QUIC_PKT_HDR_PTRS wp{};
    ASSERT_TRUE(wpacket_init_static_len(&w, out.data(), out.size(), 0));
    ASSERT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, scil, &h, &wp), 1);
    size_t hdr_len = 0;
    ASSERT_TRUE(wpacket_get_total_written(&w, &hdr_len));
    wpacket_cleanup(&w);
    ASSERT_EQ(qtest::hex(out.data(), hdr_len), c["Unprotected"]);
    std::memcpy(out.data() + hdr_len, h.data, h.len);
    EXPECT_EQ(qtest::hex(wp.raw_sample, 16), c["Sample"]);
    ASSERT_EQ(krvn_quic_hdr_protector_encrypt_fields(&p.hpr, &wp), 1);
    EXPECT_EQ(qtest::hex(out.data(), out.size()), c["Protected"]);

    // The changes are the RFC's mask: four or five bits of the first byte,
    // then one mask byte per packet-number byte.
    const unsigned char first_bits = (clear_hdr[0] & 0x80) != 0 ? 0x0f : 0x1f;
    EXPECT_EQ(out[0] ^ clear_hdr[0], mask[0] & first_bits);
    for (size_t i = 0; i < h.pn_len(); ++i) EXPECT_EQ(wp.raw_pn[i] ^ clear_hdr[hdr_len - h.pn_len() + i], mask[1 + i]);

    // The receiver decodes the protected bytes partially, removes the
    // protection in place and decodes again in full.
    Bytes got = wire;
    ASSERT_TRUE(packet_buf_init(&r, got.data(), got.size()));
    QUIC_PKT_HDR ph{};
    QUIC_PKT_HDR_PTRS rp{};
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&r, scil, 1, 0, &ph, &rp), 1);
    EXPECT_EQ(ph.pn_len(), 0u);
    EXPECT_EQ(rp.raw_pn, wp.raw_pn - out.data() + got.data());
    ASSERT_EQ(krvn_quic_hdr_protector_decrypt_fields(&p.hpr, &rp), 1);
    EXPECT_EQ(qtest::hex(got.data(), hdr_len), c["Unprotected"]);
    ASSERT_TRUE(packet_buf_init(&r, got.data(), got.size()));
    QUIC_PKT_HDR full{};
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&r, scil, 0, 0, &full, nullptr), 1);
    EXPECT_EQ(full.len, h.len);
    EXPECT_EQ(qtest::hex(full.pn, 4), qtest::hex(h.pn, 4));
  }
}

// Protection reads the packet-number length before masking it, removal
// after unmasking: both must agree for every length and both header forms.
TEST(QuicHdrProtect, RemovalRestoresEveryPacketNumberLength) {
  const unsigned char key[32] = {7, 1, 2};
  const uint32_t ciphers[] = {KRVN_QUIC_HDR_PROT_CIPHER_AES_128, KRVN_QUIC_HDR_PROT_CIPHER_AES_256,
                              KRVN_QUIC_HDR_PROT_CIPHER_CHACHA};
  const size_t key_lens[] = {16, 32, 32};
  for (int i = 0; i < 3; ++i) {
    Protector p;
    ASSERT_EQ(krvn_quic_hdr_protector_init(&p.hpr, nullptr, nullptr, ciphers[i], key, key_lens[i]), 1);
    for (unsigned char first : {0xc0, 0xe1, 0xd2, 0xc3, 0x40, 0x61, 0x5e, 0x7f}) {
      for (int s = 0; s < 32; ++s) {
        unsigned char sample[16];
        for (int k = 0; k < 16; ++k) sample[k] = static_cast<unsigned char>(s * 31 + k);
        unsigned char b = first, pn[4] = {0x11, 0x22, 0x33, 0x44};
        ASSERT_EQ(krvn_quic_hdr_protector_encrypt(&p.hpr, sample, sizeof sample, &b, pn), 1);
        EXPECT_EQ(b & ((first & 0x80) != 0 ? 0xf0 : 0xe0), first & ((first & 0x80) != 0 ? 0xf0 : 0xe0));
        ASSERT_EQ(krvn_quic_hdr_protector_decrypt(&p.hpr, sample, sizeof sample, &b, pn), 1);
        EXPECT_EQ(b, first);
        // Bytes past the packet number's length are not touched.
        const size_t pn_len = (first & 3) + 1;
        const unsigned char clear[4] = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(qtest::hex(pn, 4), qtest::hex(clear, 4)) << "pn_len " << pn_len;
      }
    }
  }
}

TEST(QuicHdrProtect, Refusals) {
  const unsigned char key[32] = {};
  Protector p;
  ERR_clear_error();
  EXPECT_EQ(krvn_quic_hdr_protector_init(&p.hpr, nullptr, nullptr, 4, key, 16), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_UNSUPPORTED));
  EXPECT_EQ(krvn_quic_hdr_protector_init(&p.hpr, nullptr, nullptr, KRVN_QUIC_HDR_PROT_CIPHER_AES_128, key, 32), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_EVP_LIB));
  EXPECT_EQ(p.hpr.cipher_ctx, nullptr);
  EXPECT_EQ(p.hpr.cipher, nullptr);

  ASSERT_EQ(krvn_quic_hdr_protector_init(&p.hpr, nullptr, nullptr, KRVN_QUIC_HDR_PROT_CIPHER_AES_128, key, 16), 1);
  unsigned char sample[16] = {}, first = 0xc0, pn[4] = {};
  ERR_clear_error();
  EXPECT_EQ(krvn_quic_hdr_protector_encrypt(&p.hpr, sample, 15, &first, pn), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(first, 0xc0);
}

struct Retry {
  Bytes packet;
  QUIC_CONN_ID odcid;
};

Retry rfc_retry() {
  const auto cases = qtest::read_kat(qtest::pkt::vectors("rfc9001_retry.txt"));
  return {qtest::unhex(cases.at(0)["Packet"]), qtest::pkt::cid(qtest::unhex(cases.at(0)["Odcid"]))};
}

bool decode(const Bytes &packet, QUIC_PKT_HDR *h) {
  PACKET r;
  return packet_buf_init(&r, packet.data(), packet.size()) && krvn_quic_wire_decode_pkt_hdr(&r, 0, 0, 0, h, nullptr);
}

// 1 when the packet decodes as a Retry whose tag checks out.
int accepted(const Bytes &packet, const QUIC_CONN_ID &odcid) {
  QUIC_PKT_HDR h{};
  if (!decode(packet, &h)) return 0;
  const int ok = krvn_quic_validate_retry_integrity_tag(nullptr, nullptr, &h, &odcid);
  ERR_clear_error();
  return ok;
}

TEST(QuicRetryIntegrity, Rfc9001A4) {
  const Retry rt = rfc_retry();
  QUIC_PKT_HDR h{};
  ASSERT_TRUE(decode(rt.packet, &h));
  ASSERT_EQ(h.type(), static_cast<unsigned int>(KRVN_QUIC_PKT_TYPE_RETRY));
  unsigned char tag[16];
  ASSERT_EQ(krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, &h, &rt.odcid, tag), 1);
  EXPECT_EQ(qtest::hex(tag, 16), qtest::hex(rt.packet.data() + rt.packet.size() - 16, 16));
  EXPECT_EQ(accepted(rt.packet, rt.odcid), 1);
}

TEST(QuicRetryIntegrity, AnyFlippedBitFails) {
  const Retry rt = rfc_retry();
  for (size_t i = 0; i < rt.packet.size(); ++i) {
    for (unsigned char bit : {0x01, 0x80}) {
      Bytes changed = rt.packet;
      changed[i] ^= bit;
      EXPECT_EQ(accepted(changed, rt.odcid), 0) << "byte " << i << " bit " << int{bit};
    }
  }
  for (size_t i = 0; i < rt.odcid.id_len; ++i) {
    QUIC_CONN_ID other = rt.odcid;
    other.id[i] ^= 0x10;
    EXPECT_EQ(accepted(rt.packet, other), 0) << "original ID byte " << i;
  }
}

// A server's Retry: the tag computed over the header it encoded and the
// token, checked by the client; an empty token leaves only the prefix.
TEST(QuicRetryIntegrity, ServerTagIsAcceptedByTheClient) {
  const QUIC_CONN_ID odcid = qtest::pkt::cid({0xaa, 0xbb, 0xcc});
  for (size_t token_len : {size_t{0}, size_t{1}, size_t{40}}) {
    QUIC_PKT_HDR h =
        qtest::pkt::header(KRVN_QUIC_PKT_TYPE_RETRY, 0, {1, 2}, {3, 4, 5, 6}, static_cast<uint32_t>(token_len + 16));
    Bytes pkt(64 + token_len);
    WPACKET w;
    ASSERT_TRUE(wpacket_init_static_len(&w, pkt.data(), pkt.size(), 0));
    ASSERT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, 0, &h, nullptr), 1);
    size_t hdr_len = 0;
    ASSERT_TRUE(wpacket_get_total_written(&w, &hdr_len));
    wpacket_cleanup(&w);
    pkt.resize(hdr_len + token_len + 16);
    for (size_t i = 0; i < token_len; ++i) pkt[hdr_len + i] = static_cast<unsigned char>(i);
    h.data = pkt.data() + hdr_len;
    ASSERT_EQ(krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, &h, &odcid, pkt.data() + hdr_len + token_len),
              1);
    EXPECT_EQ(accepted(pkt, odcid), 1) << "token of " << token_len;
  }
}

TEST(QuicRetryIntegrity, Preconditions) {
  const Retry rt = rfc_retry();
  QUIC_PKT_HDR h{};
  ASSERT_TRUE(decode(rt.packet, &h));
  unsigned char tag[16];
  QUIC_PKT_HDR short_data = h, not_retry = h;
  short_data.len = 15;
  not_retry.set_type(KRVN_QUIC_PKT_TYPE_INITIAL);
  QUIC_CONN_ID long_id = rt.odcid;
  long_id.id_len = 21;
  ERR_clear_error();
  for (const QUIC_PKT_HDR *hdr : {&short_data, &not_retry, &h}) {
    EXPECT_EQ(krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, hdr, hdr == &h ? &long_id : &rt.odcid, tag), 0);
    EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));
  }
  EXPECT_EQ(krvn_quic_calculate_retry_integrity_tag(nullptr, nullptr, &h, nullptr, tag), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(krvn_quic_validate_retry_integrity_tag(nullptr, nullptr, &short_data, &rt.odcid), 0);
}

}  // namespace
