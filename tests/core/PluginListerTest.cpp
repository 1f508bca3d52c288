// The plugin registry and the library loader, with the test plugins of tests/plugins.
// Every test unloads what it loaded, so the registry is back to the host's own plugins
// between tests.
#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/Diagnostics.h>
#include <marvola/PluginLister.h>
#include <marvola/PluginProgress.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Definition order matters here: the four library paths are concatenated from pluginDir during
// static initialisation, so it has to come first. The spelling matters too, because the tests
// compare pluginLibrary() and the loader's messages with these strings character by character.
const std::string pluginDir = MVL_TEST_PLUGIN_DIR;
const std::string echoPath = pluginDir + "/libmvltest-echo.so";
const std::string secondPath = pluginDir + "/libmvltest-second.so";
const std::string unresolvedPath = pluginDir + "/libmvltest-unresolved.so";
const std::string textPath = pluginDir + "/libmvltest-text.so";

// A plugin the test program registers itself, as a host would.
class Resident final : public mvl::Algorithm {
 public:
  // The author text is what tells two registrations of "Resident" apart: the object's name stays
  // the same while author() repeats what its factory was given.
  Resident(const mvl::PluginContext* context, const std::string& author)
      : mvl::Algorithm(context), who(author) {}
  std::string name() const override { return "Resident"; }
  std::string group() const override { return "Tests"; }
  std::string author() const override { return who; }
  std::string date() const override { return "05/06/2024"; }
  std::string info() const override { return "Lives in the test program."; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }
  bool run() override { return true; }

 private:
  std::string who;
};

// Hands out a new Resident per call, which the caller owns; the tests put it in a unique_ptr.
class ResidentFactory final : public mvl::FactoryInterface {
 public:
  explicit ResidentFactory(const char* author) : who(author) {}
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override { return new Resident(context, who); }

 private:
  // Just the pointer is kept, so the text must outlive the factory. Both uses pass string
  // literals, which do.
  const char* who;
};

// Registers during static initialisation, before main, so "Resident" is already there when the
// first test starts. At namespace scope the factory also stays valid for the whole run of the
// tests.
struct ResidentRegistration {
  ResidentFactory factory{"first"};
  // The factory member is initialised before this body runs, so the address handed over is that of
  // a complete object.
  ResidentRegistration() { mvl::PluginLister::registerPlugin(&factory); }
} residentRegistration;

class NoProgress final : public mvl::PluginProgress {
 public:
  mvl::ProgressState progress(int, int) override { return mvl::MVL_CONTINUE; }
  void setComment(const std::string&) override {}
};

// What the system's loader itself says about a library it cannot load.
std::string systemLoaderText(const std::string& path) {
  // RTLD_NOW resolves all symbols at once, so a library with an undefined symbol fails here and
  // not at its first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    dlclose(handle);
    // No real loader error reads like this, so a library that loads unexpectedly shows up plainly
    // in a failed comparison.
    return "(the system loads it)";
  }
  // dlerror() describes the latest failure and then clears it, so it is read straight after dlopen
  // and copied into the returned string.
  return dlerror();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class PluginListerTest : public ::testing::Test {
 protected:
  void SetUp() override { mvl::setWarningStream(&warnings); }
  // GoogleTest calls this even when an ASSERT ended the test early, so a failing test does not
  // leave its libraries registered for the next one.
  void TearDown() override {
    std::string ignored;
    // A test may have loaded neither library or have unloaded it already. The unload then answers
    // false with a message, and both are dropped here on purpose.
    for (const std::string& path : {echoPath, secondPath})
      mvl::PluginLister::unloadPluginLibrary(path, ignored);
    // The stream is a member of the fixture and dies with it, so it must be detached before the
    // fixture is destroyed.
    mvl::setWarningStream(nullptr);
  }

  std::ostringstream warnings;
};

