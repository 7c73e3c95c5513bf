// Record encodings. Each reader mirrors its writer field by field; the range
// checks live in the readers only, and CheckRecord runs a record through its own
// writer and reader, so a record the checks accept is exactly one the receiving
// side can read.
#include "platform/net/Records.h"

#include <limits>

namespace ludo {

namespace {
using namespace netcaps;
// IntIn takes bounds for every field; this pair lets DisconnectedTime hold any 32-bit value, and
// kIntMax alone leaves DiceSumTotal without an upper limit.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

bool ReadPlayerState(WireReader& r, EPlayerState& out, std::string_view what) {
  uint8_t b;
  if (!r.U8(b)) return false;
  // The byte is checked before the cast, so no value outside the enumerators gets into a record. A
  // new state must raise kPlayerStateCount too, or readers refuse it.
  if (b >= kPlayerStateCount) return r.Fail(std::string(what) + " " + std::to_string(b) + " is no EPlayerState");
  out = static_cast<EPlayerState>(b);
  return true;
}

bool ReadPresence(WireReader& r, bool& present) { return r.Bool(present); }

bool NoSeparators(const std::string& s) { return s.find('%') == std::string::npos && s.find('^') == std::string::npos; }

// The bare fields without a presence flag, shared by the single record and the list; each caller
// writes the flag itself.
void WriteProfileFields(WireWriter& w, const PlayerProfileInfo& p) {
  w.String(p.Name);
  w.String(p.PictureURL);
  w.I32(p.playerLevel);
  w.U8(static_cast<uint8_t>(p.PlayerStatus));
}

bool ReadProfileFields(WireReader& r, PlayerProfileInfo& p) {
  // The chain stops at the first field that fails, so the reader's error names that field. p may
  // then be partly filled and must not be used.
  return r.String(p.Name, kNameBytes) && r.String(p.PictureURL, kPictureBytes) &&
         r.IntIn(p.playerLevel, 0, kMaxPlayerLevel, "playerLevel") && ReadPlayerState(r, p.PlayerStatus, "PlayerStatus");
}

// Returns an empty string for an acceptable record, otherwise the reader's error. A PlayerInfo
// with gameType 1 is written without complaint, then fails in ReadRecord with "gameType 1 out of
// range 2..4". ExpectEnd also catches bytes left over, which would mean that writer and reader
// have fallen out of step.
template <typename T>
std::string CheckByRoundTrip(const T& record) {
  WireWriter w;
  WriteRecord(w, std::optional<T>(record));
  WireReader r(w.bytes());
  std::optional<T> back;
  if (ReadRecord(r, back) && r.ExpectEnd("the record")) return {};
  return r.error();
}
}  // namespace

const char* PlayerStateName(EPlayerState state) {
  switch (state) {
    case EPlayerState::InLoby: return "InLoby";
    case EPlayerState::InGame: return "InGame";
    case EPlayerState::Disconnected: return "Disconnected";
    case EPlayerState::Abandoned: return "Abandoned";
    case EPlayerState::Reconnecting: return "Reconnecting";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so
  // compilers can warn when a new state lacks a name.
  return "unknown player state";
}

// --- lists

void WriteIntList(WireWriter& w, const std::optional<std::vector<int32_t>>& list) {
  // A count of -1 marks an absent list, which is kept apart from an empty one: no list travels as
  // -1, an empty list as 0, and {7, 9} as 2, 7, 9.
  if (!list) return w.Count(-1);
  w.Count(static_cast<int32_t>(list->size()));
  for (int32_t v : *list) w.I32(v);
}

bool ReadIntList(WireReader& r, std::optional<std::vector<int32_t>>& out, int32_t maxCount, int32_t min, int32_t max,
                 std::string_view what) {
  int32_t n;
  // The 4 is the wire size of one element. The count is held to maxCount before anything is
  // allocated, so a bad count cannot cause a huge resize.
  if (!r.Count(n, maxCount, 4, what)) return false;
  if (n < 0) {
    out.reset();
    return true;
  }
  // Replaces whatever out held. If an element fails below, out stays partly filled, so callers may
  // use it only after true; the Match reader is covered by filling a local record.
  out.emplace();
  out->resize(static_cast<size_t>(n));
  for (auto& v : *out) {
    if (!r.IntIn(v, min, max, what)) return false;
  }
  return true;
}

void WriteProfileList(WireWriter& w, const std::optional<std::vector<PlayerProfileInfo>>& list) {
  if (!list) return w.Count(-1);
  w.Count(static_cast<int32_t>(list->size()));
  for (const auto& p : *list) {
    // Elements are held by value and so are always present, yet each carries a flag, which
    // ReadProfileList expects and refuses when it is false.
    w.Bool(true);
    WriteProfileFields(w, p);
  }
}

bool ReadProfileList(WireReader& r, std::optional<std::vector<PlayerProfileInfo>>& out, int32_t maxCount) {
  int32_t n;
  // The smallest element: flag, two empty strings, level, state.
  if (!r.Count(n, maxCount, 1 + 4 + 4 + 4 + 1, "profile list")) return false;
  if (n < 0) {
    out.reset();
    return true;
  }
  out.emplace();
  out->resize(static_cast<size_t>(n));
  for (auto& p : *out) {
    bool present;
    if (!ReadPresence(r, present)) return false;
    if (!present) return r.Fail("absent PlayerProfileInfo inside a profile list");
    if (!ReadProfileFields(r, p)) return false;
  }
  return true;
}

// --- PlayerInfo

void WriteRecord(WireWriter& w, const std::optional<PlayerInfo>& p) {
  w.Bool(p.has_value());
  if (!p) return;
  w.U8(static_cast<uint8_t>(p->playerState));
  w.I16(p->gameType);
  w.Bool(p->bPrivateMatch);
  w.Bool(p->bPlayerInfoUpdated);
}

bool ReadRecord(WireReader& r, std::optional<PlayerInfo>& out) {
  bool present;
  if (!ReadPresence(r, present)) return false;
  // Cleared before the fields are read, and assigned only once all have passed. A record that is
  // absent or fails in a later field therefore leaves out empty, never half-read. The other
  // ReadRecord overloads work the same way.
  out.reset();
  if (!present) return true;
  PlayerInfo p;
  if (!ReadPlayerState(r, p.playerState, "playerState") || !r.I16(p.gameType)) return false;
  // gameType is 16 bits in this record, so the range is checked by hand; Match sends its gameType
  // as 32 bits and uses IntIn.
  if (p.gameType < 2 || p.gameType > kSeats) {
    return r.Fail("gameType " + std::to_string(p.gameType) + " out of range 2..4");
  }
  if (!r.Bool(p.bPrivateMatch) || !r.Bool(p.bPlayerInfoUpdated)) return false;
  out = p;
  return true;
}

// --- PlayerProfileInfo

void WriteRecord(WireWriter& w, const std::optional<PlayerProfileInfo>& p) {
  w.Bool(p.has_value());
  if (p) WriteProfileFields(w, *p);
}

bool ReadRecord(WireReader& r, std::optional<PlayerProfileInfo>& out) {
  bool present;
  if (!ReadPresence(r, present)) return false;
  out.reset();
  if (!present) return true;
  PlayerProfileInfo p;
  if (!ReadProfileFields(r, p)) return false;
  out = std::move(p);
  return true;
}

// --- PlayersCustomResources

void WriteRecord(WireWriter& w, const std::optional<PlayersCustomResources>& c) {
  w.Bool(c.has_value());
  if (!c) return;
  w.Count(static_cast<int32_t>(c->CustomResource.size()));
  // The map yields its keys in ascending order, which is what ReadRecord demands; an unordered
  // container here would produce records the reader refuses.
  for (const auto& [key, value] : c->CustomResource) {
    w.String(key);
    w.String(value);
  }
}

bool ReadRecord(WireReader& r, std::optional<PlayersCustomResources>& out) {
  bool present;
  if (!ReadPresence(r, present)) return false;
  out.reset();
  if (!present) return true;
  int32_t n;
  // The 8 is two empty strings at 4 bytes each, a lower bound for one entry. An entry that passes
  // is larger, since an empty key is refused below; an empty value is allowed.
  if (!r.Count(n, kResourceEntries, 8, "CustomResource")) return false;
  if (n < 0) return r.Fail("CustomResource map is absent");  // the record always holds its map
  PlayersCustomResources c;
  for (int32_t i = 0; i < n; ++i) {
    std::string key, value;
    if (!r.String(key, kResourceKeyBytes) || !r.String(value, kResourceValueBytes)) return false;
    if (key.empty()) return r.Fail("empty CustomResource key");
    if (!NoSeparators(key) || !NoSeparators(value)) return r.Fail("CustomResource entry holds '%' or '^'");
    // Keys travel in order, so a repeated or out-of-order key is not a writer's output.
    if (!c.CustomResource.empty() && !(c.CustomResource.rbegin()->first < key)) {
      return r.Fail("CustomResource key \"" + key + "\" repeated or out of order");
    }
    // The key has just been shown to be greater than all before it, so the end is the exact place
    // and the insertion needs no search.
    c.CustomResource.emplace_hint(c.CustomResource.end(), std::move(key), std::move(value));
  }
  out = std::move(c);
  return true;
}

// --- Match

void WriteRecord(WireWriter& w, const std::optional<Match>& m) {
  w.Bool(m.has_value());
  if (!m) return;
  w.I32(m->matchIndex);
  w.String(m->privateMatchPass);
  w.String(m->ConnectedPass);
  w.I32(m->gameType);
  w.I32(m->connectedPlayers);
  w.Bool(m->bPrivateMatch);
  w.Bool(m->bFull);
  w.Bool(m->bMatchStarted);
  w.I32(m->ServerPlr);
  w.I32(m->playerTurn);
  // Written inline because the elements are identities, but with the same -1 for an absent list as
  // the list helpers.
  if (!m->PlayerConnected) {
    w.Count(-1);
  } else {
    w.Count(static_cast<int32_t>(m->PlayerConnected->size()));
    for (NetIdentity id : *m->PlayerConnected) w.Identity(id);
  }
  WriteProfileList(w, m->PlayerProfilesInfoes);
  WriteIntList(w, m->PieceGlobalPositions);
  WriteIntList(w, m->DisconnectedTime);
  WriteIntList(w, m->DiceSumTotal);
  w.I32(m->playersCustomResourcesUpdated);
  w.I32(m->playersProfileDataUpdated);
}

bool ReadRecord(WireReader& r, std::optional<Match>& out) {
  bool present;
  if (!ReadPresence(r, present)) return false;
  out.reset();
  if (!present) return true;
  Match m;
  // Each field is checked by itself. Nothing here compares connectedPlayers with gameType or with
  // the list lengths, and ServerPlr may hold any value. playerTurn stops at kSeats - 1 because it
  // counts from 0, while the player counts may reach kSeats.
  bool ok = r.IntIn(m.matchIndex, 0, kMaxMatchIndex, "matchIndex") && r.String(m.privateMatchPass, kPassBytes) &&
            r.String(m.ConnectedPass, kPassBytes) && r.IntIn(m.gameType, 2, kSeats, "gameType") &&
            r.IntIn(m.connectedPlayers, 0, kSeats, "connectedPlayers") && r.Bool(m.bPrivateMatch) &&
            r.Bool(m.bFull) && r.Bool(m.bMatchStarted) && r.I32(m.ServerPlr) &&
            r.IntIn(m.playerTurn, 0, kSeats - 1, "playerTurn");
  if (!ok) return false;
  int32_t n;
  if (!r.Count(n, kSeats, 4, "PlayerConnected")) return false;
  // A count of -1 leaves PlayerConnected empty, as m is newly made; 0 gives a present list with no
  // elements.
  if (n >= 0) {
    m.PlayerConnected.emplace(static_cast<size_t>(n));
    for (auto& id : *m.PlayerConnected) {
      if (!r.Identity(id)) return false;
    }
  }
  // The counts passed here are upper limits, not exact lengths, so a shorter list is accepted. The
  // order must stay that of the writer, because nothing on the wire names a field.
  ok = ReadProfileList(r, m.PlayerProfilesInfoes, kSeats) &&
       ReadIntList(r, m.PieceGlobalPositions, kPieces, kMinGlobalPosition, kMaxGlobalPosition,
                   "PieceGlobalPositions") &&
       ReadIntList(r, m.DisconnectedTime, kSeats, kIntMin, kIntMax, "DisconnectedTime") &&
       ReadIntList(r, m.DiceSumTotal, kSeats, 0, kIntMax, "DiceSumTotal") &&
       r.I32(m.playersCustomResourcesUpdated) && r.I32(m.playersProfileDataUpdated);
  if (!ok) return false;
  out = std::move(m);
  return true;
}

// --- LudoListClientMessage

void WriteRecord(WireWriter& w, const std::optional<LudoListClientMessage>& m) {
  w.Bool(m.has_value());
  if (!m) return;
  w.String(m->Continent);
  w.String(m->Country);
  w.String(m->city);
  w.I32(m->NumOfPlayer);
  w.String(m->ClientName);
}

bool ReadRecord(WireReader& r, std::optional<LudoListClientMessage>& out) {
  bool present;
  if (!ReadPresence(r, present)) return false;
  out.reset();
  if (!present) return true;
  LudoListClientMessage m;
  // NumOfPlayer may be 0, unlike gameType in the other records, which starts at 2.
  if (!r.String(m.Continent, kPlaceBytes) || !r.String(m.Country, kPlaceBytes) || !r.String(m.city, kPlaceBytes) ||
      !r.IntIn(m.NumOfPlayer, 0, kSeats, "NumOfPlayer") || !r.String(m.ClientName, kNameBytes)) {
    return false;
  }
  out = std::move(m);
  return true;
}

// One overload for each record type, since the template above is visible only inside this source.
// A new record needs its own line here as well as a WriteRecord and ReadRecord pair.
std::string CheckRecord(const PlayerInfo& r) { return CheckByRoundTrip(r); }
std::string CheckRecord(const PlayerProfileInfo& r) { return CheckByRoundTrip(r); }
std::string CheckRecord(const PlayersCustomResources& r) { return CheckByRoundTrip(r); }
std::string CheckRecord(const Match& r) { return CheckByRoundTrip(r); }
std::string CheckRecord(const LudoListClientMessage& r) { return CheckByRoundTrip(r); }

}  // namespace ludo
