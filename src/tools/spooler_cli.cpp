// The host's spooler commands on their own: `brunora-spooler COMMAND` reads the
// call's JSON arguments from standard input (nothing for none), runs the
// command through the host's command table over this build's spooler layer
// (the Windows spooler in a Windows build, CUPS otherwise) and writes the
// answer as the bridge's {ok, value | error} envelope on one line.
// Exit status: 0 answered, 1 rejected, 2 not a spooler command.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "win_spooler.hpp"
using LayerSpooler = brunora::spooler::WinSpooler;
#else
#include "cups_spooler.hpp"
using LayerSpooler = brunora::spooler::CupsSpooler;
#endif

#include "command_table.hpp"
#include "spooler_printing.hpp"

namespace brunora {
namespace {

class SpoolerWork final : public CommandWork {
 public:
  nlohmann::json listWindowsPrinters() override { return listSpoolerPrinters(spooler_); }
  void windowsPrintRaw(const std::string& printerName, const Bytes& data) override {
    printRawToSpooler(spooler_, printerName, data);
  }
  // Not reachable: main lets only the spooler commands through.
  nlohmann::json listUsbPrinters() override { throw CommandFailure("no USB layer in this program"); }
  void usbPrintRaw(std::uint16_t, std::uint16_t, const Bytes&) override {
    throw CommandFailure("no USB layer in this program");
  }
  nlohmann::json pauseMedia() override { return nlohmann::json::array(); }
  void resumeMedia(const std::vector<std::string>&) override {}

 private:
  LayerSpooler spooler_;
};

int run(std::string_view name) {
  if (name != "get_platform" && name != "list_windows_printers" && name != "windows_print_raw") {
    std::cerr << "usage: brunora-spooler get_platform|list_windows_printers|windows_print_raw < arguments.json\n";
    return 2;
  }
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  nlohmann::json args = nullptr;
  if (input.find_first_not_of(" \t\r\n") != std::string::npos) {
    args = nlohmann::json::parse(input, nullptr, false);
    if (args.is_discarded()) {
      std::cerr << "brunora-spooler: the arguments are not JSON\n";
      return 2;
    }
  }

  // Every spooler command answers on the caller's thread.
  CommandTable table(std::make_shared<SpoolerWork>(), std::make_shared<WorkerPool>(1),
                     [](std::function<void()> work) { work(); });
  std::optional<Outcome> answer;
  table.dispatch(name, args, [&](Outcome outcome) { answer = std::move(outcome); });
  if (!answer) return 2;

  Outcome::Value envelope = Outcome::Value::object();
  envelope["ok"] = answer->ok;
  if (answer->ok)
    envelope["value"] = answer->value;
  else
    envelope["error"] = answer->error;
  std::cout << envelope.dump(-1, ' ', false, Outcome::Value::error_handler_t::replace) << '\n';
  std::cout.flush();
  return answer->ok ? 0 : 1;
}

}  // namespace
}  // namespace brunora

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes in and out as they are: UTF-8 JSON, no line-end translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc != 2) return brunora::run("");
  return brunora::run(argv[1]);
}
