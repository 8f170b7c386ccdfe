#pragma once

// Addresses on the hosted site, built from what pages and links hand us. Whatever comes from
// outside is joined to the web base and must still name the web base's scheme, host and port:
// a crafted path cannot lead a window or the sign-in redirect to another host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarevo {

inline constexpr std::string_view kLinkScheme = "zarevo-plus";
inline constexpr std::string_view kLinkHost = "app";

// The web base followed directly by `rest` ("" gives the web base itself), when the result
// parses and stays on the site; a rest starting "//" is refused too.
std::optional<std::string> site_address(std::string_view rest);

// The site address a link "zarevo-plus://app<rest>" stands for; none for any other link
// (another scheme or host, a user or port, or a rest that leaves the site).
std::optional<std::string> site_link_target(std::string_view link);

// Whether `url` is a page of the site itself: the same scheme and host as the web base,
// compared exactly (a look-alike or a sub-host is not).
bool is_site_page(std::string_view url);

// The site or one of its sub-hosts over https: where the site's own scripts may speak.
bool is_site_origin(std::string_view url);

// Where the site's own scripts run, as page script patterns: the web base's scheme and host,
// and its sub-hosts over https.
std::vector<std::string> site_script_patterns();

// The web base's sign-in page, sending the user on to `target` afterwards.
std::string sign_in_address(const std::string& target);

}  // namespace zarevo
