/*
 * Turns one dice number into a decision: BuildMovableTrackList lists the track pieces not stopped
 * by another seat's block, and DecideSix or DecideNonSix takes the list's size as mCount and names
 * an outcome without moving anything.
 */
#include "match/LegalMoves.h"

#include "board/GlobalPosition.h"

namespace ludo {

void BuildMovableTrackList(const std::vector<int>& globalPositions, int seat, int dMv,
                           int piecesOnField, const std::vector<int>& blockSquares,
                           const std::vector<int>& blockSeats, const LudoPieceData& data,
                           std::vector<int>& M) {
  M.clear();
  if (piecesOnField <= 0 || seat < 0 || seat >= kSeatCount) return;
  for (int k = 0; k < kPiecesPerSeat; ++k) {
    // Each seat owns consecutive entries: with four pieces, seat 2's piece 1 is entry 9. M
    // receives the index within the seat.
    size_t idx = static_cast<size_t>(seat * kPiecesPerSeat + k);
    if (idx >= globalPositions.size()) break;
    int g = globalPositions[idx];
    if (!board::IsTrack(g)) continue;
    int landing = board::TrackLanding(g, dMv, data.PieceEndGlobalPosition[static_cast<size_t>(seat)]);
    bool blocked = false;
    for (size_t b = 0; b < blockSquares.size() && b < blockSeats.size(); ++b) {
      // Landing 0 matches no block, and a seat's own block does not stop it.
      if (landing != 0 && blockSquares[b] == landing && blockSeats[b] != seat) {
        blocked = true;
        break;
      }
    }
    if (!blocked) M.push_back(k);
  }
}

EMoveOutcome DecideSix(int H, int F, int E, int mCount, bool isAI) {
  if (H > 1 || F > 1) {
    // With H 0, F 2 and mCount 0 a human can neither open nor move a piece, so the turn ends.
    if (!isAI) return H > 0 || mCount > 0 ? EMoveOutcome::HumanChoose : EMoveOutcome::EndTurn;
    return F == 0 && E == 0 ? EMoveOutcome::OpenRandomClosed : EMoveOutcome::AskAi;
  }
  if (H == 0 && F == 1) return mCount > 0 ? EMoveOutcome::MoveSingleM : EMoveOutcome::EndTurn;
  if (H == 1 && F == 1) {
    if (isAI) return EMoveOutcome::AskAi;
    // If the lone track piece is blocked, opening the closed piece is the only use of the six.
    return mCount > 0 ? EMoveOutcome::HumanChoose : EMoveOutcome::OpenClosed;
  }
  if (H == 1 && F == 0) return EMoveOutcome::OpenClosed;
  return EMoveOutcome::EndTurn;  // H = 0, F = 0: nothing a six can move
}

EMoveOutcome DecideNonSix(int F, int E, int mCount, int jCount, bool isAI) {
  auto firstRow = [&] {
    // The AI is asked even when mCount is 0.
    if (isAI) return EMoveOutcome::AskAi;
    if (mCount >= 2) return EMoveOutcome::HumanChoose;
    return mCount == 1 ? EMoveOutcome::MoveSingleM : EMoveOutcome::EndTurn;
  };
  if (E == 0) return F > 0 ? firstRow() : EMoveOutcome::EndTurn;
  if (jCount == 0) {
    if (F == 1) return mCount == 1 ? EMoveOutcome::MoveSingleM : EMoveOutcome::EndTurn;
    if (F >= 2) return firstRow();
    return EMoveOutcome::EndTurn;
  }
  if (jCount == 1) {
    if (F == 0) return EMoveOutcome::MoveX;
    if (F == 1) {
      // The track piece is blocked, so the fitting end-line piece is forced.
      if (mCount == 0) return EMoveOutcome::MoveX;
      return isAI ? EMoveOutcome::AskAi : EMoveOutcome::HumanChoose;
    }
    if (isAI) return EMoveOutcome::AskAi;
    return mCount > 0 ? EMoveOutcome::HumanChoose : EMoveOutcome::MoveX;
  }
  // Two or more fitting end-line pieces already make a choice, whatever F and mCount are.
  return isAI ? EMoveOutcome::AskAi : EMoveOutcome::HumanChoose;
}

}  // namespace ludo
