// The callbacks whose bodies are host services: registry, file dialogs, processes and system information,
// speech, DNS-SD, HTTP, mail, picture buttons and window grow, combo boxes, images, movies, the host
// message buffer and the network adapter, and the font menus.
#include "bridge/callbacks/callback_table.h"
#include "host/startup/font_menus.h"
#include "services/combo_box.h"
#include "services/dns_sd.h"
#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/http_transfers.h"
#include "services/movies.h"
#include "services/picture_buttons.h"
#include "services/quicktime_images.h"
#include "services/raster_images.h"
#include "services/registry.h"
#include "services/smtp_mail.h"
#include "services/system_information.h"

DEFINE_WRAPPER_CALLBACK(RegistryRead, ::ReadRegistryValue)
DEFINE_WRAPPER_CALLBACK(RegistryWrite, ::WriteRegistryValue)
DEFINE_WRAPPER_CALLBACK(RegistryDelete, ::DeleteRegistryEntry)

DEFINE_WRAPPER_CALLBACK(WinDvxOFDlog, ::ShowOpenDatabaseDialog)
DEFINE_WRAPPER_CALLBACK(WinDvxSaveFileDialog, ::ShowSaveDatabaseDialog)
DEFINE_WRAPPER_CALLBACK(WinGenericSaveFileDialog, ::ShowSaveFileDialog)
DEFINE_WRAPPER_CALLBACK(WinGenericOpenFileDialog, ::ShowOpenFileDialog)
DEFINE_WRAPPER_CALLBACK(CarbonOpenFileDialog, ::NavOpenFileDialog)
DEFINE_WRAPPER_CALLBACK(CarbonOpenDatabaseDialog, ::NavOpenDatabaseDialog)
DEFINE_WRAPPER_CALLBACK(CarbonSaveDatabaseDialog, ::NavSaveDatabaseDialog)
DEFINE_WRAPPER_CALLBACK(CarbonSaveFileDialog, ::NavSaveTextFileDialog)
DEFINE_WRAPPER_CALLBACK(CarbonOpenFlashDialog, ::NavOpenFlashDialog)

DEFINE_WRAPPER_CALLBACK(ExecuteWindowsShell, ::RunHiddenProcess)
DEFINE_WRAPPER_CALLBACK(WinSpeak, ::SpeakWithSystemVoice)
DEFINE_WRAPPER_CALLBACK(GetWinSpecialPath, ::GetSpecialFolderPath)
DEFINE_WRAPPER_CALLBACK(GetWinEnvironmentBlock, ::GetEnvironmentText)
DEFINE_WRAPPER_CALLBACK(WinAddFontResource, ::ChangeFontResource)
DEFINE_WRAPPER_CALLBACK(WinSetParentWindowTitle, ::SetFrameWindowTitle)
DEFINE_WRAPPER_CALLBACK(WinGetParentWindowRect, ::GetFrameWindowRect)
DEFINE_WRAPPER_CALLBACK(WinEthernetID, ::GetNetworkAdapterInfo)
DEFINE_WRAPPER_CALLBACK(cbtext, ::GetHostMessageText)
DEFINE_WRAPPER_CALLBACK(cbsize, ::GetHostMessageSize)

// The drive letter is a byte; the object code reads it sign-extended to 16 bits.
void callbacks::GetCDROMLetter() {
  callbacks::frames::GetCDROMLetter::Return(int16_t(int8_t(CALLBACK_BODY(::FindCDROMDriveLetter)())));
}

DEFINE_WRAPPER_CALLBACK(dvxBounjourDiscovery, ::BrowseDnsServices)
DEFINE_WRAPPER_CALLBACK(dvxBonjourResolve, ::ResolveDnsService)
DEFINE_WRAPPER_CALLBACK(curlOption, ::SetCurlOption)
DEFINE_WRAPPER_CALLBACK(curlDownload, ::PerformCurlTransfer)
DEFINE_WRAPPER_CALLBACK(seeSendSMTP, ::SendSmtpMail)
DEFINE_WRAPPER_CALLBACK(seeErrorMessage, ::GetSmtpErrorText)

DEFINE_WRAPPER_CALLBACK(PictureCDEF, ::HandleIconButton)
DEFINE_WRAPPER_CALLBACK(NewPictureCDEF, ::HandlePictureButton)
DEFINE_WRAPPER_CALLBACK(DrawElasticPicture, ::DrawNinePartPicture)
DEFINE_WRAPPER_CALLBACK(growidw, ::TrackWindowGrow)
DEFINE_WRAPPER_CALLBACK(WinGrowWindow, ::TrackWindowResize)
DEFINE_WRAPPER_CALLBACK(ComboBoxSelect, ::RunComboBoxPopup)
DEFINE_WRAPPER_CALLBACK(ComboBoxDraw, ::DrawComboBoxFrame)
DEFINE_WRAPPER_CALLBACK(PopUpButtonDraw, ::DrawPopUpButtonFrame)
DEFINE_WRAPPER_CALLBACK(General3DLines, ::Draw3DLines)

DEFINE_WRAPPER_CALLBACK(ImageLoad, ::RasterLoadImage)
DEFINE_WRAPPER_CALLBACK(ImageInfo, ::RasterImageInfo)
DEFINE_WRAPPER_CALLBACK(ImageDisplay, ::RasterDisplayImage)
DEFINE_WRAPPER_CALLBACK(ImageFinished, ::RasterFreeImage)
DEFINE_WRAPPER_CALLBACK(ImageSave, ::RasterSaveImage)
DEFINE_WRAPPER_CALLBACK(ImageResize, ::RasterResizeImage)
DEFINE_WRAPPER_CALLBACK(ImageQuality, ::RasterSetSaveQuality)
DEFINE_WRAPPER_CALLBACK(qtImageLoad, ::QuickTimeLoadImage)
DEFINE_WRAPPER_CALLBACK(qtImageInfo, ::QuickTimeImageInfo)
DEFINE_WRAPPER_CALLBACK(qtImageDisplay, ::QuickTimeDisplayImage)
DEFINE_WRAPPER_CALLBACK(qtImageFinished, ::QuickTimeFreeImage)
DEFINE_WRAPPER_CALLBACK(qtImageSave, ::QuickTimeSaveImage)
DEFINE_WRAPPER_CALLBACK(qtImageResize, ::QuickTimeResizeImage)
DEFINE_WRAPPER_CALLBACK(qtImageQuality, ::QuickTimeSetSaveQuality)
DEFINE_WRAPPER_CALLBACK(MovieStuff, ::MovieCommand)

DEFINE_WRAPPER_CALLBACK(MakeFontinaMenu, host::InstallFontMenuDefinition)
DEFINE_WRAPPER_CALLBACK(UnMakeFontinaMenu, host::RestoreFontMenuDefinition)
DEFINE_WRAPPER_CALLBACK(CreateNewFontinaMenu, host::CreateFontMenu)
