// The host's own seven commands, as one table: each name with its argument
// decoder, the worker it runs on and its handler.
//
// Arguments are decoded and checked before any work starts; a missing or
// ill-typed one rejects the call with a text naming the argument and the
// command. The five event-loop commands answer before `dispatch` returns; the
// two USB commands run on the worker pool and answer through the poster.
// A new command is one more row of the table in command_table.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command_work.hpp"
#include "outcome.hpp"
#include "worker_pool.hpp"

namespace brunora {

// A decoding failure: its text names the argument and the command.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(std::string_view argument, std::string_view command, std::string_view problem);
};

// Argument decoders, exposed for the tests.
std::string decodeString(const nlohmann::json& args, std::string_view key, std::string_view command);
Bytes decodeBytes(const nlohmann::json& args, std::string_view key, std::string_view command);
std::uint16_t decodeU16(const nlohmann::json& args, std::string_view key, std::string_view command);
std::vector<std::string> decodeStrings(const nlohmann::json& args, std::string_view key, std::string_view command);

class CommandTable {
 public:
  CommandTable(std::shared_ptr<CommandWork> work, std::shared_ptr<WorkerPool> pool, Poster post);

  // False when `name` is none of the seven (the call is then not handled).
  bool dispatch(std::string_view name, const nlohmann::json& args, Completion done);

 private:
  std::shared_ptr<CommandWork> work_;
  std::shared_ptr<WorkerPool> pool_;
  Poster post_;
};

}  // namespace brunora
