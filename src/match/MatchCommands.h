#pragma once
// The match's front door: every change of the turn state is one of these
// commands. Each row of the table declares the command's fields with their valid
// ranges, who may issue it and in which turn phases it is accepted. The match
// controller checks a command against its row and the current phase
// (`LudoGameMode::Dispatch`) and only then applies it; a refused command is logged
// and changes nothing. Offline, seats, the die, the timer and the computer issue
// commands locally; online the same records travel through the network layer.
//
// Adding a command: a kind, a row in kMatchCommandTable (MatchCommands.cpp), and
// its apply step in LudoGameMode_Commands.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ludo {

// The turn's phase: one explicit state, changed only by LudoGameMode::SetPhase.
enum class TurnPhase : uint8_t {
  NotStarted = 0,  // the match is being set up; no turn yet
  AwaitingThrow,   // a number is drawn, the seat on turn is to throw (throw timer)
  DieRolling,      // the die is thrown and has not come to rest
  Deciding,        // the die is at rest: the legal-move check is due or running
  AwaitingChoice,  // a human seat is to tap one of its highlighted pieces (choice timer)
  PieceMoving,     // a piece is on its way
  TurnOver,        // the turn has ended; the next one starts shortly
  GameOver,        // the match has ended
};
inline constexpr int kTurnPhaseCount = 8;
const char* TurnPhaseName(TurnPhase phase);

enum class MatchCommandKind : uint8_t {
  ThrowDie = 0,  // the seat on turn throws (tap, swipe, the computer, or the timer)
  DieAtRest,     // the die came to rest showing `value`
  ChoosePiece,   // move piece `value` (pieceId) of the seat on turn with the number in play
  EndTurn,       // the seat's throw or move is over (`value`: 0 nothing moved, 1 a move landed)
  TimerExpired,  // the turn timer ran out (`value`: Dice_Throw_Expired or Select_Piece_Expired)
  RemoveSeat,    // seat `value` leaves the match at the next turn end
};
inline constexpr int kMatchCommandKindCount = 6;

// Who may issue a command. The network layer stamps the issuer from the sender,
// never from the message's own bytes.
enum class CommandIssuer : uint8_t {
  SeatOnTurn = 1,  // the seat whose turn it is (its human or its computer player)
  Arbiter = 2,     // online: the client that draws turns and numbers
  Match = 4,       // the match itself: the die, the timer, the automatic moves
};

struct CommandField {
  const char* name = nullptr;  // null: the row has no such field
  int min = 0;
  int max = 0;
};

struct MatchCommandRow {
  MatchCommandKind kind;
  const char* name;
  uint8_t issuers;                  // CommandIssuer bits
  uint32_t phases;                  // TurnPhase bits the command is accepted in
  CommandField value;               // the command's own field, when it has one
  // The command belongs to the turn under way: it must name the seat on turn and
  // carry the current turn count. Other rows (a seat leaving) stand at any turn.
  bool turnBound = true;
};

// One command as it is issued and as it travels. `seat` and `turnCount` are part
// of every command: the seat the command is about (the seat on turn), and the
// match's turn count when it was issued, so a late command from an earlier turn
// is refused.
struct MatchCommand {
  MatchCommandKind kind = MatchCommandKind::EndTurn;
  CommandIssuer issuer = CommandIssuer::Match;
  int seat = 0;       // 0..3
  int turnCount = 0;  // 0..kMaxTurnCount
  int value = 0;      // per row
};

inline constexpr int kMaxTurnCount = 1'000'000;

constexpr uint32_t PhaseBit(TurnPhase p) { return 1u << static_cast<unsigned>(p); }
constexpr uint8_t IssuerBit(CommandIssuer i) { return static_cast<uint8_t>(i); }

// The row of a kind; null for a kind outside the table.
const MatchCommandRow* FindMatchCommandRow(MatchCommandKind kind);
const std::array<MatchCommandRow, kMatchCommandKindCount>& MatchCommandTable();

// Checks the fields of a command against its row (kind known, seat and turn count
// in range, the value in the row's range, the issuer allowed). Empty when the
// command is well formed, else why not. The phase and the turn are checked by the
// dispatcher, which knows them.
std::string CheckMatchCommandFields(const MatchCommand& command);

// One line for logs and tools: "ChoosePiece(seat 1, turn 7, pieceId 2) by SeatOnTurn".
std::string DescribeMatchCommand(const MatchCommand& command);

}  // namespace ludo
