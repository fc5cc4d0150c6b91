// The printing objects: defaults and their geometry, the setters' ranges and locks, flattening and
// the old-style print record both ways (damaged data refused), references the stand-in did not make,
// and the two dialogs with scripted answers, locks and the presenter seam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/printing/Printing.h"

namespace {

using macshim::PageFormatData;
using macshim::PrintSettingsData;

// The comparison is exact, with no tolerance. The rectangles tested here are whole numbers that a
// double holds exactly, and a NaN edge never matches. Arguments run top, left, bottom, right.
bool SameRect(const PMRect& r, double top, double left, double bottom, double right) {
  return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

// Each test starts with one live session, one page format and one set of print settings, and reads
// their contents directly through Format and Settings, so a setter can be checked without trusting
// the matching getter.
class PrintObjects : public ::testing::Test {
 protected:
  // The reset comes before the creation calls so that no test sees objects, queued answers or
  // recorded dialogs from the one before. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    macshim::ResetPrinting();
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMCreatePrintSettings(&settings), noErr);
  }
  // The three objects are not released one by one; the reset is the only cleanup, which also suits
  // a test that has already released its settings.
  void TearDown() override { macshim::ResetPrinting(); }

  // The result of the lookup is dereferenced unchecked, so pass only a live reference. What comes
  // back is a reference to the contents, not a copy.
  const PageFormatData& Format(PMPageFormat f) { return *macshim::PageFormatContents(f); }
  const PrintSettingsData& Settings(PMPrintSettings s) { return *macshim::PrintSettingsContents(s); }
  // A handle holding these bytes.
  static Handle HandleOf(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    // An empty vector may have a null data pointer, so the copy is skipped and the handle stays at
    // size zero.
    if (!bytes.empty()) std::memcpy(h->get(), bytes.data(), bytes.size());
    return h;
  }
  // Returns a copy, so a test can damage the bytes and leave the handle as it was.
  static std::vector<uint8_t> BytesOf(Handle h) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(h->get());
    return std::vector<uint8_t>(p, p + GetHandleSize(h));
  }

  GuestPtr<OpaquePMPrintSession> session = nullptr;
  GuestPtr<OpaquePMPageFormat> format = nullptr;
  GuestPtr<OpaquePMPrintSettings> settings = nullptr;
};

// The origin is the top left corner of the page, so the sheet starts at -18. From -18 to 774 is
// 792 high and from -18 to 594 is 612 wide, which leaves a margin of 18 around the 756 by 576
// page.
TEST_F(PrintObjects, NewObjectsAreLetterPortraitOneCopyOfEveryPage) {
  PMRect r;
  ASSERT_EQ(PMGetAdjustedPageRect(format, &r), noErr);
  EXPECT_TRUE(SameRect(r, 0, 0, 756, 576));
  ASSERT_EQ(PMGetAdjustedPaperRect(format, &r), noErr);
  EXPECT_TRUE(SameRect(r, -18, -18, 774, 594));
  ASSERT_EQ(PMGetUnadjustedPaperRect(format, &r), noErr);
  EXPECT_TRUE(SameRect(r, -18, -18, 774, 594));
  PMOrientation orientation = 0;
  EXPECT_EQ(PMGetOrientation(format, &orientation), noErr);
  EXPECT_EQ(orientation, kPMPortrait);
  // These start at values other than the expected ones, so a getter that returns noErr without
  // writing its result is caught.
  UInt32 copies = 0, first = 0, last = 0;
  EXPECT_EQ(PMGetCopies(settings, &copies), noErr);
  EXPECT_EQ(PMGetFirstPage(settings, &first), noErr);
  EXPECT_EQ(PMGetLastPage(settings, &last), noErr);
  EXPECT_EQ(copies, 1u);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, kPMPrintAllPages);

  // Valid as made; defaulting puts changed objects back.
  Boolean changed = true;
  EXPECT_EQ(PMSessionValidatePageFormat(session, format, &changed), noErr);
  EXPECT_FALSE(changed);
  // Set back to true, because the previous call left it false and a call that wrote nothing would
  // otherwise pass.
  changed = true;
  EXPECT_EQ(PMSessionValidatePrintSettings(session, settings, &changed), noErr);
  EXPECT_FALSE(changed);
  PMSetOrientation(format, kPMLandscape, false);
  // The copies are locked as well as changed: a lock must not keep defaulting from restoring the
  // value.
  PMSetCopies(settings, 3, true);
  EXPECT_EQ(PMSessionDefaultPageFormat(session, format), noErr);
  EXPECT_EQ(PMSessionDefaultPrintSettings(session, settings), noErr);
  EXPECT_EQ(Format(format), PageFormatData());
  EXPECT_EQ(Settings(settings), PrintSettingsData());
}

