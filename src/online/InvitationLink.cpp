// Invitation links: building, reading back, and the checks on every part.
#include "online/InvitationLink.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "online/CustomResourceString.h"

namespace ludo {

namespace {

// Applied to the received link and again to the decoded invitation, before either is split or
// copied into parts.
constexpr size_t kMaxLinkBytes = 2048;

// The cast matters because std::tolower is undefined for negative char values.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && LowerCopy(text.substr(0, prefix.size())) == LowerCopy(prefix);
}

// Empty text counts as not numeric, so Decimal never turns a missing number into 0.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A part of a link as it may appear in a message: cut short, no control characters.
std::string Shown(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 40)) out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  if (s.size() > 40) out += "...";
  return out;
}

// Decimal without sign, at most `digits` digits; nullopt otherwise.
std::optional<long> Decimal(std::string_view s, size_t digits) {
  // The digit cap also rules out overflow: callers ask for at most 7 digits, which fit a long, so
  // the from_chars result needs no check.
  if (!AllDigits(s) || s.size() > digits) return std::nullopt;
  long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::optional<std::array<uint8_t, 4>> ParseIpv4(std::string_view host) {
  std::array<uint8_t, 4> out{};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = host.find('.', start);
    // The first three parts must be followed by a dot and the fourth must not, so "1.2.3" and
    // "1.2.3.4.5" are both refused.
    if ((i < 3) == (dot == std::string_view::npos)) return std::nullopt;
    std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    auto v = Decimal(part, 3);
    if (!v || *v > 255 || (part.size() > 1 && part[0] == '0')) return std::nullopt;  // no octal look-alikes
    out[i] = static_cast<uint8_t>(*v);
    start = dot + 1;
  }
  return out;
}

// RFC 4291 text forms (no zone, no brackets), as 16 bytes.
std::optional<std::array<uint8_t, 16>> ParseIpv6(std::string_view host) {
  if (host.size() < 2 || host.size() > 45) return std::nullopt;
  std::array<uint8_t, 16> out{};
  // Groups before "::" collect in head and those after it in tail, because the number of zero
  // words between them is known only once the whole text is read.
  std::vector<uint16_t> head, tail;
  bool gap = false;
  std::vector<uint16_t>* groups = &head;
  size_t i = 0;
  if (host.substr(0, 2) == "::") {
    gap = true;
    groups = &tail;
    i = 2;
  } else if (host[0] == ':') {
    return std::nullopt;
  }
  bool v4 = false;
  std::array<uint8_t, 4> v4bytes{};
  while (i < host.size()) {
    size_t end = host.find(':', i);
    std::string_view g = host.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (g.find('.') != std::string_view::npos) {
      if (end != std::string_view::npos) return std::nullopt;  // an embedded IPv4 comes last
      auto b = ParseIpv4(g);
      if (!b) return std::nullopt;
      v4 = true;
      v4bytes = *b;
      break;
    }
    // An empty group here means a stray colon, such as the third one in "1:::2".
    if (g.empty() || g.size() > 4 || !std::all_of(g.begin(), g.end(), IsHexDigit)) return std::nullopt;
    unsigned v = 0;
    std::from_chars(g.data(), g.data() + g.size(), v, 16);
    groups->push_back(static_cast<uint16_t>(v));
    if (end == std::string_view::npos) break;
    // Two colons in a row open the gap. When they end the text, as in "1::", i reaches the size,
    // the loop stops and tail stays empty.
    if (end + 1 < host.size() && host[end + 1] == ':') {
      if (gap) return std::nullopt;  // "::" at most once
      gap = true;
      groups = &tail;
      i = end + 2;
    } else {
      if (end + 1 == host.size()) return std::nullopt;  // a trailing single ":"
      i = end + 1;
    }
  }
  const size_t words = head.size() + tail.size() + (v4 ? 2 : 0);
  // An embedded IPv4 counts as two words. With a gap at most 7 words may be written, so "::"
  // stands for at least one zero word; without a gap there must be exactly 8. This also keeps the
  // subtraction below from wrapping.
  if (gap ? words > 7 : words != 8) return std::nullopt;
  std::vector<uint16_t> all = head;
  // For "1::2" head and tail hold one word each: the list grows to 7 words, six of them zero, and
  // tail brings it to 8. With an embedded IPv4 it stops at 6 words, and the four bytes go in from
  // byte 12.
  all.resize(8 - tail.size() - (v4 ? 2 : 0), 0);
  all.insert(all.end(), tail.begin(), tail.end());
  for (size_t w = 0; w < all.size(); ++w) {
    out[w * 2] = static_cast<uint8_t>(all[w] >> 8);
    out[w * 2 + 1] = static_cast<uint8_t>(all[w] & 0xff);
  }
  if (v4) std::copy(v4bytes.begin(), v4bytes.end(), out.begin() + 12);
  return out;
}

