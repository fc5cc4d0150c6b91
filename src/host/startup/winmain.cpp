/*
 * Brings the program up from WinMain: a start that finds another frame window hands over its
 * command line and ends, and otherwise the window classes, the windows, the session record and the
 * Toolbox globals are made in that order before HostMain takes over. Each step returns FALSE on
 * failure, and WinMain then shows an error and returns 1. The settings file path is worked out
 * early in CreateHostWindows, because the screen, printing and frame settings are all read through
 * it. The frame's place is written back when the process or the session ends.
 */
#include "host/startup/winmain.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "host/startup/clipboard_conversion.h"
#include "host/startup/desktop_display.h"
#include "host/startup/single_instance.h"
#include "host/startup/startup.h"
#include "macshim/memory/Arena.h"
#include "macshim/osutils/Debugging.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "services/host_utilities.h"
#include "services/network_settings.h"
#include "vm/shared_variables.h"
#include "win/instance_channel.h"
#include "win/winapi.h"

namespace host {

HINSTANCE HostInstance = nullptr;
HWND FrameWindow = nullptr;
HWND MdiClientWindow = nullptr;
HACCEL AcceleratorTable = nullptr;
const char* CommandLine = "";
char StartDirectory[kHostPathMax];
char HelpFilePath[kHostPathMax];
char SettingsFilePath[kHostPathMax];
HWND NextClipboardViewer = nullptr;
// Stays at 3 lines a notch unless InitMouseWheel gets another number from the system or the wheel
// driver.
UINT WheelScrollLines = 3;
UINT RegisteredWheelMessage = 0;
uint32_t ConfigurationFlags = kDefaultConfiguration;
HostQDGlobals HostQD;

namespace {
constexpr const char* kSubWindowClass = "TembrelSubWndClass";
constexpr const char* kDialogWindowClass = "TembrelDialogWndClass";
constexpr const char* kSubMdiWindowClass = "TembrelSubMDIWndClass";
constexpr const char* kSubSdiWindowClass = "TembrelSubSDIWndClass";

// Shim_Set_MacWin gets this table without a count; the last row has type 0.
const FileTypeEntry FileTypeTable[] = {
    {FourCharCode("TEXT"), "TXT", "Text Document (*.txt) "},
    {FourCharCode("WQDB"), "DVX", "Dorvatix Database (*.dvx) "},
    {FourCharCode("WQFS"), "DVZ", "Dorvatix File Set (*.dvz) "},
    {FourCharCode("PICT"), "PCT", "PICT Image (*.pct) "},
    {0, "???", ""},
};
const StandardMenuItemEntry StandardMenuItems[] = {{kMenuItemTableEnd, {}}};
const OSType CodeTable[] = {FourCharCode("carb")};

SessionParameters Session;
ToolboxGlobalsRecord ToolboxGlobals;
SessionProc1Ptr SessionProc1 = nullptr;
SessionProc2Ptr SessionProc2 = nullptr;
// Guards SaveFrameSettings: until the frame has been shown there is no place worth saving, and a
// failed start must leave the saved one alone.
bool FrameShown = false;
// Keeps WinMain from adding its general message after a more exact one has been shown.
bool InitializationErrorShown = false;

// The host variables behind the Toolbox globals record. The record's first slot is the QuickDraw
// globals; the others are cells for low-memory globals, those with a classic address listed below.
constexpr int kGlobalCells = 56;
uint8_t GlobalCells[kGlobalCells][8];
struct LowMemorySlot {
  uint32_t address;
  int cell;
};
// The second number indexes GlobalCells directly, so address 2360 leads to GlobalCells[3].
const LowMemorySlot LowMemorySlots[] = {
    {324, 1},   {752, 2},   {2360, 3},  {2518, 4},  {2526, 5},  {2588, 6},  {2596, 7},  {2654, 8},
    {2656, 9},  {2736, 10}, {2740, 11}, {3060, 12}, {2400, 13}, {2404, 14}, {2408, 15}, {2410, 16},
};

UInt32 SessionIdentity(UInt32 first, UInt32) { return first; }
void SessionNothing(UInt32) {}

// Shows the code at an index of the code table in the debugger output.
SInt32 ReportCode(SInt32, SInt32 index, SInt32, SInt32) {
  // As an unsigned 16-bit number, index -1 becomes 65535 and fails the range check below, so one
  // comparison covers both ends.
  uint16_t i = uint16_t(index);
  if (i >= sizeof CodeTable / sizeof CodeTable[0]) return 1;
  // DebugStr takes a Pascal string: the length byte 4, then the code's four bytes from the highest
  // down, so 'carb' is shown in reading order.
  unsigned char text[5] = {4};
  for (int k = 0; k < 4; ++k) text[1 + k] = uint8_t(CodeTable[i] >> (24 - 8 * k));
  DebugStr(text);
  return 1;
}

void ShowInitializationError(UINT stringId) {
  char caption[128], text[256];
  LoadStringA(HostInstance, 2048, caption, sizeof caption);
  LoadStringA(HostInstance, stringId, text, sizeof text);
  MessageBoxA(FrameWindow, text, caption, MB_OK | MB_ICONERROR);
  InitializationErrorShown = true;
}

// Codes without a text of their own share string 2056, which also serves for failed resources,
// classes and windows.
UINT InitializationErrorString(SInt32 code) {
  switch (code) {
    case 1:
      return 2049;
    case 2:
      return 2050;
    case 3:
      return 2051;
    case 100:
      return 2052;
    case 101:
      return 2053;
    case 102:
      return 2054;
  }
  return 2056;
}

// Returns 0 when the class could not be registered, which RegisterWindowClasses turns into a
// failed start. `extra` is the number of bytes kept with each window of the class.
ATOM RegisterHostClass(HINSTANCE instance, const char* name, WNDPROC proc, UINT style, int extra, const char* icon,
                       const char* menu) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, icon);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

// A window procedure's fixed signature has no room for the flag that marks an MDI child, so this
// wrapper and the next one each supply it for their classes.
LRESULT PlainMacWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return MacWindowProc(hwnd, msg, wParam, lParam, false);
}
LRESULT MdiChildMacWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return MacWindowProc(hwnd, msg, wParam, lParam, true);
}
}  // namespace

