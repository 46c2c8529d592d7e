// The two spooler commands, written against the spooler layer.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "command_work.hpp"
#include "spooler.hpp"

namespace brunora {

// Answers [{"name": ...}] in the spooler's order.
nlohmann::json listSpoolerPrinters(spooler::Spooler& spooler);

// Sends `data` as one raw document "Ticket ESC/POS" to the queue. Throws CommandFailure.
void printRawToSpooler(spooler::Spooler& spooler, const std::string& printerName, const Bytes& data);

// The system's message for the thread's last error followed by its code, as
// "message (0x8007XXXX)", or the code alone when there is no message.
std::string systemErrorText(spooler::Spooler& spooler);

}  // namespace brunora
