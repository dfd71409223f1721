#include "platform/inet/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace inet {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

struct Scheme {
    std::string_view name;
    Service service;
    std::uint16_t defaultPort;
};

constexpr Scheme kSchemes[] = {
    {"http", Service::Http, 80},
    {"https", Service::Https, 443},
    {"ftp", Service::Ftp, 21},
};

// Splits "host[:port]" (host may be a bracketed IPv6 literal). Returns false for a bad port.
bool SplitHostPort(std::string_view hostPort, UrlParts& parts)
{
    std::size_t hostEnd = hostPort.size();
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        hostEnd = close + 1;
        if (hostEnd < hostPort.size() && hostPort[hostEnd] != ':') return false;
    } else {
        hostEnd = std::min(hostPort.rfind(':'), hostPort.size());
    }
    parts.server = std::string(hostPort.substr(0, hostEnd));
    if (hostEnd == hostPort.size()) return true;

    const std::string_view digits = hostPort.substr(hostEnd + 1);
    if (digits.empty()) return true; // "host:" keeps the default port
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF) return false;
    parts.port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The authority of "scheme://authority/..." and where it starts; empty when there is no "://".
static std::pair<std::string_view, std::size_t> Authority(std::string_view url)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return {{}, std::string_view::npos};
    const std::size_t start = schemeEnd + 3;
    const std::string_view rest = url.substr(start);
    return {rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size())), start};
}

// Where the user information of a URL as people write it would end: the last "@" of the authority.
// The authority follows "scheme://" or "//", or starts the text when there is neither (a camera
// address written without its scheme, "admin:secret@camera/image.jpg"). When the authority holds a
// ":" that starts no port, a "/" must belong to a password written without escapes, and the user
// information runs on to the last "@" before the query.
static std::pair<std::size_t, std::size_t> UserInfoSpan(std::string_view url)
{
    constexpr auto npos = std::string_view::npos;
    std::size_t start = 0;
    const std::size_t scheme = url.find("://");
    if (scheme != npos && scheme < url.find_first_of("/?#@"))
        start = scheme + 3;
    else if (url.starts_with("//"))
        start = 2;
    const std::string_view rest = url.substr(start);
    const std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    std::size_t at = authority.rfind('@');
    if (at == npos) {
        const std::size_t colon = authority.find(':');
        const std::string_view afterColon = colon == npos ? std::string_view() : authority.substr(colon + 1);
        const bool startsAPort = std::ranges::all_of(afterColon, [](char c) { return c >= '0' && c <= '9'; });
        if (colon == npos || startsAPort) return {start, npos};
        at = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size())).rfind('@');
        if (at == npos) return {start, npos};
    }
    return {start, start + at};
}

std::string MaskUrlPassword(std::string_view url)
{
    const auto [start, at] = UserInfoSpan(url);
    if (at == std::string_view::npos) return std::string(url);
    const std::size_t colon = url.substr(start, at - start).find(':');
    if (colon == std::string_view::npos || start + colon + 1 == at) return std::string(url);
    std::string masked(url);
    masked.replace(start + colon + 1, at - start - colon - 1, "***");
    return masked;
}

UrlParts SplitUrl(std::string_view url)
{
    UrlParts parts;
    auto [authority, start] = Authority(url);
    if (start == std::string_view::npos) return parts;

    const std::string_view scheme = url.substr(0, start - 3);
    for (const Scheme& known : kSchemes) {
        if (EqualsIgnoringCase(scheme, known.name)) {
            parts.service = known.service;
            parts.port = known.defaultPort;
        }
    }

    const std::string_view object = url.substr(start + authority.size());
    if (object.empty())
        parts.object = "/";
    else if (object.front() == '/')
        parts.object = std::string(object);
    else
        parts.object = "/" + std::string(object); // "http://host?query" asks for "/?query"

    // The last "@" ends the user information, so an unescaped "@" in a password still works.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        parts.userName = PercentDecode(userInfo.substr(0, colon));
        if (colon != std::string_view::npos) parts.password = PercentDecode(userInfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }

    if (!SplitHostPort(authority, parts)) parts.server.clear();
    return parts;
}

} // namespace inet