// Gives the address of the cell itself, not a copy, so a caller shares storage with the Toolbox
// globals record. An address that is not listed gives null.
void* ToolboxGlobalVariable(uint32_t address) {
  for (const auto& slot : LowMemorySlots) {
    if (slot.address == address) return GlobalCells[slot.cell];
  }
  return nullptr;
}

HWND GetFrameWindow() { return FrameWindow; }

// Builds a path into `out`, which must hold kHostPathMax bytes. An absolute name is copied, a name
// starting with a dot replaces the program's extension, and another name is put in the program's
// folder. For /opt/t/app.bin, .INI gives /opt/t/app.INI and x.hlp gives /opt/t/x.hlp. A null name
// or a result that is too long gives an empty string.
char* MakeProgramFilePath(char* out, const char* name) {
  out[0] = 0;
  if (!name) return out;
  size_t nameLength = std::strlen(name);
  // The tests run from left to right and stop at the first mismatch, so a name of one or two
  // characters is not read past its NUL.
  bool drivePath = name[0] && name[0] != '.' && name[1] == ':' && name[2] == '\\';
  if (name[0] == '/' || drivePath) {
    if (nameLength < size_t(kHostPathMax)) std::memcpy(out, name, nameLength + 1);
    return out;
  }
  char module[kHostPathMax];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string kept(module, n);
  size_t cut = kept.find_last_of("/\\:");
  size_t leafStart = cut == std::string::npos ? 0 : cut + 1;
  if (name[0] == '.') {
    size_t dot = kept.find_last_of('.');
    // A dot counts only in the file name. In /opt/v1.2/app the last dot is at 7 and the name
    // starts at 10, so nothing is cut and the new extension is appended.
    kept = (dot != std::string::npos && dot >= leafStart) ? kept.substr(0, dot) : kept;
  } else {
    kept = kept.substr(0, leafStart);
  }
  // A path that does not fit stays empty: a cut path would name some other file.
  if (kept.size() + nameLength >= size_t(kHostPathMax)) return out;
  std::memcpy(out, kept.data(), kept.size());
  std::memcpy(out + kept.size(), name, nameLength + 1);
  return out;
}

