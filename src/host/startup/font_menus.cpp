#include "host/startup/font_menus.h"

#include "macshim/extensions/ShimExtensions.h"
#include "macshim/session/Session.h"
#include "services/list_definitions.h"
#include "services/menu_definitions.h"

namespace host {
namespace {

const MenuDefSpec kPatternMenu{kMenuDefProcPtr, services::PatternMenuProc};
const MenuDefSpec kLineWidthMenu{kMenuDefProcPtr, services::LineWidthMenuProc};
const MenuDefSpec kColorPaletteMenu{kMenuDefProcPtr, services::ColorPaletteMenuProc};
const MenuDefSpec kFontMenu{kMenuDefProcPtr, services::TextMenuProc};

MenuDefSpec savedMenuDefinition{kMenuDefProcPtr, nullptr};

struct CodeResource {
  const char (&type)[5];
  SInt16 id;
  void* procedure;
};

}  // namespace

void InstallCustomDefinitions() {
  Shim_SystemValue(1, 174, 1);
  const CodeResource table[] = {
      {"MDEF", 128, reinterpret_cast<void*>(services::PatternMenuProc)},
      {"MDEF", 129, reinterpret_cast<void*>(services::LineWidthMenuProc)},
      {"MDEF", 130, reinterpret_cast<void*>(services::ColorPaletteMenuProc)},
      {"MDEF", 131, reinterpret_cast<void*>(services::TextMenuProc)},
      {"LDEF", 128, reinterpret_cast<void*>(services::IconListProc)},
      {"LDEF", 129, reinterpret_cast<void*>(services::TextPictureListProc)},
      {"LDEF", 132, reinterpret_cast<void*>(services::ColumnTextListProc)},
  };
  for (const CodeResource& row : table) Shim_CodeResource(1, FourCharCode(row.type), row.id, row.procedure);
  RegisterMenuDefinition(129, &kLineWidthMenu);
  RegisterMenuDefinition(128, &kPatternMenu);
  RegisterMenuDefinition(130, &kColorPaletteMenu);
  RegisterMenuDefinition(131, &kFontMenu);
}

void InstallFontMenuDefinition(MenuRef menu) {
  GetMenuDefinition(menu, &savedMenuDefinition);
  SetMenuDefinition(menu, &kFontMenu);
}

void RestoreFontMenuDefinition(MenuRef menu) { SetMenuDefinition(menu, &savedMenuDefinition); }

OSStatus CreateFontMenu(GuestPtr<GuestPtr<MenuInfo>>* menu, uint16_t id) {
  if (!menu) return paramErr;
  MenuRef made = nullptr;
  const OSStatus status = CreateCustomMenu(&kFontMenu, MenuID(id), 0, &made);
  *menu = made;
  return status;
}

}  // namespace host