// Turning the sheet swaps height and width, 756 by 576 becoming 576 by 756. The unadjusted paper
// rectangle ignores the orientation.
TEST_F(PrintObjects, OrientationAndResolutionTurnAndScaleTheRectangles) {
  PMRect r;
  ASSERT_EQ(PMSetOrientation(format, kPMLandscape, true), noErr);
  EXPECT_TRUE(Format(format).orientationLocked);
  PMGetAdjustedPageRect(format, &r);
  EXPECT_TRUE(SameRect(r, 0, 0, 576, 756));
  PMGetAdjustedPaperRect(format, &r);
  EXPECT_TRUE(SameRect(r, -18, -18, 594, 774));
  PMGetUnadjustedPaperRect(format, &r);  // the sheet as it is, unturned
  EXPECT_TRUE(SameRect(r, -18, -18, 774, 594));

  // Rectangles scale with resolution over 72. Here the factor is 144 / 72 = 2, so the landscape
  // page of 576 by 756 becomes 1152 by 1512.
  const PMResolution fine{144, 144};
  ASSERT_EQ(PMSetResolution(format, &fine), noErr);
  PMGetAdjustedPageRect(format, &r);
  EXPECT_TRUE(SameRect(r, 0, 0, 1152, 1512));
  for (PMResolution bad : {PMResolution{71, 72}, PMResolution{72, 301}, PMResolution{NAN, 72}})
    EXPECT_EQ(PMSetResolution(format, &bad), kPMValueOutOfRange);
  // The refused calls must leave the last accepted resolution in place, so 144 is still expected.
  PMResolution now{};
  PMGetResolution(format, &now);
  // The unary plus hands EXPECT_EQ a temporary value; without it the macro would bind a reference
  // to the struct member itself.
  EXPECT_EQ(+now.hRes, 144);
  // 5 and 0 lie just outside the two ends of the valid orientations, 1 to 4.
  EXPECT_EQ(PMSetOrientation(format, 5, false), kPMValueOutOfRange);
  EXPECT_EQ(PMSetOrientation(format, 0, false), kPMValueOutOfRange);
}

TEST_F(PrintObjects, SettersKeepTheirRangesAndTheLock) {
  // The three setters share one signature, so a function pointer lets one table drive them all.
  struct Case {
    OSStatus (*set)(PMPrintSettings, UInt32, Boolean);
    UInt32 value;
    OSStatus status;
  };
  const Case cases[] = {
      {PMSetCopies, 0, kPMValueOutOfRange},       {PMSetCopies, 10000, kPMValueOutOfRange},
      {PMSetCopies, 9999, noErr},                 {PMSetFirstPage, 0, kPMValueOutOfRange},
      {PMSetFirstPage, 7, noErr},                 {PMSetLastPage, 0, kPMValueOutOfRange},
      {PMSetLastPage, kPMPrintAllPages, noErr},   {PMSetLastPage, 3, noErr},  // below the first: prints nothing
  };
  // The rows run in order on the same settings, so the values checked afterwards are the last
  // accepted ones. Each call also sets the lock, yet 3 still replaces the locked last page: a lock
  // does not bar the setters.
  for (const Case& c : cases) EXPECT_EQ(c.set(settings, c.value, true), c.status) << c.value;
  EXPECT_EQ(Settings(settings).copies, 9999u);
  EXPECT_EQ(Settings(settings).firstPage, 7u);
  EXPECT_EQ(Settings(settings).lastPage, 3u);
  EXPECT_TRUE(Settings(settings).copiesLocked && Settings(settings).firstPageLocked && Settings(settings).lastPageLocked);
  // Every set call rewrites the lock flag along with the value, so passing false unlocks the
  // copies.
  PMSetCopies(settings, 2, false);
  EXPECT_FALSE(Settings(settings).copiesLocked);
  EXPECT_EQ(PMGetCopies(settings, nullptr), kPMInvalidParameter);
}