// Windows NT from version 4 on knows the wheel setting itself. Older NT and the Windows 95 family
// depend on the wheel driver's window, and 0 is returned when that is not running. The start goes
// on either way, as InitHostInstance does not look at the result.
int InitMouseWheel() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  if (nt && version.dwMajorVersion >= 4) {
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &WheelScrollLines, 0);
    return 1;
  }
  if (!nt && version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) return 1;
  HWND driver = FindWindowA("MouseZ", "Magellan MSWHEEL");
  if (!driver) return 0;
  RegisteredWheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  if (UINT linesMessage = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG")) {
    // The driver answers with the number of lines as the message's result, so the send has to wait
    // for it.
    WheelScrollLines = UINT(SendMessageA(driver, linesMessage, 0, 0));
  }
  return 1;
}

BOOL RegisterWindowClasses(HINSTANCE instance, UINT extraClassStyle) {
  bool queued = false;
  // Asks for the longest message queue first and goes down by 16 (256, 240, and so on to 16); 8 is
  // the last try before the start fails.
  for (int size = 256; size >= 16 && !queued; size -= 16) queued = SetMessageQueue(size);
  if (!queued && !SetMessageQueue(8)) return FALSE;
  UINT style = extraClassStyle | CS_SAVEBITS | CS_OWNDC;
  if (!RegisterHostClass(instance, kFrameWindowClass, FrameWindowProc, 0, 0, "AppIcon", "ASIMenu")) return FALSE;
  if (!RegisterHostClass(instance, kSubWindowClass, PlainMacWindowProc, style, 32, "AppIcon", nullptr)) return FALSE;
  if (!RegisterHostClass(instance, kDialogWindowClass, PlainMacWindowProc, style, 32, "AppIcon", nullptr)) {
    return FALSE;
  }
  // This runs before the settings file is read, which is safe for the test because that file later
  // changes only the 3D bit.
  if ((ConfigurationFlags & kConfigMdiMode) &&
      !RegisterHostClass(instance, kSubMdiWindowClass, MdiChildMacWindowProc, style, 32, "MDIIcon", nullptr)) {
    return FALSE;
  }
  return TRUE;
}

// The instance is stored first because CreateHostWindows and the error box load their strings
// through it.
BOOL InitHostInstance(HINSTANCE instance, int showCommand) {
  HostInstance = instance;
  InitMouseWheel();
  AcceleratorTable = LoadAcceleratorsA(instance, "ASIAcc");
  Shim_Set_MacWin(FileTypeTable, StandardMenuItems);
  char title[82];
  LoadStringA(instance, 2176, title, sizeof title);
  return CreateHostWindows(title, showCommand);
}

// Accepts the saved place only as a whole: one missing or out-of-range side, or a frame that is
// too small, returns false and leaves *r unset, so the caller must fill it in.
bool SavedFrameRect(RECT* r) {
  // Negative positions are valid, for instance on a monitor left of the main one, so the mark for
  // a missing key has to lie outside the accepted range.
  constexpr int kMissing = INT32_MIN;
  const char* keys[] = {"left", "top", "right", "bottom"};
  LONG values[4];
  for (int i = 0; i < 4; ++i) {
    values[i] = LONG(int32_t(GetPrivateProfileIntA("FRAME", keys[i], kMissing, SettingsFilePath)));
    if (values[i] == kMissing || values[i] < -kLargestFrameSide || values[i] > kLargestFrameSide) return false;
  }
  // The sides were checked one by one above, so these differences are at most twice
  // kLargestFrameSide.
  const LONG width = values[2] - values[0], height = values[3] - values[1];
  if (width < kSmallestFrameSide || height < kSmallestFrameSide) return false;
  *r = RECT{values[0], values[1], values[2], values[3]};
  return true;
}

