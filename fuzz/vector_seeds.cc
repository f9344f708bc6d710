// Makes the seeds of the fuzz targets whose inputs the toolkit builds from
// vector files: for name_constraints each case of
// tests/vectors/x509v3_purp/ncons.txt as the constraints' DER and a leaf
// carrying the case's alternative names (signed with a fixed Ed25519 key,
// so a rerun writes the same bytes); for ct the timestamp list of the
// embedded-list vectors' final certificate, in its OCTET STRING and in
// the TLS form; for ts the requests and responses of the time-stamp
// vectors and the tokens of the responses; for ocsp_responder the
// requests of the status vectors and requests made here; for cmp_server
// the CMP vectors' messages and requests made here under the shared
// secret; for dtls_listen the listening tests' datagrams; for ssl_conf
// the configuration-command tests' commands; for cms_decrypt enveloped
// messages of the independent peers and made here for each recipient
// kind; for spkac signed keys and challenges made here.
// usage: vector_seeds <folder>   (writes <folder>/<target>/<case>)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1.h"
#include "include/internal/cmp.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cmp.h"
#include "include/korvane/cms.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/ts.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void write(const fs::path &folder, const std::string &name, const Bytes &bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One part as qfuzz::Reader reads it: a 16-bit big-endian length and the
// bytes (a longer part is cut to what the length can say).
void add_part(Bytes &out, const Bytes &part) {
  const size_t n = part.size() < 0xffff ? part.size() : 0xffff;
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), part.begin(), part.begin() + static_cast<long>(n));
}

// The blocks of a vector file: "Key = value" lines, a blank line between.
struct Block {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string get(const std::string &key) const {
    for (const auto &[k, v] : fields)
      if (k == key) return v;
    return "";
  }
};

std::vector<Block> read_blocks(const std::string &path) {
  std::ifstream in(path);
  std::vector<Block> blocks(1);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (!blocks.back().fields.empty()) blocks.emplace_back();
      continue;
    }
    if (line[0] == '#') continue;
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) blocks.back().fields.emplace_back(line.substr(0, eq), line.substr(eq + 3));
  }
  if (blocks.back().fields.empty()) blocks.pop_back();
  return blocks;
}

// "DNS:a, IP:b/m" as configuration pairs under the keyword, appended.
void add_pairs(std::string &text, const char *keyword, const std::string &names) {
  if (names.empty()) return;
  KORVANE_STACK_OF(CONF_VALUE) *list = X509V3_parse_list(names.c_str());
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(list, i);
    if (!text.empty()) text += ",";
    text += std::string(keyword) + ";" + v->name + ":" + v->value;
  }
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
}

Bytes constraints_der(const Block &b) {
  std::string text;
  add_pairs(text, "permitted", b.get("Permitted"));
  add_pairs(text, "excluded", b.get("Excluded"));
  KORVANE_STACK_OF(CONF_VALUE) *list = X509V3_parse_list(text.c_str());
  auto *nc = static_cast<NAME_CONSTRAINTS *>(v2i_NAME_CONSTRAINTS(nullptr, nullptr, list));
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  unsigned char *der = nullptr;
  const int len = nc != nullptr ? ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(nc), &der, NAME_CONSTRAINTS_it()) : -1;
  NAME_CONSTRAINTS_free(nc);
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  return out;
}

// The alternative names' DER: from hex, or built from the text.
Bytes names_der(const Block &b) {
  if (const std::string hex = b.get("NamesDer"); !hex.empty()) {
    long len = 0;
    unsigned char *der = KORVANE_hexstr2buf(hex.c_str(), &len);
    Bytes out = der != nullptr ? Bytes(der, der + len) : Bytes();
    KRVN_free(der);
    return out;
  }
  KORVANE_STACK_OF(CONF_VALUE) *list = X509V3_parse_list(b.get("Names").c_str());
  GENERAL_NAMES *gens = v2i_GENERAL_NAMES(nullptr, nullptr, list);
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  unsigned char *der = nullptr;
  const int len = gens != nullptr ? i2d_GENERAL_NAMES(gens, &der) : -1;
  GENERAL_NAMES_free(gens);
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  return out;
}

