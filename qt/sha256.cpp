// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sha256.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <array>
#include <new>
#include <stdexcept>
#include <string>

namespace tempovik {
namespace {

// libcrypto fails these only without memory or without its SHA-256 (a broken install); a
// digest that was never computed must not pass for one.
void Require(int status, const char* what) {
  if (status != 1) throw std::runtime_error(std::string("libcrypto's SHA-256: ") + what);
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) throw std::bad_alloc();
  Start();
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Start() {
  Require(EVP_DigestInit_ex(context_, EVP_sha256(), nullptr), "cannot start a digest");
}

void Sha256::Add(std::string_view bytes) {
  Require(EVP_DigestUpdate(context_, bytes.data(), bytes.size()), "cannot add bytes");
}

std::string Sha256::HexDigest() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(context_, digest.data(), &length), "cannot finish a digest");
  Start();
  return QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()),
                                 static_cast<qsizetype>(length))
      .toHex()
      .toStdString();
}

std::string Sha256::HexOf(std::string_view bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return hash.HexDigest();
}

}  // namespace tempovik
