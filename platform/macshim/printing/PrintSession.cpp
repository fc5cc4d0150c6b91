// The page loop: a document is a PDF written through Cairo, page by page, into a temporary file
// beside where it goes; a document that ends well is then renamed into place or handed to the
// spooler, one that fails or is dropped leaves nothing behind.
//
// The spooler runs from an argument vector (posix_spawnp, no shell), so a job name, a printer or a
// file name is never read as a command. Names that come from the object code (the job's) become one
// file name with every separator and control character replaced, never a path.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "macshim/textutils/MacRoman.h"
#include "macshim/memory/Memory.h"
#include "macshim/printing/PageRendering.h"
#include "macshim/printing/PrintingInternal.h"
#include "win/trace.h"

extern char** environ;

namespace macshim::printing {

enum class Delivery { Replace, Folder, Spool };

struct Document {
  PrintSettingsData settings;
  PageFormatData format;
  Delivery delivery = Delivery::Folder;
  std::string target;  // the file to replace, or the folder to write into
  PrintOutput output;
  std::string tempPath;
  int fd = -1;
  bool writeFailed = false;
  cairo_surface_t* surface = nullptr;
  std::vector<PrintedPage> pages;
  // The open page.
  bool inPage = false;
  CGrafPtr port = nullptr;
  PicHandle picture = nullptr;
  PageGeometry geometry{};
  GuestPtr<CGrafPort> savedPort = nullptr;
  GuestPtr<GuestPtr<GDevice>> savedDevice = nullptr;
};

namespace {

PrintOutput output;
std::vector<PrintedDocument> delivered;
std::vector<CGrafPtr> openPagePorts;  // oldest first

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  Document& document = *static_cast<Document*>(closure);
  while (length > 0) {
    const ssize_t n = write(document.fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      document.writeFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= unsigned(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && (path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Where the document goes, decided when it begins.
void ChooseDelivery(Document& document, const std::string& settingsFile) {
  document.output = output;
  if (!settingsFile.empty()) {
    document.delivery = Delivery::Replace;
    document.target = settingsFile;
  } else if (!output.spooler.empty()) {
    document.delivery = Delivery::Spool;
    const char* temp = std::getenv("TMPDIR");
    document.target = temp && *temp ? temp : "/tmp";
  } else if (output.path.empty() || IsFolder(output.path)) {
    document.delivery = Delivery::Folder;
    document.target = output.path.empty() ? "." : output.path;
  } else {
    document.delivery = Delivery::Replace;
    document.target = output.path;
  }
}

bool OpenTemporary(Document& document) {
  const std::string folder = document.delivery == Delivery::Replace ? FolderOf(document.target) : document.target;
  std::string name = folder + "/.tembrel-print-XXXXXX";
  document.fd = mkostemp(name.data(), O_CLOEXEC);
  if (document.fd < 0) {
    Trace(TraceChannel::printing, "PMSessionBeginDocument: cannot write in %s: %s", folder.c_str(), std::strerror(errno));
    return false;
  }
  fchmod(document.fd, 0644);
  document.tempPath = name;
  return true;
}

void CloseTemporary(Document& document, bool keep) {
  if (document.surface) {
    cairo_surface_finish(document.surface);
    if (cairo_surface_status(document.surface) != CAIRO_STATUS_SUCCESS) document.writeFailed = true;
    cairo_surface_destroy(document.surface);
    document.surface = nullptr;
  }
  if (document.fd >= 0 && close(document.fd) != 0) document.writeFailed = true;
  document.fd = -1;
  if (!keep && !document.tempPath.empty()) unlink(document.tempPath.c_str());
}

// The job's name as one file name: UTF-8, no separators or control characters, no leading dot.
std::string FileNameOf(const std::string& jobName) {
  std::string name = MacRomanToUtf8(jobName);
  for (char& c : name)
    if (uint8_t(c) < 0x20 || c == '/' || c == 0x7F) c = '-';
  const size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  if (name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? std::string("Untitled") : name;
}

// Renames the finished file to "<name>.pdf" in the folder, or "<name> 2.pdf" and on when taken; an
// existing file is never replaced.
bool DeliverToFolder(Document& document, std::string* path) {
  const std::string base = document.target + "/" + FileNameOf(JobNameOf(document.settings));
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? base + ".pdf" : base + " " + std::to_string(n) + ".pdf";
    const int claim = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    close(claim);
    if (rename(document.tempPath.c_str(), candidate.c_str()) != 0) {
      unlink(candidate.c_str());
      break;
    }
    *path = candidate;
    return true;
  }
  Trace(TraceChannel::printing, "PMSessionEndDocument: cannot name the document in %s: %s", document.target.c_str(),
        std::strerror(errno));
  return false;
}

bool Spool(Document& document, std::vector<std::string>* command) {
  const PrintOutput& out = document.output;
  *command = {out.spooler, "-n", std::to_string(document.settings.copies), "-t",
              MacRomanToUtf8(JobNameOf(document.settings))};
  if (!out.printer.empty()) {
    command->push_back("-d");
    command->push_back(out.printer);
  }
  command->push_back(document.tempPath);
  std::vector<char*> argv;
  for (std::string& argument : *command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, out.spooler.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    Trace(TraceChannel::printing, "PMSessionEndDocument: cannot run %s: %s", out.spooler.c_str(), std::strerror(spawned));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  Trace(TraceChannel::printing, "PMSessionEndDocument: %s refused the document (status %d)", out.spooler.c_str(),
        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return false;
}

// Ends the open page: its picture closed, the port that was current before given back, the page
// port disposed of. The recorded picture's bytes go to `picture` (empty when none was recorded).
void ClosePage(Document& document, std::vector<uint8_t>* picture) {
  GuestPtr<CGrafPort> current;
  GuestPtr<GuestPtr<GDevice>> device;
  GetGWorld(&current, &device);
  SetGWorld(document.port, nullptr);
  if (document.picture) {
    // A picture the object code closed itself holds only what came before: no record of the page.
    const bool ours = document.port->picSave.get() == reinterpret_cast<Handle>(document.picture);
    if (!ours) picture = nullptr;
    ClosePicture();
    Handle h = reinterpret_cast<Handle>(document.picture);
    if (picture && h->get()) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(h->get());
      picture->assign(bytes, bytes + GetHandleSize(h));
    }
    KillPicture(document.picture);
    document.picture = nullptr;
  }
  if (current.get() == document.port)
    SetGWorld(document.savedPort, document.savedDevice);
  else
    SetGWorld(current, device);
}

void ReleasePort(Document& document) {
  std::erase(openPagePorts, document.port);
  DisposeGWorld(document.port);
  document.port = nullptr;
  document.inPage = false;
}

OSStatus EndPageOf(Document& document) {
  std::vector<uint8_t> picture;
  ClosePage(document, &picture);
  const PageGeometry& g = document.geometry;
  cairo_pdf_surface_set_size(document.surface, g.paperWidth, g.paperHeight);
  cairo_t* cr = cairo_create(document.surface);
  cairo_translate(cr, g.marginLeft, g.marginTop);
  cairo_scale(cr, 72 / g.hRes, 72 / g.vRes);
  cairo_rectangle(cr, 0, 0, g.pageRect.right, g.pageRect.bottom);
  cairo_clip(cr);
  // A picture that could not be kept whole (ClosePicture leaves six bytes then) is no record of the page.
  const bool whole = picture.size() > sizeof(Picture) + 6;
  const bool vector = whole && DrawPageAsVector(cr, picture, g.pageRect);
  if (!vector) DrawPagePixels(cr, document.port);
  cairo_show_page(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS && !document.writeFailed;
  cairo_destroy(cr);
  ReleasePort(document);
  document.pages.push_back(PrintedPage{vector, g.paperWidth, g.paperHeight});
  if (drawn) return noErr;
  Trace(TraceChannel::printing, "PMSessionEndPage: page %zu could not be written", document.pages.size());
  return kPMGeneralError;
}

Document* OpenDocument(PMPrintSession printSession, OSStatus* status) {
  PrintObject* session = Find(printSession, ObjectKind::Session);
  *status = !session ? OSStatus(kPMInvalidPrintSession) : !session->document ? OSStatus(kPMOutOfScope) : OSStatus(noErr);
  return *status == noErr ? session->document.get() : nullptr;
}

}  // namespace

// Documents are discarded by PMRelease and ResetPrinting, never by a destructor: at the program's exit
// QuickDraw may be gone already.
PrintObject::PrintObject() = default;
PrintObject::~PrintObject() = default;

void DiscardDocument(std::unique_ptr<Document>& document) {
  if (!document) return;
  if (document->inPage) {
    ClosePage(*document, nullptr);
    ReleasePort(*document);
  }
  CloseTemporary(*document, false);
  document.reset();
}

}  // namespace macshim::printing

using namespace macshim;
using namespace macshim::printing;

OSStatus PMSessionBeginDocument(PMPrintSession printSession, PMPrintSettings printSettings, PMPageFormat pageFormat) {
  PrintObject* session = Find(printSession, ObjectKind::Session);
  if (!session) return kPMInvalidPrintSession;
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (session->document) return kPMOutOfScope;
  auto document = std::make_unique<Document>();
  document->settings = settings->settings;
  document->format = format->format;
  ChooseDelivery(*document, settings->outputFile);
  if (!OpenTemporary(*document)) return kPMGeneralError;
  const PageGeometry g = GeometryOf(document->format);
  document->surface = cairo_pdf_surface_create_for_stream(WriteToFile, document.get(), g.paperWidth, g.paperHeight);
  if (cairo_surface_status(document->surface) != CAIRO_STATUS_SUCCESS) {
    CloseTemporary(*document, false);
    return kPMGeneralError;
  }
  const std::string title = MacRomanToUtf8(JobNameOf(document->settings));
  cairo_pdf_surface_set_metadata(document->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  session->document = std::move(document);
  return noErr;
}

OSStatus PMSessionBeginPage(PMPrintSession printSession, PMPageFormat pageFormat, const PMRect*) {
  OSStatus status;
  Document* document = OpenDocument(printSession, &status);
  if (!document) return status;
  if (document->inPage) return kPMOutOfScope;
  PageFormatData format = document->format;
  if (pageFormat) {
    PrintObject* given = Find(pageFormat, ObjectKind::PageFormat);
    if (!given) return kPMInvalidPageFormat;
    format = given->format;
  }
  const PageGeometry g = GeometryOf(format);
  GuestPtr<CGrafPort> world;
  if (OSErr made = NewGWorld(&world, 32, &g.pageRect, nullptr, nullptr, 0); made != noErr) return made;
  GetGWorld(&document->savedPort, &document->savedDevice);
  SetGWorld(world.get(), nullptr);
  // The port draws and records at once: its pen is shown again after OpenPicture hid it.
  document->picture = OpenPicture(&g.pageRect);
  if (document->picture) ShowPen();
  document->port = world.get();
  document->geometry = g;
  document->inPage = true;
  openPagePorts.push_back(document->port);
  return noErr;
}

OSStatus PMSessionEndPage(PMPrintSession printSession) {
  OSStatus status;
  Document* document = OpenDocument(printSession, &status);
  if (!document) return status;
  if (!document->inPage) return kPMOutOfScope;
  return EndPageOf(*document);
}

// A page still open is ended first. A document without pages, or whose session has an error, is
// dropped and reports nothing more.
OSStatus PMSessionEndDocument(PMPrintSession printSession) {
  OSStatus status;
  Document* document = OpenDocument(printSession, &status);
  if (!document) return status;
  PrintObject* session = Find(printSession, ObjectKind::Session);
  if (document->inPage) status = EndPageOf(*document);
  CloseTemporary(*document, true);
  const bool dropped = session->sessionError != noErr || document->pages.empty();
  if (status == noErr && document->writeFailed) status = kPMGeneralError;
  if (dropped || status != noErr) {
    unlink(document->tempPath.c_str());
    session->document.reset();
    return dropped ? OSStatus(noErr) : status;
  }
  PrintedDocument record;
  record.pages = document->pages;
  bool done = false;
  switch (document->delivery) {
    case Delivery::Replace:
      done = rename(document->tempPath.c_str(), document->target.c_str()) == 0;
      if (done) record.path = document->target;
      else Trace(TraceChannel::printing, "PMSessionEndDocument: cannot write %s: %s", document->target.c_str(), std::strerror(errno));
      break;
    case Delivery::Folder: done = DeliverToFolder(*document, &record.path); break;
    case Delivery::Spool:
      done = Spool(*document, &record.spoolerCommand);
      unlink(document->tempPath.c_str());
      break;
  }
  if (!done) unlink(document->tempPath.c_str());
  else delivered.push_back(record);
  session->document.reset();
  return done ? OSStatus(noErr) : OSStatus(kPMGeneralError);
}

OSStatus PMSessionGetGraphicsContext(PMPrintSession printSession, const char* graphicsContext, GrafPtr* context) {
  OSStatus status;
  Document* document = OpenDocument(printSession, &status);
  if (!document) return status;
  if (graphicsContext && std::strcmp(graphicsContext, kPMGraphicsContextQuickDraw) != 0) return kPMInvalidParameter;
  if (!context) return kPMInvalidParameter;
  if (!document->inPage) return kPMOutOfScope;
  *context = reinterpret_cast<GrafPtr>(document->port);
  return noErr;
}

namespace macshim {

void SetPrintOutput(const PrintOutput& o) { output = o; }
GrafPtr OpenPagePort() { return openPagePorts.empty() ? nullptr : reinterpret_cast<GrafPtr>(openPagePorts.back()); }
const PrintOutput& CurrentPrintOutput() { return output; }
const std::vector<PrintedDocument>& PrintedDocuments() { return delivered; }

void ResetPrinting() {
  ForgetObjects();
  ResetPrintDialogs();
  output = PrintOutput();
  delivered.clear();
}

}  // namespace macshim