TEST_F(PluginListerTest, LoadedLibraryRegistersItsPluginsWithItsPath) {
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;

  ASSERT_TRUE(mvl::PluginLister::pluginExists("Echo"));
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Echo"), echoPath);
  const mvl::Plugin* information = mvl::PluginLister::pluginInformation("Echo");
  ASSERT_NE(information, nullptr);
  EXPECT_EQ(information->name(), "Echo");
  EXPECT_EQ(information->category(), "Algorithm");
  EXPECT_EQ(information->release(), "2.3");
  // ASSERT and not EXPECT, because the next line indexes element 0.
  ASSERT_EQ(information->getParameters().size(), 1u);
  EXPECT_EQ(information->getParameters().getParameters()[0].getName(), "text");
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(PluginListerTest, PluginObjectIsMadeWithTheContextGiven) {
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;

  // Locals go in reverse order, so the plugin is deleted before the context, progress and data set
  // it was given. All of that happens before TearDown closes the library that holds the plugin's
  // code.
  mvl::DataSet dataSet;
  NoProgress progress;
  mvl::AlgorithmContext context(nullptr, &dataSet, &progress);
  std::unique_ptr<mvl::Plugin> plugin(mvl::PluginLister::getPluginObject("Echo", &context));
  mvl::Algorithm* echo = dynamic_cast<mvl::Algorithm*>(plugin.get());
  ASSERT_NE(echo, nullptr);
  ASSERT_TRUE(echo->run());

  // Running the plugin leaves the pointers it found in its context in the data set. Comparing
  // addresses shows that the very objects given here arrived, not copies.
  mvl::DataSet* seenDataSet = nullptr;
  mvl::PluginProgress* seenProgress = nullptr;
  ASSERT_TRUE(dataSet.get("echo data set", seenDataSet));
  ASSERT_TRUE(dataSet.get("echo progress", seenProgress));
  EXPECT_EQ(seenDataSet, &dataSet);
  EXPECT_EQ(seenProgress, &progress);
  EXPECT_EQ(mvl::PluginLister::getPluginObject("No such plugin", &context), nullptr);
}

TEST_F(PluginListerTest, UnloadForgetsTheLibrarysPlugins) {
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;
  ASSERT_TRUE(mvl::PluginLister::unloadPluginLibrary(echoPath, message)) << message;

  EXPECT_FALSE(mvl::PluginLister::pluginExists("Echo"));
  EXPECT_FALSE(contains(mvl::PluginLister::availablePlugins(), "Echo"));
  EXPECT_EQ(mvl::PluginLister::pluginInformation("Echo"), nullptr);
  // The empty path is also the answer for plugins the host registered itself, so it takes
  // pluginExists() to tell an unknown name from a host plugin.
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Echo"), "");
  EXPECT_EQ(mvl::PluginLister::getPluginObject("Echo", nullptr), nullptr);
  EXPECT_TRUE(mvl::PluginLister::pluginExists("Resident"));

  // Once closed, the library loads afresh and registers again.
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;
  EXPECT_TRUE(mvl::PluginLister::pluginExists("Echo"));
}

TEST_F(PluginListerTest, LoadingALoadedLibraryAgainRegistersNothing) {
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;
  const std::vector<std::string> before = mvl::PluginLister::availablePlugins();
  // A repeated load still answers true; what must not change is the list of plugins.
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;
  EXPECT_EQ(mvl::PluginLister::availablePlugins(), before);
  EXPECT_EQ(warnings.str(), "");

  // One record, so one unload closes it and a second finds nothing to close.
  ASSERT_TRUE(mvl::PluginLister::unloadPluginLibrary(echoPath, message)) << message;
  EXPECT_FALSE(mvl::PluginLister::pluginExists("Echo"));
  // Cleared so that the text compared below comes from the failing unload alone.
  message.clear();
  EXPECT_FALSE(mvl::PluginLister::unloadPluginLibrary(echoPath, message));
  EXPECT_EQ(message, echoPath + ": not loaded by the plugin loader");
}

TEST_F(PluginListerTest, UnloadFindsALibraryLoadedUnderAnotherPath) {
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::loadPluginLibrary(echoPath, message)) << message;
  // The extra "./" names the same file with a different string, so a plain comparison with the
  // recorded path would not find it.
  ASSERT_TRUE(mvl::PluginLister::unloadPluginLibrary(pluginDir + "/./libmvltest-echo.so", message))
      << message;
  EXPECT_FALSE(mvl::PluginLister::pluginExists("Echo"));
}

