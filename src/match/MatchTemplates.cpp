/*
 * Builds named templates, each pairing a name with a callback that puts the needed components on
 * the object it is given. The piece gets collider, mesh and child object; the others get only
 * display components.
 */
#include "match/MatchTemplates.h"

#include "match/LudoPieceBehaviour.h"
#include "match/Presentation.h"
#include "platform/physics/Physics.h"

namespace ludo {

Template MakeLudoPieceTemplate() {
  return Template{"LudoPiece", [](GameObject& o) {
    o.AddComponent<LudoPieceBehaviour>();
    auto* c = o.AddComponent<BoxCollider>();
    c->size = Vector3{6.0f, kPieceColliderHeight, 6.0f};
    // Raised by half its height, so the box spans 0 to 8 above the pivot.
    c->center = Vector3{0.0f, kPieceColliderHeight * 0.5f, 0.0f};
    auto* mesh = o.AddComponent<MeshData>();
    // The bits of `i` pick the corner: bit 0 x, bit 1 height, bit 2 z, so 5 gives (3, 0, 3).
    for (int i = 0; i < 8; ++i) {  // a box 6 x 8 x 6 standing on the pivot
      mesh->vertices.push_back(Vector3{(i & 1) ? 3.0f : -3.0f, (i & 2) ? kPieceColliderHeight : 0.0f,
                                       (i & 4) ? 3.0f : -3.0f});
    }
    mesh->RecalculateBounds();
    o.AddComponent<RendererTint>();
    o.AddComponent<ItemRotation>();
    o.AddComponent<MaterialBlink>();
    o.runtime().CreateObject("PieceTop", o.transform());  // hidden when the piece finishes
  }};
}

Template MakeMarkerRingTemplate() {
  return Template{"PermanentHeighLighter", [](GameObject& o) { o.AddComponent<ColorBlinking>(); }};
}

Template MakeSelectionHighlighterTemplate() {
  return Template{"PieceHeighlighter", [](GameObject& o) { o.AddComponent<ColorBlinking>(); }};
}

Template MakeStackBadgeTemplate() {
  return Template{"OverlapPiecesNumberDisplay", [](GameObject& o) {
    o.AddComponent<UiImage>();
    o.AddComponent<FaceTheCamera>();
  }};
}

}  // namespace ludo
