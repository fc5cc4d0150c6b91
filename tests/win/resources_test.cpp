/*
 * Checks the string table, accelerator table and icon lookups by name or number, then the message
 * box, which needs no user: it prints to stderr, keeps a record and returns the answer of its
 * default button.
 */
#include "win/resources.h"

#include <gtest/gtest.h>

#include "win/message_box.h"

TEST(Resources, StringTableCopiesWithinTheBuffer) {
  char buffer[83];
  EXPECT_EQ(LoadStringA(nullptr, 2176, buffer, sizeof buffer), 12);
  EXPECT_STREQ(buffer, "Dorvatix 6.0");
  EXPECT_EQ(LoadStringA(nullptr, 2177, buffer, sizeof buffer), 12);
  EXPECT_STREQ(buffer, "Dorvatix.HLP");
  // A size of 5 leaves room for four characters and the terminator, so the text is cut to "Init".
  EXPECT_EQ(LoadStringA(nullptr, 2048, buffer, 5), 4);
  EXPECT_STREQ(buffer, "Init");
  // An unknown number returns 0 and also empties the buffer, which still held "Init" from the call
  // before.
  EXPECT_EQ(LoadStringA(nullptr, 2055, buffer, sizeof buffer), 0);  // not in the table
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(LoadAcceleratorsA(nullptr, "ASIAcc"), nullptr);
  int count = 0;
  const win::Accelerator* keys = win::AcceleratorEntries(LoadAcceleratorsA(nullptr, "asiacc"), &count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(keys[0].command, 512);
  EXPECT_EQ(keys[3].command, 516);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, "Other"), nullptr);
  EXPECT_NE(LoadIconA(nullptr, "AppIcon"), nullptr);
  EXPECT_NE(LoadIconA(nullptr, "MDIIcon"), nullptr);
}

TEST(Resources, MessageBoxPrintsRecordsAndAnswersItsDefault) {
  // The record outlives a single call, so it is emptied first for the count of one below to hold.
  win::ClearRecordedMessageBoxes();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Not enough free memory to run Dorvatix.", "Initialization Error",
                        MB_OK | MB_ICONERROR),
            IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Initialization Error: Not enough free memory to run Dorvatix.\n");
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(win::RecordedMessageBoxes()[0].caption, "Initialization Error");

  // The MB_DEFBUTTON bits choose by position: for Abort, Retry, Ignore, the second button gives
  // IDRETRY.
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OKCANCEL, IDOK},          {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNO, IDYES},            {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_RETRYCANCEL, IDRETRY},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}};
  testing::internal::CaptureStderr();
  for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.answer) << c.type;
  testing::internal::GetCapturedStderr();
}