Bytes leaf_der(const Bytes &san) {
  static EVP_PKEY *const key = qfuzz::vector_key("pem_keys/ed25519.pem");
  X509 *x = X509_new();
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  X509_EXTENSION *ext = nullptr;
  if (value != nullptr && ASN1_OCTET_STRING_set(value, san.data(), static_cast<int>(san.size())) == 1)
    ext = X509_EXTENSION_create_by_NID(nullptr, 85, 0, value);
  ASN1_OCTET_STRING_free(value);
  const bool ok = x != nullptr && ext != nullptr && X509_set_version(x, 2) == 1 &&
                  X509_NAME_add_entry_by_NID(X509_get0_subject_name(x), 13, MBSTRING_ASC,
                                             reinterpret_cast<const unsigned char *>("leaf"), -1, -1, 0) == 1 &&
                  X509_add_ext(x, ext, -1) == 1 && ASN1_TIME_set(X509_getm_notBefore(x), 1798761600) != nullptr &&
                  ASN1_TIME_set(X509_getm_notAfter(x), 1830297600) != nullptr &&
                  X509_set_public_key(x, key) == 1 && X509_sign(x, key, nullptr) > 0;
  X509_EXTENSION_free(ext);
  unsigned char *der = nullptr;
  const int len = ok ? i2d_X509(x, &der) : -1;
  X509_free(x);
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  return out;
}

bool name_constraints(const fs::path &root) {
  const auto blocks = read_blocks(std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/ncons.txt");
  int n = 0;
  for (const Block &b : blocks) {
    const Bytes nc = constraints_der(b), leaf = leaf_der(names_der(b));
    if (nc.empty() || leaf.empty() || nc.size() > 0xffff) {
      std::fprintf(stderr, "name_constraints: case %d (%s) does not build\n", n, b.get("Names").c_str());
      return false;
    }
    Bytes input;
    add_part(input, nc);
    add_part(input, leaf);
    char name[32];
    std::snprintf(name, sizeof name, "ncons_%03d", n++);
    write(root / "name_constraints", name, input);
  }
  std::printf("name_constraints: %d seeds\n", n);
  return n > 0;
}

bool ct(const fs::path &root) {
  X509 *final_cert = qfuzz::vector_hex_cert("ct/embedded/embedded.txt", "Final");
  const int at = X509_find_ext_by_nid(final_cert, 951, -1);
  const ASN1_OCTET_STRING *value = at >= 0 ? X509_EXTENSION_get0_value(X509_ext_at(final_cert, at)) : nullptr;
  bool ok = false;
  if (value != nullptr) {
    const unsigned char *p = ASN1_STRING_get0_data(value);
    const int n = ASN1_STRING_length(value);
    Bytes octets{1};
    octets.insert(octets.end(), p, p + n);
    write(root / "ct", "embedded_final_octets", octets);
    // The TLS form: the OCTET STRING's content, behind its header.
    const unsigned char *q = p;
    ASN1_OCTET_STRING *inner = d2i_ASN1_OCTET_STRING(nullptr, &q, n);
    if (inner != nullptr) {
      Bytes tls{0};
      tls.insert(tls.end(), ASN1_STRING_get0_data(inner), ASN1_STRING_get0_data(inner) + ASN1_STRING_length(inner));
      write(root / "ct", "embedded_final_tls", tls);
      tls[0] = 2;  // validated without the issuer
      write(root / "ct", "embedded_final_tls_no_issuer", tls);
      ASN1_OCTET_STRING_free(inner);
      ok = true;
    }
  }
  X509_free(final_cert);
  std::printf("ct: %s\n", ok ? "3 seeds" : "no timestamp list in the final certificate");
  return ok;
}

Bytes unhex(const std::string &hex) {
  long len = 0;
  unsigned char *der = KORVANE_hexstr2buf(hex.c_str(), &len);
  Bytes out = der != nullptr ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  return out;
}

// Sized first and filled in place: an insert after a one-byte vector trips
// the optimiser's array-bounds warning on a copy it cannot see is sized.
Bytes with_choice(uint8_t choice, const Bytes &body) {
  Bytes out(body.size() + 1);
  out[0] = choice;
  std::copy(body.begin(), body.end(), out.begin() + 1);
  return out;
}

// Each request and response of the structure cases and of the independent
// authority's table, the latter's tokens too, each also with the
// signature check asked for.
bool ts(const fs::path &root) {
  int n = 0;
  for (const char *file : {"/ts/structures.txt", "/ts/verify_responses.txt"}) {
    for (const Block &b : read_blocks(std::string(QUORIX_VECTORS_DIR) + file)) {
      const std::string item = b.get("Item"), name = b.get("Name");
      const bool is_request = item == "TS_REQ" || (item.empty() && name == "request");
      const bool is_response = item == "TS_RESP" || (item.empty() && name != "request");
      if (!is_request && !is_response) continue;
      const Bytes der = unhex(b.get("Der"));
      const uint8_t kind = is_request ? 0 : 1;
      write(root / "ts", name + "_" + std::to_string(n++), with_choice(kind | 4, der));
      write(root / "ts", name + "_" + std::to_string(n++), with_choice(kind, der));
      if (!is_response) continue;
      const unsigned char *p = der.data();
      TS_RESP *resp = d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size()));
      PKCS7 *token = resp != nullptr ? TS_RESP_get_token(resp) : nullptr;
      unsigned char *tok = nullptr;
      const int len = token != nullptr ? i2d_PKCS7(token, &tok) : -1;
      if (len > 0) write(root / "ts", name + "_token_" + std::to_string(n++), with_choice(2 | 4, Bytes(tok, tok + len)));
      KRVN_free(tok);
      TS_RESP_free(resp);
    }
  }
  std::printf("ts: %d seeds\n", n);
  return n > 0;
}

