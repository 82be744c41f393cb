// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// libcrypto's EVP_MD_CTX, kept out of this interface.
struct evp_md_ctx_st;

namespace tempovik {

// SHA-256 through libcrypto, which uses the processor's SHA instructions where it has them:
// the one implementation behind every seal, audit entry and export hash, so that a digest
// written by one part is the digest any other part computes of the same bytes.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(std::string_view bytes);
  // The digest of every byte added, in 64 lowercase hex digits; the hash then starts again.
  std::string HexDigest();

  static std::string HexOf(std::string_view bytes);

 private:
  void Start();

  evp_md_ctx_st* context_;
};

}  // namespace tempovik
