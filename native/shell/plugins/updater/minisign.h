#pragma once

// Signed packages in the minisign format. A public key file is an untrusted comment line and
// base64 of "Ed" + key id (8 bytes) + Ed25519 key (32 bytes). A signature file is an untrusted
// comment line, base64 of algorithm (2) + key id (8) + signature (64), a "trusted comment: "
// line, and base64 of a global signature over signature ‖ trusted comment. Only the hashed
// form ("ED": the signature covers BLAKE2b-512 of the file) is accepted: the legacy form signs
// the whole file in memory and no current signer writes it by default.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace shell::updater::minisign {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

struct Error {
  std::string text;
};

// A value, or why it cannot be had.
template <typename T>
using Parsed = std::variant<T, Error>;

// The key as configured: base64 of the public key file, the file's text itself, or its key
// line alone.
Parsed<PublicKey> parse_public_key(std::string_view text);

// The signature as an update manifest carries it: the signature file's text, or base64 of it.
Parsed<Signature> parse_signature(std::string_view text);

// Nothing when `signature` was made by `key` over the file with this hash, its trusted
// comment included; else why not.
std::optional<std::string> verify(const PublicKey& key, const Signature& signature,
                                  const std::array<unsigned char, 64>& file_hash);

// The hash of the file at `path`, or why it cannot be read.
Parsed<std::array<unsigned char, 64>> hash_file(const std::string& path);

// The version a trusted comment names: "version:<semantic version>" among fields of the form
// name:value separated by spaces or tabs, each name once.
Parsed<std::string> signed_version(std::string_view trusted_comment);

}  // namespace shell::updater::minisign
