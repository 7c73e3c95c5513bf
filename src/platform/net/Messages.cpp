// The generic encoder and decoder over the message table: one loop over a row's
// fields, one case per field type. Range checks live in the reader only;
// CheckMessage sends a message through the writer and the reader, so what a
// sender lets out is exactly what a receiver accepts.
#include "platform/net/Messages.h"

#include <cmath>

#include "platform/core/Log.h"

namespace ludo {

namespace {
// The FieldValue alternative each field type holds.
constexpr size_t AlternativeOf(FieldType t) {
  // These numbers are positions in the FieldValue variant, so reordering its alternatives means
  // changing them here too. Int and Enum share position 0 because both hold an int32_t.
  switch (t) {
    case FieldType::Int:
    case FieldType::Enum: return 0;
    case FieldType::Float: return 1;
    case FieldType::String: return 2;
    case FieldType::Vector: return 3;
    case FieldType::Rotation: return 4;
    case FieldType::IntList: return 5;
    case FieldType::Identity: return 6;
    case FieldType::PlayerInfo: return 7;
    case FieldType::ProfileList: return 8;
    case FieldType::Match: return 9;
  }
  return 0;
}

// Both bounds are inclusive. The float is compared as a double against the row's double bounds,
// and a failure is recorded in the reader so the caller can just return false.
bool FloatIn(WireReader& r, float v, double min, double max) {
  if (v < min || v > max) {
    return r.Fail(std::to_string(v) + " out of range " + std::to_string(min) + ".." + std::to_string(max));
  }
  return true;
}

// Decodes one field by its row's type and assigns out only once that field's checks have passed.
// The before list holds the fields of the same message already decoded; only the kSameCountAsPrev
// check looks at it.
bool ReadField(WireReader& r, const FieldSpec& f, const std::vector<FieldValue>& before, FieldValue& out) {
  const bool mayBeAbsent = (f.flags & kMayBeAbsent) != 0;
  switch (f.type) {
    case FieldType::Int: {
      int32_t v;
      if (!r.IntIn(v, static_cast<int32_t>(f.min), static_cast<int32_t>(f.max), "value")) return false;
      out = v;
      return true;
    }
    case FieldType::Enum: {
      int32_t v;
      if (!r.I32(v)) return false;
      // The 0..31 test must come before the shift, since shifting a 32-bit value by a negative
      // count or by 32 and more is undefined. With enumValues 0b101, values 0 and 2 pass while 1
      // and 40 are refused.
      if (v < 0 || v >= 32 || !(f.enumValues & (1u << v))) return r.Fail("enum value " + std::to_string(v) + " not valid");
      out = v;
      return true;
    }
    case FieldType::Float: {
      float v;
      if (!r.Float(v) || !FloatIn(r, v, f.min, f.max)) return false;
      out = v;
      return true;
    }
    case FieldType::String: {
      std::string s;
      if (!r.String(s, static_cast<size_t>(f.cap))) return false;
      out = std::move(s);
      return true;
    }
    case FieldType::Vector: {
      Vector3 v;
      // The three components share one pair of bounds. The chain stops at the first failure, so v
      // is not inspected unless the read succeeded.
      if (!r.Vector(v) || !FloatIn(r, v.x, f.min, f.max) || !FloatIn(r, v.y, f.min, f.max) ||
          !FloatIn(r, v.z, f.min, f.max)) {
        return false;
      }
      out = v;
      return true;
    }
    case FieldType::Rotation: {
      Quaternion q;
      if (!r.Rotation(q)) return false;
      for (float c : {q.x, q.y, q.z, q.w}) {
        if (!FloatIn(r, c, -1.0, 1.0)) return false;
      }
      // The squared length is enough here and saves a root; summing in double keeps float rounding
      // out of the comparison.
      const double len2 = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
      // A tolerance of 0.02 on the square is about 1% on the length: 0.995 squares to 0.990 and
      // passes, 1.02 squares to 1.040 and is refused.
      if (std::fabs(len2 - 1.0) > 0.02) return r.Fail("rotation is not of unit length");
      out = q;
      return true;
    }
    case FieldType::IntList: {
      IntList list;
      if (!ReadIntList(r, list, f.cap, static_cast<int32_t>(f.min), static_cast<int32_t>(f.max), "list")) return false;
      // Absent and empty are different values: an empty list passes here without the flag, an
      // absent one does not.
      if (!list && !mayBeAbsent) return r.Fail("list may not be absent");
      // The first field of a message has no predecessor, so the flag has no effect there.
      if ((f.flags & kSameCountAsPrev) && !before.empty()) {
        const auto* prev = std::get_if<IntList>(&before.back());
        // An absent list counts as -1, as does a previous field that is not an IntList. Two absent
        // lists therefore match, but an absent list (-1) beside an empty one (0) is refused.
        const long prevCount = prev && *prev ? static_cast<long>((*prev)->size()) : -1;
        const long count = list ? static_cast<long>(list->size()) : -1;
        if (prevCount != count) return r.Fail("list count differs from the list before it");
      }
      out = std::move(list);
      return true;
    }
    case FieldType::Identity: {
      NetIdentity id;
      if (!r.Identity(id)) return false;
      out = id;
      return true;
    }
    case FieldType::PlayerInfo: {
      std::optional<PlayerInfo> p;
      if (!ReadRecord(r, p)) return false;
      // Records follow the same rule as lists: absence is accepted only when the row's flags allow
      // it.
      if (!p && !mayBeAbsent) return r.Fail("PlayerInfo may not be absent");
      out = p;
      return true;
    }
    case FieldType::ProfileList: {
      ProfileList list;
      if (!ReadProfileList(r, list, f.cap)) return false;
      if (!list && !mayBeAbsent) return r.Fail("list may not be absent");
      out = std::move(list);
      return true;
    }
    case FieldType::Match: {
      std::optional<Match> m;
      if (!ReadRecord(r, m)) return false;
      if (!m && !mayBeAbsent) return r.Fail("Match may not be absent");
      out = std::move(m);
      return true;
    }
  }
  // Each case above returns, so only a type value outside the enum gets here.
  return r.Fail("unknown field type");
}

// Writes without any range check. std::get throws when the variant holds another type, so the
// message must have passed CheckShape or come from ReadMessageArgs.
void WriteField(WireWriter& w, const FieldSpec& f, const FieldValue& v) {
  switch (f.type) {
    case FieldType::Int:
    case FieldType::Enum: return w.I32(std::get<int32_t>(v));
    case FieldType::Float: return w.Float(std::get<float>(v));
    case FieldType::String: return w.String(std::get<std::string>(v));
    case FieldType::Vector: return w.Vector(std::get<Vector3>(v));
    case FieldType::Rotation: return w.Rotation(std::get<Quaternion>(v));
    case FieldType::IntList: return WriteIntList(w, std::get<IntList>(v));
    case FieldType::Identity: return w.Identity(std::get<NetIdentity>(v));
    case FieldType::PlayerInfo: return WriteRecord(w, std::get<std::optional<PlayerInfo>>(v));
    case FieldType::ProfileList: return WriteProfileList(w, std::get<ProfileList>(v));
    case FieldType::Match: return WriteRecord(w, std::get<std::optional<Match>>(v));
  }
}
}  // namespace

const char* FieldTypeName(FieldType type) {
  // The names stand in FieldType's order, because the enum value is the index; a new type needs
  // its name at the same position.
  static constexpr const char* kNames[] = {"int",      "enum",     "float",      "string",     "vector",    "rotation",
                                           "int list", "identity", "PlayerInfo", "profile list", "Match"};
  auto i = static_cast<size_t>(type);
  return i < std::size(kNames) ? kNames[i] : "unknown field type";
}

// The id is not bounds-checked, so callers holding an untrusted number must compare it with
// kMessageCount or use FindMessage first.
const MessageSpec& SpecOf(MessageId id) { return MessageTable()[static_cast<size_t>(id)]; }

const char* MessageName(MessageId id) {
  auto i = static_cast<size_t>(id);
  return i < kMessageCount ? MessageTable()[i].name : "unknown message";
}

const MessageSpec* FindMessage(uint16_t wireId) { return wireId < kMessageCount ? &MessageTable()[wireId] : nullptr; }

const MessageSpec* FindMessage(std::string_view name) {
  for (const auto& row : MessageTable()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Scans the row by name, and needs a valid id because SpecOf indexes the table directly.
int FieldIndex(MessageId id, std::string_view field) {
  const auto& fields = SpecOf(id).fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (field == fields[i].name) return static_cast<int>(i);
  }
  return -1;
}

// --- NetMessage access

template <typename T>
const T& NetMessage::Get(size_t i) const {
  // The result is a reference, so the fallback is a static, one per type T, that outlives the
  // call. Otherwise the reference points into args_ and lasts only until the arguments are
  // changed.
  static const T kEmpty{};
  // A position past the end and a wrong type both give null here, so they share one error path.
  // Int also reads Enum fields, as both hold int32_t.
  const T* v = i < args_.size() ? std::get_if<T>(&args_[i]) : nullptr;
  if (!v) {
    Log::Error("net: ", name(), " has no argument ", i, " of the type asked for");
    return kEmpty;
  }
  return *v;
}

int32_t NetMessage::Int(size_t i) const { return Get<int32_t>(i); }
float NetMessage::Float(size_t i) const { return Get<float>(i); }
const std::string& NetMessage::String(size_t i) const { return Get<std::string>(i); }
Vector3 NetMessage::Vector(size_t i) const { return Get<Vector3>(i); }
Quaternion NetMessage::Rotation(size_t i) const { return Get<Quaternion>(i); }
const IntList& NetMessage::Ints(size_t i) const { return Get<IntList>(i); }
NetIdentity NetMessage::Identity(size_t i) const { return Get<NetIdentity>(i); }
const std::optional<PlayerInfo>& NetMessage::PlayerInfoRecord(size_t i) const { return Get<std::optional<PlayerInfo>>(i); }
const ProfileList& NetMessage::Profiles(size_t i) const { return Get<ProfileList>(i); }
const std::optional<Match>& NetMessage::MatchRecord(size_t i) const { return Get<std::optional<Match>>(i); }

// --- encoding

namespace {
// Checks the id, the argument count and the types, but no values; an empty string means the shape
// is right. The id comes first because row() indexes the table with it, and the count comes before
// the loop that indexes args().
std::string CheckShape(const NetMessage& m) {
  if (static_cast<size_t>(m.id()) >= kMessageCount) return "unknown message id";
  const auto& fields = m.row().fields;
  if (m.args().size() != fields.size()) {
    return std::string(m.name()) + " takes " + std::to_string(fields.size()) + " arguments, not " +
           std::to_string(m.args().size());
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (m.args()[i].index() != AlternativeOf(fields[i].type)) {
      return std::string(m.name()) + " argument " + fields[i].name + " is not a " + FieldTypeName(fields[i].type);
    }
  }
  return {};
}
}  // namespace

std::string CheckMessage(const NetMessage& m) {
  // The shape must hold before writing: WriteField would throw on a wrong type, and
  // WriteMessageArgs would index past a short argument list.
  if (auto why = CheckShape(m); !why.empty()) return why;
  WireWriter w;
  WriteMessageArgs(w, m);
  WireReader r(w.bytes());
  // The decoded copy is thrown away; only whether the reader accepted the bytes matters.
  NetMessage back;
  if (ReadMessageArgs(r, m.id(), back) && r.ExpectEnd("the arguments")) return {};
  return std::string(m.name()) + ": " + r.error();
}

// Loops over the row's fields, not the arguments, so the message needs at least as many arguments
// as its row has fields.
void WriteMessageArgs(WireWriter& w, const NetMessage& m) {
  const auto& fields = m.row().fields;
  for (size_t i = 0; i < fields.size(); ++i) WriteField(w, fields[i], m.args()[i]);
}

bool ReadMessageArgs(WireReader& r, MessageId id, NetMessage& out) {
  if (static_cast<size_t>(id) >= kMessageCount) return r.Fail("unknown message id");
  const auto& fields = SpecOf(id).fields;
  std::vector<FieldValue> args;
  args.reserve(fields.size());
  for (const auto& f : fields) {
    FieldValue v;
    // The arguments read so far go in as the earlier fields, which is how a list can be compared
    // with the one before it.
    if (!ReadField(r, f, args, v)) {
      r.AddContext(std::string("field ") + f.name);
      return false;
    }
    args.push_back(std::move(v));
  }
  // The result is assigned only after every field has passed, so a failed read leaves out as it
  // was.
  out = NetMessage(id, std::move(args));
  return true;
}

// --- packets

bool EncodeCall(NetId target, const NetMessage& m, std::vector<uint8_t>& out, std::string& why) {
  why = CheckShape(m);
  if (!why.empty()) return false;
  WireWriter w;
  w.U8(static_cast<uint8_t>(PacketKind::Call));
  // The header order of kind, message id and target has to match the Call case in EncodePacket and
  // in DecodePacket.
  w.U16(static_cast<uint16_t>(m.id()));
  w.U32(target);
  const size_t argsAt = w.size();
  WriteMessageArgs(w, m);
  // Only the arguments are read back, from just after the header. The span views the writer's own
  // buffer, so Take has to wait until this check is done.
  WireReader r(std::span<const uint8_t>(w.bytes()).subspan(argsAt));
  NetMessage back;
  if (!ReadMessageArgs(r, m.id(), back) || !r.ExpectEnd("the arguments")) {
    why = std::string(m.name()) + ": " + r.error();
    return false;
  }
  out = w.Take();
  return true;
}

// Writes just the fields its kind uses and checks nothing. A Call with wrongly typed arguments
// throws in WriteField, while out-of-range values are written as they are.
std::vector<uint8_t> EncodePacket(const Packet& p) {
  WireWriter w;
  w.U8(static_cast<uint8_t>(p.kind));
  switch (p.kind) {
    case PacketKind::Welcome: w.U32(p.connection); break;
    case PacketKind::Spawn:
      w.U32(p.netId);
      w.U32(p.connection);
      break;
    case PacketKind::Despawn: w.U32(p.netId); break;
    case PacketKind::Call:
      w.U16(static_cast<uint16_t>(p.message.id()));
      w.U32(p.netId);
      WriteMessageArgs(w, p.message);
      break;
  }
  return w.Take();
}

// Fills out as it reads, so after a failure it may be partly overwritten and should not be used.
// The why text is set only on failure and is otherwise left alone.
bool DecodePacket(std::span<const uint8_t> bytes, Packet& out, std::string& why) {
  WireReader r(bytes);
  uint8_t kind;
  bool ok = r.U8(kind);
  if (ok) {
    // Casting before validation is well defined because PacketKind has a fixed underlying type;
    // unknown values fall to the default case.
    out.kind = static_cast<PacketKind>(kind);
    switch (out.kind) {
      case PacketKind::Welcome: ok = r.U32(out.connection) && r.ExpectEnd("Welcome"); break;
      case PacketKind::Spawn:
        ok = r.U32(out.netId) && r.U32(out.connection) && r.ExpectEnd("Spawn");
        break;
      case PacketKind::Despawn: ok = r.U32(out.netId) && r.ExpectEnd("Despawn"); break;
      case PacketKind::Call: {
        uint16_t id;
        ok = r.U16(id) && r.U32(out.netId);
        // The id is checked before it becomes a MessageId, since MessageTable is indexed by it.
        // Testing ok first keeps the reader's own error when the header was cut short.
        if (ok && !FindMessage(id)) ok = r.Fail("message id " + std::to_string(id) + " is in no row");
        if (ok) {
          const auto mid = static_cast<MessageId>(id);
          ok = ReadMessageArgs(r, mid, out.message) && r.ExpectEnd(MessageName(mid));
          // Adds the message name to the error, on top of the field name ReadMessageArgs may have
          // added.
          if (!ok) r.AddContext(MessageName(mid));
        }
        break;
      }
      default: ok = r.Fail("packet kind " + std::to_string(kind) + " unknown"); break;
    }
  }
  if (!ok) why = r.error();
  return ok;
}

}  // namespace ludo
