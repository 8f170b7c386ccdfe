// The pages' font written out for the web processes' font lookup: every font at its path with
// its whole contents, an older file replaced, and what could not be written named.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/fonts.h"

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
  std::vector<shell::Asset> assets{
      {"/Regular.ttf", "font/ttf", regular_packed, regular.size()},
      {"/Mono.ttf", "font/ttf", mono_packed, mono.size()},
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
  ASSERT_EQ(paths, (std::vector<std::string>{folder + "/fonts/Regular.ttf", folder + "/fonts/Mono.ttf"}));
  EXPECT_TRUE(write_font_files(table, folder).empty());
  EXPECT_EQ(contents(paths[0]), regular);
  EXPECT_EQ(contents(paths[1]), mono);
  struct stat st {};
  ASSERT_EQ(stat((folder + "/fonts").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FontFiles, ReplacesWhatAnEarlierStartLeft) {
  const std::string folder = root.string();
  fs::create_directories(folder + "/fonts");
  std::ofstream(folder + "/fonts/Regular.ttf") << "an older, longer font file of another version";
  EXPECT_TRUE(write_font_files(table, folder).empty());
  EXPECT_EQ(contents(folder + "/fonts/Regular.ttf"), regular);
}

TEST_F(FontFiles, NamesWhatItCannotWrite) {
  // A damaged embedded copy, and a folder that cannot be made (a file stands in its place).
  const std::vector<std::uint8_t> junk{1, 2, 3};
  std::vector<shell::Asset> damaged{{"/Broken.ttf", "font/ttf", junk, 40}, assets[1]};
  const auto failed = write_font_files(shell::AssetTable{damaged}, root.string());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("Broken.ttf: the embedded copy is damaged"), std::string::npos);
  EXPECT_EQ(contents(root / "fonts" / "Mono.ttf"), mono);

  const fs::path blocked = root / "blocked";
  std::ofstream(blocked) << "a file, not a folder";
  const auto none = write_font_files(table, blocked.string());
  ASSERT_EQ(none.size(), 2u);
  EXPECT_NE(none[0].find("the folder cannot be made"), std::string::npos);
}

}  // namespace
}  // namespace zarevo