Bytes file_bytes(const std::string &path) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/" + path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A request made here for the leaf, the other leaf and a stranger's serial
// under the CA, with a nonce, signed by the leaf when asked.
Bytes made_request(bool sign) {
  X509 *ca = qfuzz::vector_cert("ocsp/ca_cert.pem");
  X509 *leaf = qfuzz::vector_cert("ocsp/leaf_cert.pem");
  X509 *other = qfuzz::vector_cert("ocsp/other_cert.pem");
  OCSP_REQUEST *req = OCSP_REQUEST_new();
  OCSP_request_add0_id(req, OCSP_cert_to_id(nullptr, leaf, ca));
  OCSP_request_add0_id(req, OCSP_cert_to_id(EVP_sha256(), other, ca));
  OCSP_request_add0_id(req, OCSP_cert_to_id(nullptr, ca, ca));
  unsigned char nonce[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  OCSP_request_add1_nonce(req, nonce, sizeof nonce);
  if (sign) {
    EVP_PKEY *key = qfuzz::vector_key("ocsp/leaf_key.pem");
    OCSP_request_sign(req, leaf, key, EVP_sha256(), nullptr, 0);
    EVP_PKEY_free(key);
  }
  unsigned char *der = nullptr;
  const int len = i2d_OCSP_REQUEST(req, &der);
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  OCSP_REQUEST_free(req);
  X509_free(ca);
  X509_free(leaf);
  X509_free(other);
  return out;
}

// The requests of the structure cases and ocsptool's, and two made here,
// each under every choice of signing flags.
bool ocsp_responder(const fs::path &root) {
  std::vector<std::pair<std::string, Bytes>> requests;
  for (const Block &b : read_blocks(std::string(QUORIX_VECTORS_DIR) + "/ocsp/structures.txt"))
    if (b.get("Item") == "OCSP_REQUEST") requests.emplace_back(b.get("Name"), unhex(b.get("Der")));
  requests.emplace_back("ocsptool_request", file_bytes("ocsp/ocsptool_request.der"));
  requests.emplace_back("made_plain", made_request(false));
  requests.emplace_back("made_signed", made_request(true));
  int n = 0;
  for (const auto &[name, der] : requests) {
    if (der.empty()) {
      std::fprintf(stderr, "ocsp_responder: %s is empty\n", name.c_str());
      return false;
    }
    for (uint8_t flags = 0; flags < 4; flags++, n++)
      write(root / "ocsp_responder", name + "_" + std::to_string(flags), with_choice(flags, der));
  }
  std::printf("ocsp_responder: %d seeds\n", n);
  return true;
}

Bytes cmp_der(KRVN_CMP_MSG *msg) {
  unsigned char *der = nullptr;
  const int len = msg != nullptr ? i2d_KRVN_CMP_MSG(msg, &der) : -1;
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  KRVN_CMP_MSG_free(msg);
  return out;
}

// Every message of the CMP vectors, and requests of each kind made here
// by a client protecting them with the server's secret, each under a few
// of the target's option bytes (unprotected accepted; then each answer of
// the back end with implicit confirmation).
bool cmp_server(const fs::path &root) {
  std::vector<std::pair<std::string, Bytes>> msgs;
  for (const Block &b : read_blocks(std::string(QUORIX_VECTORS_DIR) + "/cmp/messages.txt")) {
    std::string name = b.get("Name");
    for (char &c : name)
      if (c == ' ') c = '_';
    msgs.emplace_back(name, unhex(b.get("Der")));
  }
  KRVN_CMP_CTX *ctx = KRVN_CMP_CTX_new(nullptr, nullptr);
  static const unsigned char kSecret[] = "insta";
  X509_NAME *subject = X509_NAME_new();
  X509_NAME_add_entry_by_NID(subject, 13, MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Fuzz Client"), -1,
                             -1, 0);
  X509 *ee = qfuzz::vector_der_cert("cmp/pki/ee_cert.der");
  X509 *ra = qfuzz::vector_der_cert("cmp/pki/ra_cert.der");
  KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1);
  KRVN_CMP_CTX_set1_referenceValue(ctx, reinterpret_cast<const unsigned char *>("fuzz"), 4);
  KRVN_CMP_CTX_set1_subjectName(ctx, subject);
  KRVN_CMP_CTX_set1_recipient(ctx, X509_get0_subject_name(ra));
  KRVN_CMP_CTX_set0_newPkey(ctx, 1, qfuzz::vector_der_key("cmp/pki/ee_key.der"));
  KRVN_CMP_CTX_set1_oldCert(ctx, ee);
  msgs.emplace_back("made_ir", cmp_der(krvn_cmp_certreq_new(ctx, KRVN_CMP_PKIBODY_IR, nullptr)));
  msgs.emplace_back("made_cr", cmp_der(krvn_cmp_certreq_new(ctx, KRVN_CMP_PKIBODY_CR, nullptr)));
  msgs.emplace_back("made_kur", cmp_der(krvn_cmp_certreq_new(ctx, KRVN_CMP_PKIBODY_KUR, nullptr)));
  msgs.emplace_back("made_rr", cmp_der(krvn_cmp_rr_new(ctx)));
  msgs.emplace_back("made_genm", cmp_der(krvn_cmp_genm_new(ctx)));
  msgs.emplace_back("made_certConf", cmp_der(krvn_cmp_certConf_new(ctx, 0, 0, nullptr)));
  msgs.emplace_back("made_pollReq", cmp_der(krvn_cmp_pollReq_new(ctx, 0)));
  X509_NAME_free(subject);
  X509_free(ee);
  X509_free(ra);
  KRVN_CMP_CTX_free(ctx);
  int n = 0;
  for (const auto &[name, der] : msgs) {
    if (der.empty()) {
      std::printf("cmp_server: %s not made\n", name.c_str());
      continue;
    }
    for (const uint8_t options : {0x01, 0x00, 0x12, 0x22, 0x32}) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "_%02x", options);
      write(root / "cmp_server", name + suffix, with_choice(options, der));
      n++;
    }
  }
  std::printf("cmp_server: %d seeds\n", n);
  return n > 0;
}

