/*
 * Decodes the host's command arguments from JSON and dispatches each call through a fixed table of
 * rows. dispatch finds the row by exact name and runs its decoder into one Arguments value. It
 * then either runs the handler at once on the calling thread, or submits it to the worker pool,
 * whose task hands the outcome to the poster. Decoding failures and thrown handler failures both
 * become rejection outcomes; only an unknown name returns false without calling done.
 */
#include "command_table.hpp"

#include <limits>

namespace brunora {

using nlohmann::json;

ArgumentError::ArgumentError(std::string_view argument, std::string_view command, std::string_view problem)
    : std::runtime_error("invalid argument `" + std::string(argument) + "` of command `" + std::string(command) +
                         "`: " + std::string(problem)) {}

namespace {

// A key that is absent or holds JSON null counts as missing; when args is not an object, every
// required argument fails the same way.
const json& argument(const json& args, std::string_view key, std::string_view command) {
  if (args.is_object()) {
    const auto it = args.find(key);
    if (it != args.end() && !it->is_null()) return *it;
  }
  throw ArgumentError(key, command, "missing required key");
}

// Both unsigned and signed JSON integers are accepted, since a non-negative number may be stored
// either way. Negatives, values above max, floats and non-numbers all throw with the value dumped;
// for example, 256 against max 255 throws.
std::uint64_t integerIn(const json& value, std::uint64_t max, std::string_view key, std::string_view command,
                        std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= max) return v;
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && static_cast<std::uint64_t>(v) <= max) return static_cast<std::uint64_t>(v);
  }
  throw ArgumentError(key, command, "expected " + std::string(expected) + ", got " + value.dump());
}

}  // namespace

std::string decodeString(const json& args, std::string_view key, std::string_view command) {
  const json& value = argument(args, key, command);
  if (!value.is_string()) throw ArgumentError(key, command, "expected a string, got " + value.dump());
  return value.get<std::string>();
}

Bytes decodeBytes(const json& args, std::string_view key, std::string_view command) {
  const json& value = argument(args, key, command);
  if (!value.is_array()) throw ArgumentError(key, command, "expected an array of integers 0 to 255");
  Bytes bytes;
  bytes.reserve(value.size());
  // Each element is range-checked to 255 before the narrowing cast, so the cast never truncates;
  // an empty array gives empty bytes.
  for (const json& item : value)
    bytes.push_back(static_cast<std::uint8_t>(integerIn(item, 255, key, command, "an integer 0 to 255")));
  return bytes;
}

std::uint16_t decodeU16(const json& args, std::string_view key, std::string_view command) {
  return static_cast<std::uint16_t>(
      integerIn(argument(args, key, command), std::numeric_limits<std::uint16_t>::max(), key, command,
                "an integer 0 to 65535"));
}

