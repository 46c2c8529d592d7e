// One table of spooler cases run against each spooler layer, through the
// spooler program built for it: the CUPS layer natively, and the Windows
// spooler layer cross-compiled with mingw-w64 and run under wine, both against
// the same private cupsd (wine's own spooler prints through CUPS).
//
// The whole file runs in one process so that wine starts one prefix for every
// case; the prefix's server is ended with `wineserver -k` at the end.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "private_cups.hpp"

namespace brunora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Listener;
using testing::ListenerBytes;
using testing::PrivateCups;

// What one run of a spooler program gave.
struct ProgramRun {
  bool started = false;
  int status = -1;
  json envelope;  // the last line of its output, parsed
  std::string output;
  std::string errors;
};

std::string contentsOf(const std::string& path) {
  gchar* data = nullptr;
  gsize size = 0;
  std::string text;
  if (g_file_get_contents(path.c_str(), &data, &size, nullptr)) text.assign(data, size);
  g_free(data);
  return text;
}

// Standard input and output go through files, and only the program itself is
// waited for: wine leaves its server and services running after the program,
// and they would hold a pipe open.
ProgramRun runProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                      const std::string& input) {
  ProgramRun run;
  gchar* dir = g_dir_make_tmp("brunora-run-XXXXXX", nullptr);
  const std::string folder = dir;
  g_free(dir);
  const std::string in = folder + "/in", out = folder + "/out", err = folder + "/err";
  g_file_set_contents(in.c_str(), input.data(), static_cast<gssize>(input.size()), nullptr);

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  std::vector<const gchar*> env;
  for (const auto& entry : environment) env.push_back(entry.c_str());
  env.push_back(nullptr);
  g_subprocess_launcher_set_environ(launcher, const_cast<gchar**>(env.data()));
  g_subprocess_launcher_set_stdin_file_path(launcher, in.c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, out.c_str());
  g_subprocess_launcher_set_stderr_file_path(launcher, err.c_str());
  std::vector<const gchar*> argv;
  for (const auto& part : command) argv.push_back(part.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (process == nullptr) {
    run.errors = error->message;
    g_error_free(error);
  } else {
    run.started = g_subprocess_wait(process, nullptr, nullptr);
    run.status = g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1;
    g_object_unref(process);
    run.output = contentsOf(out);
    run.errors = contentsOf(err);
  }
  testing::run({"rm", "-rf", folder});

  std::string last;
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    std::string line = run.output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
    start = end + 1;
  }
  run.envelope = json::parse(last, nullptr, false);
  return run;
}

