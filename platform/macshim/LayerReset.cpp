#include "macshim/LayerReset.h"

#include "macshim/appleevents/AppleEvents.h"
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/drag/Drag.h"
#include "macshim/events/Events.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/files/Files.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/navigation/Navigation.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources/Resources.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/session/Session.h"
#include "macshim/session/ShimMessages.h"
#include "macshim/session/ToolboxStartup.h"
#include "macshim/sound/Sound.h"
#include "macshim/speech/Speech.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/windows/Windows.h"

namespace macshim {
void ResetLayer() {
  ResetResourceManager();  // closes its files before the File Manager forgets them
  ResetFileManager();
  ResetDialogs();
  ResetListManager();  // gives back its scroll bars while the Control Manager knows them
  ResetControlManager();  // gives back the controls while their windows still stand
  ResetDrag();  // forgets the windows' drag handlers before the windows go
  ResetWindowManager();  // disposes of its windows while their ports and regions still work
  ResetEvents();
  ResetMenus();
  ResetScrapManager();
  ResetTextEdit();
  ResetPrinting();  // closes its pages' ports while QuickDraw still knows them
  ResetQuickDraw();
  ResetFonts();
  ResetSound();
  ResetSpeech();
  ResetAppleEvents();
  ResetOSUtils();
  ResetLowMem();
  ResetNavigation();
  ResetExtensions();
  ResetShimMessages();
  ResetSession();
  ResetToolboxStartup();
  ResetMemoryManager();
}
}  // namespace macshim