// A refusal is a result with an error text and no room set; the url is carried along only when the
// caller gives one.
RoomLinkCheck Refuse(std::string error, std::string url = {}) {
  RoomLinkCheck r;
  r.error = std::move(error);
  r.invitationUrl = std::move(url);
  return r;
}

// The value of `key` in a query string "a=1&link=..."; nullopt when absent.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string_view pair = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    // Requiring "=" right after the key keeps "links=x" from matching "link". The first match
    // wins, and the value is a view into the query, still percent-encoded.
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
      return pair.substr(key.size() + 1);
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return std::nullopt;
}

// Takes what follows the scheme or the domain. Anything before the first "?" is ignored, so the
// "join" of a desktop link is not checked.
RoomLinkCheck FromQuery(std::string_view rest, const char* form) {
  const size_t q = rest.find('?');
  if (q == std::string_view::npos) return Refuse(std::string("the ") + form + " carries no room (no ?link=)");
  auto value = QueryValue(rest.substr(q + 1), "link");
  if (!value || value->empty()) return Refuse(std::string("the ") + form + " carries no room (no ?link=)");
  // Decoded only after the query is split, so an encoded "&" inside the value cannot cut it short.
  // This removes one layer: "a%25b" becomes "a%b", whose "%" is then the invitation's own
  // separator.
  auto decoded = PercentDecode(*value);
  if (!decoded) return Refuse(std::string("the ") + form + " has a broken %-escape");
  return ParseInvitationUrl(*decoded);
}

}  // namespace

// --- RoomLink

std::string RoomLink::ConnectionInfo() const { return std::to_string(matchIndex) + "#" + password; }

// The same four parts, in the same order, that CheckRoomLinkParts expects.
std::vector<std::string> RoomLink::Segments() const {
  return {prefix, address, std::to_string(port), ConnectionInfo()};
}

// --- building

std::string BuildInvitationUrl(const std::string& prefix, const std::string& address, int port, int matchIndex,
                               const std::string& password) {
  // This is the plain form, in which "%" is a separator and not an escape. It must be
  // percent-encoded before it goes into a query string.
  return prefix + "%" + address + "%" + std::to_string(port) + "%" + std::to_string(matchIndex) + "#" + password;
}

std::string BuildDynamicLink(const InvitationLinkSettings& settings, const std::string& invitationUrl) {
  std::string domain = settings.linkDomain;
  while (!domain.empty() && domain.back() == '/') domain.pop_back();
  // The trailing slashes were dropped so that exactly one stands before the query. Encoding is
  // needed because a raw "#" would begin the URL's fragment and a raw "%" would read as an escape.
  return domain + "/?link=" + PercentEncode(invitationUrl) + "&apn=" + kAndroidPackageName;
}

std::string BuildDesktopLink(const InvitationLinkSettings& settings, const std::string& invitationUrl) {
  return settings.desktopScheme + "://join?link=" + PercentEncode(invitationUrl);
}

// --- reading

RoomLinkCheck CheckRoomLinkParts(const std::vector<std::string>& parts) {
  // Parts are checked in order and the first failure is reported. The prefix is stored as it came,
  // without a check.
  if (parts.size() != 4) {
    return Refuse("an invitation has 4 parts (prefix, address, port, room) separated by %; this one has " +
                  std::to_string(parts.size()));
  }
  RoomLink room;
  room.prefix = parts[0];
  room.address = parts[1];
  if (room.address.empty()) return Refuse("the invitation names no game server");
  if (!IsValidHost(room.address)) return Refuse("'" + Shown(room.address) + "' is not a host name or IP address");
  auto port = Decimal(parts[2], 5);
  if (!port || *port < 1 || *port > 65535) return Refuse("the port '" + Shown(parts[2]) + "' is not a number from 1 to 65535");
  room.port = static_cast<uint16_t>(*port);
  const std::string& info = parts[3];
  const size_t hash = info.find('#');
  if (hash == std::string::npos) return Refuse("the room '" + Shown(info) + "' is not match index#password");
  // The cap of 7 digits bounds the parse; kMaxMatchIndex then sets the real limit.
  auto index = Decimal(std::string_view(info).substr(0, hash), 7);
  if (!index || *index > kMaxMatchIndex) {
    return Refuse("the match index '" + Shown(info.substr(0, hash)) + "' is not a number from 0 to " +
                  std::to_string(kMaxMatchIndex));
  }
  room.matchIndex = static_cast<int>(*index);
  room.password = info.substr(hash + 1);
  // Length is tested apart from the alphabet so the message can give the count. The IsRoomPassword
  // call below can then fail only on a character.
  if (room.password.size() != kRoomPasswordLength) {
    return Refuse("the room password must be " + std::to_string(kRoomPasswordLength) + " characters; it has " +
                  std::to_string(room.password.size()));
  }
  if (!IsRoomPassword(room.password)) return Refuse("the room password has characters room passwords never have");
  RoomLinkCheck ok;
  ok.room = std::move(room);
  return ok;
}