std::vector<std::string> baseEnvironment(const std::string& cupsServer) {
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "HOME", "USER", "TMPDIR"}) {
    if (const char* value = g_getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  environment.push_back("CUPS_SERVER=" + cupsServer);
  environment.push_back("LANG=C.UTF-8");
  return environment;
}

// A layer: how its spooler program is started.
struct Layer {
  std::string name;
  std::vector<std::string> command;  // the program, with what runs it
  std::vector<std::string> environment;
  std::string missing;  // why the layer cannot run here, when it cannot
};

// The scheduler, its queues and the wine prefix, shared by every case.
class Shared : public ::testing::Environment {
 public:
  void SetUp() override {
    cupsd = std::make_unique<PrivateCups>();
    listener = std::make_unique<Listener>();
    if (!problem().empty()) return;
    PrivateCups& cups = *cupsd;
    const int port = listener->port();
    ready = cups.addRawQueue("Caisse", port) && cups.addRawQueue("Cuisine", port) &&
            cups.addRawQueue("Étage-€", port) && cups.addRawQueue("Terrasse", port) && cups.rejectJobs("Terrasse");
    cupsSetServer(cups.socket().c_str());
  }
  void TearDown() override {
    if (!prefix.empty()) {
      // Ends the server of this prefix only, then waits for it to be gone.
      runProgram({"wineserver", "-k"}, wineEnvironment(), "");
      runProgram({"wineserver", "-w"}, wineEnvironment(), "");
      testing::run({"rm", "-rf", prefixRoot});
    }
    cupsSetServer(nullptr);
    listener.reset();
    cupsd.reset();
  }

  const std::string& problem() const { return cupsd->problem(); }
  const std::string& socket() const { return cupsd->socket(); }

  std::vector<std::string> wineEnvironment() const {
    std::vector<std::string> environment = baseEnvironment(socket());
    environment.push_back("WINEPREFIX=" + prefix);
    environment.push_back("WINEDEBUG=-all");
    // No Mono or Gecko installer, which would ask for a window.
    environment.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    return environment;
  }

  // The Windows layer's program under wine, starting the prefix on first use.
  const Layer& windows() {
    if (windows_) return *windows_;
    Layer layer{"windows", {"wine", BRUNORA_SPOOLER_EXE}, {}, {}};
    gchar* wine = g_find_program_in_path("wine");
    gchar* wineserver = g_find_program_in_path("wineserver");
    if (std::string(BRUNORA_SPOOLER_EXE).empty())
      layer.missing = "the Windows spooler program was not built (no x86_64-w64-mingw32-g++-posix)";
    else if (wine == nullptr || wineserver == nullptr)
      layer.missing = "wine is not installed";
    g_free(wine);
    g_free(wineserver);
    if (layer.missing.empty()) {
      gchar* dir = g_dir_make_tmp("brunora-wine-XXXXXX", nullptr);
      prefixRoot = dir;
      g_free(dir);
      prefix = prefixRoot + "/prefix";
      layer.environment = wineEnvironment();
      // The prefix's server is started first so that it stays up between the
      // cases instead of starting again for each; should this process be
      // killed before its end, the server ends by itself a minute later.
      // The first run then creates the prefix.
      g_mkdir_with_parents(prefix.c_str(), 0700);
      runProgram({"wineserver", "-p60"}, layer.environment, "");
      std::vector<std::string> platform = layer.command;
      platform.push_back("get_platform");
      const ProgramRun first = runProgram(platform, layer.environment, "");
      if (first.envelope != json{{"ok", true}, {"value", "windows"}})
        layer.missing = "the program did not run under wine: " + first.output + first.errors;
    }
    windows_ = layer;
    return *windows_;
  }

  std::unique_ptr<PrivateCups> cupsd;
  std::unique_ptr<Listener> listener;
  bool ready = false;
  std::string prefixRoot;
  std::string prefix;

 private:
  std::optional<Layer> windows_;
};

Shared* shared = nullptr;

Layer layerNamed(const std::string& name) {
  if (name == "windows") return shared->windows();
  return {"cups", {BRUNORA_SPOOLER_NATIVE}, baseEnvironment(shared->socket()), {}};
}

ListenerBytes logoRaster() {
  // GS v 0: a 512-dot wide, 1024-dot high raster image, 64 KiB of dots.
  ListenerBytes bytes{0x1B, 0x40, 0x1D, 0x76, 0x30, 0x00, 64, 0, 0x00, 0x04};
  for (std::size_t i = 0; i < 65536; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 31 + i / 256) & 0xFF));
  bytes.push_back(0x0A);
  return bytes;
}

struct Case {
  const char* name;
  const char* command;
  json args;
  // The answer: the value it resolves with, or a pattern for its rejection text.
  std::optional<json> value;
  const char* rejection;
  // The bytes the queue's device receives; none when nothing may reach it.
  std::optional<ListenerBytes> delivered;
  // Where the Windows spooler legitimately answers otherwise, and why.
  std::optional<json> windowsValue = std::nullopt;
};

