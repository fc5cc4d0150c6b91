/*
 * Serves and reads the CLIPBOARD selection over a private X connection, with its state in
 * file-level variables that OpenX11Clipboard fills and CloseX11Clipboard resets.
 * ServiceX11Clipboard drains the event queue through Handle, which answers requests, continues
 * transfers sent in pieces and notes changes of owner; after that it reads a new owner's content.
 * That reading blocks: Fetch asks for a conversion and waits for particular events, while the
 * others stay queued for the next call. Requests from other programs are answered only inside
 * ServiceX11Clipboard, so it has to be called regularly while we own the selection.
 */
#include "display/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace display::detail {
namespace {

constexpr size_t kLargestCopy = 64u << 20;  // the most read from another program
constexpr int kAnswerMs = 2000;             // how long another program has to answer a request

Display* connection = nullptr;
Window window = 0;
// The first event number of the XFixes extension, assigned by the server and so known only once
// the connection is open.
int fixesEvents = 0;
bool owner = false;
bool ownerChanged = false;  // another program took the selection since it was last read
DesktopOffer offered;

struct {
  Atom clipboard, targets, png, utf8, text, incr, property;
} atoms;

// An answer too large for one request, sent in pieces as the requestor deletes each (INCR).
struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  // A copy of the offered bytes, so a new OfferToDesktop does not change a transfer that is under
  // way.
  std::vector<uint8_t> data;
  // How many bytes of data have been sent.
  size_t at;
};
std::vector<Transfer> transfers;

// Both Xlib calls count in units of 4 bytes, so taking their result as bytes gives a quarter of a
// request and leaves ample room for the request's header. A limit of 65535 units, 262140 bytes,
// gives pieces of 65535 bytes. XExtendedMaxRequestSize returns 0 when the server has no large
// requests.
size_t PieceBytes() {
  long words = XExtendedMaxRequestSize(connection);
  if (words == 0) words = XMaxRequestSize(connection);
  return std::max<size_t>(4096, size_t(words));  // a quarter of a request, in bytes
}

