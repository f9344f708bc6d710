// Writes every ASN.1 form the default provider's key encoders offer, for a
// key of each type, into a folder, with a manifest line per file, for
// check_encoder_forms.py to parse with an independent decoder.
//
// usage: encoder_forms FOLDER
//
// Each encoder row's output and structure is asked of every key of the row's
// type, with each selection (key pair, public key, parameters) in turn; what
// the encoders write is kept, with and without a cipher. Encrypted PEM
// blocks cannot be parsed without the key, so here each is read back with
// the passphrase and must give the plain block's DER. A public key's or
// parameters' block is encrypted under a passphrase the PEM layer asks for
// itself (the encoder's passphrase source is a private key's), so the
// program answers that prompt through the intuition stand-in. Output forms
// that are not ASN.1 (text, key BLOBs, PVK, the bare point) are left out.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/pem.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "platform/exec/exec.h"
#include "platform/intuition/intuition.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "tests/support/pkey_owners.h"

namespace {

constexpr char kPass[] = "forms-secret";

struct Sample {
  const char *name;  // file name stem and manifest key
  const char *type;  // key manager
  std::vector<std::pair<const char *, const char *>> text;
  std::vector<std::pair<const char *, int>> ints;
};

// One sample per key type, and the two that are forms of their own: an
// RSA-PSS key restricted to SHA-256 and a P-256 key with explicit
// parameters.
const std::vector<Sample> &samples() {
  static const std::vector<Sample> all = {
      {"rsa", "RSA", {}, {{"bits", 2048}}},
      {"rsa-pss", "RSA-PSS", {}, {{"bits", 2048}}},
      {"rsa-pss-restricted", "RSA-PSS", {{"digest", "SHA256"}, {"mgf1-digest", "SHA256"}}, {{"bits", 2048}, {"saltlen", 32}}},
      {"dh", "DH", {{"group", "ffdhe2048"}}, {}},
      {"dhx", "DHX", {{"group", "dh_2048_224"}}, {}},
      {"dsa", "DSA", {}, {{"pbits", 1024}, {"qbits", 160}}},
      {"p256", "EC", {{"group", "P-256"}}, {}},
      {"p384", "EC", {{"group", "P-384"}}, {}},
      {"p256-explicit", "EC", {{"group", "P-256"}, {"encoding", "explicit"}}, {}},
      {"sm2", "SM2", {}, {}},
      {"x25519", "X25519", {}, {}},
      {"x448", "X448", {}, {}},
      {"ed25519", "ED25519", {}, {}},
      {"ed448", "ED448", {}, {}},
  };
  return all;
}

void fail(const std::string &what) {
  std::fprintf(stderr, "encoder_forms: %s\n", what.c_str());
  ERR_print_errors_cb(
      [](const char *line, size_t len, void *) { return static_cast<int>(std::fwrite(line, 1, len, stderr)); }, nullptr);
}

// DSA's parameters are made first and the key from them; the others in one
// step.
EVP_PKEY *generate(const Sample &s) {
  std::vector<KRVN_PARAM> params;
  std::vector<std::string> texts;
  texts.reserve(s.text.size());
  for (const auto &[key, value] : s.text) {
    texts.emplace_back(value);
    params.push_back(KRVN_PARAM_construct_utf8_string(key, texts.back().data(), 0));
  }
  std::vector<int> ints;
  ints.reserve(s.ints.size());
  for (const auto &[key, value] : s.ints) {
    ints.push_back(value);
    params.push_back(KRVN_PARAM_construct_int(key, &ints.back()));
  }
  params.push_back(KRVN_PARAM_construct_end());
  const bool two_steps = std::strcmp(s.type, "DSA") == 0;
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, s.type, nullptr));
  EVP_PKEY *domain = nullptr;
  if (two_steps) {
    if (!ctx || EVP_PKEY_paramgen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_params(ctx.get(), params.data()) != 1 ||
        EVP_PKEY_generate(ctx.get(), &domain) != 1)
      return nullptr;
    ctx.reset(EVP_PKEY_CTX_new_from_pkey(nullptr, domain, nullptr));
    EVP_PKEY_free(domain);
  }
  EVP_PKEY *key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      (!two_steps && EVP_PKEY_CTX_set_params(ctx.get(), params.data()) != 1) ||
      EVP_PKEY_generate(ctx.get(), &key) != 1)
    return nullptr;
  return key;
}

// "output=der,structure=PrivateKeyInfo" → its value for `key`, or "".
std::string property(const char *props, const std::string &key) {
  const std::string p = props;
  const auto at = p.find(key + "=");
  if (at == std::string::npos) return {};
  const auto from = at + key.size() + 1;
  return p.substr(from, p.find(',', from) - from);
}

std::string first_name(const char *names) {
  const std::string n = names;
  return n.substr(0, n.find(':'));
}

struct Form {
  std::string output, structure;
  bool operator<(const Form &o) const { return output != o.output ? output < o.output : structure < o.structure; }
};

// The ASN.1 forms the rows offer per key type.
std::map<std::string, std::vector<Form>> forms_by_type() {
  std::map<std::string, std::vector<Form>> forms;
  for (const KRVN_ALGORITHM *row = krvn_default_encoder_algs; row->algorithm_names != nullptr; ++row) {
    Form f{property(row->property_definition, "output"), property(row->property_definition, "structure")};
    if ((f.output != "der" && f.output != "pem") || f.structure.empty()) continue;
    forms[first_name(row->algorithm_names)].push_back(f);
  }
  return forms;
}