// Each hand-built first datagram of the listening tests alone, and the
// first one without a cookie followed by each one with the right cookie.
bool dtls_listen(const fs::path &root) {
  const auto blocks = read_blocks(std::string(QUORIX_VECTORS_DIR) + "/ssl/dtls/listen_client_hellos.txt");
  Bytes first;
  int n = 0;
  for (const Block &b : blocks) {
    const uint8_t choice = b.get("Method") == "1.2" ? 1 : 0;
    const Bytes datagram = unhex(b.get("Datagram"));
    Bytes input{choice};
    add_part(input, datagram);
    write(root / "dtls_listen", "datagram_" + std::to_string(n++), input);
    if (first.empty()) first = datagram;
    if (b.get("Result") != "1") continue;
    Bytes two{choice};
    add_part(two, first);
    add_part(two, datagram);
    write(root / "dtls_listen", "answered_then_" + std::to_string(n++), two);
  }
  std::printf("dtls_listen: %d seeds\n", n);
  return n > 0;
}

// Each command of the configuration-command tests under its form, role
// and flags, those of its target and method, and all of the file form's
// commands together.
bool ssl_conf(const fs::path &root) {
  int n = 0;
  for (const Block &b : read_blocks(std::string(QUORIX_VECTORS_DIR) + "/ssl/conf/commands.txt")) {
    const std::string role = b.get("Role");
    uint8_t choice = b.get("Form") == "file" ? 1 : 0;
    if (role == "client" || role == "both") choice |= 2;
    if (role == "server" || role == "both") choice |= 4;
    if (const std::string flags = b.get("Flags"); !flags.empty()) choice |= std::stoi(flags, nullptr, 16) >> 1 & 0x18;
    if (b.get("Target") == "ssl") choice |= 0x20;
    if (b.get("Method") == "dtls") choice |= 0x40;
    Bytes input{choice};
    const std::string name = b.get("Name"), value = b.get("Value");
    const bool has_value = std::any_of(b.fields.begin(), b.fields.end(), [](const auto &f) { return f.first == "Value"; });
    add_part(input, Bytes(name.begin(), name.end()));
    if (has_value) add_part(input, Bytes(value.begin(), value.end()));
    write(root / "ssl_conf", "command_" + std::to_string(n++), input);
  }
  std::printf("ssl_conf: %d seeds\n", n);
  return n > 0;
}

