// Start-up: one back-end per port and per data folder; a second one stops with a clear message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_backend.hpp"

namespace fs = std::filesystem;

namespace {

std::string freshDir() {
  std::string tmpl = (fs::temp_directory_path() / "till-backend-start-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

std::string startError(const Settings& s) {
  App app(s);
  try {
    app.start();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs the program and answers its exit code and what it wrote to stderr.
std::pair<int, std::string> runProgram(const std::string& args, const std::string& dir) {
  std::string err = dir + "/stderr.txt";
  std::string cmd = std::string("timeout 10 ") + TILL_BACKEND_BIN + " " + args + " >/dev/null 2>" + err;
  int rc = std::system(cmd.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

TEST(Start, SecondInstanceOnTheSameDataFolderOrPortIsRefused) {
  TestBackend first;
  Api api(first.port());
  std::string other = freshDir();

  Settings sameFolder = first.app().settings();
  sameFolder.port = 0;
  EXPECT_NE(startError(sameFolder).find("already using the data folder"), std::string::npos);

  Settings samePort = sameFolder;
  samePort.db = other + "/backend.sqlite3";
  samePort.mediaDir = other + "/media";
  samePort.secretFile = other + "/backend.secret";
  samePort.port = first.port();
  EXPECT_NE(startError(samePort).find("the port is taken"), std::string::npos);

  // The program itself stops with exit code 1 and says why; the first back-end keeps serving.
  std::string port = std::to_string(first.port());
  auto [portRc, portErr] = runProgram("--port " + port + " --db " + other + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(portRc, 1);
  EXPECT_NE(portErr.find("till-backend: cannot listen on 127.0.0.1:" + port), std::string::npos) << portErr;
  auto [dirRc, dirErr] = runProgram("--port 0 --db " + first.dir() + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(dirRc, 1);
  EXPECT_NE(dirErr.find("already using the data folder " + first.dir()), std::string::npos) << dirErr;
  EXPECT_EQ(api.get("/api/health").status, 200);

  std::error_code ec;
  fs::remove_all(other, ec);
}

TEST(Start, DatabaseFileIsReadableByItsOwnerOnly) {
  TestBackend b;
  struct stat st {};
  ASSERT_EQ(::stat((b.dir() + "/backend.sqlite3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

}  // namespace