void Send(Window requestor, Atom property, Atom type, const std::vector<uint8_t>& data) {
  if (data.size() <= PieceBytes()) {
    XChangeProperty(connection, requestor, property, type, 8, PropModeReplace, data.data(), int(data.size()));
    return;
  }
  // Must come before the INCR property is written: the requestor's deletion of it is the signal
  // for the first piece, and without this mask we would not hear of it.
  XSelectInput(connection, requestor, PropertyChangeMask);
  // Xlib takes 32-bit property items as longs, also where a long has 64 bits.
  const long size = long(data.size());
  XChangeProperty(connection, requestor, property, atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  transfers.push_back({requestor, property, type, data, 0});
}

// The requestor deleted the property: the next piece, and an empty one to end.
void SendNextPiece(const XPropertyEvent& event) {
  // Our own writes to the property are reported too, as new values; only a deletion asks for more.
  if (event.state != PropertyDelete) return;
  for (auto t = transfers.begin(); t != transfers.end(); ++t) {
    if (t->requestor != event.window || t->property != event.atom) continue;
    // Becomes 0 once everything is sent, and that empty write ends the transfer. With pieces of
    // 65535 bytes, 150000 bytes go out as 65535, 65535, 18930 and 0.
    const size_t n = std::min(PieceBytes(), t->data.size() - t->at);
    XChangeProperty(connection, t->requestor, t->property, t->type, 8, PropModeReplace, t->data.data() + t->at,
                    int(n));
    t->at += n;
    if (n == 0) {
      XSelectInput(connection, t->requestor, NoEventMask);
      transfers.erase(t);
    }
    return;
  }
}

// Each request gets a reply. The property stays None, which means refused, unless a branch below
// has written data for the requestor.
void Answer(const XSelectionRequestEvent& request) {
  XEvent reply{};
  XSelectionEvent& notify = reply.xselection;
  notify.type = SelectionNotify;
  notify.display = request.display;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.time = request.time;
  notify.property = None;
  // Older clients may leave the property out; by convention the target's atom then names it.
  const Atom property = request.property != None ? request.property : request.target;
  if (owner && request.selection == atoms.clipboard) {
    if (request.target == atoms.targets) {
      // An Atom is an unsigned long, which is the layout Xlib expects for items of format 32.
      std::vector<Atom> list{atoms.targets, atoms.utf8, atoms.text};
      if (!offered.png.empty()) list.push_back(atoms.png);
      XChangeProperty(connection, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
      notify.property = property;
    } else if (request.target == atoms.png && !offered.png.empty()) {
      Send(request.requestor, property, atoms.png, offered.png);
      notify.property = property;
    } else if (request.target == atoms.utf8 || request.target == atoms.text) {
      // A request for TEXT leaves the encoding to us, so the type written is UTF8_STRING in both
      // cases.
      Send(request.requestor, property, atoms.utf8, std::vector<uint8_t>(offered.text.begin(), offered.text.end()));
      notify.property = property;
    }
  }
  // Sent after the property is written, so the requestor finds the data, or the INCR announcement,
  // when this arrives.
  XSendEvent(connection, request.requestor, False, NoEventMask, &reply);
}

void Handle(XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      Answer(event.xselectionrequest);
      return;
    case SelectionClear:
      owner = false;
      return;
    case PropertyNotify:
      SendNextPiece(event.xproperty);
      return;
  }
  // Not a case label above, because the number is only known at run time.
  if (event.type == fixesEvents + XFixesSelectionNotify) {
    const auto& change = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (change.owner != window) owner = false;
    // Assigned, not accumulated: the last change counts. If another program takes the selection
    // and we take it back before the queue is drained, nothing is read. An owner of None leaves
    // nothing to read either.
    ownerChanged = change.owner != window && change.owner != None;
  }
}

// Xlib calls the predicates while it searches its queue, so they must not call Xlib themselves.
Bool IsSelectionNotify(Display*, XEvent* event, XPointer) {
  return event->type == SelectionNotify && event->xselection.requestor == window;
}
Bool IsNewPiece(Display*, XEvent* event, XPointer) {
  return event->type == PropertyNotify && event->xproperty.window == window &&
         event->xproperty.atom == atoms.property && event->xproperty.state == PropertyNewValue;
}

// The next event the predicate picks, within the answer time.
bool WaitForEvent(Bool (*picks)(Display*, XEvent*, XPointer), XEvent* event) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  XFlush(connection);
  while (!XCheckIfEvent(connection, event, picks, nullptr)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(connection), POLLIN, 0};
    // Sleeps at most 100 ms at a time, then looks at the queue again; an unrelated event only
    // causes another round until the deadline.
    poll(&fd, 1, int(std::min<long>(left.count(), 100)));
  }
  return true;
}

// Reads and deletes our property; false when it is missing or larger than we take.
bool ReadProperty(Atom* type, std::vector<uint8_t>* out) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 4-byte units, hence the division. The server deletes the property only when
  // this read reaches its end.
  if (XGetWindowProperty(connection, window, atoms.property, 0, long(kLargestCopy / 4), True, AnyPropertyType, type,
                         &format, &count, &after, &data) != Success)
    return false;
  // Xlib hands 32-bit items over as longs.
  const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  out->assign(data, data ? data + count * unit : data);
  if (data) XFree(data);
  return after == 0;
}

// What the selection's owner gives for the target, whole or in INCR pieces.
bool Fetch(Atom target, std::vector<uint8_t>* out) {
  // Removes what an earlier, abandoned request may have left, so it cannot pass for this answer.
  XDeleteProperty(connection, window, atoms.property);
  XConvertSelection(connection, atoms.clipboard, target, atoms.property, window, CurrentTime);
  XEvent event;
  if (!WaitForEvent(IsSelectionNotify, &event) || event.xselection.property == None) return false;
  Atom type = None;
  if (!ReadProperty(&type, out)) return false;
  if (type != atoms.incr) return true;
  out->clear();
  for (;;) {
    std::vector<uint8_t> piece;
    if (!WaitForEvent(IsNewPiece, &event) || !ReadProperty(&type, &piece)) return false;
    if (piece.empty()) return true;
    if (out->size() + piece.size() > kLargestCopy) return false;
    out->insert(out->end(), piece.begin(), piece.end());
  }
}