// The explanation is a bare pointer. For the text file it points into textPath, which lives as
// long as the program.
struct FailedLoad {
  // Also the suffix of the test's name, as in TextFile, so labels must be unique and made of
  // letters, digits or underscores.
  const char* label;
  std::string path;
  // A piece of the system's explanation that must reach the caller.
  const char* explanation;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in place of the
// struct's raw bytes.
void PrintTo(const FailedLoad& failure, std::ostream* out) { *out << failure.label; }

class FailedLoadTest : public PluginListerTest, public ::testing::WithParamInterface<FailedLoad> {};

TEST_P(FailedLoadTest, AnswersFalseWithTheSystemLoadersText) {
  const FailedLoad& failure = GetParam();
  const std::vector<std::string> before = mvl::PluginLister::availablePlugins();
  std::string message;
  EXPECT_FALSE(mvl::PluginLister::loadPluginLibrary(failure.path, message));
  EXPECT_EQ(message, systemLoaderText(failure.path));
  // Equality alone would also hold if both sides carried the same useless text, so a telling piece
  // of it is required as well.
  EXPECT_NE(message.find(failure.explanation), std::string::npos) << message;
  EXPECT_EQ(mvl::PluginLister::availablePlugins(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, FailedLoadTest,
    ::testing::Values(FailedLoad{"UnresolvedSymbol", unresolvedPath,
                                 "undefined symbol: mvl_test_symbol_nobody_defines"},
                      FailedLoad{"TextFile", textPath, textPath.c_str()},
                      FailedLoad{"MissingFile", pluginDir + "/libmvltest-missing.so", "No such file"}),
    [](const ::testing::TestParamInfo<FailedLoad>& param) { return std::string(param.param.label); });

TEST_F(PluginListerTest, DirectoryLoadsItsLibrariesInNameOrder) {
  // "Resident" is already counted here, so the new names are expected at the indexes before and
  // before + 1.
  const std::size_t before = mvl::PluginLister::availablePlugins().size();
  std::string messages;
  // The echo library comes first by name, so its "Echo" is kept and the second
  // library's is refused.
  EXPECT_EQ(mvl::PluginLister::loadPluginsFromDirectory(pluginDir, messages), 2u);

  // One line per library that failed, in name order: text, then unresolved. The count of 2 above
  // is of libraries loaded, and the second one counts although its "Echo" was refused.
  EXPECT_EQ(messages, textPath + ": " + systemLoaderText(textPath) + "\n" + unresolvedPath + ": " +
                          systemLoaderText(unresolvedPath) + "\n");
  const std::vector<std::string> names = mvl::PluginLister::availablePlugins();
  ASSERT_EQ(names.size(), before + 2);
  EXPECT_EQ(names[before], "Echo");
  EXPECT_EQ(names[before + 1], "Twin");
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Echo"), echoPath);
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Twin"), secondPath);
  EXPECT_EQ(mvl::PluginLister::pluginInformation("Echo")->author(), "echo");
  EXPECT_EQ(warnings.str(), "A plugin named \"Echo\" is already registered; the later one from " +
                                secondPath + " is ignored\n");

  // Each library takes only its own plugins away.
  std::string message;
  ASSERT_TRUE(mvl::PluginLister::unloadPluginLibrary(secondPath, message)) << message;
  EXPECT_FALSE(mvl::PluginLister::pluginExists("Twin"));
  // The second library offered an "Echo" too, so removal by name alone would have taken the first
  // library's plugin.
  EXPECT_EQ(mvl::PluginLister::pluginInformation("Echo")->author(), "echo");
}

TEST_F(PluginListerTest, DirectoryPathMayEndWithASlash) {
  std::string messages;
  EXPECT_EQ(mvl::PluginLister::loadPluginsFromDirectory(pluginDir + "/", messages), 2u);
  // The recorded path has a single slash, so the directory and file name are not simply joined
  // with another one.
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Echo"), echoPath);
}

TEST_F(PluginListerTest, MissingDirectoryGivesOneLine) {
  // Existing text must survive: the loader appends its line and does not overwrite.
  std::string messages = "earlier\n";
  const std::string missing = pluginDir + "/no-such-directory";
  EXPECT_EQ(mvl::PluginLister::loadPluginsFromDirectory(missing, messages), 0u);
  EXPECT_EQ(messages, "earlier\n" + missing + ": No such file or directory\n");
}

TEST_F(PluginListerTest, HostRegistrationKeepsTheFirstOfAName) {
  EXPECT_EQ(mvl::PluginLister::pluginLibrary("Resident"), "");
  // Same plugin name, different author, so the checks below can tell which factory answered.
  ResidentFactory later("later");
  mvl::PluginLister::registerPlugin(&later);

  EXPECT_EQ(mvl::PluginLister::pluginInformation("Resident")->author(), "first");
  // Checked apart from pluginInformation(), since the stored description and newly made objects
  // could come from different factories.
  std::unique_ptr<mvl::Plugin> made(mvl::PluginLister::getPluginObject("Resident", nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->author(), "first");
  EXPECT_EQ(warnings.str(), "A plugin named \"Resident\" is already registered; the later one is ignored\n");
}

}  // namespace
