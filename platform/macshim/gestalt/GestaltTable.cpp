#include <iterator>

#include "macshim/gestalt/Gestalt.h"

namespace macshim {
namespace {

struct GestaltAnswer {
  OSType selector;
  SInt32 response;
};

// A classic system with Carbon: an answer of 10.x would send an application down the paths of another
// system (its Quit item moved to an application menu this host does not have).
constexpr GestaltAnswer kAnswers[] = {
    {gestaltSystemVersion, 0x0922},
    {gestaltQuickdrawVersion, 0x0230},  // colour QuickDraw drawing into 32-bit pixels
    {gestaltCarbonVersion, 0x0150},     // the printing session, window class and theme calls
    {gestaltAppearanceAttr, 1 << gestaltAppearanceExists},
    {gestaltAppearanceVersion, 0x0110},  // theme backgrounds
    {gestaltDragMgrAttr, 1 << gestaltDragMgrPresent},
    {gestaltAppleEventsAttr, 1 << gestaltAppleEventsPresent},
    {gestaltFindFolderAttr, 1 << gestaltFindFolderPresent},
    {gestaltAliasMgrAttr, 1 << gestaltAliasMgrPresent},
    {gestaltFSAttr, 1 << gestaltHasFSSpecCalls},
    {gestaltOSAttr, 1 << gestaltLaunchControl},  // the Process Manager
};

}  // namespace
}  // namespace macshim

OSErr Gestalt(OSType selector, SInt32* response) {
  for (const auto& answer : macshim::kAnswers) {
    if (answer.selector != selector) continue;
    if (!response) return paramErr;
    *response = answer.response;
    return noErr;
  }
  return gestaltUndefSelectorErr;
}
