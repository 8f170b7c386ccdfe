// Serving the embedded pages: files by path, the page document for every other path.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets.h"

namespace shell {
namespace {

// Checks how a table of Brotli-packed files answers page paths: which file, status and MIME type
// come back, and what happens when the stored bytes are damaged or no page document exists. pack
// compresses plain text in the test itself, and the fixture keeps that text beside its packed
// form, so a served body can be compared with the original. The fixture's members build on one
// another in declaration order, from text to packed bytes to assets to table.
std::vector<std::uint8_t> pack(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // Goes in as the room in the buffer and comes back as the bytes written, which the resize below
  // trims to.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class AssetsTest : public ::testing::Test {
protected:
  const std::string document = "<!doctype html><div id=root></div>";
  const std::string script = std::string(5000, 'x') + "console.log(1)";
  std::vector<std::uint8_t> packed_document = pack(document);
  std::vector<std::uint8_t> packed_script = pack(script);
  // Not a Brotli stream of the 10 bytes its entry announces, so reading it has to fail.
  std::vector<std::uint8_t> damaged = {1, 2, 3};
  std::vector<Asset> assets = {
      {"/index.html", mime_type_for("/index.html"), packed_document, document.size(), ""},
      {"/assets/main-abc.js", mime_type_for("/assets/main-abc.js"), packed_script, script.size(), ""},
      {"/broken.css", mime_type_for("/broken.css"), damaged, 10, ""},
  };
  // Has to stay last: it is built from assets, which in turn needs the packed vectors above.
  AssetTable table{assets};
};

TEST_F(AssetsTest, ServesFilesAndFallsBackToTheDocument) {
  struct Case {
    const char* path;
    int status;
    std::string_view mime;
    const std::string* body;
  };
  // A query or fragment is ignored in the lookup, so main-abc.js?v=1#x still finds the script.
  // Even a missing .png gets the document with status 200, not a 404.
  const Case cases[] = {
      {"/index.html", 200, "text/html; charset=utf-8", &document},
      {"/assets/main-abc.js", 200, "text/javascript; charset=utf-8", &script},
      {"/assets/main-abc.js?v=1#x", 200, "text/javascript; charset=utf-8", &script},
      {"/setting", 200, "text/html; charset=utf-8", &document},
      {"/", 200, "text/html; charset=utf-8", &document},
      {"", 200, "text/html; charset=utf-8", &document},
      {"/assets/missing.png", 200, "text/html; charset=utf-8", &document},
  };
  for (const auto& c : cases) {
    const auto r = table.serve(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.mime, c.mime) << c.path;
    EXPECT_EQ(r.body, *c.body) << c.path;
  }
}

TEST_F(AssetsTest, ADamagedFileIsAnErrorNotGarbage) {
  const auto r = table.serve("/broken.css");
  EXPECT_EQ(r.status, 500);
  EXPECT_FALSE(table.read("/broken.css"));
  // A size that does not match the stored one is damage too.
  EXPECT_FALSE(brotli_decompress(packed_script, script.size() - 1));
}

TEST_F(AssetsTest, WithoutADocumentUnknownPathsAreNotFound) {
  // Leaves out /index.html, so there is nothing to fall back to.
  const std::vector<Asset> only_script = {assets[1]};
  const AssetTable t{only_script};
  EXPECT_EQ(t.serve("/start").status, 404);
}

TEST(MimeTypes, ByExtensionCaseInsensitive) {
  // The extension counts only in the last path part: the dot in /dir.v1/file belongs to a folder,
  // so that file gets the generic type.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.woff2", "font/woff2"},
      {"/a.SVG", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/dir.v1/file", "application/octet-stream"},
      {"/noext", "application/octet-stream"},
      {"/a.json", "application/json"},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(mime_type_for(path), mime) << path;
}

}  // namespace
}  // namespace shell
