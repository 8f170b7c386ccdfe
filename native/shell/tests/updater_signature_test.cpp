// Package signatures: keys and signatures made by the minisign tool at test time, then
// checked against every way a package or its signature can be wrong.

#include <glib.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "../plugins/updater/minisign.h"
#include "shell/testing/temp_folder.h"

namespace shell::updater::minisign {
namespace {

namespace fs = std::filesystem;
using shell::testing::read_file;
using shell::testing::TempFolder;

// Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
// so the content is on disk before a tool or hash_file reads it.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Runs a tool found through PATH with its output discarded, and returns true only if it started
// and exited with status zero. The status is looked at only after a successful start, since it is
// not set otherwise.
bool run(std::vector<std::string> argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The spawn call wants a null-terminated array of writable pointers. These point into argv,
  // which is taken by value and must not change while they are in use.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  gint status = 0;
  const bool ran = g_spawn_sync(
      nullptr, args.data(), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, nullptr, nullptr, &status, nullptr);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

std::string base64(const std::string& text) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  // The text is copied into the string first, because the buffer from GLib has to be freed with
  // g_free.
  std::string out = encoded;
  g_free(encoded);
  return out;
}

// Gives the error text of a failed parse, or an empty string when parsing succeeded, so success
// and failure can be compared in one expectation.
template <typename T>
std::string error_text(const Parsed<T>& parsed) {
  const auto* error = std::get_if<Error>(&parsed);
  return error ? error->text : std::string();
}

// Two keys, a package, and its signatures in the hashed and the legacy form.
class Signatures : public ::testing::Test {
protected:
  // Runs once for the whole suite, so the tests share these files and must write altered copies
  // under other names. The -W option makes keys without a password, which lets the tool run with
  // nobody to answer a prompt. If minisign is missing, the first assertion fails.
  static void SetUpTestSuite() {
    folder = new TempFolder;
    const fs::path& f = folder->path;
    ASSERT_TRUE(run({"minisign", "-G", "-W", "-f", "-p", f / "one.pub", "-s", f / "one.key"}));
    ASSERT_TRUE(run({"minisign", "-G", "-W", "-f", "-p", f / "two.pub", "-s", f / "two.key"}));
    write(f / "package.tar.gz", std::string(100000, 'p') + "end");
    ASSERT_TRUE(run({"minisign", "-S", "-s", f / "one.key", "-m", f / "package.tar.gz", "-x", f / "hashed.minisig",
                     "-t", "version:1.10.1 file:package.tar.gz"}));
    // The same package and key as above; -l alone asks for the legacy form, so its refusal later
    // cannot be blamed on content or key.
    ASSERT_TRUE(run({"minisign", "-S", "-l", "-s", f / "one.key", "-m", f / "package.tar.gz", "-x",
                     f / "legacy.minisig", "-t", "version:1.10.1 file:package.tar.gz"}));
  }
  static void TearDownTestSuite() { delete folder; }

  static std::string text(const char* name) { return read_file(folder->path / name).value_or(""); }
  static PublicKey key(const char* name) {
    // The key file is wrapped in base64 as a whole, comment line included, so each use of this
    // helper also covers that way of writing a key.
    const auto parsed = parse_public_key(base64(text(name)));
    EXPECT_EQ(error_text(parsed), "");
    return std::holds_alternative<PublicKey>(parsed) ? std::get<PublicKey>(parsed) : PublicKey{};
  }
  static std::array<unsigned char, 64> hash(const fs::path& file) {
    const auto parsed = hash_file(file);
    EXPECT_EQ(error_text(parsed), "");
    return std::holds_alternative<std::array<unsigned char, 64>>(parsed) ? std::get<0>(parsed)
                                                                         : std::array<unsigned char, 64>{};
  }
  // Nothing when the signature text checks out for the package file and the key.
  static std::string check(const std::string& signature_text, const PublicKey& with, const fs::path& file) {
    // A parse error is returned before the package is hashed. Otherwise verify has the last word,
    // and its missing error becomes the empty string.
    const auto signature = parse_signature(signature_text);
    if (const auto* error = std::get_if<Error>(&signature)) return error->text;
    return verify(with, std::get<Signature>(signature), hash(file)).value_or("");
  }