// Values differ from the defaults, and the horizontal and vertical resolutions from each other, so
// a field that is dropped or swapped shows up as a difference.
TEST_F(PrintObjects, FlattenedObjectsComeBackEqual) {
  PMSetOrientation(format, kPMReverseLandscape, true);
  const PMResolution res{300, 150};
  ASSERT_EQ(PMSetResolution(format, &res), noErr);
  PMSetCopies(settings, 4, true);
  // Left unlocked between two locked fields, so lock flags stored in the wrong places would not
  // compare equal.
  PMSetFirstPage(settings, 2, false);
  PMSetLastPage(settings, 9, true);
  // The byte 0xA5 is outside ASCII and has to come back unchanged. The space after it ends the hex
  // escape.
  macshim::SetPrintSettingsJobName(settings, "Quarterly \xA5 report");
  macshim::SetPrintSettingsOutputFile(settings, "/tmp/not-carried.pdf");

  GuestHandle flatFormat = nullptr, flatSettings = nullptr;
  ASSERT_EQ(PMFlattenPageFormat(format, &flatFormat), noErr);
  ASSERT_EQ(PMFlattenPrintSettings(settings, &flatSettings), noErr);
  GuestPtr<OpaquePMPageFormat> format2 = nullptr;
  GuestPtr<OpaquePMPrintSettings> settings2 = nullptr;
  ASSERT_EQ(PMUnflattenPageFormat(flatFormat.get(), &format2), noErr);
  ASSERT_EQ(PMUnflattenPrintSettings(flatSettings.get(), &settings2), noErr);
  // Unflattening must make a new object, not hand back the one that was flattened.
  EXPECT_NE(format2.get(), format.get());
  EXPECT_EQ(Format(format2), Format(format));
  EXPECT_EQ(Settings(settings2), Settings(settings));
  EXPECT_EQ(Settings(settings2).jobName, "Quarterly \xA5 report");
}

TEST_F(PrintObjects, DamagedFlattenedDataIsRefused) {
  GuestHandle flat = nullptr;
  ASSERT_EQ(PMFlattenPageFormat(format, &flat), noErr);
  const std::vector<uint8_t> good = BytesOf(flat.get());
  // Works on a fresh copy of the good bytes, so each case differs from valid data in one place
  // only.
  auto damaged = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> nanPaper = good;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Copied bytewise because offset 6 is not aligned for a double. NaN fails every ordered
  // comparison, so a check that only looks for too small or too large would let it through.
  std::memcpy(nanPaper.data() + 6, &nan, 8);
  // Offset 6 + 7 is the top byte of the first little-endian double. Putting 0x7F there raises the
  // exponent almost to its limit, giving a number that is finite but enormous.
  const std::vector<std::vector<uint8_t>> bad = {
      {}, std::vector<uint8_t>(good.begin(), good.end() - 1), damaged(0, 'X'), damaged(4, 2),
      damaged(54, 9) /* orientation */, damaged(56, 2) /* lock flag */, nanPaper,
      damaged(6 + 7, 0x7F) /* a sheet wider than any port */};
  for (size_t i = 0; i < bad.size(); ++i) {
    GuestPtr<OpaquePMPageFormat> out = nullptr;
    const OSStatus status = PMUnflattenPageFormat(HandleOf(bad[i]), &out);
    // Either status will do, since an empty or cut handle and a bad field may be turned down at
    // different checks. What matters is the refusal and the untouched output.
    EXPECT_TRUE(status == kPMInvalidPageFormat || status == kPMInvalidParameter) << i << ": " << status;
    EXPECT_EQ(out.get(), nullptr) << i;
  }

  GuestHandle flatSettings = nullptr;
  // The three-byte name keeps the data short, so a claimed length of 200 runs well past the end of
  // the handle.
  macshim::SetPrintSettingsJobName(settings, "abc");
  ASSERT_EQ(PMFlattenPrintSettings(settings, &flatSettings), noErr);
  std::vector<uint8_t> s = BytesOf(flatSettings.get());
  const std::vector<std::pair<size_t, uint8_t>> settingsDamage = {
      {6, 0} /* no copies */, {10, 0} /* first page 0 */, {18, 8} /* unknown lock bit */, {20, 200} /* name past the end */};
  for (auto [at, value] : settingsDamage) {
    std::vector<uint8_t> bytes = s;
    bytes[at] = value;
    // Copies and first page are four-byte fields at 6 and 10. All four bytes are cleared so that
    // the whole number is zero, not just one byte of it.
    if (at == 6) std::memset(bytes.data() + 6, 0, 4);
    if (at == 10) std::memset(bytes.data() + 10, 0, 4);
    GuestPtr<OpaquePMPrintSettings> out = nullptr;
    EXPECT_EQ(PMUnflattenPrintSettings(HandleOf(bytes), &out), kPMInvalidPrintSettings) << at;
    EXPECT_EQ(out.get(), nullptr);
  }
  // Not a handle at all.
  static uint8_t notAHandle[16];
  GuestPtr<OpaquePMPrintSettings> out = nullptr;
  // A pointer that is no handle is a bad argument, reported differently from a real handle with
  // bad contents.
  EXPECT_EQ(PMUnflattenPrintSettings(reinterpret_cast<Handle>(notAHandle), &out), kPMInvalidParameter);
}

