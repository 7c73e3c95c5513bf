// The rocket kinds, the arsenal string and the rockets' art.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketKinds.h"
#include "powerups/RocketsScripts.h"

using namespace ludo;

// Checks the fixed data behind the rockets and the art built for them. The first two tests need no
// scene: they look up addresses and prices by key, and turn arsenal strings into entries and back.
// The third walks RocketKinds(), instantiates each kind's model and blast in one Runtime and
// gathers names and pixels in sets, so two kinds sharing a look, icon, sound or feel leave a set
// smaller than six. The same key string leads to the model, the icon and the clips throughout.
TEST(RocketKinds, SixKindsWithTheirAddressesAndPrices) {
  const RocketAndIconAddresses& a = RocketAndIconAddresses::Default();
  ASSERT_EQ(a.RocketAndIcons.size(), 6u);
  struct Row { const char *key, *model, *icon; int price; };
  for (const Row& r : {Row{"Rocket1", "RocketPrefeb", "FireCRocket Icon", 2}, Row{"Barrel1", "Rocket Barrel1", "Barrel1 Icon", 4},
                       Row{"Grenade1", "Rocket Granade1", "Grenade Icon", 2}, Row{"Moltov1", "Rocket Moltov1", "Moltov1 Icon", 2},
                       Row{"Nuke1", "Rocket Nuke1", "Nuke1 Icon", 8}, Row{"Wings1", "Rocket Wings", "Wings1 Icon", 4}}) {
    const RocketAndIconPaths* p = a.Find(r.key);
    ASSERT_NE(p, nullptr) << r.key;
    EXPECT_EQ(p->RocketAddress, r.model);
    EXPECT_EQ(p->IconAddress, r.icon);
    EXPECT_EQ(RocketPrice(r.key), r.price);
  }
  // Keys match exactly: the table's spelling is "Moltov1", so this one finds nothing, and a
  // lower-case first letter is enough to miss. A price of 0 is the answer for a key that is no
  // kind.
  EXPECT_EQ(a.Find("Molotov1"), nullptr);
  EXPECT_EQ(RocketPrice("rocket1"), 0);
}

TEST(RocketKinds, ArsenalStringsKeepRocketsAndRefuseEverythingElse) {
  struct Case {
    const char* text;
    std::vector<ArsenalEntry> want;
    int refused;
  };
  // Each wanted entry is index, count, key. Empty pieces take no index and are not refusals: in
  // the second case the leading " ;;" is skipped, so Grenade1 is 0 and Nuke1 is 1.
  const Case cases[] = {
      {"3#Grenade1;2#Nuke1;", {{0, 3, "Grenade1"}, {1, 2, "Nuke1"}}, 0},
      {" ;;3##Grenade1 ; 0#Nuke1", {{0, 3, "Grenade1"}, {1, 0, "Nuke1"}}, 0},
      // Refused: a kind with no model of its own, counts that are not 0..999 or not numbers.
      // Refused entries keep their place, so the indices stay those of the string.
      {"1#Bomb9;2#Nuke1;", {{1, 2, "Nuke1"}}, 1},
      {"1000#Nuke1;-1#Grenade1;x#Wings1;2.5#Rocket1;4#Barrel1", {{4, 4, "Barrel1"}}, 4},
      {"99999999999#Nuke1;3#;#Nuke1;7", {}, 4},
      {"999#Moltov1", {{0, 999, "Moltov1"}}, 0},
      {"   ", {}, 0},
  };
  for (const Case& c : cases) {
    int refused = 0;
    EXPECT_EQ(ParseArsenalString(c.text, &refused), c.want) << c.text;
    EXPECT_EQ(refused, c.refused) << c.text;
  }
  // A count of zero is written out, not dropped, so the kinds after it would keep their positions
  // when the string is parsed again.
  EXPECT_EQ(BuildArsenalString({{3, "Grenade1"}, {0, "Nuke1"}}), "3#Grenade1;0#Nuke1;");
}

