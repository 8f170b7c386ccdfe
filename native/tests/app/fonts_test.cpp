// The pages' font written out for the web processes' font lookup: every font at a path named by
// its contents with its whole contents, what an earlier start left kept or cleared, and what
// could not be written named.

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/locale.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> pack(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string sha256(const std::string& text) {
  gchar* hex =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FontFiles : public ::testing::Test {
protected:
  // Larger than one write, with every byte value, as a font file is.
  const std::string regular = [] {
    std::string s;
    for (int i = 0; i < 300000; ++i) s.push_back(static_cast<char>((i * 131) & 0xff));
    return s;
  }();
  const std::string mono = "mono glyphs";
  const std::vector<std::uint8_t> regular_packed = pack(regular);
  const std::vector<std::uint8_t> mono_packed = pack(mono);
  const std::string regular_digest = sha256(regular);
  const std::string mono_digest = sha256(mono);
  std::vector<shell::Asset> assets{
      {"/Regular.ttf", "font/ttf", regular_packed, regular.size(), regular_digest},
      {"/Mono.ttf", "font/ttf", mono_packed, mono.size(), mono_digest},
  };
  shell::AssetTable table{assets};
  // A folder under the system's temporary folder, removed afterwards.
  const fs::path root = fs::temp_directory_path() / ("fonts-test-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());

  FontFiles() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~FontFiles() override { fs::remove_all(root); }
};

TEST_F(FontFiles, WritesEveryFontWholeIntoAPrivateFolder) {
  const std::string folder = root.string();
  const auto paths = font_file_paths(table, folder);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].starts_with(folder + "/fonts/Regular-") && paths[0].ends_with(".ttf")) << paths[0];
  EXPECT_TRUE(paths[1].starts_with(folder + "/fonts/Mono-") && paths[1].ends_with(".ttf")) << paths[1];
  EXPECT_TRUE(write_font_files(table, folder).empty());
  EXPECT_EQ(contents(paths[0]), regular);
  EXPECT_EQ(contents(paths[1]), mono);
  struct stat st {};
  ASSERT_EQ(stat((folder + "/fonts").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FontFiles, NamesEachFileByItsContents) {
  const std::string other = mono + ", another version";
  const std::vector<std::uint8_t> other_packed = pack(other);
  const std::string other_digest = sha256(other);
  std::vector<shell::Asset> changed{assets[0], {"/Mono.ttf", "font/ttf", other_packed, other.size(), other_digest}};
  const auto before = font_file_paths(table, root.string());
  const auto after = font_file_paths(shell::AssetTable{changed}, root.string());
  EXPECT_EQ(before[0], after[0]);
  EXPECT_NE(before[1], after[1]);
}

TEST_F(FontFiles, KeepsWhatAnEarlierStartWroteAndClearsTheRest) {
  const std::string folder = root.string();
  const auto paths = font_file_paths(table, folder);
  ASSERT_TRUE(write_font_files(table, folder).empty());
  // Whole files are kept as they are; a cut one is written again; other versions' go.
  const auto written = fs::last_write_time(paths[0]);
  fs::resize_file(paths[1], 3);
  std::ofstream(folder + "/fonts/Regular-0000000000000000.ttf") << "an earlier version";
  EXPECT_TRUE(write_font_files(table, folder).empty());
  EXPECT_EQ(fs::last_write_time(paths[0]), written);
  EXPECT_EQ(contents(paths[1]), mono);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder + "/fonts")) left.push_back(entry.path().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = paths;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(FontFiles, NamesWhatItCannotWrite) {
  // A damaged embedded copy, and a folder that cannot be made (a file stands in its place).
  const std::vector<std::uint8_t> junk{1, 2, 3};
  std::vector<shell::Asset> damaged{{"/Broken.ttf", "font/ttf", junk, 40, regular_digest}, assets[1]};
  const auto failed = write_font_files(shell::AssetTable{damaged}, root.string());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("the embedded copy is damaged"), std::string::npos);
  EXPECT_EQ(failed[0].find(root.string() + "/fonts/Broken-"), 0u);
  EXPECT_EQ(contents(font_file_paths(table, root.string())[1]), mono);

  const fs::path blocked = root / "blocked";
  std::ofstream(blocked) << "a file, not a folder";
  const auto none = write_font_files(table, blocked.string());
  ASSERT_EQ(none.size(), 2u);
  EXPECT_NE(none[0].find("the folder cannot be made"), std::string::npos);
}

// The names rest on the digest the build wrote beside each embedded file.
TEST(EmbeddedFiles, EachCarriesTheSha256OfItsContents) {
  ASSERT_FALSE(language_files().assets().empty());
  for (const auto& file : language_files().assets()) {
    const auto text = language_files().read(file.path);
    ASSERT_TRUE(text) << file.path;
    EXPECT_EQ(file.digest, sha256(*text)) << file.path;
  }
}

}  // namespace
}  // namespace zarevo
