#pragma once
// The match camera: one component per match, on the match controller's object.
// It is the seat controllers' camera rig (SeatCameraRig: seat views, glides, the
// free orbit, screen rays) and the match's camera director (MatchCameraDirector:
// the introductory sweep, the idle drift, the 2D/3D view switch, the walls).
// Every seat shares the scene's one camera (`cam`); the glide and orbit state of
// each seat stays on its PlayerScript, the view state on LudoGameMode.
//   MatchCamera_Views.cpp  heights, fixed places, glides, projection, view switch,
//                          view toggle and button, walls, values for the die, install
//   MatchCamera_Orbit.cpp  the free orbit under the finger
//   MatchCamera_Sweep.cpp  the introductory sweep and the idle drift
// Without a camera object every operation that moves the camera does nothing;
// the view flags, seat placement and sounds still follow the rules, so a match
// without a camera plays on.
#include <functional>
#include <optional>

#include "board/BoardData.h"
#include "match/LudoGameMode.h"
#include "platform/core/Random.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "seats/PlayerScript.h"
#include "seats/SeatSeams.h"

namespace ludo {

class Camera;
class Toggle;

struct MatchCameraOptions {
  // For tools that watch the match from above: the introductory sweep ends by
  // gliding to the 2D view instead of the 3D view.
  bool sweepEndsIn2D = false;
  // Seed of the idle drift's own random source (the drift never draws from the
  // match's source, so the camera cannot change a seeded match's dice).
  uint32_t driftSeed = 0x5eed;
};

class MatchCamera : public Component, public SeatCameraRig, public MatchCameraDirector {
 public:
  static constexpr float kFieldOfView = 60.0f;
  static constexpr float kOrthographicSize = 90.0f;  // half the 2D view's height (landscape)
  static constexpr float kTopViewHalfWidth = 110.0f;  // half the width a portrait top view shows
  static constexpr float kPortraitSidePitch = 56.0f;  // degrees below the horizon
  static constexpr float kMinGlideSeconds = 0.2f;
  static constexpr float kMaxGlideSeconds = 1.2f;
  // The die's sizes per view: waiting at a seat's reset point in stationary-die
  // mode, and at the centre (after a throw, or waiting there for a human seat).
  static constexpr float kDieScale2DStationary = 1200.0f;
  static constexpr float kDieScale3DStationary = 1000.0f;
  static constexpr float kDieScale2DAtCenter = 900.0f;
  static constexpr float kDieScale3DAtCenter = 700.0f;
  static constexpr const char* k2DButtonColor = "#00FF00B4";
  static constexpr const char* k3DButtonColor = "#FFFF7CB4";

  LudoGameMode* match = nullptr;
  GameObject* cameraObject = nullptr;  // the scene's camera (carries a Camera)
  MatchCameraOptions options;

  // ====================================================================
  // Fixed camera places (MatchCamera_Views.cpp)
  static Vector3 TopViewPosition(float CamHeight);
  static Quaternion TopViewRotation(const LudoSpawnPointData& data);
  // The design's side views (pitch 36 with the seat's yaw). On the screen the
  // 3D view is the framed side view below, which keeps their yaw.
  static Vector3 SideViewPosition(int seat);
  static Quaternion SideViewRotation(const LudoSpawnPointData& data, int seat);
  struct Pose {
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
  };
  // The 3D view of a seat framed for a W x H screen: the seat's yaw, pitch 36 on
  // a landscape screen and kPortraitSidePitch on a portrait one, and the place
  // nearest the board from which the whole board (floor corners and the pieces
  // on them) shows inside `frame` (pixels, origin bottom-left), centred in it.
  // The design's fixed places put a portrait screen's own yard off the picture
  // and under the seat panels; this keeps the seat's direction and fits the board.
  static Pose FramedSideView(const LudoSpawnPointData& data, int seat, int W, int H, const Rect& frame,
                             float fieldOfView = kFieldOfView);
  // The framed side view for the current screen and `boardFrame`.
  Pose SideView(int seat) const;
  // Where the board may show in the 3D view on a W x H screen (the screen less
  // the match screen's panels). Unset: the whole screen less a 2 % margin.
  std::function<Rect(int W, int H)> boardFrame;
  // Centre of a seat at the camera height; the zero vector for other indices.
  static Vector3 GetCameraCentarlPosition(float CamHeight, int index);
  // Half height of the 2D view: 90, or on a portrait screen enough to show 220
  // units across (90 alone would show 101 of the board's 180 on a 9:16 screen).
  static float OrthographicSizeFor(int width, int height);
  // The 2D view's half height on the current screen: OrthographicSizeFor, raised
  // until the whole board (its frame included) fits inside `boardFrame` (on a wide
  // screen the panels and the banner would otherwise cover the top and bottom yards).
  float TopViewOrthographicSize() const;
  static constexpr float kBoardHalfExtent = 100.0f;  // the board with its frame, from the centre
  // Rotates a vector about an axis through the origin (degrees).
  static Vector3 RotateVectorOnAxisByAngle(const Vector3& vector, const Vector3& axis, float angle);