Bytes cms_bytes(CMS_ContentInfo *cms) {
  unsigned char *der = nullptr;
  const int len = cms != nullptr ? i2d_CMS_ContentInfo(cms, &der) : -1;
  Bytes out = len > 0 ? Bytes(der, der + len) : Bytes();
  KRVN_free(der);
  CMS_ContentInfo_free(cms);
  return out;
}

// An enveloped message over the content with the recipients add() gives.
template <typename Add>
Bytes enveloped(Add add) {
  static const char kContent[] = "The content of an enveloped fuzz seed.\n";
  BIO *in = BIO_new_mem_buf(kContent, sizeof kContent - 1);
  CMS_ContentInfo *cms = CMS_encrypt(nullptr, in, EVP_aes_128_cbc(), CMS_BINARY | CMS_PARTIAL);
  BIO_free(in);
  if (cms == nullptr || !add(cms)) {
    CMS_ContentInfo_free(cms);
    return {};
  }
  in = BIO_new_mem_buf(kContent, sizeof kContent - 1);
  const bool ok = CMS_final(cms, in, nullptr, CMS_BINARY) == 1;
  BIO_free(in);
  if (!ok) {
    CMS_ContentInfo_free(cms);
    return {};
  }
  return cms_bytes(cms);
}

// The independent peers' messages of the PKCS#7 and key-agreement vectors
// and messages made here for each kind of recipient of the target's key
// set, each under the openings that fit it.
bool cms_decrypt(const fs::path &root) {
  X509 *rsa = qfuzz::vector_der_cert("pkcs7/signer_cert.der");
  X509 *p256 = qfuzz::vector_der_cert("cms/kari/p256_cert.der");
  X509 *dh = qfuzz::vector_der_cert("cms/kari/dh_cert.der");
  std::vector<std::pair<std::string, Bytes>> msgs;
  msgs.emplace_back("python_enveloped", file_bytes("pkcs7/python_enveloped.der"));
  msgs.emplace_back("python_oaep", file_bytes("pkcs7/python_oaep.der"));
  msgs.emplace_back("python_ecdh_p256", file_bytes("cms/kari/python_ecdh_p256.der"));
  msgs.emplace_back("python_ecdh_p384", file_bytes("cms/kari/python_ecdh_p384.der"));
  msgs.emplace_back("python_dh", file_bytes("cms/kari/python_dh.der"));
  msgs.emplace_back("made_ktri_kari", enveloped([&](CMS_ContentInfo *cms) {
    return CMS_add1_recipient_cert(cms, rsa, 0) != nullptr && CMS_add1_recipient_cert(cms, p256, 0) != nullptr &&
           CMS_add1_recipient_cert(cms, dh, 0) != nullptr;
  }));
  msgs.emplace_back("made_kek", enveloped([](CMS_ContentInfo *cms) {
    static const unsigned char kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    unsigned char *key = static_cast<unsigned char *>(KRVN_memdup(kKey, sizeof kKey));
    unsigned char *id = static_cast<unsigned char *>(KRVN_memdup("fuzz-kek", 8));
    return CMS_add0_recipient_key(cms, 0, key, sizeof kKey, id, 8, nullptr, nullptr, nullptr) != nullptr;
  }));
  msgs.emplace_back("made_pwri", enveloped([](CMS_ContentInfo *cms) {
    unsigned char *pass = static_cast<unsigned char *>(KRVN_memdup("Sesame-Passphrase", 17));
    return CMS_add0_recipient_password(cms, 1, 0, 0, pass, 17, nullptr) != nullptr;
  }));
  {
    KORVANE_STACK_OF(X509) *to = sk_X509_new_null();
    sk_X509_push(to, rsa);
    static const char kContent[] = "PKCS#7 enveloped fuzz seed\n";
    BIO *in = BIO_new_mem_buf(kContent, sizeof kContent - 1);
    PKCS7 *p7 = PKCS7_encrypt(to, in, EVP_aes_128_cbc(), PKCS7_BINARY);
    unsigned char *der = nullptr;
    const int len = p7 != nullptr ? i2d_PKCS7(p7, &der) : -1;
    msgs.emplace_back("made_pkcs7", len > 0 ? Bytes(der, der + len) : Bytes());
    KRVN_free(der);
    PKCS7_free(p7);
    BIO_free(in);
    sk_X509_free(to);
  }
  X509_free(rsa);
  X509_free(p256);
  X509_free(dh);
  int n = 0;
  for (const auto &[name, der] : msgs) {
    if (der.empty()) {
      std::fprintf(stderr, "cms_decrypt: %s not made\n", name.c_str());
      return false;
    }
    // PKCS#7 and CMS with the RSA key, with and without its certificate;
    // CMS with the P-256, DH and P-384 keys; the key-encryption key; the
    // password.
    for (const uint8_t choice : {0x10, 0x00, 0x11, 0x01, 0x15, 0x19, 0x1d, 0x05, 0x02, 0x03, 0x31}) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "_%02x", choice);
      write(root / "cms_decrypt", name + suffix, with_choice(choice, der));
      n++;
    }
  }
  std::printf("cms_decrypt: %d seeds\n", n);
  return true;
}

