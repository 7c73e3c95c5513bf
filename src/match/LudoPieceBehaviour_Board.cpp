// Board operations of a piece: the turn rule applied at each step of a walk,
// the end-line entry, and the restore placement that puts a piece on the place
// and heading of a global position as if it had walked there. Headings are yaw
// angles (+90 clockwise seen from above); a piece walks along minus its forward
// vector; squares are `moveDistance` long; the arm tips are crossed in two
// steps of 15 units.
#include <algorithm>
#include <cstdlib>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"

namespace ludo {
namespace {
void Turn(Transform* t, float degrees) { t->Rotate(math::kUp, degrees, Space::World); }
}  // namespace

void LudoPieceBehaviour::Start() {
  OverlapScaleMultiplier = Vector3{1.75f};
  // A fresh piece is at home. A piece already placed (restored or opened in the
  // frame it was created) keeps its place.
  if (pieceState == EPieceState::Closed) GlobalPosition = board::kHome;
}

void LudoPieceBehaviour::MoveDirection(int pieceLoc, bool bReverse) {
  Transform* t = transform();
  switch (pieceLoc) {
    case 1:
      if (!bReverse) {
        Turn(t, 90);
        pieceState = EPieceState::Safe;
      } else {
        Turn(t, -90);
      }
      break;
    case 2:
    case 10:
      pieceState = EPieceState::Open;
      break;
    case 6:
      Turn(t, -90);
      extraMovement = -t->right() * moveDistance;
      break;
    case 7:
      if (bReverse) {
        Turn(t, 90);
        extraMovement = -t->right() * moveDistance;
      }
      break;
    case 9:
      pieceState = EPieceState::Safe;
      break;
    case 12:
      if (!bReverse) {
        Turn(t, 90);
        extraMovement = -t->forward() * 5.0f;
      } else {
        Turn(t, -90);
      }
      break;
    case 13:
      if (!bReverse) extraMovement = -t->forward() * 5.0f;
      break;
    case 52:  // end-line entry
      Turn(t, 90);
      break;
    default:
      break;
  }
}

void LudoPieceBehaviour::SetEndLineGlobalPositionValue() {
  if (!playerScript) return;
  int seat = playerScript->_PlayerIndex;
  if (seat >= 0 && seat <= 3) GlobalPosition = board::EndLineBase(seat);
}

void LudoPieceBehaviour::WriteState(EPieceState state, int pcIndx) {
  pieceState = state;
  if (_ludoGameMode) _ludoGameMode->SetLudoPieceStateUpdate(pcIndx, static_cast<int>(state));
}

void LudoPieceBehaviour::CalculatePositionFromGlobalPosition(int GPos, int pcIndx) {
  const int seat = playerIndex;
  GlobalPosition = GPos;

  // 1-2. Classify and fix the walk.
  bool endLineMode = false, backward = false, leftAfterFinishing = false;
  int n = 0;
  if (GPos > 60) {
    endLineMode = backward = true;
    int v = GPos % 10;
    n = v < 6 ? v + 2 : 8;
  } else if (GPos < -60) {
    GPos = -GPos;
    endLineMode = backward = leftAfterFinishing = true;
  } else if (GPos >= 1) {
    int d = GPos - ludoPieceData->PieceStartGlobalPosition[seat];
    if (d < 0) d += board::kTrackLength;
    if (d <= 26) {
      n = d;
    } else {
      backward = true;
      n = board::kTrackLength - d;
    }
  }

  Transform* t = transform();
  // 3. Start square, creation heading.
  if (GPos > 0) {
    t->SetPosition(ludoPieceData->LudoStartingPieces[seat]);
    PieceCurrentPosition = 2;
  }

  // 4. Walk stretch by stretch.
  while (!leftAfterFinishing && n > 0) {
    int p = PieceCurrentPosition;
    MoveDirection(p, backward);
    Vector3 pos = t->position() + extraMovement;
    extraMovement = Vector3{0.0f};
    int b = 0;
    bool segmentDone = false;
    if (!backward) {
      int c;
      if (p < 6) {
        c = 6 - p;
      } else if (p < 12) {
        c = 12 - p;
      } else {
        c = 2;
        if (n > 1) pos -= t->forward() * 5.0f;
      }
      b = std::min(n, c);
      p = p + b >= 14 ? 1 : p + b;
      n -= b;
      segmentDone = true;
    } else {
      int c = 0;
      bool skipMin = false;
      if (p == 1) {
        if (n == 1 || endLineMode) {
          pos += t->forward() * 5.0f;
          c = 1;
        } else {
          pos += t->forward() * 10.0f;
          c = 2;
        }
      } else if (p >= 2 && p <= 7) {
        c = p - 1;
      } else if (p >= 8 && p <= 12) {
        c = p - 7;
      } else if (p == 13) {
        if (!endLineMode) {
          pos += t->forward() * 5.0f;
          b = 1;
          n -= 1;
          skipMin = true;
        } else {
          Turn(t, -90);
          c = n;
        }
      }
      if (!skipMin) {
        b = std::min(n, c);
        if (endLineMode && b == n) {
          p = GPos % 10;
          n = 0;
          segmentDone = true;
        } else {
          n -= b;
        }
      }
      if (!segmentDone) {
        p -= b;
        if (p <= 0) p += board::kSegmentLength;
      }
    }
    PieceCurrentPosition = p;
    // 4.4 Move b squares.
    if (backward) {
      pos += t->forward() * moveDistance * static_cast<float>(b);
    } else {
      pos -= t->forward() * moveDistance * static_cast<float>(b);
    }
    t->SetPosition(pos);
    if (b <= 0 && n > 0) break;  // malformed value: no progress possible
  }

  // 5. Seat bookkeeping.
  SeatController* seatCtl = playerScript;
  if (GPos > 0) {
    if (!endLineMode) SetRingOnTrack();
    if (endLineMode) {
      Turn(t, 180);
      if (GPos % 10 < 6) {
        WriteState(EPieceState::EndLine, pcIndx);
        if (seatCtl) seatCtl->piecesOnEndLine++, seatCtl->piecesOnHold--;
      } else {
        WriteState(EPieceState::Finished, pcIndx);
        if (seatCtl) {
          seatCtl->piecesFinished++;
          seatCtl->piecesOnHold--;
          LudoGameMode* gm = _ludoGameMode;
          if (seatCtl->piecesFinished == 4 && gm &&
              seat < static_cast<int>(gm->playingPlayerInfos.size())) {
            int rank = 0;
            for (int k = 0; k < kPiecesPerSeat; ++k) {
              size_t idx = static_cast<size_t>(seat * kPiecesPerSeat + k);
              if (idx < gm->ludoPiecesGlobalPositions.size()) {
                int r = board::RankOf(std::abs(gm->ludoPiecesGlobalPositions[idx]));
                if (r > 0) rank = r;
              }
            }
            if (rank == 0) rank = board::RankOf(GPos);
            gm->SeatFinishedAllPieces(seat, rank);
            gm->ShowFinishPositionUI(seat, rank);
            if (leftAfterFinishing) {
              gm->QueueSeatRemoval(seat);
            }
          }
        }
      }
      return;
    }
    if (GPos <= board::kTrackLength && seatCtl) {
      seatCtl->piecesOnField++;
      seatCtl->piecesOnHold--;
    }
    // 5.4 Backward arrival on segment 12 or 1 takes the forward walker's heading.
    if (backward && (PieceCurrentPosition == 12 || PieceCurrentPosition == 1)) Turn(t, -90);
  }

  // 6. State from the value.
  if (board::IsSafeSquare(GPos)) {
    WriteState(EPieceState::Safe, pcIndx);
  } else if (GPos == board::kSeatLeft) {
    WriteState(EPieceState::Disconnected, pcIndx);
  } else if (GPos == board::kHome) {
    WriteState(EPieceState::Closed, pcIndx);
  } else if (GPos <= board::kTrackLength) {
    WriteState(EPieceState::Open, pcIndx);
  }
  // The shared square is resolved once the state is known, so that two restored
  // pieces of one seat on an ordinary square form their block again.
  if (board::IsTrack(GPos)) ScanOverlapPiecesForScale(false, false);
}

}  // namespace ludo