std::vector<Case> cases() {
  const ListenerBytes ticket{0x1B, 0x40, 'T', 0x00, 'o', 0x1D, 0x56, 0x00, 0xFF, 0x0A};
  const ListenerBytes logo = logoRaster();
  const auto print = [](const char* queue, const ListenerBytes& data) {
    return json{{"printerName", queue}, {"data", data}};
  };
  return {
      {"platform", "get_platform", nullptr, json("windows"), nullptr, std::nullopt},
      {"every queue is listed", "list_windows_printers", json::object(),
       json::parse(R"([{"name":"Caisse"},{"name":"Cuisine"},{"name":"Terrasse"},{"name":"Étage-€"}])"), nullptr,
       std::nullopt},
      {"raw bytes with a zero byte arrive unchanged", "windows_print_raw", print("Caisse", ticket), json(nullptr),
       nullptr, ticket},
      {"a 64 KiB logo raster arrives unchanged", "windows_print_raw", print("Cuisine", logo), json(nullptr),
       nullptr, logo},
      {"a queue named outside ASCII", "windows_print_raw", print("Étage-€", ticket), json(nullptr), nullptr,
       ticket},
      {"an unknown queue is error 1801", "windows_print_raw", print("Bar", ticket), std::nullopt,
       R"(^Imprimante Windows introuvable ou inaccessible : \S.* \(0x80070709\)$)", std::nullopt},
      {"empty data starts and ends a document with nothing in it", "windows_print_raw",
       print("Caisse", ListenerBytes{}), json(nullptr), nullptr, std::nullopt},
      // The Windows spooler takes the document into its own queue and hands it
      // on after the call has answered, so the refusal never reaches the command
      // there; on CUPS the job cannot be created. On both, nothing prints.
      {"a queue that refuses jobs", "windows_print_raw", print("Terrasse", ticket), std::nullopt,
       R"(^Impossible de démarrer le job d'impression \(code 21\)$)", std::nullopt, json(nullptr)},
      {"an ill-typed byte is refused before the spooler", "windows_print_raw",
       json{{"printerName", "Caisse"}, {"data", {27, 256}}}, std::nullopt,
       R"(^invalid argument `data` of command `windows_print_raw`: .*$)", std::nullopt},
  };
}

class SpoolerLayers : public ::testing::TestWithParam<std::string> {};

TEST_P(SpoolerLayers, AnswerAndDeliverAsTheTableSays) {
  if (!shared->problem().empty()) GTEST_SKIP() << shared->problem();
  ASSERT_TRUE(shared->ready) << "the test queues could not be set up";
  const Layer layer = layerNamed(GetParam());
  if (!layer.missing.empty()) GTEST_SKIP() << layer.missing;

  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    shared->listener->clear();
    const std::string input = c.args.is_null() ? "" : c.args.dump();
    std::vector<std::string> command = layer.command;
    command.push_back(c.command);
    const ProgramRun result = runProgram(command, layer.environment, input);
    ASSERT_TRUE(result.started) << result.errors;
    ASSERT_TRUE(result.envelope.is_object()) << result.output << result.errors;

    std::optional<json> value = c.value;
    const char* rejection = c.rejection;
    if (layer.name == "windows" && c.windowsValue) value = c.windowsValue, rejection = nullptr;
    if (value) {
      json answer = result.envelope;
      // Each spooler lists in its own order (CUPS sorts its names as signed
      // bytes, wine keeps its registry's order): the names are compared as a set.
      if (std::string(c.command) == "list_windows_printers" && answer["value"].is_array()) {
        std::sort(answer["value"].begin(), answer["value"].end());
        std::sort(value->begin(), value->end());
      }
      EXPECT_EQ(answer, (json{{"ok", true}, {"value", *value}}));
      EXPECT_EQ(result.status, 0);
    } else {
      ASSERT_EQ(result.envelope.value("ok", true), false) << result.envelope.dump();
      const std::string text = result.envelope.value("error", "");
      EXPECT_TRUE(std::regex_search(text, std::regex(rejection))) << text;
      EXPECT_EQ(result.status, 1);
    }

    if (c.delivered) {
      EXPECT_EQ(shared->listener->received(15s), c.delivered);
      const std::string queue = c.args.value("printerName", "");
      testing::waitForJobs(queue);
      const auto jobs = testing::jobsOf(queue);
      ASSERT_FALSE(jobs.empty());
      EXPECT_EQ(jobs.back().title, "Ticket ESC/POS");
    } else if (std::string(c.command) == "windows_print_raw") {
      EXPECT_FALSE(shared->listener->received(1500ms)) << "something reached the device";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLayers, SpoolerLayers, ::testing::Values("cups", "windows"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace brunora

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  brunora::shared = new brunora::Shared;
  ::testing::AddGlobalTestEnvironment(brunora::shared);
  return RUN_ALL_TESTS();
}