// Signed keys and challenges made here with the Ed25519 and P-256 keys of
// the PEM key vectors, in Base64 and in DER.
bool spkac(const fs::path &root) {
  int n = 0;
  for (const char *path : {"pem_keys/ed25519.pem", "pem_keys/p256.pem"}) {
    EVP_PKEY *key = qfuzz::vector_key(path);
    NETSCAPE_SPKI *spki = NETSCAPE_SPKI_new();
    const bool ok = spki != nullptr && NETSCAPE_SPKI_set_pubkey(spki, key) == 1 &&
                    ASN1_STRING_set(spki->spkac->challenge, "fuzz challenge", -1) == 1 &&
                    NETSCAPE_SPKI_sign(spki, key, EVP_PKEY_is_a(key, "ED25519") ? nullptr : EVP_sha256()) > 0;
    if (ok) {
      char *b64 = NETSCAPE_SPKI_b64_encode(spki);
      unsigned char *der = nullptr;
      const int len = i2d_NETSCAPE_SPKI(spki, &der);
      if (b64 != nullptr) write(root / "spkac", std::to_string(n++) + "_b64", with_choice(0, Bytes(b64, b64 + std::strlen(b64))));
      if (len > 0) write(root / "spkac", std::to_string(n++) + "_der", with_choice(1, Bytes(der, der + len)));
      KRVN_free(b64);
      KRVN_free(der);
    }
    NETSCAPE_SPKI_free(spki);
    EVP_PKEY_free(key);
  }
  std::printf("spkac: %d seeds\n", n);
  return n == 4;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path root(argv[1]);
  const bool ok = name_constraints(root) && ct(root) && ts(root) && ocsp_responder(root) && cmp_server(root) && dtls_listen(root) && ssl_conf(root) && cms_decrypt(root) && spkac(root);
  return ok ? 0 : 1;
}
