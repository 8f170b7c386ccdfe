/*
 * Looks up brotli-compressed assets by path and decompresses them afresh on each request. serve()
 * drops the query and fragment, asks find() for the path and turns the result into a status, a
 * MIME type and a body. A path that is not in the table gets the index page with status 200, so
 * 404 is left for a table without that page.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kMimeTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

constexpr std::string_view kDocument = "/index.html";

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const auto ext = path.substr(dot);
  for (const auto& [suffix, mime] : kMimeTypes) {
    // The path's side alone is lower-cased, so suffixes in the table must be lower case. Lengths
    // are compared too, which keeps ".js" from matching ".json".
    if (std::equal(ext.begin(), ext.end(), suffix.begin(), suffix.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
      return mime;
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data, std::size_t size) {
  std::string out(size, '\0');
  std::size_t decoded = size;
  const auto result =
      BrotliDecoderDecompress(data.size(), data.data(), &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  // The size must be exact: longer data does not fit the buffer and fails, shorter data leaves
  // decoded below size.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return std::nullopt;
  return out;
}

const Asset* AssetTable::find(std::string_view path) const {
  const auto it = std::find_if(assets_.begin(), assets_.end(), [&](const Asset& a) { return a.path == path; });
  return it == assets_.end() ? nullptr : &*it;
}

std::optional<std::string> AssetTable::read(std::string_view path) const {
  const Asset* asset = find(path);
  if (!asset) return std::nullopt;
  return brotli_decompress(asset->compressed, asset->size);
}

AssetResponse AssetTable::serve(std::string_view path) const {
  path = path.substr(0, path.find_first_of("?#"));
  const Asset* asset = path.empty() ? nullptr : find(path);
  // An empty path, such as what "?x" leaves, takes this fallback too.
  if (!asset) asset = find(kDocument);
  if (!asset) return {404, "text/plain; charset=utf-8", "not found"};
  auto body = brotli_decompress(asset->compressed, asset->size);
  if (!body) return {500, "text/plain; charset=utf-8", "damaged file: " + std::string(asset->path)};
  return {200, asset->mime, std::move(*body)};
}

}  // namespace shell
