/*
 * Points the seat's sound fields at clips fetched by name from the shared standard library,
 * replacing whatever they held before.
 */
#include "seats/PlayerSounds.h"

namespace ludo {

void PlayerSounds::FillWithNamedClips() {
  // The piece and turn sounds from the game's synthesised clip library.
  auto clip = [](const char* n) { return AudioClipLibrary::Standard().Get(n); };
  LudoPieceMoveOpenSoundClip = clip("Whoosh");
  LudoPieceMoveStartSoundClip = clip("PieceHop");
  LudoPieceMoveEndSoundClip = clip("Knock2");
  LudoPieceMoveFinishedSoundClip = clip("FinishFanfare");
  LudoPieceMoveFinishedAllSoundClip = clip("FinishFanfare");
  // The assignment replaces the whole list, so a second call still leaves two clips.
  LudoPieceMoveSoundClips = {clip("PieceHop"), clip("Knock1")};
  OnMyTurnStartSoundClip = clip("Chime");
  OnOthersTurnStartSoundClip = clip("ChimeLow");
  LudoPieceMoveCutSoundClip = clip("Cut");
  LudoPieceMoveMyCutSoundClip = clip("Cut");
  LudoPieceMoveICutSoundClip = clip("Cut");
}

}  // namespace ludo
