/*
 * Checks the fatal error path: the caption in the application's language, the text on standard
 * error, the hooks called on the way and the exit code. Tests that return set the global AppCore
 * and FatalHook and must put them back, while each death test runs its failing statement in a
 * child process, so its changes never reach the others. The death tests compare the whole error
 * output in most cases, which also proves the order of the steps and that nothing extra was
 * written.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

#include <cstring>
#include <thread>

#include "core/exit.h"
#include "core/str.h"

using namespace ZR;

// Writes straight to standard error, as the fatal path does, so the order of
// the lines is the order of the calls.
static void Say(const char* what, CChar* text) {
  ssize_t r = write(2, what, std::strlen(what));
  // Each character is narrowed to one byte, so this suits ASCII text only. A null text prints just
  // the label.
  for (; text && *text; ++text) { char c = char(*text); r = write(2, &c, 1); }
  r = write(2, "\n", 1);
  (void)r;
}

TEST(Exit, CaptionFollowsTheLanguage) {
  struct Case { Int language; CChar* caption; };
  const Case cases[] = {
      {21, u"Błąd"}, {25, u"Ошибка"}, {22, u"Erro"}, {4, u"错误"}, {9, u"Error"}, {0, u"Error"}, {-1, u"Error"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(ErrorCaption(c.language)), c.caption) << c.language;
}

TEST(Exit, LanguageTextPicksTheTwinOnlyForTheApplicationLanguage) {
  // AppCore is shared by the whole process, so the language is restored at the end for the tests
  // that follow.
  Int saved = AppCore.language;
  AppCore.language = LANG_POLISH;
  EXPECT_EQ(std::u16string(LanguageText(u"Can't", LANG_POLISH, u"Nie można")), u"Nie można");
  EXPECT_EQ(std::u16string(LanguageText(u"Can't", LANG_RUSSIAN, u"Nie można")), u"Can't");
  // The Str overload must make the same choice as the pointer one.
  EXPECT_EQ(std::u16string(LanguageText(Str(u"Can't"), LANG_POLISH, Str(u"Nie można"))()), u"Nie można");
  AppCore.language = LANG_ENGLISH;
  EXPECT_EQ(std::u16string(LanguageText(u"Can't", LANG_POLISH, u"Nie można")), u"Can't");
  EXPECT_EQ(std::u16string(LanguageText(Str(u"Can't"), LANG_POLISH, Str(u"Nie można"))()), u"Can't");
  AppCore.language = saved;
}

TEST(Exit, ShowErrorWritesCaptionAndTextAndSkipsEmptyText) {
  testing::internal::CaptureStderr();
  ShowError(nullptr);
  ShowError(u"");
  // The disk sign takes two UTF-16 units and has to come out as a single four-byte UTF-8 sequence,
  // F0 9F 92 BE. The null and empty calls before it must add no line at all.
  ShowError(u"Disk \U0001F4BE full");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk \xF0\x9F\x92\xBE full\n");
}

// The hook is a plain function pointer and its lambda cannot capture, so what it receives is kept
// in these two.
static CChar* BoxText;
static CChar* BoxCaption;

TEST(Exit, ShowErrorUsesTheErrorBoxOnceThereIsOne) {
  FatalHook.error_box = [](CChar* text, CChar* caption) { BoxText = text; BoxCaption = caption; };
  Int saved = AppCore.language;
  AppCore.language = LANG_PORTUGUESE;
  testing::internal::CaptureStderr();
  ShowError(u"x");
  // The capture only keeps the test log quiet; its content is not checked here.
  testing::internal::GetCapturedStderr();
  // Reset before the checks, or every later error in this process would go to this lambda.
  FatalHook.error_box = nullptr;
  AppCore.language = saved;
  EXPECT_EQ(std::u16string(BoxText), u"x");
  EXPECT_EQ(std::u16string(BoxCaption), u"Erro");
}

/******************************************************************************/

TEST(ExitDeathTest, EndsWithMinusOneAndTheCaptionOfTheLanguage) {
  // A process reports only the low eight bits of its exit code, so -1 arrives as 255. The anchors
  // at both ends reject any additional output.
  EXPECT_EXIT(ExitNow(u"plain"), testing::ExitedWithCode(255), "^Error: plain\n$");
  EXPECT_EXIT(Exit("narrow"), testing::ExitedWithCode(255), "^Error: narrow\n$");
  EXPECT_EXIT(Exit("caf\xE9 \x80"), testing::ExitedWithCode(255), "^Error: café €\n$");  // the 8-bit code page
  EXPECT_EXIT(Exit(Str(u"from a string")), testing::ExitedWithCode(255), "^Error: from a string\n$");
  EXPECT_EXIT(
      {
        AppCore.language = LANG_POLISH;
        Exit(LanguageText(Str(u"Can't load resource data from exe"), LANG_POLISH,
                          Str(u"Nie można wczytać danych z pliku exe")));
      },
      testing::ExitedWithCode(255), "^Błąd: Nie można wczytać danych z pliku exe\n$");
  EXPECT_EXIT({ AppCore.language = LANG_POLISH; Exit(LanguageText(u"Can't", LANG_POLISH, u"Nie można")); },
              testing::ExitedWithCode(255), "^Błąd: Nie można\n$");
  EXPECT_EXIT({ AppCore.language = LANG_RUSSIAN; Exit(u"x"); }, testing::ExitedWithCode(255), "^Ошибка: x\n$");
  EXPECT_EXIT({ AppCore.language = LANG_CHINESE; Exit(u"x"); }, testing::ExitedWithCode(255), "^错误: x\n$");
}