BOOL CreateHostWindows(const char* title, int showCommand) {
  char helpName[64];
  LoadStringA(HostInstance, 2177, helpName, sizeof helpName);
  MakeProgramFilePath(HelpFilePath, helpName);
  // The settings file shares the help file's folder and base name: a path ending in .HLP becomes
  // one ending in .INI. The length does not change, so it still fits; an empty path stays empty.
  std::strcpy(SettingsFilePath, HelpFilePath);
  if (size_t n = std::strlen(SettingsFilePath); n >= 3) std::memcpy(SettingsFilePath + n - 3, "INI", 3);
  services::SetNetworkSettingsFile(SettingsFilePath);

  // A missing key counts as 1, so the 3D look is on by default. Only this bit changes and the
  // other configuration flags are kept.
  if (GetPrivateProfileIntA("MDI", "3D", 1, SettingsFilePath)) {
    ConfigurationFlags |= kConfig3DLook;
  } else {
    ConfigurationFlags &= ~uint32_t(kConfig3DLook);
  }
  bool scrollBars = GetPrivateProfileIntA("MDI", "ScrollBars", 1, SettingsFilePath) != 0;
  // The screen image QuickDraw draws into. A size the Toolbox cannot lay out (below the classic 512 x 342
  // screen, where the menu bar and a document window no longer fit) or past the largest side takes the
  // default, and says so.
  const int32_t width = int32_t(GetPrivateProfileIntA("SCREEN", "Width", macshim::kDefaultScreenWidth, SettingsFilePath));
  const int32_t height = int32_t(GetPrivateProfileIntA("SCREEN", "Height", macshim::kDefaultScreenHeight, SettingsFilePath));
  constexpr int32_t kSmallestWidth = 512, kSmallestHeight = 342;
  if (width < kSmallestWidth || height < kSmallestHeight || width > macshim::kMaxScreenSide ||
      height > macshim::kMaxScreenSide) {
    std::fprintf(stderr, "tembrel: [SCREEN] %dx%d is not a screen size from %dx%d to %dx%d; the screen is %dx%d\n",
                 int(width), int(height), int(kSmallestWidth), int(kSmallestHeight), int(macshim::kMaxScreenSide),
                 int(macshim::kMaxScreenSide), int(macshim::kDefaultScreenWidth), int(macshim::kDefaultScreenHeight));
    // Zeros ask for the default size, the one the message above reports.
    macshim::SetScreenSize(0, 0);
  } else {
    macshim::SetScreenSize(width, height);
  }
  // Where printed documents go: a folder or a file, or a spooler program and its printer.
  char output[kHostPathMax], spooler[kHostPathMax], printer[kHostPathMax];
  GetPrivateProfileStringA("PRINT", "Output", "", output, sizeof output, SettingsFilePath);
  GetPrivateProfileStringA("PRINT", "Spooler", "", spooler, sizeof spooler, SettingsFilePath);
  GetPrivateProfileStringA("PRINT", "Printer", "", printer, sizeof printer, SettingsFilePath);
  macshim::SetPrintOutput({output, spooler, printer});

  // The frame goes where it was when the program last ended, else on the work area.
  RECT place;
  const bool framePlaced = SavedFrameRect(&place);
  // Runs only when there is no usable saved place, and fills `place` before the window is made
  // from it.
  if (!framePlaced) SystemParametersInfoA(SPI_GETWORKAREA, 0, &place, 0);
  // Made without WS_VISIBLE: the frame appears only after the session and the Toolbox globals are
  // ready.
  FrameWindow = CreateWindowExA(0, kFrameWindowClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, nullptr,
                                nullptr, HostInstance, nullptr);
  if (!FrameWindow) return FALSE;

  RECT client;
  GetClientRect(FrameWindow, &client);
  CLIENTCREATESTRUCT clientCreate{nullptr, 0};
  DWORD clientStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;
  if (scrollBars) clientStyle |= WS_HSCROLL | WS_VSCROLL;
  // Fills the frame's client area, so the frame has to exist and be measured first.
  MdiClientWindow = CreateWindowExA(0, "mdiclient", nullptr, clientStyle, 0, 0, client.right, client.bottom,
                                    FrameWindow, nullptr, HostInstance, &clientCreate);
  if (!MdiClientWindow) return FALSE;
  ShowWindow(MdiClientWindow, SW_SHOW);

  SessionProc1 = SessionIdentity;
  SessionProc2 = SessionNothing;
  // Clearing the record first leaves each field not set below at zero or null.
  Session = SessionParameters{};
  Session.size = sizeof(SessionParameters);
  Session.version = 0x103;
  Session.instance = HostInstance;
  Session.frameWindow = FrameWindow;
  Session.mdiClient = MdiClientWindow;
  Session.configurationFlags = ConfigurationFlags;
  Session.accelerators = AcceleratorTable;
  Session.sessionProc1 = SessionProc1;
  Session.sessionProc2 = SessionProc2;
  Session.clipboardProc = ClipboardConversionProc;
  Session.codeReportProc = ReportCode;
  Session.codeTable = CodeTable;
  Session.commandLine = CommandLine;
  Session.startDirectory = StartDirectory;
  Session.frameClass = kFrameWindowClass;
  Session.subClass = kSubWindowClass;
  Session.subMDIClass = kSubMdiWindowClass;
  Session.resourceFileName = "ASIPORT.RSR";
  Session.dialogClass = kDialogWindowClass;
  Session.subSDIClass = kSubSdiWindowClass;
  Shim_InitSession(&Session);

  char appPath[kShimPathMax];
  Shim_MakeAppPathName(appPath, helpName);
  // With the session running, the help path is asked for again and replaces the first one if it
  // fits. The settings path was derived earlier and does not follow this change.
  if (std::strlen(appPath) < sizeof HelpFilePath) std::strcpy(HelpFilePath, appPath);

  // A failed start shows no window (and so never writes the window's settings).
  if (!InitToolboxGlobals()) return FALSE;

  Shim_SystemValue(1, 75, 1);
  Shim_SystemValue(1, 12, 5);
  Shim_SystemValue(1, 35, 1);

  // The saved maximized state applies only to a normal start; one asked to be minimized or hidden
  // keeps its own show command.
  if (showCommand == SW_SHOWNORMAL && GetPrivateProfileIntA("FRAME", "Maximized", 0, SettingsFilePath)) {
    showCommand = SW_SHOWMAXIMIZED;
  }
  ShowWindow(FrameWindow, showCommand);
  UpdateWindow(FrameWindow);
  FrameShown = true;
  // HostMain ends the process without returning to WinMain, so saving the frame's place has to
  // hang on the process exit. FrameShown is already set here, otherwise the hook would save
  // nothing.
  win::AddProcessExitHook(SaveFrameSettings);
  NextClipboardViewer = SetClipboardViewer(FrameWindow);
  // Comes last because it needs the frame on show. framePlaced tells it whether to keep the
  // frame's saved size.
  StartDesktopDisplay(framePlaced);
  return TRUE;
}