  static TempFolder* folder;
};

// A pointer, because the folder is to be created when the suite starts and removed when it ends,
// not during static initialization and exit.
TempFolder* Signatures::folder = nullptr;

TEST_F(Signatures, AGoodSignatureChecksOutInBothWritings) {
  const fs::path package = folder->path / "package.tar.gz";
  EXPECT_EQ(check(text("hashed.minisig"), key("one.pub"), package), "");
  EXPECT_EQ(check(base64(text("hashed.minisig")), key("one.pub"), package), "");
  const auto signature = parse_signature(text("hashed.minisig"));
  ASSERT_TRUE(std::holds_alternative<Signature>(signature));
  EXPECT_EQ(std::get<Signature>(signature).trusted_comment, "version:1.10.1 file:package.tar.gz");
}

TEST_F(Signatures, EveryAlteredPartIsRefused) {
  const fs::path package = folder->path / "package.tar.gz";
  const fs::path flipped = folder->path / "flipped.tar.gz";
  std::string bytes = text("package.tar.gz");
  // Flips a single bit and keeps the length, so only the content hash can tell the two packages
  // apart.
  bytes[5000] ^= 1;
  write(flipped, bytes);

  PublicKey impostor = key("two.pub");
  // With the ids alike the mismatch of names no longer stops the check, so the signature itself
  // has to fail. This shows that the id is not what a package is accepted on.
  impostor.key_id = key("one.pub").key_id;  // the right name on the wrong key

  std::string comment = text("hashed.minisig");
  // Replaces the 14 characters of "version:1.10.1" with as many others. The package and its own
  // signature stay untouched, so only the signature covering the trusted comment can reveal the
  // edit.
  comment.replace(comment.find("version:1.10.1"), 14, "version:1.10.2");

  struct Case {
    const char* name;
    std::string signature;
    PublicKey key;
    fs::path file;
    std::string error;
  };
  // Every row changes one thing from the good combination of hashed signature, first key and
  // original package. The legacy row is properly signed with the right key and refused for its
  // form alone.
  const std::vector<Case> cases = {
      {"another key", text("hashed.minisig"), key("two.pub"), package,
       "the package was signed with another key than the updater's"},
      {"another key under the same id", text("hashed.minisig"), impostor, package,
       "the package's signature does not match its content"},
      {"a flipped byte in the package", text("hashed.minisig"), key("one.pub"), flipped,
       "the package's signature does not match its content"},
      {"an edited trusted comment", comment, key("one.pub"), package,
       "the package signature's trusted comment does not match its signature"},
      {"the legacy form", text("legacy.minisig"), key("one.pub"), package,
       "the package is signed in minisign's legacy form, which is not accepted"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.signature, c.key, c.file), c.error) << c.name;
}

TEST(MinisignTexts, MalformedSignaturesAndKeysAreRefused) {
  // Two letters of algorithm and 72 more bytes make the 74 the parser expects, and the global
  // signature below has its 64. Parsing looks only at the shape; whether a signature matches is
  // left to verify.
  const std::string line = base64("ED" + std::string(72, '\0'));
  const std::string global = base64(std::string(64, '\0'));
  // Joins the four lines and ends the last with a newline, so appending "extra" below really makes
  // a fifth line.
  const auto sig = [&](const std::string& first, const std::string& second, const std::string& third,
                       const std::string& fourth) {
    return first + "\n" + second + "\n" + third + "\n" + fourth + "\n";
  };
  struct Case {
    std::string text;
    std::string error;
  };
  // Each text breaks one rule of the four-line form. "RUQ!" holds a character outside base64,
  // whereas the line cut to 60 characters decodes properly but gives only 45 of the 74 bytes.
  // Likewise "AAAA" is valid base64 for 3 bytes, not 64.
  const std::vector<Case> signatures = {
      {"", "the package signature is neither a minisign signature nor base64 of one"},
      {"c2ln", "the package signature is neither a minisign signature nor base64 of one"},
      {"untrusted comment: x\n" + line + "\n", "the package signature does not have four lines"},
      {sig("untrusted comment: x", line, "comment: version:1.0.0", global),
       "the package signature has no trusted comment"},
      {sig("untrusted comment: x", "RUQ!", "trusted comment: version:1.0.0", global),
       "the package signature's signature line is not 74 bytes of base64"},
      {sig("untrusted comment: x", line.substr(0, 60), "trusted comment: version:1.0.0", global),
       "the package signature's signature line is not 74 bytes of base64"},
      {sig("untrusted comment: x", base64("XY" + std::string(72, '\0')), "trusted comment: version:1.0.0", global),
       "the package signature uses an unknown algorithm"},
      {sig("untrusted comment: x", line, "trusted comment: version:1.0.0\x1b", global),
       "the package signature's trusted comment holds control characters"},
      {sig("untrusted comment: x", line, "trusted comment: version:1.0.0", "AAAA"),
       "the package signature's global signature is not 64 bytes of base64"},
      {sig("untrusted comment: x", line, "trusted comment: version:1.0.0", global) + "extra\n",
       "the package signature does not have four lines"},
  };
  for (const Case& c : signatures) EXPECT_EQ(error_text(parse_signature(c.text)), c.error) << c.text;
  // The same four lines unaltered do parse, which shows that the refusals above come from the part
  // each case changed.
  EXPECT_EQ(error_text(parse_signature(sig("untrusted comment: x", line, "trusted comment: version:1.0.0", global))),
            "");

  // Two letters and 40 bytes make the 42 of a key line. The case of the letters matters: a key
  // needs "Ed", and the "ED" accepted in a signature line is refused here.
  const std::string key_line = base64("Ed" + std::string(40, '\0'));
  const std::vector<Case> keys = {
      {"", "the update key is neither a minisign public key nor base64 of one"},
      {"untrusted comment: k\n", "the update key file does not have a comment line and a key line"},
      {"untrusted comment: k\nRWQ\n", "the update key's key line is not 42 bytes of base64"},
      {"untrusted comment: k\n" + base64("ED" + std::string(40, '\0')) + "\n", "the update key is not an Ed25519 key"},
  };
  for (const Case& c : keys) EXPECT_EQ(error_text(parse_public_key(c.text)), c.error) << c.text;
  // A key may be given as the bare key line, as the two-line file, or as base64 of that file.
  for (const std::string& good :
       {key_line, "untrusted comment: k\n" + key_line + "\n", base64("untrusted comment: k\n" + key_line + "\n")}) {
    EXPECT_EQ(error_text(parse_public_key(good)), "") << good;
  }
}

TEST(MinisignTexts, TheSignedVersionIsReadStrictly) {
  struct Case {
    const char* comment;
    std::string version;  // empty: refused with `error`
    std::string error;
  };
  // Fields are split at single spaces or tabs and may come in any order. Two spaces in a row leave
  // an empty field, so the whole comment is refused. A leading v is refused as well, though the
  // update check reads a manifest's v1.10.0+rebuilt without error. Naming version twice is an
  // error, so neither value is picked over the other.
  const std::vector<Case> cases = {
      {"version:1.10.1 file:sample-app-1.10.1.tar.gz", "1.10.1", ""},
      {"timestamp:1760000000\tfile:p.tar.gz\tversion:2.0.0-rc.1", "2.0.0-rc.1", ""},
      {"file:p.tar.gz", "", "the package's trusted comment names no version"},
      {"", "", "the package's trusted comment is not a list of name:value fields: "},
      {"version:1.10", "", "the package's signed version is not a semantic version: 1.10"},
      {"version:v1.10.1", "", "the package's signed version is not a semantic version: v1.10.1"},
      {"version:1.10.1 version:9.0.0", "", "the package's trusted comment names version twice"},
      {"version:1.10.1  file:p", "",
       "the package's trusted comment is not a list of name:value fields: version:1.10.1  file:p"},
      {"version 1.10.1", "", "the package's trusted comment is not a list of name:value fields: version 1.10.1"},
  };
  for (const Case& c : cases) {
    const auto read = signed_version(c.comment);
    if (c.version.empty()) {
      EXPECT_EQ(error_text(read), c.error) << c.comment;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.comment << ": " << error_text(read);
      EXPECT_EQ(std::get<std::string>(read), c.version);
    }
  }
}

}  // namespace
}  // namespace shell::updater::minisign
