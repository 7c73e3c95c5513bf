#pragma once
// The two piece enumerations shared by the rules, the seats, the die and the
// network messages. Their integer values travel in the match-wide state list
// (`ludoPiecesStateArray`) and on the wire, so they are fixed.
namespace ludo {

enum class EPieceState : int {
  Closed = 0,       // at home
  Open = 1,         // on an unprotected track square
  Safe = 2,         // on a safe square
  EndLine = 3,      // in the seat's own end line
  Finished = 4,     // on the finished square
  Disconnected = 5  // the seat left the match
};

// What a piece reports to its seat controller through `OnPieceMove`.
enum class EPieceMoveState : int {
  Open = 0,      // left home
  Start = 1,     // first step of a move
  Moving = 2,    // one step done
  End = 3,       // move done
  Finished = 4,  // move ended on the finished square
  MyCut = 5,
  Cut = 6,
  ICut = 7
};

}  // namespace ludo
