/*
 * Implements the spooler calls over the CUPS client API. enumPrinters lists destinations, and
 * openPrinter gives each handle a Queue with its own scheduler connection. The document calls then
 * create a raw job, send its one document and close it, and the page and document calls refuse a
 * handle with no job. A failing call stores its error number per thread for lastError. messageFor
 * turns such numbers, as HRESULTs, into French texts.
 */
#include "cups_spooler.hpp"

#include <cups/cups.h>
#include <glib.h>

#include <map>
#include <string>

#include "utf16.hpp"

namespace brunora::spooler {
namespace {

// Only failures set it, so a later successful call leaves the previous error number in place.
thread_local std::uint32_t lastErrorNumber = 0;

template <typename T>
T fail(std::uint32_t error, T result) {
  lastErrorNumber = error;
  return result;
}

// A CUPS or IPP failure as the Win32 error a spooler would give.
std::uint32_t errorFromIpp(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return error::kInvalidPrinterName;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return error::kAccessDenied;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return error::kServerUnavailable;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
      return error::kNotReady;
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TEMPORARY:
      return error::kBusy;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
      return error::kInvalidDatatype;
    default:
      return error::kGenFailure;
  }
}

std::uint32_t lastCupsError() { return errorFromIpp(cupsLastError()); }

// Compares case-insensitively in ASCII: u"raw" matches "RAW", while u"RAW2" or any non-ASCII unit
// does not.
bool sameText(const char16_t* text, const char* ascii) {
  for (; *ascii != '\0'; ++text, ++ascii) {
    if (*text == 0 || *text > 0x7F) return false;
    if (g_ascii_toupper(static_cast<char>(*text)) != g_ascii_toupper(*ascii)) return false;
  }
  return *text == 0;
}

// An open queue: its own connection to the scheduler and at most one job.
struct Queue {
  std::string name;
  http_t* http = nullptr;
  // The CUPS job id, or 0 when no document is started.
  int job = 0;
  std::string title;
  // Set once the single document has begun, so a second write is refused and ending or closing
  // does not cancel a job whose data went out.
  bool documentSent = false;
};

Queue* queueOf(Handle handle) { return static_cast<Queue*>(handle); }

void cancelJob(Queue& queue) {
  // The job id goes back to 0 whatever cupsCancelJob2 returns, so the handle can start another
  // document.
  if (queue.job != 0) cupsCancelJob2(queue.http, queue.name.c_str(), queue.job, 0);
  queue.job = 0;
}

}  // namespace

bool CupsSpooler::enumPrinters(std::uint32_t flags, const char16_t* serverName, std::uint32_t level,
                               std::byte* buffer, std::uint32_t size, std::uint32_t* needed,
                               std::uint32_t* returned) {
  // needed and returned are zeroed before the other checks, so each later failure leaves them at
  // 0.
  if (needed == nullptr || returned == nullptr) return fail(error::kInvalidParameter, false);
  *needed = 0;
  *returned = 0;
  if (level != 4) return fail(error::kInvalidLevel, false);
  if (serverName != nullptr) return fail(error::kNotSupported, false);
  // Flags naming neither local printers nor connections give a successful, empty answer.
  if ((flags & (kEnumLocal | kEnumConnections)) == 0) return true;

  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // cupsGetDests2 returns 0 both when there are no destinations and when it fails, so
  // cupsLastError tells the two apart.
  if (count == 0) {
    const ipp_status_t status = cupsLastError();
    // No queue at all is an empty answer, not a failure.
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND) return true;
    return fail(errorFromIpp(status), false);
  }
  std::vector<std::optional<std::u16string>> names;
  for (int i = 0; i < count; ++i) {
    // Instances are sets of options over a queue, not queues of their own.
    if (dests[i].instance == nullptr) names.emplace_back(utf16FromUtf8(dests[i].name));
  }
  cupsFreeDests(count, dests);
  // Any false from packPrinterInfo4 is reported as a buffer too small.
  if (!packPrinterInfo4(names, buffer, size, needed, returned)) {
    return fail(error::kInsufficientBuffer, false);
  }
  return true;
}

// The defaults are ignored. Each handle opens its own blocking connection with a 30-second
// time-out, so jobs on different handles do not share a connection.
bool CupsSpooler::openPrinter(const char16_t* printerName, Handle* handle, const void* /*defaults*/) {
  if (handle == nullptr) return fail(error::kInvalidParameter, false);
  *handle = nullptr;
  if (printerName == nullptr || *printerName == 0) return fail(error::kInvalidPrinterName, false);
  // A name that cannot be converted becomes empty and is rejected as a printer name.
  const std::string name = utf8FromUtf16(printerName).value_or("");
  if (name.empty()) return fail(error::kInvalidPrinterName, false);

  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) return fail(error::kServerUnavailable, false);
  cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
  if (dest == nullptr) {
    const ipp_status_t status = cupsLastError();
    httpClose(http);
    // A null destination with a success status means the name matches no destination.
    return fail(status <= IPP_STATUS_OK_EVENTS_COMPLETE ? error::kInvalidPrinterName : errorFromIpp(status),
                false);
  }
  auto* queue = new Queue;
  // The destination's own name is copied before the destination is freed, and it names the queue
  // in every later request.
  queue->name = dest->name;
  queue->http = http;
  cupsFreeDests(1, dest);
  *handle = queue;
  return true;
}

