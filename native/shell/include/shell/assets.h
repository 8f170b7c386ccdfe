#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// One embedded file, stored Brotli-compressed.
struct Asset {
  std::string_view path;  // begins with "/"
  std::string_view mime;
  std::span<const std::uint8_t> compressed;
  std::size_t size = 0;  // once decompressed
  // SHA-256 of the file, in hex, worked out when it was embedded: names a version of it
  // without reading it.
  std::string_view digest;
};

struct AssetResponse {
  int status = 200;
  std::string_view mime;
  std::string body;
};

class AssetTable {
public:
  explicit AssetTable(std::span<const Asset> assets) : assets_(assets) {}

  const Asset* find(std::string_view path) const;
  std::optional<std::string> read(std::string_view path) const;
  // The file at `path` (query and fragment ignored); a path that is no file gets the page
  // document, so client-side routes load directly.
  AssetResponse serve(std::string_view path) const;
  std::span<const Asset> assets() const { return assets_; }

private:
  std::span<const Asset> assets_;
};

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data, std::size_t size);
std::string_view mime_type_for(std::string_view path);

}  // namespace shell
