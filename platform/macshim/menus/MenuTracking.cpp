// Choosing with the mouse: MenuSelect from the bar and PopUpMenuSelect anywhere. While the button is
// down the menu under the mouse is pulled down, the item under it hilited, and a hierarchical item
// opens its submenu beside it; on release the hilited item is the choice. Each pulled-down menu keeps
// the screen pixels it covers and puts them back when it closes.
//
// Nothing blocks: a queued choice answers at once, and tracking ends when the button is up or when no
// input is left that could release it.
#include <algorithm>
#include <deque>

#include "macshim/events/Events.h"
#include "macshim/menus/MenusInternal.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::menus {
namespace {

std::deque<SInt32> queuedChoices;

SInt32 ChoiceOf(MenuID id, int item) { return SInt32((UInt32(UInt16(id)) << 16) | UInt32(UInt16(item))); }

struct Panel {
  MenuRef menu;
  Rect frame;  // the items, global; the border and shadow lie outside it
  SavedBits saved;
  MenuFont font;
  SInt16 itemHeight;
  MenuDefProcPtr definition;  // nil: the standard items
  int hilited = 0;
};

// The menus pulled down during one tracking, outermost first.
class Tracker {
 public:
  explicit Tracker(bool fromBar) : fromBar_(fromBar) {
    if (!fromBar) return;
    for (MenuRef menu : MenuBarMenus()) titles_.push_back({GetMenuID(menu), MenuTitleRect(GetMenuID(menu))});
  }
  ~Tracker() { CloseFrom(0); }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // Pulls `menu` down with its items' top left corner at top, left (kept on the screen). A custom
  // definition given a pop-up item places the menu itself, with that item at top, left.
  void Open(MenuRef menu, SInt16 top, SInt16 left, SInt16 lowestTop, SInt16 popUpItem = 0) {
    CalcMenuSize(menu);
    Record record = RecordOf(menu);
    Panel panel;
    panel.definition = DefinitionOf(menu);
    if (!record || (!panel.definition && CountItems(record) == 0)) return;
    panel.menu = menu;
    panel.font = FontOf(menu);
    ScreenPort port;
    port.UseFont(panel.font);
    panel.itemHeight = MetricsForCurrentFont().height;
    const Rect screen = ScreenRect();
    const SInt16 width = record.info()->menuWidth;
    const SInt16 height = record.info()->menuHeight;
    if (panel.definition && popUpItem > 0) {
      SInt16 item = popUpItem;
      panel.definition(kMenuPopUpMsg, menu, &panel.frame, Point{left, top}, &item);
      top = panel.frame.top;
      left = panel.frame.left;
    }
    left = std::max<SInt16>(screen.left + 1, std::min<SInt16>(left, SInt16(screen.right - width - 2)));
    top = std::max<SInt16>(lowestTop, std::min<SInt16>(top, SInt16(screen.bottom - height - 2)));
    panel.frame = Rect{top, left, SInt16(top + height), SInt16(left + width)};
    panel.saved = SaveScreenBits(Rect{SInt16(top - 1), SInt16(left - 1), SInt16(top + height + 2), SInt16(left + width + 2)});
    Rect border = panel.frame;
    MacInsetRect(&border, -1, -1);
    EraseRect(&border);
    MacFrameRect(&border);
    MoveTo(SInt16(border.left + 1), border.bottom);
    MacLineTo(border.right, border.bottom);
    MacLineTo(border.right, SInt16(border.top + 1));
    if (panel.definition) {
      Rect frame = panel.frame;
      panel.definition(kMenuDrawMsg, menu, &frame, Point{top, left}, nullptr);
    } else {
      const int count = CountItems(record);
      for (int item = 1; item <= count; ++item) DrawItem(record, item, ItemRect(panel, item), false);
    }
    panels_.push_back(std::move(panel));
  }

  // One step of the mouse.
  void Follow(Point mouse) {
    for (int k = int(panels_.size()) - 1; k >= 0; --k) {
      Panel& panel = panels_[size_t(k)];
      if (!MacPtInRect(mouse, &panel.frame)) continue;
      if (panel.definition) {
        MenuTrackingData found{};
        found.itemSelected = SInt16(panel.hilited);
        Rect frame = panel.frame;
        CallDefinition(panel.definition, kMenuFindItemMsg, panel.menu, &frame, mouse, &found);
        FollowInPanel(size_t(k), found.itemSelected, found.itemRect);
      } else {
        const int item = (mouse.v - panel.frame.top) / panel.itemHeight + 1;
        FollowInPanel(size_t(k), item, ItemRect(panel, item));
      }
      return;
    }
    if (fromBar_ && mouse.v >= 0 && mouse.v < kMenuBarHeight) {
      FollowInBar(mouse);
      return;
    }
    if (!panels_.empty()) Hilite(panels_.back(), 0);
  }

  // The hilited item of the innermost menu that has one, unless it only opens a submenu.
  SInt32 Choice() const {
    for (auto panel = panels_.rbegin(); panel != panels_.rend(); ++panel) {
      if (panel->hilited == 0) continue;
      const Record record = RecordOf(panel->menu);
      const ItemFields* fields = ItemFieldsOf(record, panel->hilited);
      // A custom definition has found the item itself; its menu may keep no items at all.
      if (panel->definition && (!fields || fields->key != hMenuCmd) && MenuEnabled(record))
        return ChoiceOf(record.info()->menuID, panel->hilited);
      if (!fields || fields->key == hMenuCmd || !ItemSelectable(record, panel->hilited)) return 0;
      return ChoiceOf(record.info()->menuID, panel->hilited);
    }
    return 0;
  }

  MenuID OpenTitle() const { return openTitle_; }

