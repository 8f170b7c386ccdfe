/*
 * Parses minisign keys and signatures, hashes a package and checks the signature against that hash
 * with libsodium. The parsers turn text into fixed-size arrays, and verify takes those together
 * with the result of hash_file. signed_version reads the version out of the trusted comment; it
 * checks only the form, so its answer means something only after verify has passed. Public
 * functions that use libsodium go through sodium_ready first and report a failed start like their
 * other errors.
 */
#include "minisign.h"

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "shell/plugins/updater.h"

namespace shell::updater::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// This bounds a whole file given as base64 too, since file_text decodes that as a single line.
constexpr std::size_t kMaxLine = 8192;

// The static runs sodium_init once, even with several threads calling, and remembers a failure as
// well. A result of 1 means the library was already started, hence the test for >= 0.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Base64 with padding, nothing before or after it.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  if (text.empty() || text.size() > kMaxLine) return std::nullopt;
  // Base64 spends four characters on three bytes, so a buffer as long as the text is large enough:
  // 56 characters give 42 bytes.
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be skipped, so a space or line break ends the decoding. Given an end
  // pointer, libsodium can still answer 0 after stopping early; comparing that pointer with the
  // end of the text is what refuses trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a text, each without its "\n" (and "\r"); one final line break is allowed.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Only one break is dropped: "a\nb\n" gives two lines, "a\nb\n\n" gives three, the last one
  // empty, and so fails the callers' line counts. An empty text gives one empty line.
  if (text.ends_with('\n')) text.remove_suffix(1);
  for (;;) {
    const auto at = text.find('\n');
    std::string_view line = text.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) return lines;
    text.remove_prefix(at + 1);
  }
}

// Tabs pass because they may separate fields in a trusted comment. Bytes from 0x80 up pass too, so
// UTF-8 text is accepted; without the cast they would be negative where char is signed, and be
// refused.
bool printable(std::string_view text) {
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// The text itself when it is one of minisign's files, else the text its base64 stands for.
std::optional<std::string> file_text(std::string_view text) {
  if (text.starts_with(kUntrusted)) return std::string(text);
  // from_base64 refuses line breaks, and a value copied from a file often ends in one.
  std::string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.remove_suffix(1);
  const auto decoded = from_base64(trimmed);
  if (!decoded) return std::nullopt;
  std::string out(decoded->begin(), decoded->end());
  if (!out.starts_with(kUntrusted)) return std::nullopt;
  return out;
}

}  // namespace

Parsed<PublicKey> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return Error{"the signature library cannot start"};
  std::string_view key_line = text;
  // Declared out here because key_line may point into it until the key is decoded.
  std::string file;
  // The bytes "Ed" encode to "RW" and a third character that also depends on the key id, so two
  // characters are enough to tell a bare key line.
  if (!text.starts_with("RW")) {
    // Not the key line alone: the file, as text or as base64.
    const auto decoded = file_text(text);
    if (!decoded) return Error{"the update key is neither a minisign public key nor base64 of one"};
    file = *decoded;
    const auto lines = lines_of(file);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
      return Error{"the update key file does not have a comment line and a key line"};
    key_line = lines[1];
  }
  const auto bytes = from_base64(key_line);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42; the copies below rely on this size.
  if (!bytes || bytes->size() != 42) return Error{"the update key's key line is not 42 bytes of base64"};
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return Error{"the update key is not an Ed25519 key"};
  PublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