TEST(ExitDeathTest, CallbackThenLogThenMessage) {
  auto fail = [] {
    AppCore.exit = [](CChar* text) { Say("callback: ", text); };
    FatalHook.log = [](CChar* text) { Say("log: ", text); };
    // The box writes its caption instead of the text, which tells its line apart from the others
    // and checks the caption as well.
    FatalHook.error_box = [](CChar* text, CChar* caption) { Say("box: ", caption); };
    Exit(u"boom");
  };
  // The message reaches standard error after the log hook and before the box.
  EXPECT_EXIT(fail(), testing::ExitedWithCode(255), "^callback: boom\nlog: boom\nError: boom\nbox: Error\n$");
}

TEST(ExitDeathTest, FromASideThread) {
  auto fail = [] {
    AppCore.exit = [](CChar* text) { Say("callback: ", text); };
    // Exit ends the whole process from the worker, so join never returns and the line after it
    // must be missing from the output.
    std::thread([] { Exit(u"from a worker"); }).join();
    Say("not reached", nullptr);
  };
  EXPECT_EXIT(fail(), testing::ExitedWithCode(255), "^callback: from a worker\nError: from a worker\n$");
}

TEST(ExitDeathTest, OnlyTheFirstOfSeveralFailingThreadsReports) {
  auto fail = [] {
    static std::atomic<bool> reporting{false};
    // The callback of the first failure raises the flag and then sleeps for 100 ms, which gives
    // the other two calls time to arrive while it is still being reported.
    AppCore.exit = [](CChar*) { reporting = true; usleep(100000); };  // let the others arrive meanwhile
    std::thread a([] { Exit(u"first"); });
    while (!reporting) usleep(1000);  // "first" is already being reported, however slow the machine
    std::thread b([] { Exit(u"second"); });
    // This call has to block or end the process. If it returned, destroying the two unjoined
    // threads would terminate the program with a different status.
    Exit(u"third");
  };
  EXPECT_EXIT(fail(), testing::ExitedWithCode(255), "^Error: first\n$");
}

TEST(ExitDeathTest, AFatalErrorInsideTheCallbackEndsAtOnce) {
  auto fail = [] {
    // The second Exit comes from within the first. Only the inner text is written, without a
    // caption, and the outer message is dropped.
    AppCore.exit = [](CChar*) { Exit(u"inner"); };
    Exit(u"outer");
  };
  EXPECT_EXIT(fail(), testing::ExitedWithCode(255), "^inner\n$");
}

TEST(ExitDeathTest, CallStackIsAppendedOnlyWhenAskedFor) {
  static auto stack = [](Char* text, Int elms) {
    const char16_t frames[] = u"frame one\nframe two";
    Int n = Int(std::char_traits<char16_t>::length(frames));
    // Copies the terminator along with the 19 characters but returns 19, the length without it.
    std::memcpy(text, frames, (n + 1) * sizeof(Char));
    return n;
  };
  // With the hook set but no flag, the stack stays out of the message.
  EXPECT_EXIT({ FatalHook.call_stack = stack; Exit(u"boom"); }, testing::ExitedWithCode(255), "^Error: boom\n$");
  static auto exit_asking_for_stack = [](CChar* message) {
    FatalHook.call_stack = stack;
    AppCore.flags |= APPF_STACK_IN_ERRORS;
    Exit(message);
  };
  EXPECT_EXIT(exit_asking_for_stack(u"boom"), testing::ExitedWithCode(255),
              "^Error: boom\nCurrent Call Stack:\nframe one\nframe two\n$");
  // A message that already ends in a line break gets no second one before the heading.
  EXPECT_EXIT(exit_asking_for_stack(u"ends in a break\n"), testing::ExitedWithCode(255),
              "^Error: ends in a break\nCurrent Call Stack:\nframe one\nframe two\n$");
  EXPECT_EXIT(
      {
        FatalHook.call_stack = [](Char*, Int) { return 0; };  // no stack to be had
        AppCore.flags |= APPF_STACK_IN_ERRORS;
        Exit(u"boom");
      },
      testing::ExitedWithCode(255), "^Error: boom\n$");
  EXPECT_EXIT(
      {  // ExitNow is the final step: no stack
        FatalHook.call_stack = stack;
        AppCore.flags |= APPF_STACK_IN_ERRORS;
        ExitNow(u"boom");
      },
      testing::ExitedWithCode(255), "^Error: boom\n$");
}

// Kept out of line so that it has a stack frame of its own; inlined into the test, its name could
// be lost.
[[gnu::noinline]] void FailDeepInside() { Exit(u"deep"); }

TEST(ExitDeathTest, TheRealCallStackNamesTheFailingFunction) {
  // No call_stack hook is assigned here, so the name has to come from the default one.
  EXPECT_EXIT({ AppCore.flags |= APPF_STACK_IN_ERRORS; FailDeepInside(); }, testing::ExitedWithCode(255),
              "^Error: deep\nCurrent Call Stack:\n.*FailDeepInside");
}

TEST(ExitDeathTest, DebugBreakWithoutADebuggerJustEnds) {
  // A break that really fired would end the child by a signal, which ExitedWithCode does not
  // accept.
  EXPECT_EXIT({ AppCore.flags |= APPF_DEBUG_BREAK; Exit(u"x"); }, testing::ExitedWithCode(255), "^Error: x\n$");
}
