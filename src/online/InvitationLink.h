#pragma once
// Invitation links of private rooms: building them and reading them back, with
// every part checked. Pure functions; the network manager keeps the hosts a link
// may name (IsRoomHostAllowed).
//
// Invitation URL:  <prefix> "%" <game server address> "%" <port> "%" <match index> "#" <password>
//   e.g. https://pawnix.app/invite/%127.0.0.1%7001%3#K7QM2XPA
// Dynamic link (phones): <link domain>/?link=<invitation URL, percent-escaped>&apn=com.Morvane.Pawnix
// Desktop link (the link scheme `ludo --link` is registered for):
//   <scheme>://join?link=<invitation URL, percent-escaped>
// A received link may be any of the three.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

inline constexpr const char* kAndroidPackageName = "com.Morvane.Pawnix";
// The characters the game server draws room passwords from (no look-alikes:
// no 0/O, 1/I/L), and their count.
inline constexpr std::string_view kRoomPasswordAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr size_t kRoomPasswordLength = 8;
inline constexpr int kMaxMatchIndex = 1000000;  // the records' range for match indices

struct InvitationLinkSettings {
  // The application's address in front of the first "%" of an invitation URL.
  std::string invitationPrefix = "https://pawnix.app/invite/";
  // The dynamic links' URI prefix (the application's link domain).
  std::string linkDomain = "https://pawnix.page.link";
  // The desktop link scheme (registered by scripts/install-link-handler).
  std::string desktopScheme = "pawnix";
};

// The parts of an invitation URL.
struct RoomLink {
  std::string prefix;
  std::string address;
  uint16_t port = 0;
  int matchIndex = 0;
  std::string password;
  // match index "#" password: what the client sends to join the room.
  std::string ConnectionInfo() const;
  // prefix, address, port, index "#" password: the URL split on "%".
  std::vector<std::string> Segments() const;
};

// A link read back: the room, or what is wrong with the link.
struct RoomLinkCheck {
  std::optional<RoomLink> room;
  std::string invitationUrl;  // the invitation URL inside the link (when one was found)
  std::string error;          // empty when `room` is set
  explicit operator bool() const { return room.has_value(); }
};

std::string BuildInvitationUrl(const std::string& prefix, const std::string& address, int port, int matchIndex,
                               const std::string& password);
std::string BuildDynamicLink(const InvitationLinkSettings& settings, const std::string& invitationUrl);
std::string BuildDesktopLink(const InvitationLinkSettings& settings, const std::string& invitationUrl);

// Checks the parts of an invitation URL split on "%" (empty parts dropped):
// exactly four; a host name or IP address; a port 1..65535; a match index
// 0..kMaxMatchIndex in decimal; a password of exactly kRoomPasswordLength
// characters of kRoomPasswordAlphabet.
RoomLinkCheck CheckRoomLinkParts(const std::vector<std::string>& parts);
// An invitation URL as built by BuildInvitationUrl (never percent-decoded: its
// "%" are separators).
RoomLinkCheck ParseInvitationUrl(std::string_view url);
// Any received link: a dynamic link on the settings' link domain, a desktop
// link of the settings' scheme, or an invitation URL.
RoomLinkCheck ParseReceivedLink(const InvitationLinkSettings& settings, std::string_view link);

// Host checks (ASCII; names are compared without regard to case).
bool IsIpv4Literal(std::string_view host);
bool IsIpv6Literal(std::string_view host);  // without brackets
bool IsHostName(std::string_view host);     // RFC 1123 labels; an all-numeric last label is not a name
bool IsValidHost(std::string_view host);    // a host name or an IP literal
bool IsLoopbackHost(std::string_view host);  // 127.0.0.0/8, ::1, localhost
bool IsRoomPassword(std::string_view password);

// Whether a room link may send the client to `host`: the main server's host,
// a host the listing server has named (`listedHosts`), or, with the main server
// on loopback, any loopback address.
bool IsRoomHostAllowed(std::string_view host, std::string_view mainServerHost,
                       const std::vector<std::string>& listedHosts);

// Percent-escapes everything but RFC 3986's unreserved characters.
std::string PercentEncode(std::string_view text);
// Undoes PercentEncode; nullopt for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace ludo