RoomLinkCheck ParseInvitationUrl(std::string_view url) {
  if (url.size() > kMaxLinkBytes) return Refuse("the invitation is too long");
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return Refuse("the invitation holds spaces or control characters");
  }
  // Empty parts vanish in the split, so a link without an address arrives as three parts and is
  // refused by count, while a doubled "%" between parts makes no difference.
  RoomLinkCheck r = CheckRoomLinkParts(SplitDroppingEmpty(std::string(url), '%'));
  // Set for success and refusal alike, so the caller can still show what was read; the two early
  // refusals above carry no url.
  r.invitationUrl = std::string(url);
  return r;
}

// Tries the desktop scheme, then the link domain, then the plain form. The plain form must come
// last: its only test is a "%", which encoded links contain too.
RoomLinkCheck ParseReceivedLink(const InvitationLinkSettings& settings, std::string_view link) {
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.front()))) link.remove_prefix(1);
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.back()))) link.remove_suffix(1);
  if (link.empty()) return Refuse("the link is empty");
  if (link.size() > kMaxLinkBytes) return Refuse("the link is too long");
  const std::string scheme = settings.desktopScheme + "://";
  // With an empty scheme the prefix would be just "://", so the desktop form is skipped.
  if (!settings.desktopScheme.empty() && StartsWithNoCase(link, scheme)) {
    return FromQuery(link.substr(scheme.size()), "desktop link");
  }
  std::string_view domain = settings.linkDomain;
  while (!domain.empty() && domain.back() == '/') domain.remove_suffix(1);
  // The domain must end the link or be followed by "/" or "?". Otherwise a longer name that merely
  // begins with it would match, as "x.organic" does for "x.org".
  if (!domain.empty() && StartsWithNoCase(link, domain) &&
      (link.size() == domain.size() || link[domain.size()] == '/' || link[domain.size()] == '?')) {
    return FromQuery(link.substr(domain.size()), "dynamic link");
  }
  if (link.find('%') != std::string_view::npos) return ParseInvitationUrl(link);
  return Refuse("'" + Shown(link) + "' is not an invitation of this game");
}

// --- hosts and passwords

bool IsIpv4Literal(std::string_view host) { return ParseIpv4(host).has_value(); }
bool IsIpv6Literal(std::string_view host) { return ParseIpv6(host).has_value(); }

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  std::string_view last;
  while (true) {
    const size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty label also covers a leading, doubled or trailing dot.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return !AllDigits(last);
}

bool IsValidHost(std::string_view host) { return IsIpv4Literal(host) || IsIpv6Literal(host) || IsHostName(host); }

// Covers the whole 127 block of IPv4, the IPv6 address 1, IPv4 loopback mapped into IPv6, and the
// name "localhost" in any letter case. Names are compared as text and not resolved.
bool IsLoopbackHost(std::string_view host) {
  if (auto v4 = ParseIpv4(host)) return (*v4)[0] == 127;
  if (auto v6 = ParseIpv6(host)) {
    const auto& b = *v6;
    const bool loop6 = std::all_of(b.begin(), b.begin() + 15, [](uint8_t x) { return x == 0; }) && b[15] == 1;
    // The mapped form is ten zero bytes, two 0xff bytes and then the IPv4 address, so byte 12 is
    // its first number.
    const bool mapped = std::all_of(b.begin(), b.begin() + 10, [](uint8_t x) { return x == 0; }) && b[10] == 0xff &&
                        b[11] == 0xff && b[12] == 127;
    return loop6 || mapped;
  }
  return LowerCopy(host) == "localhost";
}

bool IsRoomPassword(std::string_view password) {
  return password.size() == kRoomPasswordLength &&
         std::all_of(password.begin(), password.end(),
                     [](char c) { return kRoomPasswordAlphabet.find(c) != std::string_view::npos; });
}

// Allows the main server's host, a listed host, or any loopback spelling when the main server is
// itself on loopback. Names compare without regard to case but otherwise as text, so two spellings
// of one address differ outside the loopback rule.
bool IsRoomHostAllowed(std::string_view host, std::string_view mainServerHost,
                       const std::vector<std::string>& listedHosts) {
  if (host.empty()) return false;
  const std::string h = LowerCopy(host);
  if (h == LowerCopy(mainServerHost)) return true;
  for (const std::string& listed : listedHosts) {
    if (h == LowerCopy(listed)) return true;
  }
  return IsLoopbackHost(mainServerHost) && IsLoopbackHost(host);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // These are the unreserved characters of URLs; every other byte becomes "%" and two hex
    // digits, so "#" (0x23) turns into "%23".
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both hex digits must lie inside the text: in "%4" the index i + 2 equals the size and
    // decoding fails. A "+" is kept as it is, not read as a space.
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return std::nullopt;
    unsigned v = 0;
    std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
    out.push_back(static_cast<char>(v));
    // Skips the two digits; the loop's own step passes the "%".
    i += 2;
  }
  return out;
}

}  // namespace ludo