  // ====================================================================
  // The seat's camera (SeatCameraRig and the other seat camera operations)
  // `CamHeight` from the screen and the field of view; computed only while the
  // seat's `CamHeight` is not above 0 (it also records `bWidth`, `screenWidth`).
  float CameraCenteralHight(PlayerScript& seat);
  Vector3 GetCameraCentarlPosition(PlayerScript& seat, int index);
  void SetCamValue(PlayerScript& seat, int index) override;
  void DiceSaveCameraHalfFOV(PlayerScript& seat) override;
  void SetCamaeraToViews(PlayerScript& seat, bool bLerp, bool bTop) override;
  void LerpCameraFromTo(PlayerScript& seat) override;
  void SetCameraOrthographicView(PlayerScript& seat, bool bOrtho);
  // Checks 1 s later that the camera is perspective unless the view became 2D.
  void CheckIsInPerspectiveView(PlayerScript& seat);
  void FreeCameraMovementOnTouch(PlayerScript& seat) override;  // MatchCamera_Orbit.cpp
  bool CameraStillTurning(const PlayerScript& seat) const override;
  bool ScreenPointToRay(const PlayerScript& seat, const Vector2& point, Vector3& origin,
                        Vector3& direction) const override;
  Vector2 ScreenSize() const override;

  // ====================================================================
  // Views of the match (MatchCameraDirector and the view controls)
  void SwitchTo3DView(LudoGameMode& gm, bool bIn3D) override;
  void SwitchTo3DView(bool bIn3D) { if (match) SwitchTo3DView(*match, bIn3D); }
  // Handler of the view toggle (on = 2D view). During a running switch the
  // colour follows the toggle at once and the view follows when the glide ends.
  void SwitchTo3DViewFrom_UISetting(Toggle* toggle);
  // Handler of the view button: flips the toggle unless a switch is gliding.
  void SwitchTo3DViewFrom_UIButton();
  void set2DButtonDisplayColor();
  void Set2D(bool b2d);
  bool Get2D() const { return match && match->bIs2D; }
  GameObject* Get_toggle_2dView() const { return match ? match->toggle_2dView : nullptr; }
  // Handler of the throw-mode toggle: the next turn start flips stationary-die mode.
  void ThrowDiceIn3DToggle(bool bToggle);
  void SetWallCollision(LudoGameMode& gm, bool bCol) override;
  void SetWallCollision(bool bCol) { if (match) SetWallCollision(*match, bCol); }

  // ====================================================================
  // Sweep and drift (MatchCamera_Sweep.cpp)
  void InitalCameraAnimation(LudoGameMode& gm) override;
  void StartCameraShake(LudoGameMode& gm) override;

  // ====================================================================
  // Wiring (MatchCamera_Views.cpp)
  // What InstallMatchCamera does once the component exists (idempotent).
  void Install(LudoGameMode& gm, GameObject* camera, const MatchCameraOptions& opts);
  // Gives a seat object's controller this rig and the camera.
  void AttachSeat(GameObject& seatObject);
  void Update() override;  // screen size for the match; seats created since
  FrameNeed frameNeed() const override;                             // MatchCamera_FrameNeed.cpp
  bool FreeCameraMovementIdle(const PlayerScript& seat) const override;  // MatchCamera_FrameNeed.cpp

  Camera* CameraComponent() const;
  Camera* CameraOf(const PlayerScript& seat) const;

 private:
  PlayerScript* CameraOwner(bool startIfNoCamera);
  void FinishGlide(PlayerScript& seat);
  void EndSwitch();
  // Sizes the die for the view shown (the view switch and the end of its glide).
  void ApplyDieSize(LudoGameMode& gm);
  void SetToggleInteractable(bool on);
  void ApplyButtonColor(bool is2D);
  Routine CheckCameraIsInOrthographicView(Ref<PlayerScript> seat);
  Routine IInitalCameraAnimation();
  Routine CameraShake();

  std::optional<bool> pendingToggleView_;  // toggle state waiting for the running switch
  bool prefabWrapped_ = false;
  Toggle* boundToggle_ = nullptr;
  GameObject* boundButton_ = nullptr;
  Random drift_{0x5eed};
};

// Installs the match camera on a match controller: adds the MatchCamera to the
// controller's object, makes it the match's `cameraDirector`, gives every seat
// (present and created later from `playerPrefeb`) the rig and the camera, sets
// the match's screen projection (`worldToScreenPoint`, `screenSize`) and binds
// the view toggle and button when the scene has them. `cameraObject` null: the
// object named "Main Camera", else the main camera, else a new "Main Camera".
// Call it after the controller's fields are filled and before the first frame
// of the match (the offline seats are created in that frame). Calling it again
// returns the installed camera.
MatchCamera* InstallMatchCamera(LudoGameMode& match, GameObject* cameraObject = nullptr,
                                MatchCameraOptions options = {});

}  // namespace ludo
