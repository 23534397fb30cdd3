// The drawing surface as assistive technology sees it: one child per state
// and per transition (in the order of canvas_items.h), each with its name,
// box on screen, selection and actions. The children are read live from the
// machine; AnnounceSurfaceChanges tells listeners what changed since the
// last call.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QAccessibleEvent;
class TApplicationImage;
struct TCanvasItem;

// Registers the factory with Qt; repeated calls do nothing more.
void InstallSurfaceAccessibility();
// Items that came or went, new names and selections, since the last call.
void AnnounceSurfaceChanges(TApplicationImage* Surface);
// The item with the keyboard focus, for a screen reader to speak.
void AnnounceSurfaceFocus(TApplicationImage* Surface);
// Where the announcements go besides Qt's bridge (which hears them only
// while assistive technology is on); tests listen here. Empty to stop.
void SetSurfaceAnnouncementListener(std::function<void(QAccessibleEvent* Event)> Listener);
// The actions an item offers, by name: a state's kinds, making it the first
// and deleting it, a transition's deleting, and selecting either.
QStringList CanvasItemActions(const TCanvasItem& Item);