TEST_F(PrintObjects, OldPrintRecordsCarryTheSheetCopiesAndPages) {
  PMSetCopies(settings, 3, false);
  PMSetFirstPage(settings, 2, false);
  PMSetLastPage(settings, 5, false);
  for (PMOrientation orientation : {kPMPortrait, kPMLandscape}) {
    PMSetOrientation(format, orientation, false);
    GuestHandle record = nullptr;
    ASSERT_EQ(PMSessionMakeOldPrintRecord(session, settings, format, &record), noErr);
    // Fatal on purpose: the copy below reads a whole TPrint out of the handle.
    ASSERT_EQ(GetHandleSize(record.get()), 120);
    TPrint print;
    std::memcpy(&print, record.get()->get(), sizeof print);
    EXPECT_EQ(print.prInfo.iHRes, 72);
    const bool turned = orientation == kPMLandscape;
    // The record holds rectangles already turned. With the margin of 18 the sheet's bottom is 756
    // + 18 = 774 upright and 576 + 18 = 594 in landscape.
    EXPECT_EQ(print.prInfo.rPage.bottom, turned ? 576 : 756);
    EXPECT_EQ(print.prInfo.rPage.right, turned ? 756 : 576);
    EXPECT_EQ(print.rPaper.top, -18);
    EXPECT_EQ(print.rPaper.bottom, turned ? 594 : 774);
    EXPECT_EQ(print.prJob.iCopies, 3);
    EXPECT_EQ(print.prJob.iFstPage, 2);
    EXPECT_EQ(print.prJob.iLstPage, 5);

    GuestPtr<OpaquePMPrintSettings> settings2 = nullptr;
    GuestPtr<OpaquePMPageFormat> format2 = nullptr;
    ASSERT_EQ(PMSessionConvertOldPrintRecord(session, record.get(), &settings2, &format2), noErr);
    // The orientation has to survive the trip as well, so both passes of the loop must give back
    // an equal format.
    EXPECT_EQ(Format(format2), Format(format));
    EXPECT_EQ(Settings(settings2), Settings(settings));
  }
  // "Every page" travels as the record's highest page.
  PMSetLastPage(settings, kPMPrintAllPages, false);
  GuestHandle record = nullptr;
  PMSessionMakeOldPrintRecord(session, settings, format, &record);
  EXPECT_EQ(reinterpret_cast<TPrint*>(record.get()->get())->prJob.iLstPage, iPrPgMax);
}

