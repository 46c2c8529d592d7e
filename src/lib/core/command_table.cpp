#include "command_table.hpp"

#include <limits>

namespace brunora {

using nlohmann::json;

ArgumentError::ArgumentError(std::string_view argument, std::string_view command, std::string_view problem)
    : std::runtime_error("invalid argument `" + std::string(argument) + "` of command `" + std::string(command) +
                         "`: " + std::string(problem)) {}

namespace {

const json& argument(const json& args, std::string_view key, std::string_view command) {
  if (args.is_object()) {
    const auto it = args.find(key);
    if (it != args.end() && !it->is_null()) return *it;
  }
  throw ArgumentError(key, command, "missing required key");
}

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
// Runs `body`, turning every failure into the call's rejection text.
template <typename Body>
Outcome attempt(Body&& body) {
  try {
    return Outcome::success(Outcome::Value(body()));
  } catch (const std::exception& e) {
    return Outcome::failure(e.what());
  }
}
// The USB records with their keys in the order the page reads them.
Outcome::Value usbRecords(const json& listed) {
  Outcome::Value records = Outcome::Value::array();
  for (const json& item : listed) {
    Outcome::Value record = Outcome::Value::object();
    for (const char* key : {"vendor_id", "product_id", "name"})
      if (item.contains(key)) record[key] = item.at(key);
    records.push_back(std::move(record));
  }
  return records;
}
}  // namespace

bool CommandTable::dispatch(std::string_view name, const json& args, Completion done) {
  CommandWork& work = *work_;
  if (name == "get_platform") {
    done(Outcome::success("windows"));
  } else if (name == "list_windows_printers") {
    done(attempt([&] { return work.listWindowsPrinters(); }));
  } else if (name == "windows_print_raw") {
    done(attempt([&]() -> json {
      const std::string printerName = decodeString(args, "printerName", name);
      const Bytes data = decodeBytes(args, "data", name);
      work.windowsPrintRaw(printerName, data);
      return nullptr;
    }));
  } else if (name == "pause_media") {
    done(attempt([&] { return work.pauseMedia(); }));
  } else if (name == "resume_media") {
    done(attempt([&]() -> json {
      work.resumeMedia(decodeStrings(args, "apps", name));
      return nullptr;
    }));
  } else if (name == "list_usb_printers") {
    pool_->submit([work = work_, post = post_, done = std::move(done)]() mutable {
      Outcome outcome = attempt([&] { return usbRecords(work->listUsbPrinters()); });
      post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
  } else if (name == "usb_print_raw") {
    std::uint16_t vendorId = 0, productId = 0;
    Bytes data;
    try {
      vendorId = decodeU16(args, "vendorId", name);
      productId = decodeU16(args, "productId", name);
      data = decodeBytes(args, "data", name);
    } catch (const ArgumentError& e) {
      done(Outcome::failure(e.what()));
      return true;
    }
    pool_->submit([work = work_, post = post_, done = std::move(done), vendorId, productId,
                   data = std::move(data)]() mutable {
      Outcome outcome = attempt([&]() -> json {
        work->usbPrintRaw(vendorId, productId, data);
        return nullptr;
      });
      post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace brunora
