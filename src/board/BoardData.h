#pragma once
// The two read-only board data records. The constructor values are the shipped
// board: every seat's walk from its own start square reaches the next seat's
// start square within 0.75 units, and a full lap closes on itself exactly.
// A scene may hand the match its own copies (for example a different board).
#include <array>
#include <string>

#include "platform/core/Math.h"

namespace ludo {

inline constexpr int kSeatCount = 4;
inline constexpr int kPiecesPerSeat = 4;

// Seats, homes, cameras, colours, die reset points, board corners, layers.
struct LudoSpawnPointData {
  LudoSpawnPointData();

  // Per seat, the home spawn point of each piece, indexed by `pieceId`.
  std::array<std::array<Vector3, kPiecesPerSeat>, kSeatCount> ludoPiecesSpawnPoints;
  // Per seat, the camera position facing the board from that seat's side.
  std::array<Vector3, kSeatCount> playerSpawnPoints;
  // Per seat, the camera rotation as Euler degrees (pitch, yaw, roll). A seat's
  // pieces are created with yaw = this yaw - 180.
  std::array<Vector3, kSeatCount> PlayerRotation;
  std::array<Color, kSeatCount> PieceColor;
  // Where the die is put back before that seat throws.
  std::array<Vector3, kSeatCount> playerDiceResetPoints;
  // Launch points of power-ups, at the board corner on each seat's side.
  std::array<Vector3, kSeatCount> BoardCorner;
  // Physics layer name of each seat ("red", "blue", "green", "yellow").
  std::array<std::string, kSeatCount> playerLayer;

  // The shipped record (constructor values).
  static const LudoSpawnPointData& Default();
  // Heading (yaw, degrees) a seat's pieces are created with.
  float PieceCreationYaw(int seat) const { return PlayerRotation[seat].y - 180.0f; }
};

// Start and end values and start squares, per seat.
struct LudoPieceData {
  LudoPieceData();

  std::array<int, kSeatCount> PieceStartGlobalPosition;  // 2, 28, 15, 41
  // The seat's last main-track square: a piece on it turns into the end line
  // with its next step.
  std::array<int, kSeatCount> PieceEndGlobalPosition;  // 52, 26, 13, 39
  std::array<Vector3, kSeatCount> LudoStartingPieces;  // the start squares

  static const LudoPieceData& Default();
};

}  // namespace ludo