TEST_F(PrintObjects, DamagedOldPrintRecordsAreRefused) {
  GuestHandle made = nullptr;
  ASSERT_EQ(PMSessionMakeOldPrintRecord(session, settings, format, &made), noErr);
  TPrint good;
  std::memcpy(&good, made.get()->get(), sizeof good);
  std::vector<std::vector<uint8_t>> bad;
  // Takes a plain function pointer, which lambdas without captures convert to, and applies it to a
  // copy so the damage does not pile up.
  auto add = [&](void (*damage)(TPrint&)) {
    TPrint record = good;
    damage(record);
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    bad.push_back(bytes);
  };
  add([](TPrint& p) { p.prInfo.iHRes = 0; });
  add([](TPrint& p) { p.prInfo.iVRes = -72; });
  add([](TPrint& p) { p.rPaper.right = 100; });          // the page sticks out of the sheet
  add([](TPrint& p) { p.prInfo.rPage.bottom = -5; });    // an empty page
  // Each coordinate fits in 16 bits, but the sheet would be 60000 on a side, which does not.
  add([](TPrint& p) { p.rPaper = Rect{-30000, -30000, 30000, 30000}; });  // beyond any port
  bad.push_back(std::vector<uint8_t>(100, 0));           // cut short
  for (size_t i = 0; i < bad.size(); ++i) {
    GuestPtr<OpaquePMPrintSettings> s = nullptr;
    GuestPtr<OpaquePMPageFormat> f = nullptr;
    // Both outputs must stay null, even when only the page geometry is bad, so that a refused
    // record leaves no half-finished result.
    EXPECT_EQ(PMSessionConvertOldPrintRecord(session, HandleOf(bad[i]), &s, &f), kPMInvalidParameter) << i;
    EXPECT_EQ(s.get(), nullptr);
    EXPECT_EQ(f.get(), nullptr);
  }
  // A record from a finer printer: its sheet read at its own resolution, the format at the finest it keeps.
  TPrint fine = good;
  fine.prInfo.iHRes = fine.prInfo.iVRes = 600;
  // The page's top and left are zero and need no scaling. The product is computed as int before
  // the division: 774 * 600 = 464400 would not fit in an SInt16, but the result, 6450, does.
  for (SInt16* v : {&fine.prInfo.rPage.bottom, &fine.prInfo.rPage.right, &fine.rPaper.top, &fine.rPaper.left,
                    &fine.rPaper.bottom, &fine.rPaper.right})
    *v = SInt16(*v * 600 / 72);
  std::vector<uint8_t> bytes(sizeof fine);
  std::memcpy(bytes.data(), &fine, sizeof fine);
  GuestPtr<OpaquePMPrintSettings> s = nullptr;
  GuestPtr<OpaquePMPageFormat> f = nullptr;
  ASSERT_EQ(PMSessionConvertOldPrintRecord(session, HandleOf(bytes), &s, &f), noErr);
  // The scaled sheet runs from -150 to 4950, or 5100 units at 600 per inch. That is 8.5 inches,
  // and 8.5 * 72 = 612.
  EXPECT_EQ(Format(f).paperWidth, 612);
  EXPECT_EQ(Format(f).hRes, 72);
}

TEST_F(PrintObjects, ReferencesNotMadeHereAreRefused) {
  static uint8_t stranger[8];
  auto* bogusSession = reinterpret_cast<PMPrintSession>(stranger);
  auto* bogusFormat = reinterpret_cast<PMPageFormat>(stranger);
  auto* bogusSettings = reinterpret_cast<PMPrintSettings>(stranger);
  UInt32 value;
  PMRect r;
  Boolean flag;
  // PMRetain accepts any kind of object, so it reports a general bad parameter where the typed
  // calls name the kind they expected.
  EXPECT_EQ(PMRetain(stranger), kPMInvalidParameter);
  EXPECT_EQ(PMSessionError(bogusSession), kPMInvalidPrintSession);
  EXPECT_EQ(PMGetCopies(bogusSettings, &value), kPMInvalidPrintSettings);
  EXPECT_EQ(PMGetAdjustedPageRect(bogusFormat, &r), kPMInvalidPageFormat);
  // A reference of the wrong kind is a stranger too.
  EXPECT_EQ(PMGetCopies(reinterpret_cast<PMPrintSettings>(format.get()), &value), kPMInvalidPrintSettings);
  EXPECT_EQ(PMSessionValidatePageFormat(reinterpret_cast<PMPrintSession>(format.get()), format, &flag),
            kPMInvalidPrintSession);
  EXPECT_EQ(PMSessionBeginDocument(session, bogusSettings, format), kPMInvalidPrintSettings);

  // Retained twice, released twice: then gone, and a third release is refused.
  EXPECT_EQ(PMRetain(settings), noErr);
  // Creation counts as the first reference and PMRetain added a second, so after this release the
  // settings still answer.
  EXPECT_EQ(PMRelease(settings), noErr);
  EXPECT_EQ(PMGetCopies(settings, &value), noErr);
  EXPECT_EQ(PMRelease(settings), noErr);
  // The variable still holds the old reference after the last release, and using it must be
  // refused, not followed.
  EXPECT_EQ(PMGetCopies(settings, &value), kPMInvalidPrintSettings);
  EXPECT_EQ(PMRelease(settings), kPMInvalidParameter);

  EXPECT_EQ(PMSessionSetError(session, -1), noErr);
  EXPECT_EQ(PMSessionError(session), -1);
}

