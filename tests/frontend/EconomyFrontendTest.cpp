// The economy in the front end: every die and piece set with a look of its own
// (match asset, display model, picture), and the economy's messages and
// confirmations on the info panel and the guarded pop-up.
#include <gtest/gtest.h>

#include <set>

#include "FrontendFixture.h"
#include "app/AppArt.h"
#include "frontend/EconomyBinding.h"
#include "frontend/InfoPanel.h"
#include "frontend/ItemCatalogue.h"
#include "frontend/SpriteLibrary.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "progression/EconomyUi.h"

namespace ludo {
namespace {

// A short fingerprint of a picture's pixels.
uint64_t Fingerprint(const Texture& t) {
  // Each byte is xored in and the result multiplied before the next byte, so the order of the
  // pixels counts as well as their values. The unsigned product wraps modulo 2^64, which is well
  // defined and expected here.
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : t.pixels()) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(ItemCatalogue, EightDiceAndEightPieceSetsEachWithALookOfItsOwn) {
  Runtime rt;
  // The art is registered before the first lookup, because the loop asks for assets, models and
  // pictures by key alone.
  app::RegisterGameArt(rt);
  AssetLoader& loader = AssetLoader::Of(rt);
  std::set<std::string> names, pictures;
  std::set<uint64_t> looks;
  int dice = 0, pieces = 0;
  for (const CatalogueItem& item : ItemCatalogue::All()) {
    SCOPED_TRACE(item.key);
    (item.kind == ItemKind::Dice ? dice : pieces) += 1;
    // insert() reports false in second when the value is already in the set, so the first repeat
    // fails under the key named by the trace.
    EXPECT_TRUE(names.insert(item.name).second) << "names differ";
    EXPECT_TRUE(pictures.insert(item.picture).second);
    auto sprite = SpriteLibrary::Standard().Get(item.picture);
    ASSERT_NE(sprite, nullptr);
    // The pixels are compared, not the keys, so two items with different picture keys but
    // identical images still fail.
    EXPECT_TRUE(looks.insert(Fingerprint(*sprite->texture)).second) << "pictures differ";
    EXPECT_TRUE(loader.Has(item.key)) << "the match's asset";
    // The display model of the stands and the inventory, tagged for tapping.
    auto model = loader.LoadAsync<Template>(app::ItemModelKey(item.key));
    // The load is asynchronous, and this one frame is all the time it gets: the result is read on
    // the next line.
    rt.Tick(1.0 / 60);
    ASSERT_NE(model.Result(), nullptr);
    GameObject* o = rt.Instantiate(*model.Result());
    EXPECT_EQ(o->tag, item.kind == ItemKind::Dice ? "Dice" : "Goti");
    EXPECT_EQ(o->name, item.name);
    EXPECT_FALSE(o->GetComponentsInChildren<MeshRenderer>().empty());
    rt.Destroy(o);
  }
  EXPECT_GE(dice, 8);
  EXPECT_GE(pieces, 8);
  // A key outside the catalogue still gets a model key, that of the default set of its kind.
  EXPECT_EQ(app::ItemModelKey("Pieces/G_Anubis_piece"), "ItemModel/Pieces/G_Default") << "another build's item";
}

class EconomyBindingTest : public testing::DataFolderTest {
 protected:
  // The handlers sit behind static EconomyUi calls, while the runtime is local to the test and
  // already gone here. Unbinding keeps the next test from reaching destroyed objects.
  void TearDown() override {
    EconomyUi::Unbind();
    DataFolderTest::TearDown();
  }
};

TEST_F(EconomyBindingTest, MessagesOnTheInfoPanelAndOneGuardedConfirmationAtATime) {
  Runtime rt;
  GameObject* panel = rt.CreateObject("InfoPanel");
  auto* info =
      rt.CreateObject("Info")->AddComponentWith<TextInfoPanelScriptPersistant>([&](TextInfoPanelScriptPersistant& p) {
        p.textInfo = rt.CreateObject("InfoText")->AddComponent<Text>();
        p.panelActive = panel;
      });
  // The panel starts hidden, so finding it active later proves that the message opened it.
  panel->SetActive(false);
  auto* ui = rt.CreateObject("UI")->AddComponentWith<UIController>([](UIController& u) {
    // The buttons and the text are made as children of the pop-up's own object, so each instance
    // has its own set.
    u.popupTemplate = Template{"Popup", [](GameObject& o) {
                                 auto* p = o.AddComponent<Popup>();
                                 p->yes_btn = o.runtime().CreateObject("Yes", o.transform())->AddComponent<Button>();
                                 p->no_btn = o.runtime().CreateObject("No", o.transform())->AddComponent<Button>();
                                 p->popupText = o.runtime().CreateObject("Msg", o.transform())->AddComponent<Text>();
                               }};
  });
  BindEconomyUi();
  EconomyUi::Info("Not Enough Gold");
  EXPECT_EQ(info->textInfo->text, "Not Enough Gold");
  EXPECT_TRUE(panel->activeSelf());

  int bought = 0;
  // The return value tells whether a pop-up was opened. The two callbacks add 1 and 10, so the
  // final count of 1 shows that only the accepted one ran; a refused request is dropped, not
  // queued.
  EXPECT_TRUE(EconomyUi::ConfirmPurchase([&] { ++bought; }));
  EXPECT_FALSE(EconomyUi::ConfirmPurchase([&] { bought += 10; })) << "the guard holds while one is open";
  EXPECT_EQ(rt.FindObjectsOfType<Popup>().size(), 1u);
  Popup* popup = rt.FindObjectOfType<Popup>();
  EXPECT_EQ(popup->popupText->text, "Are you Sure?");
  popup->yes_btn->Click();
  EXPECT_EQ(bought, 1);
  // Despite its name, the flag is true when no pop-up is open and a new one may be made; the
  // answer has set it back.
  EXPECT_TRUE(ui->isPopIsThere);
}

}  // namespace
}  // namespace ludo
