// How the real program ends when it cannot start or is told to stop: without a display it
// says so in one line and exits 1; SIGTERM and SIGINT close the window through its own exit
// path. The signal cases need the private X server that tools/with-xvfb.sh provides.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

namespace {

struct NoDisplayCase {
  const char* name;
  std::vector<std::pair<QString, QString>> set;  // an empty value removes the variable
  const char* reason;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineAndStatusOne) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  for (const auto& [name, value] : GetParam().set) {
    if (value.isEmpty()) {
      environment.remove(name);
    } else {
      environment.insert(name, value);
    }
  }
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(KESTRAVA_EXE), {});
  ASSERT_TRUE(program.waitForFinished(20000));
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
  EXPECT_EQ(program.exitCode(), 1) << err;
  EXPECT_EQ(err.rfind("kestrava: no display: ", 0), 0u) << err;
  EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
  EXPECT_NE(err.find("the headless simulator is kestrava-sim\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoDisplay,
    ::testing::Values(NoDisplayCase{"Unset", {{"DISPLAY", ""}}, "DISPLAY is not set"},
                      NoDisplayCase{
                          "Nowhere", {{"DISPLAY", ":4711"}}, "cannot open the display \":4711\""},
                      NoDisplayCase{"NoSuchPlugin",
                                    {{"QT_QPA_PLATFORM", "nosuch"}},
                                    "the platform plugin \"nosuch\" cannot start"}),
    [](const auto& test) { return std::string(test.param.name); });

// A speed the window does not have is a usage fault of the one parser: its line first, the
// usage after it, status 2, before any display is looked for.
TEST(BadSpeed, RefusedWithStatusTwo) {
  for (const char* speed : {"7", "fast", "-1"}) {
    QProcess program;
    program.start(QStringLiteral(KESTRAVA_EXE),
                  {QStringLiteral("--speed"), QString::fromLatin1(speed)});
    ASSERT_TRUE(program.waitForFinished(20000));
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 2) << err;
    EXPECT_EQ(
        err.substr(0, err.find('\n')),
        std::string("kestrava: --speed must be one of 5, 15, 30, 60, 120, timer, full, not \"") +
            speed + "\"");
    EXPECT_NE(err.find("\nusage: kestrava "), std::string::npos) << err;
  }
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, ClosesTheWindowCleanly) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (with-xvfb.sh)";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  QString leaks = environment.value(QStringLiteral("LSAN_OPTIONS"));
  if (!leaks.isEmpty()) leaks += ':';
  environment.insert(QStringLiteral("LSAN_OPTIONS"),
                     leaks + QStringLiteral("suppressions=" KESTRAVA_LSAN_SUPPRESSIONS));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(KESTRAVA_EXE), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  // The window is up once the window system knows it; only then is the event loop running.
  QProcess search;
  search.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--pid",
                                           QString::number(program.processId())});
  ASSERT_TRUE(search.waitForFinished(20000));
  ASSERT_EQ(search.exitCode(), 0);

  ::kill(static_cast<pid_t>(program.processId()), GetParam());
  ASSERT_TRUE(program.waitForFinished(20000));
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
  EXPECT_EQ(program.exitCode(), 128 + GetParam()) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& test) { return test.param == SIGTERM ? "Term" : "Int"; });

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
