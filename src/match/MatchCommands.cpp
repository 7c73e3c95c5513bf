// The match command table. The phases of each row are those in which the command
// can belong to the turn under way:
//   ThrowDie      while a throw is awaited
//   DieAtRest     while the die is rolling
//   ChoosePiece   while a human choice is awaited, or (issued by the match) while the
//                 legal-move check picks the move itself
//   EndTurn       after the check found nothing to move, while a choice is awaited (the
//                 timer found no piece), or when a move has landed
//   TimerExpired  while one of the two timed phases runs
//   RemoveSeat    at any time of a running match (the seat leaves at the turn end)
#include "match/MatchCommands.h"

#include "board/BoardData.h"

namespace ludo {

namespace {
constexpr uint8_t kSeat = IssuerBit(CommandIssuer::SeatOnTurn);
constexpr uint8_t kArbiter = IssuerBit(CommandIssuer::Arbiter);
constexpr uint8_t kMatch = IssuerBit(CommandIssuer::Match);
constexpr uint32_t kRunningPhases = PhaseBit(TurnPhase::AwaitingThrow) | PhaseBit(TurnPhase::DieRolling) |
                                    PhaseBit(TurnPhase::Deciding) | PhaseBit(TurnPhase::AwaitingChoice) |
                                    PhaseBit(TurnPhase::PieceMoving) | PhaseBit(TurnPhase::TurnOver);

constexpr std::array<MatchCommandRow, kMatchCommandKindCount> kMatchCommandTable{{
    {MatchCommandKind::ThrowDie, "ThrowDie", kSeat | kMatch, PhaseBit(TurnPhase::AwaitingThrow), {}},
    {MatchCommandKind::DieAtRest, "DieAtRest", kMatch, PhaseBit(TurnPhase::DieRolling), {"number", 1, 6}},
    {MatchCommandKind::ChoosePiece, "ChoosePiece", kSeat | kArbiter | kMatch,
     PhaseBit(TurnPhase::AwaitingChoice) | PhaseBit(TurnPhase::Deciding), {"pieceId", 0, kPiecesPerSeat - 1}},
    {MatchCommandKind::EndTurn, "EndTurn", kSeat | kArbiter | kMatch,
     PhaseBit(TurnPhase::Deciding) | PhaseBit(TurnPhase::AwaitingChoice) | PhaseBit(TurnPhase::PieceMoving),
     {"moved", 0, 1}},
    {MatchCommandKind::TimerExpired, "TimerExpired", kArbiter | kMatch,
     PhaseBit(TurnPhase::AwaitingThrow) | PhaseBit(TurnPhase::AwaitingChoice), {"timerState", 2, 4}},
    {MatchCommandKind::RemoveSeat, "RemoveSeat", kArbiter | kMatch, kRunningPhases, {"leavingSeat", 0, kSeatCount - 1},
     false},
}};

const char* IssuerName(CommandIssuer issuer) {
  switch (issuer) {
    case CommandIssuer::SeatOnTurn: return "SeatOnTurn";
    case CommandIssuer::Arbiter: return "Arbiter";
    case CommandIssuer::Match: return "Match";
  }
  return "unknown issuer";
}
}  // namespace

const char* TurnPhaseName(TurnPhase phase) {
  static constexpr const char* kNames[kTurnPhaseCount] = {"NotStarted",     "AwaitingThrow", "DieRolling",
                                                           "Deciding",       "AwaitingChoice", "PieceMoving",
                                                           "TurnOver",       "GameOver"};
  auto i = static_cast<size_t>(phase);
  return i < kTurnPhaseCount ? kNames[i] : "unknown phase";
}

const std::array<MatchCommandRow, kMatchCommandKindCount>& MatchCommandTable() { return kMatchCommandTable; }

const MatchCommandRow* FindMatchCommandRow(MatchCommandKind kind) {
  auto i = static_cast<size_t>(kind);
  return i < kMatchCommandTable.size() ? &kMatchCommandTable[i] : nullptr;
}

std::string CheckMatchCommandFields(const MatchCommand& c) {
  const MatchCommandRow* row = FindMatchCommandRow(c.kind);
  if (!row) return "unknown command kind " + std::to_string(static_cast<int>(c.kind));
  if (!(row->issuers & IssuerBit(c.issuer))) return std::string("may not be issued by ") + IssuerName(c.issuer);
  if (c.seat < 0 || c.seat >= kSeatCount) return "seat " + std::to_string(c.seat) + " out of range 0..3";
  if (c.turnCount < 0 || c.turnCount > kMaxTurnCount) return "turn count " + std::to_string(c.turnCount) + " out of range";
  if (row->value.name && (c.value < row->value.min || c.value > row->value.max))
    return std::string(row->value.name) + " " + std::to_string(c.value) + " out of range " +
           std::to_string(row->value.min) + ".." + std::to_string(row->value.max);
  if (!row->value.name && c.value != 0) return "unexpected value " + std::to_string(c.value);
  return {};
}

std::string DescribeMatchCommand(const MatchCommand& c) {
  const MatchCommandRow* row = FindMatchCommandRow(c.kind);
  std::string s = row ? row->name : "?";
  s += "(seat " + std::to_string(c.seat) + ", turn " + std::to_string(c.turnCount);
  if (row && row->value.name) s += std::string(", ") + row->value.name + " " + std::to_string(c.value);
  s += ") by ";
  s += IssuerName(c.issuer);
  return s;
}

}  // namespace ludo