BOOL InitToolboxGlobals() {
  ToolboxGlobals = ToolboxGlobalsRecord{};
  ToolboxGlobals.size = sizeof(ToolboxGlobalsRecord);
  ToolboxGlobals.version = 256;
  ToolboxGlobals.slots[0] = &HostQD;
  // Slots 54, 58, 59 and 60 (counting from 1) stay empty.
  for (int slot = 1, cell = 1; slot < kToolboxGlobalSlots && cell < kGlobalCells + 1; ++slot) {
    // A skipped slot uses up no cell: slot index 52 gets GlobalCells[51] and index 54 gets
    // GlobalCells[52].
    if (slot == 53 || slot >= 57) continue;
    ToolboxGlobals.slots[slot] = GlobalCells[cell - 1];
    ++cell;
  }
  // Resources are opened only after the globals are accepted; either failure shows its own message
  // and makes CreateHostWindows fail before the frame appears.
  SInt32 code = Shim_InitGlobals(&ToolboxGlobals);
  if (code != 0) {
    ShowInitializationError(InitializationErrorString(code));
    return FALSE;
  }
  if (InitResources() == 0) {
    ShowInitializationError(2056);
    return FALSE;
  }
  return TRUE;
}

// Returns 0 after a successful hand-over and 1 when the other instance does not answer or the
// start fails. A successful start ends inside HostMain.
int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int showCommand) {
  // The object code reads the command line through the session record, so it lives in the arena.
  const char* copy = macshim::ArenaCopyText(commandLine ? commandLine : "");
  CommandLine = copy ? copy : "";
  vm::InitSharedVariables();  // gives the variables their addresses; their values are kept
  vm::SetShared8(vm::kCommandLineFirstChar, uint8_t(CommandLine[0]));
  if (!GetCurrentDirectoryA(sizeof StartDirectory, StartDirectory)) StartDirectory[0] = 0;

  PrepareSingleInstance();
  // This search comes before this process makes its own frame window, so a match belongs to
  // another start.
  if (HWND other = FindWindowA(kFrameWindowClass, nullptr)) {
    if (IsIconic(other)) {
      ShowWindow(other, SW_RESTORE);
    } else if (!IsWindowVisible(other) && showCommand != SW_HIDE) {
      ShowWindow(other, showCommand);
    }
    SetForegroundWindow(other);
    // The first instance runs in another folder: a relative path is made absolute here.
    std::string forwarded = AbsoluteForwardedCommandLine(CommandLine, StartDirectory);
    // The length counts the closing NUL. The record only points into `forwarded`, which stays
    // alive because SendMessageA waits until the message is handled.
    COPYDATASTRUCT data{kSingleInstanceTag, DWORD(forwarded.size() + 1), forwarded.data()};
    SendMessageA(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    if (!win::RemoteInstanceAnswered(other)) {
      std::fprintf(stderr, "tembrel: the running instance does not answer; the command line was not handed over\n");
      return 1;
    }
    return 0;
  }

  // Windows are made only if their classes were registered; the other order could not create the
  // frame.
  bool started = RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT) && InitHostInstance(instance, showCommand);
  if (started) {
    // QuickDraw's globals are set up first, because the managers that follow draw through them.
    InitGraf(&HostQD.thePort);
    InitWindows();
    TEInit();
    InitMenus();
    InitFonts();
    InitDialogs(nullptr);
    HostMain();
  } else if (!InitializationErrorShown) {
    ShowInitializationError(2056);  // classes or windows could not be made
  }
  if (FrameWindow) DestroyWindow(FrameWindow);
  return started ? 0 : 1;
}

