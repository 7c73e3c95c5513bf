// scripts/install-link-handler, run in a scratch home: the desktop entry that
// registers `ludo --link %u` for the link scheme, and the cases it skips
// without failing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ludo {
namespace {

namespace fs = std::filesystem;

class LinkHandlerScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("pawnix-link-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
  }
  void TearDown() override { fs::remove_all(home); }
  // Runs the script with a scratch home (data and config too); its exit status.
  int Run(const std::string& env, const std::string& args = {}) {
    const std::string cmd = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                            "' XDG_CONFIG_HOME='" + (home / "config").string() + "' " + env + " bash '" +
                            LUDO_SOURCE_DIR "/scripts/install-link-handler' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Entry() const { return home / "data" / "applications" / "pawnix-link.desktop"; }
  std::string EntryText() const {
    std::ifstream in(Entry());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path home;
};

TEST_F(LinkHandlerScriptTest, RegistersTheGameForItsLinkScheme) {
  ASSERT_EQ(Run("LUDO_BIN='/opt/pawnix game/ludo'"), 0);
  const std::string entry = EntryText();
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/pawnix game/ludo\" --link %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/pawnix;\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find('@'), std::string::npos) << entry;  // every placeholder filled
  // Again (setup runs it every time): the same entry.
  ASSERT_EQ(Run("LUDO_BIN='/opt/pawnix game/ludo'"), 0);
  EXPECT_EQ(EntryText(), entry);
  ASSERT_EQ(Run("PAWNIX_LINK_SCHEME=pawnix-test"), 0);
  EXPECT_NE(EntryText().find("x-scheme-handler/pawnix-test;"), std::string::npos);
  ASSERT_EQ(Run("", "--uninstall"), 0);
  EXPECT_FALSE(fs::exists(Entry()));
}

TEST_F(LinkHandlerScriptTest, WhatCannotBeRegisteredIsSkippedWithoutFailing) {
  EXPECT_EQ(Run("LUDO_BIN='/opt/say\"hi/ludo'"), 0);  // a quote would break Exec=
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_EQ(Run("PAWNIX_LINK_SCHEME='Bad Scheme'"), 0);
  EXPECT_FALSE(fs::exists(Entry()));
  // A data folder that cannot be made.
  std::ofstream(home / "data") << "a file where the folder should be";
  EXPECT_EQ(Run(""), 0);
  EXPECT_FALSE(fs::is_directory(home / "data"));
}

}  // namespace
}  // namespace ludo