TEST_F(PrintObjects, ScriptedDialogsAnswerAndKeepLockedValues) {
  Boolean accepted = false;
  // No answer queued: accepted, nothing changed.
  ASSERT_EQ(PMSessionPrintDialog(session, settings, format, &accepted), noErr);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Settings(settings), PrintSettingsData());

  // An answer gives acceptance, orientation, copies, first page and last page. Zero leaves a value
  // alone, so this one asks for 7 copies and then cancels.
  macshim::QueuePrintDialogAnswer({false, 0, 7, 0, 0});
  PMSessionPrintDialog(session, settings, format, &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(Settings(settings).copies, 1u) << "a cancelled dialog changes nothing";

  PMSetFirstPage(settings, 2, true);
  // The lock stops only its own field: first page 5 is dropped, while 3 copies and last page 8
  // from the same answer are taken.
  macshim::QueuePrintDialogAnswer({true, 0, 3, 5, 8});
  PMSessionPrintDialog(session, settings, format, &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Settings(settings).copies, 3u);
  EXPECT_EQ(Settings(settings).firstPage, 2u) << "locked";
  EXPECT_EQ(Settings(settings).lastPage, 8u);

  macshim::QueuePrintDialogAnswer({true, kPMLandscape, 0, 0, 0});
  ASSERT_EQ(PMSessionPageSetupDialog(session, format, &accepted), noErr);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Format(format).orientation, kPMLandscape);

  // Every dialog run so far is listed in order, the unanswered and the cancelled one included, so
  // index 2 is the accepted print dialog and index 3 the page setup.
  const auto& shown = macshim::RecordedPrintDialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2].kind, macshim::PrintDialogKind::Print);
  EXPECT_EQ(shown[2].shown.firstPage, 2u);
  EXPECT_TRUE(shown[2].shown.firstPageLocked);
  EXPECT_EQ(shown[3].kind, macshim::PrintDialogKind::PageSetup);
  EXPECT_EQ(PMSessionPrintDialog(session, settings, format, nullptr), kPMInvalidParameter);
}

TEST_F(PrintObjects, AnInstalledPresenterTakesTheScriptsPlace) {
  // Static so that the lambda can count without a capture. It is zeroed separately because a
  // static keeps its value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  // The return value stands for the user's choice: the print dialog is accepted and the page setup
  // dialog cancelled.
  macshim::SetPrintDialogPresenter([](macshim::PrintDialogKind kind, macshim::PrintDialogChoices* choices) {
    ++calls;
    choices->orientation = kPMReversePortrait;  // locked below: put back
    choices->copies = 0;                        // out of range: put back
    choices->lastPage = 4;
    return kind == macshim::PrintDialogKind::Print;
  });
  macshim::QueuePrintDialogAnswer({false, 0, 0, 0, 0});  // not consulted
  PMSetOrientation(format, kPMLandscape, true);
  // Starts true, so the cancelled page setup has to write false.
  Boolean accepted = true;
  PMSessionPageSetupDialog(session, format, &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(Format(format).orientation, kPMLandscape);
  PMSessionPrintDialog(session, settings, format, &accepted);
  EXPECT_TRUE(accepted);
  // Choices are judged one by one: the zero copies are put back to 1, while last page 4 from the
  // same answer is kept.
  EXPECT_EQ(Settings(settings).copies, 1u);
  EXPECT_EQ(Settings(settings).lastPage, 4u);
  // One call for each dialog shows that the presenter, not the queued answer, served both.
  EXPECT_EQ(calls, 2);
}

}  // namespace