Parsed<Signature> parse_signature(std::string_view text) {
  if (!sodium_ready()) return Error{"the signature library cannot start"};
  const auto file = file_text(text);
  if (!file) return Error{"the package signature is neither a minisign signature nor base64 of one"};
  const auto lines = lines_of(*file);
  if (lines.size() != 4) return Error{"the package signature does not have four lines"};
  if (!lines[0].starts_with(kUntrusted)) return Error{"the package signature has no untrusted comment"};
  if (!lines[2].starts_with(kTrusted)) return Error{"the package signature has no trusted comment"};
  const auto signature = from_base64(lines[1]);
  // 2 + 8 + 64 bytes, which the copies into the fixed arrays rely on.
  if (!signature || signature->size() != 74)
    return Error{"the package signature's signature line is not 74 bytes of base64"};
  const std::string_view algorithm(reinterpret_cast<const char*>(signature->data()), 2);
  if (algorithm == "Ed") return Error{"the package is signed in minisign's legacy form, which is not accepted"};
  if (algorithm != "ED") return Error{"the package signature uses an unknown algorithm"};
  // With its prefix and line ending gone, this is the text the global signature covers. Trimming
  // or changing anything more would make verify fail.
  const std::string_view comment = lines[2].substr(kTrusted.size());
  if (!printable(comment)) return Error{"the package signature's trusted comment holds control characters"};
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != 64)
    return Error{"the package signature's global signature is not 64 bytes of base64"};
  Signature out;
  std::copy(signature->begin() + 2, signature->begin() + 10, out.key_id.begin());
  std::copy(signature->begin() + 10, signature->end(), out.signature.begin());
  out.trusted_comment = std::string(comment);
  std::copy(global->begin(), global->end(), out.global_signature.begin());
  return out;
}

std::optional<std::string> verify(const PublicKey& key, const Signature& signature,
                                  const std::array<unsigned char, 64>& file_hash) {
  if (!sodium_ready()) return "the signature library cannot start";
  // Key ids are plain labels: comparing them gives a clearer message, while the proof comes from
  // the signature checks below.
  if (key.key_id != signature.key_id) return "the package was signed with another key than the updater's";
  if (crypto_sign_verify_detached(signature.signature.data(), file_hash.data(), file_hash.size(), key.key.data()) !=
      0) {
    return "the package's signature does not match its content";
  }
  // The trusted comment is bound to the file's signature: neither can be swapped alone.
  std::vector<unsigned char> signed_comment(signature.signature.begin(), signature.signature.end());
  // The order matters: the global signature covers the 64 signature bytes followed directly by the
  // comment.
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return "the package signature's trusted comment does not match its signature";
  }
  return std::nullopt;
}

Parsed<std::array<unsigned char, 64>> hash_file(const std::string& path) {
  if (!sodium_ready()) return Error{"the signature library cannot start"};
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) return Error{"cannot read the package " + path};
  crypto_generichash_state state;
  // Unkeyed and 64 bytes long, as the signer computed it. The length is part of BLAKE2b's setup,
  // so a shorter hash would not be a prefix of this one.
  crypto_generichash_init(&state, nullptr, 0, 64);
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0) crypto_generichash_update(&state, buffer.data(), got);
    // A short read means the end or an error, and ferror below tells which. A file of exactly
    // 65536 bytes takes a second read that gets 0.
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) return Error{"cannot read the package " + path};
  std::array<unsigned char, 64> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

Parsed<std::string> signed_version(std::string_view comment) {
  std::optional<std::string> version;
  std::vector<std::string_view> names;
  std::size_t at = 0;
  // The <= lets a separator at the very end produce an empty field, which is refused: for "a:1 "
  // the second round starts at 4, the size. An empty comment is refused the same way. After the
  // last field, at becomes size + 1 and ends the loop.
  while (at <= comment.size()) {
    const auto end = comment.find_first_of(" \t", at);
    const std::string_view field = comment.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? comment.size() + 1 : end + 1;
    // The first colon splits the field, so a value may hold further colons.
    const auto colon = field.find(':');
    if (field.empty() || colon == 0 || colon == std::string_view::npos)
      return Error{"the package's trusted comment is not a list of name:value fields: " +
                   std::string(comment.substr(0, 128))};
    const std::string_view name = field.substr(0, colon);
    // Applies to unknown names as well; with two version fields it would be unclear which one was
    // meant.
    if (std::find(names.begin(), names.end(), name) != names.end())
      return Error{"the package's trusted comment names " + std::string(name) + " twice"};
    names.push_back(name);
    if (name == "version") {
      const std::string_view value = field.substr(colon + 1);
      // A leading "v" is refused whatever Version::parse makes of it, as the caller compares the
      // version as text: "1.4.0" passes, "v1.4.0" does not.
      if (value.starts_with('v') || !Version::parse(value))
        return Error{"the package's signed version is not a semantic version: " + std::string(value.substr(0, 64))};
      version = std::string(value);
    }
  }
  if (!version) return Error{"the package's trusted comment names no version"};
  return *version;
}

}  // namespace shell::updater::minisign