// Every kind is its own: its own model parts, icon, trail, blast, sound and feel.
TEST(RocketArt, EveryKindHasItsOwnModelIconEffectsAndSounds) {
  Runtime rt;
  std::set<std::string> looks, icons, blastSounds, feels;
  for (const RocketKindInfo& k : RocketKinds()) {
    GameObject* rocket = rt.Instantiate(RocketModelTemplate(k.key));
    auto* script = rocket->GetComponent<RocketsScripts>();
    ASSERT_NE(script, nullptr) << k.key;
    EXPECT_EQ(rocket->layer(), Layers::NameToLayer("Rocket"));
    ASSERT_NE(rocket->GetComponent<Collider>(), nullptr);
    EXPECT_FALSE(rocket->GetComponent<Collider>()->enabled()) << "in the world only for the touch cast";
    std::string parts;
    for (auto* r : rocket->transform()->Find("Model")->gameObject()->GetComponentsInChildren<MeshRenderer>(true))
      parts += r->gameObject()->name + ";";
    // Only the renderers' object names, in order, make up a look; a difference in colour or mesh
    // alone would not count.
    looks.insert(parts);
    EXPECT_TRUE(script->ParticleSystemAtRocketStart && script->ParticleSystemAtRocketEnd) << k.key;
    GameObject* blast = rt.Instantiate(script->ParticleSystemAtRocketEnd);
    auto* effect = blast->GetComponent<RocketBlastEffect>();
    ASSERT_NE(effect, nullptr) << k.key;
    EXPECT_GE(blast->GetComponentsInChildren<ParticleSystem>(true).size(), 3u) << k.key;
    EXPECT_TRUE(static_cast<bool>(effect->scorch));
    feels.insert(effect->feedback.name);
    EXPECT_GT(effect->feedback.shakeDistance, 0.0f);
    auto icon = RocketIconSprite(k.key);
    ASSERT_TRUE(icon && icon->texture);
    // The raw pixel bytes are compared, so one picture reused for two kinds is caught whatever its
    // name.
    icons.insert(std::string(icon->texture->pixels().begin(), icon->texture->pixels().end()));
    int opaque = 0;
    // Starting at 3 in steps of 4 reads each pixel's alpha byte. More than 2048 pixels must be
    // over half opaque, an eighth of a 128 by 128 picture.
    for (size_t i = 3; i < icon->texture->pixels().size(); i += 4) opaque += icon->texture->pixels()[i] > 128;
    EXPECT_GT(opaque, 128 * 128 / 8) << k.key << ": the icon fills its button";
    // Both clips must exist before the blast clip is dereferenced below.
    ASSERT_TRUE(RocketLaunchClip(k.key) && RocketBlastClip(k.key));
    EXPECT_GT(RocketBlastClip(k.key)->length(), 1.0f);
    blastSounds.insert(RocketBlastClip(k.key)->name);
  }
  EXPECT_EQ(looks.size(), 6u);
  EXPECT_EQ(icons.size(), 6u);
  EXPECT_EQ(blastSounds.size(), 6u);
  EXPECT_EQ(feels.size(), 6u);
  // The molotov's fire burns on for a while; the others end with their particles.
  auto* fire = rt.Instantiate(RocketBlastTemplate("Moltov1"))->GetComponent<RocketBlastEffect>();
  EXPECT_TRUE(fire->bIsLoopingEffect);
  EXPECT_FLOAT_EQ(fire->PlayDuration, 4.0f);

  // LUDO_SCREENSHOT_DIR: the icons as pictures.
  if (const char* dir = std::getenv("LUDO_SCREENSHOT_DIR")) {
    std::filesystem::create_directories(dir);
    for (const RocketKindInfo& k : RocketKinds())
      WritePng(std::string(dir) + "/icon-" + k.key + ".png", *RocketIconSprite(k.key)->texture);
  }
}
