// SPDX-License-Identifier: GPL-3.0-or-later
// Seals, audit entries and export hashes already in archives were written with Qt's SHA-256:
// libcrypto's must give the very same digests, or none of them would verify again.
#include "qt/sha256.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

// The test vectors of FIPS 180-2's examples, and the empty message.
const struct KnownDigest {
  std::string message;
  const char* digest;
} kKnownDigests[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, KnownMessagesGiveTheirPublishedDigestsWholeOrInPieces) {
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.message.substr(0, 16));
    EXPECT_EQ(Sha256::HexOf(known.message), known.digest);
    EXPECT_EQ(SqlAuditTrail::Sha256Hex(known.message), known.digest);
    // Pieces of 7 bytes never line up with the 64-byte blocks.
    Sha256 hash;
    for (std::size_t at = 0; at < known.message.size(); at += 7) {
      hash.Add(std::string_view(known.message).substr(at, 7));
    }
    EXPECT_EQ(hash.HexDigest(), known.digest);
    // The digest starts the hash again.
    EXPECT_EQ(hash.HexDigest(), kKnownDigests[0].digest);
  }
}

// Every length around the block and padding boundaries, split at every third byte and whole,
// beside Qt's SHA-256 that wrote the digests already kept.
TEST(Sha256Test, EveryLengthAroundTheBlockBoundariesGivesQtsDigest) {
  std::string message;
  for (int length = 0; length <= 200; ++length) {
    const std::string expected =
        QCryptographicHash::hash(QByteArrayView(message.data(), length), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    EXPECT_EQ(Sha256::HexOf(message), expected) << length << " bytes";
    Sha256 split;
    const std::size_t cut = message.size() / 3;
    split.Add(std::string_view(message).substr(0, cut));
    split.Add(std::string_view(message).substr(cut));
    EXPECT_EQ(split.HexDigest(), expected) << length << " bytes cut at " << cut;
    message.push_back(static_cast<char>(0xA7 + length * 31));
  }
}

TEST(Sha256Test, AFileIsHashedAsItsBytesAndAnUnreadableOneIsNamed) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  // Larger than one piece read at a time.
  const QString path = directory.filePath("export.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(QByteArray(1'000'000, 'a')), 1'000'000);
  file.close();
  const Result<std::string> digest = FileSha256Hex(path);
  ASSERT_TRUE(digest.ok()) << digest.error();
  EXPECT_EQ(digest.value(), kKnownDigests[3].digest);

  const QString missing = directory.filePath("gone.csv");
  const Result<std::string> unread = FileSha256Hex(missing);
  ASSERT_FALSE(unread.ok());
  EXPECT_NE(unread.error().find(missing.toStdString()), std::string::npos) << unread.error();
}

}  // namespace
}  // namespace tempovik
