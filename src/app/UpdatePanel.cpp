// Scene data of the phone services' persistent objects and of the update panel: a
// full-screen shade that takes every tap, a card with the new version, where to get it,
// and two buttons. Behaviour lives in src/frontend (InAppUpdate, Notifications).
#include "app/UpdatePanel.h"

#include "app/AppArt.h"
#include "app/UiKit.h"
#include "frontend/InAppUpdate.h"
#include "frontend/Notifications.h"
#include "frontend/SceneFlow.h"
#include "platform/scene/GameObject.h"
#include "platform/services/DeviceLogFile.h"
#include "platform/services/Notifications.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/SystemBrowser.h"

namespace ludo::app {

void CreateServiceObjects(Runtime& rt, bool headless) {
  using namespace ui;
  DeviceLog::Install(rt);
  NotificationService::Install(rt, NotificationService::BackendFor(headless));
  // Used for the two top objects, which have to survive scene loads; the panel's widgets hang
  // below the canvas.
  auto keep = [&rt](GameObject* o) {
    rt.DontDestroyOnLoad(o);
    o->AddComponent<L_DoNotDestroyObjectScript>();
    return o;
  };
  auto* notifications = keep(rt.CreateObject("NotificationsLudo"));
  notifications->AddComponent<CreateNotification>();
  notifications->AddComponent<NotificationsLudo>();

  // Over everything else (the info panel is at 200, pop-ups at 150).
  auto* canvas = keep(MenuCanvas(rt, "UpdatePanelCanvas", 400));
  auto* root = Stretched(rt, "UpdatePanel", canvas->transform());
  Image* dim = ModalDim(rt, "UpdatePanelDim", root->transform());
  // The card is a child of the shade, not of the root beside it, so a tap that misses the card's
  // buttons still ends at the shade.
  auto* card = Panel(rt, "UpdatePanelCard", dim->transform(), {0.5f, 0.5f}, {0, 0}, {920, 1020}, Palette::Card, 60);
  Transform* c = card->transform();
  Label(rt, "UpdatePanelTitle", c, {0.5f, 1}, {0, -110}, {840, 120}, "Update available", 76, Palette::Navy, true);
  // Both texts start empty and are handed to InAppUpdate below.
  Text* version = Label(rt, "UpdatePanelVersion", c, {0.5f, 1}, {0, -300}, {840, 200}, "", 54, Palette::Ink, true);
  Text* where = Label(rt, "UpdatePanelWhere", c, {0.5f, 1}, {0, -520}, {840, 200}, "", 42, Palette::Ink);
  const ServiceSettings settings = ServiceSettings::Load();
  // The component sits on the canvas rather than on the panel root, so hiding the root does not
  // switch off the update check itself. The lambda captures locals by reference and is only valid
  // during this call.
  auto* update = canvas->AddComponentWith<InAppUpdate>([&](InAppUpdate& u) {
    u.updatePanel = root;
    u.versionText = version;
    u.whereText = where;
    u.probeUrl = settings.probeUrl;
    u.updateUrl = settings.updateUrl;
    u.timeoutSeconds = settings.requestTimeoutSeconds;
    u.openLink = SystemBrowser();
  });
  // The buttons hold a checked reference, so a click after the component is gone does nothing.
  Ref<InAppUpdate> ref(update);
  TextButton(rt, "UpdatePanelOpenButton", c, {0.5f, 0}, {0, 330}, {700, 150}, "Get the update", Palette::Green,
             [ref] { if (ref) ref->OpenUpdatePage(); });
  TextButton(rt, "UpdatePanelLaterButton", c, {0.5f, 0}, {0, 140}, {700, 130}, "Not now", Palette::Purple,
             [ref] { if (ref) ref->CloseUpdatePanel(); }, 48);
  // Hidden last, once all widgets are in place; the panel starts closed.
  root->SetActive(false);
}

// Finds the reminder by object name, so the name must match the one given in CreateServiceObjects.
// If the object or its component is missing, nothing happens.
void QuitServiceObjects(Runtime& rt) {
  if (auto* o = rt.Find("NotificationsLudo"))
    if (auto* reminder = o->GetComponent<CreateNotification>()) reminder->OnApplicationQuit();
}

}  // namespace ludo::app
