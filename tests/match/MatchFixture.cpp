/*
 * Builds an offline match in memory and steps it to the points where a seat must throw or choose a
 * piece. The constructor wires templates, settings, the scripted die and the scripted brain into a
 * LudoGameMode; StartMatch comes next, since throws and placements need seats and pieces. A test
 * then alternates RunUntilDecision with Throw, or moves a piece directly and waits with
 * RunUntilIdle. The time scale and the brain factory are static, so harnesses alive together share
 * them.
 */
#include "MatchFixture.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace ludo::testing {

// Refreshes the seat's list for dMv before reading it, because the list belongs to one dice
// number. Returns -1 when no piece qualifies.
int FirstMovablePiece(PlayerScript& seat, int dMv) {
  seat.PiecesNotOverlapingTemporarySafeZones(dMv);
  const auto& M = seat.PieceNotOverlapingTemporarySafeZones;
  if (!M.empty()) return M.front();
  for (int k = 0; k < 4; ++k) {
    auto* p = seat.Piece(k);
    if (!p) continue;
    if (dMv == 6 && p->pieceState == EPieceState::Closed) return k;
    // A piece may not overshoot the finish: at segment 3 it has 6 - 3 = 3 steps left, so a 3 fits
    // and a 4 does not.
    if (p->pieceState == EPieceState::EndLine && 6 - p->PieceCurrentPosition >= dMv) return k;
  }
  return -1;
}

int FirstMovableChooser::SelectAiPieceToMove(LudoGameMode& match, int diceNum) {
  auto* seat = dynamic_cast<PlayerScript*>(match.SeatAt(match.playerTurn));
  return seat ? FirstMovablePiece(*seat, diceNum) : -1;
}

MatchHarness::MatchHarness(MatchOptions o) : loop(rt, o.frameDelta), random(o.seed) {
  Time::SetTimeScale(o.timeScale);
  pieceTemplate = MakeLudoPieceTemplate();
  AssetLoader::Of(rt).Register<Template>("Pieces/G_Default",
                                         [this] { return std::make_shared<Template>(pieceTemplate); });
  GameObject* nmObject = rt.CreateObject(NetworkManagerLink::kObjectName);
  nm = nmObject->AddComponent<NetworkManagerLink>();
  nm->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
  selection = nmObject->AddComponent<LudoGameModeSelectionData>();
  selection->OfflineMultiplayer();
  selection->PlayingPlayer = static_cast<int16_t>(o.humans);
  // A lone human needs an opponent: humans 1 with selector 0 gives one computer seat, while humans
  // 2 with selector 0 gives none.
  selection->AIs = o.humans == 1 && o.aiSelector <= 0 ? 1 : o.aiSelector;

  GameObject* matchObject = rt.CreateObject("LudoGameMode");
  gm = matchObject->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
    m.random = &random;
    m.legalMoveCheckDelay = 0.0;  // the check runs as the die's rest is reported
    m.playerPrefeb = Template{"Player", [](GameObject& s) {
      s.AddComponent<PlayerScript>();
      s.AddComponent<PlayerSounds>()->FillWithNamedClips();
    }};
    m.dicePrefeb = Template{"Dice", [](GameObject& d) { d.AddComponent<ScriptedDice>(); }};
    m.PermanentHeighLighter = MakeMarkerRingTemplate();
    m.PieceHeighlighter = MakeSelectionHighlighterTemplate();
    m.OverlapPiecesNumberDisplayPrefeb = MakeStackBadgeTemplate();
    m.aiPieceChooser = &chooser;
    m.MiddleDome = rt.CreateObject("MiddleDome");
  });
  // Each call overwrites ai, so with several computer seats it points to the brain created last.
  LudoGameMode::aiBrainFactory = [this](GameObject& owner) { return ai = owner.AddComponent<ScriptedAiBrain>(); };
}

MatchHarness::~MatchHarness() {
  // The factory captures this harness, so it must not outlive it.
  LudoGameMode::aiBrainFactory = nullptr;
  Time::SetTimeScale(1.0f);
}

PlayerScript* MatchHarness::Seat(int i) const { return dynamic_cast<PlayerScript*>(gm->SeatAt(i)); }

LudoPieceBehaviour* MatchHarness::Piece(int seat, int pieceId) const {
  auto* s = Seat(seat);
  return s ? s->Piece(pieceId) : nullptr;
}

ScriptedDice* MatchHarness::Die() const { return dynamic_cast<ScriptedDice*>(gm->diceBehaviour); }

void MatchHarness::StartMatch() {
  bool ready = loop.RunUntil(
      [&] {
        // The zero test matters before setup: an empty index list would otherwise equal a player
        // total of 0 and the loop below would pass.
        if (static_cast<int>(gm->PlayersIndex.size()) != gm->TotalPlayers || gm->TotalPlayers == 0) return false;
        for (int s = 0; s < gm->TotalPlayers; ++s) {
          if (!Seat(s) || Seat(s)->ludoPiecesListOffline.size() != 4) return false;
        }
        return AwaitingThrow() != nullptr;
      },
      30.0);
  ASSERT_TRUE(ready) << "the match did not come up";
}

PlayerScript* MatchHarness::AwaitingThrow() const {
  if (gm->bGameEnded || gm->playerTurn < 0) return nullptr;
  PlayerScript* s = Seat(gm->playerTurn);
  if (!s || gm->TurnTimerState != ETurnTimerState::Dice_Throw) return nullptr;
  if (s->bIsAI) return ai && ai->throwOwed ? s : nullptr;
  return s->isMyTurn && s->bCanRollDice ? s : nullptr;
}

PlayerScript* MatchHarness::AwaitingChoice() const {
  if (gm->bGameEnded || gm->playerTurn < 0) return nullptr;
  PlayerScript* s = Seat(gm->playerTurn);
  return s && s->bPlayerCanSelectPieceForAction ? s : nullptr;
}

void MatchHarness::Throw(int forced) {
  PlayerScript* s = AwaitingThrow();
  ASSERT_NE(s, nullptr) << "no throw awaited";
  if (forced > 0) gm->ReplaceDrawnNumber(forced);
  // Cleared before the commands run, so that a turn started while they run can set it again
  // without being wiped here.
  if (ai) ai->throwOwed = false;
  ASSERT_TRUE(gm->IssueThrowDie(CommandIssuer::SeatOnTurn));
  ASSERT_TRUE(gm->IssueDieAtRest(Die()->diceNum));
}

bool MatchHarness::RunUntilDecision(double realSeconds) {
  return loop.RunUntil([&] { return gm->bGameEnded || AwaitingThrow() || AwaitingChoice(); }, realSeconds);
}

void MatchHarness::RunUntilIdle(LudoPieceBehaviour* p) {
  loop.RunUntil([&] { return !p->IsMoving(); }, 30.0);
  loop.RunFrames(1);
}

// Both calls take the match-wide piece index, not pieceId: seat 1's piece 0 is entry 4 in the
// match's lists.
void MatchHarness::Place(int seat, int pieceId, int globalPosition) {
  LudoPieceBehaviour* p = Piece(seat, pieceId);
  ASSERT_NE(p, nullptr);
  // As a restored match state does: the lists first, then the placement.
  gm->SetLudoPieceCutPosition(p->PieceIndex(), globalPosition, false);
  p->CalculatePositionFromGlobalPosition(globalPosition, p->PieceIndex());
}

}  // namespace ludo::testing