// The owner's image when it offers one, else its text.
bool ReadFromOwner(DesktopCopy* copy) {
  std::vector<uint8_t> bytes;
  if (!Fetch(atoms.targets, &bytes)) return false;
  // Whole atoms only; a remainder of bytes is dropped.
  std::vector<Atom> targets(bytes.size() / sizeof(Atom));
  std::copy_n(bytes.data(), targets.size() * sizeof(Atom), reinterpret_cast<uint8_t*>(targets.data()));
  auto offers = [&](Atom a) { return std::find(targets.begin(), targets.end(), a) != targets.end(); };
  // An image that is offered but cannot be fetched falls through to the text. Callers must go by
  // isImage, which is set only after a successful fetch.
  if (offers(atoms.png) && Fetch(atoms.png, &copy->png)) {
    copy->isImage = true;
    return true;
  }
  if (offers(atoms.utf8) && Fetch(atoms.utf8, &bytes)) {
    copy->text.assign(bytes.begin(), bytes.end());
    return true;
  }
  return false;
}

}  // namespace

bool OpenX11Clipboard() {
  CloseX11Clipboard();
  connection = XOpenDisplay(nullptr);
  if (!connection) return false;
  int errors = 0;
  if (!XFixesQueryExtension(connection, &fixesEvents, &errors)) {
    CloseX11Clipboard();
    return false;
  }
  window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(connection, window, PropertyChangeMask);
  atoms.clipboard = XInternAtom(connection, "CLIPBOARD", False);
  atoms.targets = XInternAtom(connection, "TARGETS", False);
  atoms.png = XInternAtom(connection, "image/png", False);
  atoms.utf8 = XInternAtom(connection, "UTF8_STRING", False);
  atoms.text = XInternAtom(connection, "TEXT", False);
  atoms.incr = XInternAtom(connection, "INCR", False);
  atoms.property = XInternAtom(connection, "TEMBREL_CLIPBOARD", False);
  XFixesSelectSelectionInput(connection, window, atoms.clipboard, XFixesSetSelectionOwnerNotifyMask);
  // A selection that already has an owner counts as a change, so the first ServiceX11Clipboard
  // reads what was copied before we started.
  ownerChanged = XGetSelectionOwner(connection, atoms.clipboard) != None;
  XFlush(connection);
  return true;
}

// Closing the connection destroys the window as well, so that is only forgotten here. Does nothing
// harmful when no connection is open, which OpenX11Clipboard relies on.
void CloseX11Clipboard() {
  if (connection) XCloseDisplay(connection);
  connection = nullptr;
  window = 0;
  owner = ownerChanged = false;
  offered = DesktopOffer{};
  transfers.clear();
}

bool X11ClipboardOpen() { return connection != nullptr; }
int X11ClipboardFd() { return connection ? ConnectionNumber(connection) : -1; }

void OfferToDesktop(const DesktopOffer& offer) {
  if (!connection) return;
  offered = offer;
  XSetSelectionOwner(connection, atoms.clipboard, window, CurrentTime);
  // XSetSelectionOwner reports no failure, so the server is asked who owns the selection now.
  owner = XGetSelectionOwner(connection, atoms.clipboard) == window;
  XFlush(connection);
}

bool ServiceX11Clipboard(DesktopCopy* copy) {
  if (!connection) return false;
  while (XPending(connection)) {
    XEvent event;
    XNextEvent(connection, &event);
    Handle(event);
  }
  XFlush(connection);
  if (!ownerChanged) return false;
  // Cleared before the read, so an owner that fails to answer is not asked again until the
  // selection changes hands once more.
  ownerChanged = false;
  *copy = DesktopCopy{};
  return ReadFromOwner(copy);
}

}  // namespace display::detail
