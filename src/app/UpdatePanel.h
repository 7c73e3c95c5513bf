#pragma once
// The phone services' objects, created once for the whole run (scene data in
// UpdatePanel.cpp): the device log file, the notification service with the reminder
// (CreateNotification) and the manager (NotificationsLudo) on "NotificationsLudo", and
// the update check (InAppUpdate) with its blocking panel on "UpdatePanelCanvas".
#include "platform/scene/Runtime.h"

namespace ludo::app {

void CreateServiceObjects(Runtime& runtime, bool headless);
// The app's quit: the reminder is scheduled.
void QuitServiceObjects(Runtime& runtime);

}  // namespace ludo::app