std::vector<std::string> decodeStrings(const json& args, std::string_view key, std::string_view command) {
  const json& value = argument(args, key, command);
  if (!value.is_array()) throw ArgumentError(key, command, "expected an array of strings");
  std::vector<std::string> strings;
  for (const json& item : value) {
    if (!item.is_string()) throw ArgumentError(key, command, "expected an array of strings, got " + item.dump());
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

CommandTable::CommandTable(std::shared_ptr<CommandWork> work, std::shared_ptr<WorkerPool> pool, Poster post)
    : work_(std::move(work)), pool_(std::move(pool)), post_(std::move(post)) {}

namespace {

// The decoded arguments of one call. Each command reads only its own fields.
struct Arguments {
  std::string printerName;
  Bytes data;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::vector<std::string> apps;
};

// Where a command's work runs: on the caller's thread (the event loop), or as
// a task on the blocking pool whose answer is posted back.
enum class Worker { EventLoop, Pool };

struct Command {
  std::string_view name;
  // Reads and checks the arguments, in the command's order; throws
  // ArgumentError. Null for a command without arguments.
  void (*decode)(const json& args, std::string_view command, Arguments& into);
  Worker worker;
  // Does the work and gives the answer; a thrown failure's text is the rejection.
  Outcome::Value (*handle)(CommandWork& work, const Arguments& args);
};

// The USB records with their keys in the order the page reads them.
Outcome::Value usbRecords(const json& listed) {
  // Only vendor_id, product_id and name are copied, in that order; a key the item lacks is left
  // out rather than set to null.
  Outcome::Value records = Outcome::Value::array();
  for (const json& item : listed) {
    Outcome::Value record = Outcome::Value::object();
    for (const char* key : {"vendor_id", "product_id", "name"})
      if (item.contains(key)) record[key] = item.at(key);
    records.push_back(std::move(record));
  }
  return records;
}

// Rows without arguments have a null decoder; the two USB rows run on the pool, the rest on the
// event loop. Handlers with nothing to return answer JSON null.
const Command kCommands[] = {
    {"get_platform", nullptr, Worker::EventLoop,
     [](CommandWork&, const Arguments&) -> Outcome::Value { return "windows"; }},
    {"list_windows_printers", nullptr, Worker::EventLoop,
     [](CommandWork& work, const Arguments&) { return Outcome::Value(work.listWindowsPrinters()); }},
    {"windows_print_raw",
     [](const json& args, std::string_view command, Arguments& into) {
       // The first missing or ill-typed argument stops decoding, so it is the one named in the
       // rejection.
       into.printerName = decodeString(args, "printerName", command);
       into.data = decodeBytes(args, "data", command);
     },
     Worker::EventLoop,
     [](CommandWork& work, const Arguments& args) -> Outcome::Value {
       work.windowsPrintRaw(args.printerName, args.data);
       return nullptr;
     }},
    {"list_usb_printers", nullptr, Worker::Pool,
     [](CommandWork& work, const Arguments&) { return usbRecords(work.listUsbPrinters()); }},
    {"usb_print_raw",
     [](const json& args, std::string_view command, Arguments& into) {
       into.vendorId = decodeU16(args, "vendorId", command);
       into.productId = decodeU16(args, "productId", command);
       into.data = decodeBytes(args, "data", command);
     },
     Worker::Pool,
     [](CommandWork& work, const Arguments& args) -> Outcome::Value {
       work.usbPrintRaw(args.vendorId, args.productId, args.data);
       return nullptr;
     }},
    {"pause_media", nullptr, Worker::EventLoop,
     [](CommandWork& work, const Arguments&) { return Outcome::Value(work.pauseMedia()); }},
    {"resume_media",
     [](const json& args, std::string_view command, Arguments& into) {
       into.apps = decodeStrings(args, "apps", command);
     },
     Worker::EventLoop,
     [](CommandWork& work, const Arguments& args) -> Outcome::Value {
       work.resumeMedia(args.apps);
       return nullptr;
     }},
};

// Exact names only: the comparison looks at the length, then the bytes.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// Any std::exception from the handler becomes a failure carrying its text, so nothing thrown by a
// handler escapes dispatch or a pool task.
Outcome run(const Command& command, CommandWork& work, const Arguments& args) {
  try {
    return Outcome::success(command.handle(work, args));
  } catch (const std::exception& e) {
    return Outcome::failure(e.what());
  }
}

}  // namespace

// Returns false only for an unknown name, leaving done uncalled; for a known name, done gets the
// outcome either directly or through the poster.
bool CommandTable::dispatch(std::string_view name, const json& args, Completion done) {
  const Command* command = findCommand(name);
  if (command == nullptr) return false;

  // Arguments are checked before any work starts, for the pool's commands too.
  Arguments arguments;
  if (command->decode != nullptr) {
    try {
      command->decode(args, command->name, arguments);
    } catch (const ArgumentError& e) {
      done(Outcome::failure(e.what()));
      return true;
    }
  }

  // done runs synchronously here, so a caller's completion may execute before dispatch returns.
  if (command->worker == Worker::EventLoop) {
    done(run(*command, *work_, arguments));
    return true;
  }
  // The task holds shared owners of work and the poster, plus a pointer into the static table, so
  // it stays valid however long the pool keeps it; done and the decoded arguments are moved in.
  pool_->submit([command, work = work_, post = post_, done = std::move(done),
                 arguments = std::move(arguments)]() mutable {
    Outcome outcome = run(*command, *work, arguments);
    // The outcome is not delivered on the pool thread: post receives a closure that moves the
    // outcome into done.
    post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
  });
  return true;
}

}  // namespace brunora
