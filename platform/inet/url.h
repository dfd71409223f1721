// Splitting of picture URLs into the parts an HTTP connection needs.
//
// The splitter takes the URL as written: nothing is escaped and dot segments stay, so the request
// target is exactly what the operator typed. Only the user information is percent-decoded, because
// the acquisition percent-encodes user names and passwords that contain "@", ":", "/" or "%".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace inet {

enum class Service { Unknown, Http, Https, Ftp };

struct UrlParts {
    Service service = Service::Unknown;
    std::string server;     // host name or address; brackets kept for IPv6 literals
    std::string object;     // path with query, "/" when the URL has none
    std::uint16_t port = 0; // the URL's port, else the scheme's default, 0 when unknown
    std::string userName;   // percent-decoded
    std::string password;   // percent-decoded
};

// Splits "scheme://[user[:password]@]host[:port][/path][?query]". A URL without "scheme://", with an
// empty host or with a port that is not a number from 0 to 65535 gives an empty server, which callers
// treat as "no server".
UrlParts SplitUrl(std::string_view url);

// The URL with a non-empty password in its user information shown as "***", for every text that
// shows or stores a URL for people to read.
std::string MaskUrlPassword(std::string_view url);

// Decodes "%XX" escapes; a "%" that does not start a valid escape is kept as it stands.
std::string PercentDecode(std::string_view text);

} // namespace inet
