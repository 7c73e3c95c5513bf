#pragma once
// Drawing counterparts of the match's presentation state (match/Presentation.h
// and the match controller's fields). The rules only set state; each view reads
// that state after the frame's updates (LateUpdate) and writes it into renderers
// and widgets, so what a player sees is always what the match says.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "match/LudoGameMode.h"
#include "match/Presentation.h"
#include "platform/render/Renderers.h"
#include "platform/ui/Widgets.h"
#include "progression/EndScreenRewards.h"

namespace ludo::app::match {

// Copies a MeshData's vertices into the renderer's own mesh when they change (the
// shrink of a piece on a shared square).
class MeshDataSync : public Component {
 public:
  MeshRenderer* target = nullptr;
  void LateUpdate() override;

 private:
  Vector3 shownMin_{0.0f}, shownMax_{0.0f};
  bool synced_ = false;
};

// A piece: body in the seat colour its RendererTint holds, a pulse while its seat
// is on turn (MaterialBlink fast), and the seat's emblem on top.
class PieceView : public Component {
 public:
  MeshRenderer* body = nullptr;
  std::array<GameObject*, 4> emblems{};  // one per seat, the own one shown
  void LateUpdate() override;
  // Whether the match's highlighter stands on this piece (it may be chosen).
  bool Movable() const;
  // Where this piece is drawn beside the others of its seat on its square (world
  // units across and along the arm; zero when it stands alone).
  Vector3 StackOffset() const;

 private:
  float clock_ = 0.0f;
  int shownSeat_ = -2;
  std::vector<std::pair<Transform*, Vector3>> parts_;  // drawn children at their rest places
  Vector3 shownOffset_{0.0f};
};

// Marker ring and selection highlighter: colour of their ColorBlinking.
class RingView : public Component {
 public:
  std::vector<MeshRenderer*> parts;
  bool glowOnly = false;      // highlighter: emissive blink colour only
  GameObject* arrow = nullptr;  // highlighter: the bobbing arrow above the piece
  GameObject* halo = nullptr;   // highlighter: the glowing ring, pulsing in size
  void LateUpdate() override;

 private:
  float clock_ = 0.0f;
};

// Stack badge: number picture of its UiImage on a quad facing the camera.
class StackBadgeView : public Component {
 public:
  MeshRenderer* quad = nullptr;
  void LateUpdate() override;
};

// Block marker: a turning frame round the block's square, in the block's seat colour.
class BlockMarkerView : public Component {
 public:
  std::vector<MeshRenderer*> parts;
  GameObject* spinner = nullptr;
  void Start() override;
  void LateUpdate() override;

 private:
  float clock_ = 0.0f;
};

// Centre dome: white, washed with its RendererTint (the seat on turn).
class DomeView : public Component {
 public:
  MeshRenderer* dome = nullptr;
  void LateUpdate() override;
};

// The piece-finish effect: each Play of the ParticleEffect bursts the particles.
class ParticleEffectView : public Component {
 public:
  void LateUpdate() override;