  void CloseFrom(size_t first) {
    while (panels_.size() > first) {
      RestoreScreenBits(panels_.back().saved);
      panels_.pop_back();
    }
  }

 private:
  struct TitleSpot {
    MenuID id;
    Rect rect;
  };

  static Rect ItemRect(const Panel& panel, int item) {
    const SInt16 top = SInt16(panel.frame.top + (item - 1) * panel.itemHeight);
    return Rect{top, panel.frame.left, SInt16(top + panel.itemHeight), panel.frame.right};
  }

  void Hilite(Panel& panel, int item) {
    if (panel.hilited == item) return;
    if (panel.definition) {
      HiliteMenuItemData change{SInt16(panel.hilited), SInt16(item)};
      panel.hilited = item;
      Rect frame = panel.frame;
      CallDefinition(panel.definition, kMenuHiliteItemMsg, panel.menu, &frame, Point{0, 0}, &change);
      return;
    }
    const Record record = RecordOf(panel.menu);
    ScreenPort port;
    port.UseFont(panel.font);
    if (panel.hilited) DrawItem(record, panel.hilited, ItemRect(panel, panel.hilited), false);
    panel.hilited = item;
    if (item) DrawItem(record, item, ItemRect(panel, item), true);
  }

  void FollowInPanel(size_t k, int item, const Rect& itemRect) {
    const Record record = RecordOf(panels_[k].menu);
    const ItemFields* fields = ItemFieldsOf(record, item);
    const bool selectable = panels_[k].definition ? item != 0 && MenuEnabled(record) : ItemSelectable(record, item);
    MenuRef submenu = selectable && fields && fields->key == hMenuCmd ? FindMenuInBar(MenuID(fields->mark)) : nullptr;
    const bool submenuOpen = submenu && k + 1 < panels_.size() && panels_[k + 1].menu == submenu;
    CloseFrom(submenuOpen ? k + 2 : k + 1);
    if (submenuOpen) Hilite(panels_[k + 1], 0);
    Hilite(panels_[k], selectable ? item : 0);
    if (submenu && !submenuOpen) {
      Open(submenu, itemRect.top, SInt16(panels_[k].frame.right + 2), kMenuBarHeight);
    }
  }

  void FollowInBar(Point mouse) {
    MenuID id = 0;
    Rect title{};
    for (const TitleSpot& spot : titles_)
      if (MacPtInRect(mouse, &spot.rect)) {
        id = spot.id;
        title = spot.rect;
      }
    if (id == openTitle_) {
      // Back on the open title: its menu stays, without a hilited item or an open submenu.
      if (!panels_.empty()) {
        CloseFrom(1);
        Hilite(panels_[0], 0);
      }
      return;
    }
    CloseFrom(0);
    HiliteMenu(id);
    openTitle_ = id;
    if (id) Open(FindMenuInBar(id), kMenuBarHeight, title.left, kMenuBarHeight);
  }

  bool fromBar_;
  std::vector<TitleSpot> titles_;
  std::vector<Panel> panels_;
  MenuID openTitle_ = 0;
};

Point GlobalMouse() {
  Point mouse;
  GetMouse(&mouse);
  LocalToGlobal(&mouse);
  return mouse;
}

// Follows the mouse until the button goes up, or until nothing is left that could raise it. The mouse
// is read before the button, so that input played by either is seen by both.
void Track(Tracker& tracker) {
  for (;;) {
    const Point mouse = GlobalMouse();
    const bool down = Button();
    tracker.Follow(mouse);
    if (!down) {
      // The release belongs to the tracking, not to the object code's event loop.
      WaitMouseUp();
      return;
    }
    if (!InputMayArrive()) return;
    if (!VirtualClockOn()) {
      UInt32 ticks;
      Delay(1, &ticks);
    }
  }
}

bool TakeQueuedChoice(SInt32* choice) {
  if (queuedChoices.empty()) return false;
  *choice = queuedChoices.front();
  queuedChoices.pop_front();
  return true;
}

}  // namespace

void ResetMenuTracking() { queuedChoices.clear(); }

}  // namespace macshim::menus

namespace macshim {
void QueueMenuChoice(SInt32 choice) { menus::queuedChoices.push_back(choice); }
}  // namespace macshim

using namespace macshim;
using namespace macshim::menus;

// The chosen menu's title stays hilited until the object code calls HiliteMenu(0).
SInt32 MenuSelect(Point startPt) {
  SInt32 choice = 0;
  if (TakeQueuedChoice(&choice)) {
    HiliteMenu(MenuID(choice >> 16));
    return choice;
  }
  MenuID title = 0;
  {
    Tracker tracker(true);
    Track(tracker);
    choice = tracker.Choice();
    title = tracker.OpenTitle();
  }
  HiliteMenu(choice ? title : 0);
  return choice;
}

// The menu opens with item popUpItem at top, left.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
  SInt32 choice = 0;
  if (TakeQueuedChoice(&choice)) return choice;
  const Record record = RecordOf(menu);
  if (!record) return 0;
  SInt16 itemHeight;
  {
    ScreenPort port;
    port.UseFont(FontOf(menu));
    itemHeight = MetricsForCurrentFont().height;
  }
  Tracker tracker(false);
  if (DefinitionOf(menu)) {
    tracker.Open(menu, top, left, kMenuBarHeight, SInt16(std::max<int>(popUpItem, 1)));
  } else {
    const int item = std::clamp<int>(popUpItem, 1, std::max(1, CountItems(record)));
    tracker.Open(menu, SInt16(top - (item - 1) * itemHeight), left, kMenuBarHeight);
  }
  Track(tracker);
  return tracker.Choice();
}