std::uint32_t CupsSpooler::startDocPrinter(Handle handle, std::uint32_t level, const DocInfo1* info) {
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, 0u);
  if (level != 1) return fail(error::kInvalidLevel, 0u);
  if (info == nullptr) return fail(error::kInvalidParameter, 0u);
  // A handle carries at most one job at a time, and output to a file is not supported.
  if (queue->job != 0) return fail(error::kNotSupported, 0u);
  if (info->outputFile != nullptr) return fail(error::kNotSupported, 0u);
  // The datatype may be absent or "RAW" in any case; anything else is refused.
  if (info->datatype != nullptr && !sameText(info->datatype, "RAW")) return fail(error::kInvalidDatatype, 0u);

  queue->title = info->docName != nullptr ? utf8FromUtf16(info->docName).value_or("") : std::string();
  // The job is only created here, and its data follows in writePrinter as a raw document.
  const int job = cupsCreateJob(queue->http, queue->name.c_str(), queue->title.c_str(), 0, nullptr);
  if (job == 0) return fail(lastCupsError(), 0u);
  queue->job = job;
  queue->documentSent = false;
  // The job id is the return value, and 0 always means failure.
  return static_cast<std::uint32_t>(job);
}

// Pages mean nothing to a raw job, so only an open job is checked.
bool CupsSpooler::startPagePrinter(Handle handle) {
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, false);
  if (queue->job == 0) return fail(error::kNoStartDoc, false);
  return true;
}

// The bytes of a write go to the scheduler as the job's one document, sent
// and acknowledged before the write answers, so that a write that succeeds
// means the scheduler holds the data. A job takes one write of data.
bool CupsSpooler::writePrinter(Handle handle, const void* bytes, std::uint32_t count,
                               std::uint32_t* written) {
  if (written == nullptr) return fail(error::kInvalidParameter, false);
  *written = 0;
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, false);
  if (queue->job == 0) return fail(error::kNoStartDoc, false);
  // A write of no bytes succeeds without starting the document, so endDocPrinter later cancels the
  // still empty job.
  if (count == 0) return true;
  if (bytes == nullptr) return fail(error::kInvalidParameter, false);
  if (queue->documentSent) return fail(error::kNotSupported, false);

  if (cupsStartDocument(queue->http, queue->name.c_str(), queue->job, queue->title.c_str(),
                        CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    return fail(lastCupsError(), false);
  }
  // From here on, a failure cancels the job below rather than leaving it for endDocPrinter.
  queue->documentSent = true;
  const bool sent =
      cupsWriteRequestData(queue->http, static_cast<const char*>(bytes), count) == HTTP_STATUS_CONTINUE;
  // cupsFinishDocument runs even after a failed write, so the request on the connection ends and
  // the scheduler's status is read.
  const ipp_status_t finished = cupsFinishDocument(queue->http, queue->name.c_str());
  if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // The error is read before cancelJob, whose own request would replace CUPS's last status.
    const std::uint32_t error = lastCupsError();
    // A job whose data did not all arrive must not print a part of a ticket.
    cancelJob(*queue);
    return fail(error, false);
  }
  *written = count;
  return true;
}

bool CupsSpooler::endPagePrinter(Handle handle) {
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, false);
  if (queue->job == 0) return fail(error::kNoStartDoc, false);
  return true;
}

// A job whose document was sent is left to print; either way the handle is ready for a new
// document.
bool CupsSpooler::endDocPrinter(Handle handle) {
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, false);
  if (queue->job == 0) return fail(error::kNoStartDoc, false);
  if (!queue->documentSent) {
    // CUPS refuses a document of no bytes and would hold the job forever: a
    // job in which nothing was written ends here with nothing to print.
    cancelJob(*queue);
  }
  queue->job = 0;
  queue->documentSent = false;
  return true;
}

// A job that got its data prints on, an empty one is cancelled, and the handle must not be used
// after this call.
bool CupsSpooler::closePrinter(Handle handle) {
  Queue* queue = queueOf(handle);
  if (queue == nullptr) return fail(error::kInvalidHandle, false);
  if (queue->job != 0 && !queue->documentSent) cancelJob(*queue);
  httpClose(queue->http);
  delete queue;
  return true;
}

std::uint32_t CupsSpooler::lastError() { return lastErrorNumber; }

// Only codes of the form 0x8007xxxx are known, and their low 16 bits are looked up; 0x8007xxxx
// with an unlisted xxxx, or any other form, gives no message.
std::optional<std::string> CupsSpooler::messageFor(std::uint32_t hresult) {
  static const std::map<std::uint32_t, std::string> messages = {
      {error::kAccessDenied, "Accès refusé."},
      {error::kInvalidHandle, "Le descripteur n'est pas valide."},
      {error::kNotEnoughMemory, "Mémoire insuffisante pour traiter cette commande."},
      {error::kNotReady, "L'imprimante n'accepte pas de travaux pour le moment."},
      {error::kGenFailure, "Le service d'impression n'a pas pu traiter la demande."},
      {error::kNotSupported, "Cette demande n'est pas prise en charge."},
      {error::kInvalidParameter, "Paramètre incorrect."},
      {error::kInsufficientBuffer, "La zone de données passée à l'appel est trop petite."},
      {error::kInvalidLevel, "Le niveau demandé n'est pas valide."},
      {error::kBusy, "Le service d'impression est occupé."},
      {error::kServerUnavailable, "Le service d'impression n'est pas disponible."},
      {error::kInvalidPrinterName, "Le nom de l'imprimante n'est pas valide."},
      {error::kInvalidDatatype, "Le type de données spécifié n'est pas valide."},
      {error::kNoStartDoc, "Aucun document n'a été démarré."},
  };
  if ((hresult & 0xFFFF0000u) != 0x80070000u) return std::nullopt;
  const auto found = messages.find(hresult & 0xFFFFu);
  if (found == messages.end()) return std::nullopt;
  return found->second;
}

}  // namespace brunora::spooler
