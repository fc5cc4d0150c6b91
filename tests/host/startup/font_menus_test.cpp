// Start-up's custom definitions and the font-menu routines: the seven definitions registered by id, a
// saved definition that a second installation replaces, and font menus drawn by the text-menu definition.
#include <gtest/gtest.h>

#include "host/startup/font_menus.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "services/menu_definitions.h"
#include "support/layers.h"
#include "vm/shared_variables.h"

namespace {

const unsigned char kTitle[] = "\x04" "Font";

class FontMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    vm::InitSharedVariables();  // the text menus read their look from them
    host::InstallCustomDefinitions();
  }
  void TearDown() override {
    for (SInt16 id : {128, 129, 130, 131}) RegisterMenuDefinition(id, nullptr);
    for (SInt16 id : {128, 129, 132}) macshim::RegisterListDefinition(id, nullptr);
    test::ResetLayers();
  }
  static MenuDefProcPtr DefinitionOf(MenuRef menu) {
    MenuDefSpec spec{};
    EXPECT_EQ(GetMenuDefinition(menu, &spec), noErr);
    return spec.defProc;
  }
};

TEST_F(FontMenus, ASecondInstallationReplacesTheSavedDefinition) {
  MenuRef plain = NewMenu(1, kTitle);
  MenuRef palette = NewMenu(2, kTitle);
  const MenuDefSpec patterns{kMenuDefProcPtr, services::PatternMenuProc};
  ASSERT_EQ(SetMenuDefinition(palette, &patterns), noErr);
  host::InstallFontMenuDefinition(plain);
  host::InstallFontMenuDefinition(palette);
  EXPECT_EQ(DefinitionOf(plain), services::TextMenuProc);
  host::RestoreFontMenuDefinition(plain);
  EXPECT_EQ(DefinitionOf(plain), services::PatternMenuProc) << "the second menu's saved definition";
  host::RestoreFontMenuDefinition(palette);
  EXPECT_EQ(DefinitionOf(palette), services::PatternMenuProc);
}

TEST_F(FontMenus, ACreatedFontMenuIsDrawnByTheTextMenuDefinition) {
  auto* slot = reinterpret_cast<GuestPtr<GuestPtr<MenuInfo>>*>(NewPtrClear(8));  // the object code's slot and 4 more
  ASSERT_EQ(host::CreateFontMenu(slot, 0x8123), noErr);
  MenuRef menu = *slot;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(reinterpret_cast<const UInt32*>(slot)[1], 0u) << "only the 4-byte slot is written";
  DisposePtr(reinterpret_cast<Ptr>(slot));
  EXPECT_EQ(host::CreateFontMenu(nullptr, 1), paramErr);
  EXPECT_EQ(GetMenuID(menu), MenuID(0x8123));
  EXPECT_EQ(DefinitionOf(menu), services::TextMenuProc);
  AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>("\x05" "Arial"));
  CalcMenuSize(menu);
  EXPECT_GT(GetMenuWidth(menu), 20 + 2) << "sized by the definition: the text width and 22";
  DisposeMenu(menu);

  // A registered code resource stands for its id; other kinds are refused.
  EXPECT_EQ(Shim_CodeResource(1, FourCharCode("MDEF"), 300, reinterpret_cast<void*>(services::LineWidthMenuProc)), noErr);
  MenuRef created = nullptr;
  EXPECT_EQ(Shim_CodeResource(1, FourCharCode("WDEF"), 300, nullptr), paramErr);
  EXPECT_EQ(Shim_CodeResource(2, FourCharCode("MDEF"), 301, nullptr), paramErr);
  ASSERT_EQ(CreateCustomMenu(nullptr, 5, 0, &created), paramErr);
  EXPECT_EQ(created, nullptr);
  RegisterMenuDefinition(300, nullptr);
}

}  // namespace