struct Selection {
  const char *name;
  int bits;
} const kSelections[] = {{"keypair", KRVN_KEYMGMT_SELECT_KEYPAIR},
                         {"public", KRVN_KEYMGMT_SELECT_PUBLIC_KEY},
                         {"parameters", KRVN_KEYMGMT_SELECT_ALL_PARAMETERS}};

// The PEM layer's own prompt, on the opener's intuition.library: asked for
// a passphrase to encrypt with, it asks twice.
bool open_intuition() {
  ERR_clear_error();  // the implicit opener, which sets up exec
  Library *base = IExec->OpenLibrary(IExec, "intuition.library", 50);
  if (base == nullptr) return false;
  KRVN_G(IIntuition) = reinterpret_cast<IntuitionIFace *>(IExec->GetInterface(IExec, base, "main", 1, nullptr));
  return KRVN_G(IIntuition) != nullptr;
}

void answer_prompts() {
  qx_intuition_reset();
  qx_intuition_script_typed(1, kPass);
  qx_intuition_script_typed(1, kPass);
}

// What the encoders write of the key in this form, or nothing.
bool encode(const EVP_PKEY *key, int selection, const Form &f, bool encrypted, std::string *out) {
  if (encrypted) answer_prompts();
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(key, selection, f.output.c_str(), f.structure.c_str(), nullptr);
  bool ok = ctx != nullptr && KRVN_ENCODER_CTX_get_num_encoders(ctx) > 0;
  if (ok && encrypted)
    ok = KRVN_ENCODER_CTX_set_cipher(ctx, "AES-256-CBC", nullptr) == 1 &&
         KRVN_ENCODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char *>(kPass), sizeof kPass - 1) == 1;
  unsigned char *data = nullptr;
  size_t len = 0;
  ok = ok && KRVN_ENCODER_to_data(ctx, &data, &len) == 1;
  if (ok) out->assign(reinterpret_cast<char *>(data), len);
  KRVN_clear_free(data, len);
  KRVN_ENCODER_CTX_free(ctx);
  ERR_clear_error();
  return ok;
}

int give_pass(char *buf, int size, int, void *) {
  const int n = static_cast<int>(sizeof kPass - 1);
  if (size < n) return -1;
  std::memcpy(buf, kPass, static_cast<size_t>(n));
  return n;
}

// The DER inside a PEM block, decrypted with the passphrase if it is
// encrypted; empty when the block cannot be read.
std::string pem_body(const std::string &pem) {
  BIO *in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  unsigned char *data = nullptr;
  long len = 0;
  char *name = nullptr;
  std::string der;
  char *header = nullptr;
  if (in != nullptr && PEM_read_bio(in, &name, &header, &data, &len) == 1) {
    EVP_CIPHER_INFO cipher;
    if (PEM_get_EVP_CIPHER_INFO(header, &cipher) == 1 && PEM_do_header(&cipher, data, &len, give_pass, nullptr) == 1)
      der.assign(reinterpret_cast<char *>(data), static_cast<size_t>(len));
  }
  KRVN_free(name);
  KRVN_free(header);
  KRVN_free(data);
  BIO_free(in);
  return der;
}

bool write_file(const std::string &path, const std::string &bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: encoder_forms FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!open_intuition()) {
    fail("cannot open intuition.library");
    return 1;
  }
  std::ofstream manifest(folder + "/manifest.txt");
  const auto forms = forms_by_type();
  int bad = 0;
  for (const Sample &s : samples()) {
    qtest::Pkey key(generate(s));
    if (!key) {
      fail(std::string("cannot make a ") + s.name + " key");
      ++bad;
      continue;
    }
    const auto it = forms.find(s.type);
    if (it == forms.end()) {
      fail(std::string("no encoder rows for ") + s.type);
      ++bad;
      continue;
    }
    for (const Form &f : it->second)
      for (const Selection &sel : kSelections)
        for (const bool encrypted : {false, true}) {
          std::string bytes;
          if (!encode(key.get(), sel.bits, f, encrypted, &bytes)) continue;
          const std::string file = std::string(s.name) + "." + f.structure + "." + sel.name + (encrypted ? ".enc" : "") +
                                   "." + f.output;
          if (!write_file(folder + "/" + file, bytes)) {
            fail("cannot write " + file);
            return 1;
          }
          manifest << file << ' ' << s.name << ' ' << s.type << ' ' << f.output << ' ' << f.structure << ' '
                   << sel.name << ' ' << (encrypted ? "encrypted" : "plain") << '\n';
          // An encrypted PEM block holds, under the passphrase, what the
          // plain one does.
          std::string plain;
          if (encrypted && f.output == "pem" && bytes.find("Proc-Type: 4,ENCRYPTED") != std::string::npos &&
              (!encode(key.get(), sel.bits, f, false, &plain) || pem_body(bytes) != pem_body(plain) ||
               pem_body(plain).empty())) {
            fail(file + " does not decrypt to the plain block");
            ++bad;
          }
        }
  }
  return bad == 0 && manifest ? 0 : 1;
}