// Saves the frame's place while the frame still exists, then leaves the clipboard chain and ends
// the session. Clearing NextClipboardViewer keeps a second call from leaving the chain again.
BOOL EndHostSession() {
  SaveFrameSettings();
  if (NextClipboardViewer) {
    ChangeClipboardChain(FrameWindow, NextClipboardViewer);
    NextClipboardViewer = nullptr;
  }
  Shim_ExitSession();
  SessionProc1 = nullptr;
  SessionProc2 = nullptr;
  return TRUE;
}

// Does nothing when the frame was not shown or is already destroyed, so both the exit hook and
// EndHostSession can call it. The keys are the ones SavedFrameRect and CreateHostWindows read at
// the next start.
void SaveFrameSettings() {
  if (!FrameShown || !IsWindow(FrameWindow)) return;
  RECT r;
  GetWindowRect(FrameWindow, &r);
  const struct {
    const char* key;
    LONG value;
  } keys[] = {{"Maximized", IsZoomed(FrameWindow) ? 1 : 0}, {"left", r.left}, {"top", r.top},
              {"right", r.right}, {"bottom", r.bottom}};
  for (const auto& k : keys) WriteSettingInt("FRAME", k.key, k.value, SettingsFilePath);
}

void WriteSettingInt(const char* section, const char* key, int32_t value, const char* file) {
  // The longest value, -2147483648, takes 11 characters and a NUL, so 16 bytes are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(value));
  WritePrivateProfileStringA(section, key, text, file);
}

// Puts the start-up state back so that a new start in the same process begins afresh. The exit
// hook is removed and the frame destroyed before FrameWindow is cleared, since the destroy needs
// the handle.
void ResetWinMain() {
  display::CloseDisplay();
  win::RemoveProcessExitHook(SaveFrameSettings);
  if (IsWindow(FrameWindow)) DestroyWindow(FrameWindow);
  HostInstance = nullptr;
  FrameWindow = MdiClientWindow = nullptr;
  AcceleratorTable = nullptr;
  CommandLine = "";
  StartDirectory[0] = HelpFilePath[0] = SettingsFilePath[0] = 0;
  NextClipboardViewer = nullptr;
  WheelScrollLines = 3;
  RegisteredWheelMessage = 0;
  ConfigurationFlags = kDefaultConfiguration;
  FrameShown = false;
  InitializationErrorShown = false;
  SessionProc1 = nullptr;
  SessionProc2 = nullptr;
  SavedWindowProc = nullptr;
  ModalDialogNesting = 0;
}

}  // namespace host