 private:
  int shownPlays_ = 0;
};

// A UI element: its UiImage (sprite index, picture key, colour, alpha) drawn on
// its Image and, optionally, a Text.
class UiImageView : public Component {
 public:
  Image* image = nullptr;
  Text* label = nullptr;
  Color baseColor{1, 1, 1, 1};
  std::vector<std::shared_ptr<Sprite>> sprites;  // by UiImage::sprite
  void LateUpdate() override;
};

// Lays out the shown entries of a dice side panel in a row.
class SidePanelView : public Component {
 public:
  float spacing = 74.0f;
  float direction = 1.0f;  // +1 left to right, -1 right to left
  void LateUpdate() override;
};

// The turn timer badge, drawn from the countdown's state: shown while the timer
// runs, label 10 … 0, green → yellow → red.
class TurnTimerView : public Component {
 public:
  LudoGameMode* match = nullptr;
  GameObject* badge = nullptr;
  Image* image = nullptr;
  Text* label = nullptr;
  // Where the badge sits for each seat (anchor and position on the canvas): by the
  // seat on turn, so two players on one device each see their own countdown.
  std::array<Vector2, 4> anchors{}, places{};
  void LateUpdate() override;
  static Color BadgeColor(int count);
  static std::string Label(int count);
};

// A prompt banner: the prompt script's picture index and alpha, as text.
class PromptView : public Component {
 public:
  LudoGameMode* match = nullptr;
  YourTurn_ThrowDice_Script* throwPrompt = nullptr;  // or
  MoveYourTokenScript* movePrompt = nullptr;
  Image* banner = nullptr;
  Text* label = nullptr;
  std::string moveText;
  void LateUpdate() override;
};

// The hand hint: placed on the screen point the match computes, scaled by it.
class HandHintView : public Component {
 public:
  LudoGameMode* match = nullptr;
  void LateUpdate() override;
};

// Keeps the match's idea of the screen (hint sizes, die projection) true to the
// real screen and the main camera.
class MatchScreenBinding : public Component {
 public:
  LudoGameMode* match = nullptr;
  void Update() override;
};

// Keeps a seat name inside its label: the font shrinks down to `minFontSize`, then
// the name is cut with "..." (widths estimated from DejaVu Sans Bold's advances).
class NameFit : public Component {
 public:
  Text* label = nullptr;
  float fontSize = 40.0f, minFontSize = 30.0f;
  void LateUpdate() override;
  // Estimated width of `text` at `size` (canvas units).
  static float Width(const std::string& text, float size);
  // The name as given, before it was fitted.
  const std::string& source() const { return source_; }

 private:
  std::string shown_, source_;  // the text this component last wrote, and what it fitted
};

// A seat panel's level badge: shown once its label holds a level (the in-match
// badges fill it, or blank it when the seat leaves).
class SeatLevelView : public Component {
 public:
  Text* label = nullptr;
  GameObject* badge = nullptr;  // the pill behind the label
  void LateUpdate() override;
};

// The local player's own seat (offline seat 0 while it is a human seat): once the
// in-match badges have filled it, it shows the player's name, level and picture
// from the profile the record filled ("NetworkManagerSvrs" `LocalPlayerProfile`).
// Without a profile, or with an empty name, the badges' text stays.
class OwnSeatBadge : public Component {
 public:
  LudoGameMode* match = nullptr;
  Text* name = nullptr;
  Text* level = nullptr;
  Image* picture = nullptr;
  void LateUpdate() override;
  bool applied() const { return applied_; }

 private:
  bool applied_ = false;
  std::string ownName_, ownLevel_;
  std::shared_ptr<Sprite> ownPicture_;
};

// The board-view toggle in the pause panel shows the view the board is in
// ("Flat 2D board" ticked in the 2D view), whatever set the view; while a switch
// glides it keeps what the player tapped.
class ViewToggleSync : public Component {
 public:
  LudoGameMode* match = nullptr;
  Toggle* toggle = nullptr;
  void LateUpdate() override;
};

// A result star: its burst turns while shown.
class StarView : public Component {
 public:
  GameObject* burst = nullptr;
  void LateUpdate() override;

 private:
  float clock_ = 0.0f;
};

// The result screen: standings by finishing place and the end-screen reward offer.
// It hands the match's reward drop to EndScreenRewards and draws the offer.
class ResultView : public Component, public RewardsDrop {
 public:
  LudoGameMode* match = nullptr;
  EndScreenRewards* rewards = nullptr;
  std::array<Text*, 4> rows{};
  std::array<Image*, 4> rowIcons{};
  std::array<GameObject*, 4> rowPlates{};
  // The seat panels' names and pictures, which the standings repeat.
  std::array<Text*, 4> seatNames{};
  std::array<Image*, 4> seatPictures{};
  std::array<Image*, 4> rowMedals{};
  Text* title = nullptr;
  Text* goldText = nullptr;
  Text* gemText = nullptr;
  Text* xpText = nullptr;
  GameObject* offer = nullptr;  // shown once the reward is dropped
  void RewardDrop(int rewardIndex) override;
  void LateUpdate() override;
  // Seats in finishing order (place 1 first); a seat without a rank comes after
  // the ranked ones, in seat order.
  static std::vector<int> Standings(const LudoGameMode& match);
};

}  // namespace ludo::app::match
