// Writes the seed corpus: a few valid encodings of each record and one packet
// per message of the table (its arguments at the low and high ends of their
// ranges), plus the control packets. Run from the fuzz build:
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/net/Messages.h"

namespace fs = std::filesystem;
using namespace ludo;

namespace {
// Creates the folder on first use and replaces a file of the same name, so a second run refreshes
// the corpus in place.
void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}

// The variant must hold the exact type the field asks for, hence the casts and the explicit
// optional wrappers. `high` picks the upper end of the range, or the longer of two lengths where
// the field is a string or a list.
FieldValue Sample(const FieldSpec& f, bool high) {
  switch (f.type) {
    case FieldType::Int: return static_cast<int32_t>(high ? f.max : f.min);
    case FieldType::Enum: {
      // Walks from one end of the bit mask to the nearest allowed value. With enumValues 0b10110
      // the low sample is 1 and the high one 4. The mask needs at least one bit set, or the walk
      // leaves the 32 bits.
      int32_t v = high ? 31 : 0;
      while (!(f.enumValues & (1u << v))) v += high ? -1 : 1;
      return v;
    }
    case FieldType::Float: return static_cast<float>(high ? f.max : f.min);
    case FieldType::String: return std::string(high ? 3 : 0, 'a');
    case FieldType::Vector: return Vector3(1.5f, -2.0f, high ? 100.0f : 0.0f);
    case FieldType::Rotation: return Quaternion(1, 0, 0, 0);
    case FieldType::IntList:
      // A list that may be absent gets that form as its low sample. Other lists get one element at
      // the minimum, and the high sample has two at the maximum.
      if (!high && (f.flags & kMayBeAbsent)) return IntList{};
      return IntList(std::vector<int32_t>(high ? 2 : 1, static_cast<int32_t>(high ? f.max : f.min)));
    case FieldType::Identity: return NetIdentity{high ? 7u : 0u};
    case FieldType::PlayerInfo: return std::optional<PlayerInfo>(PlayerInfo{});
    case FieldType::ProfileList: return ProfileList(std::vector<PlayerProfileInfo>(high ? 2 : 0, PlayerProfileInfo("n", "p", 3)));
    case FieldType::Match: return std::optional<Match>(Match{});
  }
  // Reached only by a field type without a case above; it gives the function a value on that path.
  return int32_t{0};
}
}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 is kept for a sample the encoder refuses.
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds <corpus folder>\n";
    return 2;
  }
  const fs::path root = argv[1];

  // Sized for four seats: 4 identities, 4 times, 4 dice totals and 16 piece positions. The profile
  // list has a single entry, so the seed also covers lists of unequal length.
  Match m;
  m.matchIndex = 12;
  m.ConnectedPass = "pass";
  m.gameType = 4;
  m.bMatchStarted = true;
  m.PlayerConnected = std::vector<NetIdentity>{{1}, {2}, {3}, {4}};
  m.PlayerProfilesInfoes = std::vector<PlayerProfileInfo>{{"Ann", "OfflineSpLitFr0mH3r#Avatar1", 3}};
  m.PieceGlobalPositions = std::vector<int32_t>(16, -1);
  m.DisconnectedTime = std::vector<int32_t>{0, 0, 0, 120};
  m.DiceSumTotal = std::vector<int32_t>{10, 3, 0, 6};
  Write(root / "fuzz_match", "full", EncodeRecord(std::optional<Match>(m)));
  Write(root / "fuzz_match", "default", EncodeRecord(std::optional<Match>(Match{})));
  // An empty optional is a case of its own, different from a record whose fields hold their
  // defaults.
  Write(root / "fuzz_match", "absent", EncodeRecord(std::optional<Match>()));

  Write(root / "fuzz_player_info", "in-loby", EncodeRecord(std::optional<PlayerInfo>(PlayerInfo{EPlayerState::InLoby, 4, true, true})));
  Write(root / "fuzz_player_info", "absent", EncodeRecord(std::optional<PlayerInfo>()));
  // The name has a letter outside ASCII, so its length in bytes is larger than its count of
  // letters.
  Write(root / "fuzz_profile", "profile",
        EncodeRecord(std::optional<PlayerProfileInfo>(PlayerProfileInfo("Zoë", "OnlineSpLitFr0mH3r#https://p/1.png", 9))));
  Write(root / "fuzz_profile", "absent", EncodeRecord(std::optional<PlayerProfileInfo>()));
  PlayersCustomResources res("Dice", "Dices/default");
  res.CustomResource["LudoPieces"] = "Pieces/G_Default";
  res.CustomResource["Rockets"] = "3#Grenade1;";
  Write(root / "fuzz_custom_resources", "three", EncodeRecord(std::optional<PlayersCustomResources>(res)));
  Write(root / "fuzz_custom_resources", "empty", EncodeRecord(std::optional<PlayersCustomResources>(PlayersCustomResources{})));
  Write(root / "fuzz_list_message", "listing",
        EncodeRecord(std::optional<LudoListClientMessage>(LudoListClientMessage{"Europe", "DE", "Bonn", 2, "client"})));

  for (const auto& row : MessageTable()) {
    for (bool high : {false, true}) {
      std::vector<FieldValue> args;
      for (const auto& f : row.fields) args.push_back(Sample(f, high));
      std::vector<uint8_t> bytes;
      std::string why;
      // EncodeCall runs the sender-side checks, so a sample that breaks its row's rules stops the
      // run here and names the row. Seeds written before that stay on disk.
      if (!EncodeCall(3, NetMessage(row.id, std::move(args)), bytes, why)) {
        std::cerr << row.name << ": " << why << "\n";
        return 1;
      }
      Write(root / "fuzz_packet", std::string(row.name) + (high ? "-high" : "-low"), bytes);
    }
  }
  // Control packets carry no table message, so they skip EncodeCall. The file name holds the
  // numeric kind, which keeps the three apart.
  for (auto kind : {PacketKind::Welcome, PacketKind::Spawn, PacketKind::Despawn}) {
    Packet p;
    p.kind = kind;
    p.connection = 2;
    p.netId = 5;
    Write(root / "fuzz_packet", "control-" + std::to_string(static_cast<int>(kind)), EncodePacket(p));
  }
  std::cout << "seeds written to " << root << "\n";
  return 0;
}
