// The spooler commands against a fake spooler that records each call.
#include <gtest/gtest.h>

#include <map>

#include "spooler_printing.hpp"

namespace brunora {
namespace {

using spooler::Handle;

// Keeps only the low byte of each UTF-16 unit, so "é" (U+00E9) comes back as the single byte 0xE9
// rather than as UTF-8. A null pointer gives an empty string.
std::string narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// Each call is appended to `calls` by name. A step fails when `failures` maps its name to a
// nonzero number, which `lastError` then returns. Otherwise the step succeeds.
class FakeSpooler final : public spooler::Spooler {
 public:
  // Set by a test: the error number a step fails with (0: it succeeds).
  std::map<std::string, std::uint32_t> failures;
  // When set, the write succeeds but reports this many bytes done instead of the full count, e.g.
  // 99 of 100.
  std::optional<std::uint32_t> shortWrite;  // bytes the write reports
  // The names `enumPrinters` packs. A nullopt is an entry with no name.
  std::vector<std::optional<std::u16string>> queues;
  // Texts for `messageFor`, keyed by the code the command asks about. For example, 0x80070709 is
  // the key for error 1801 (0x709).
  std::map<std::uint32_t, std::string> messages;

  // What the command did.
  std::vector<std::string> calls;
  std::string openedName;
  std::string docName, datatype;
  bool outputFileGiven = false;
  Bytes written;
  // Goes up on each successful open and down on each close. Its address serves as the handle. A
  // test that ends at 0 shows that every opened queue was closed, and a failed open leaves nothing
  // to close.
  int openHandles = 0;

  bool enumPrinters(std::uint32_t flags, const char16_t* server, std::uint32_t level, std::byte* buffer,
                    std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) override {
    calls.push_back("enum");
    EXPECT_EQ(flags, 6u);
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(level, 4u);
    // Only the call with a buffer can be made to fail. The sizing call always goes through, so a
    // configured failure hits the second enumeration.
    if (buffer != nullptr && failed("enum")) return false;
    if (!spooler::packPrinterInfo4(queues, buffer, size, needed, returned)) {
      // With no queues, the size needed is forced to 0. This lets the command answer an empty list
      // after a single call.
      if (queues.empty()) *needed = 0;
      last_ = spooler::error::kInsufficientBuffer;
      return false;
    }
    return true;
  }
  bool openPrinter(const char16_t* name, Handle* handle, const void* defaults) override {
    calls.push_back("open");
    EXPECT_EQ(defaults, nullptr);
    openedName = narrow(name);
    if (failed("open")) return false;
    *handle = &openHandles;
    ++openHandles;
    return true;
  }
  std::uint32_t startDocPrinter(Handle handle, std::uint32_t level, const spooler::DocInfo1* info) override {
    calls.push_back("startDoc");
    EXPECT_EQ(handle, &openHandles);
    EXPECT_EQ(level, 1u);
    docName = narrow(info->docName);
    datatype = narrow(info->datatype);
    outputFileGiven = info->outputFile != nullptr;
    // Gives 0 for a failure and a nonzero value otherwise.
    return failed("startDoc") ? 0 : 7;
  }
  bool startPagePrinter(Handle) override { return step("startPage"); }
  bool writePrinter(Handle, const void* bytes, std::uint32_t count, std::uint32_t* done) override {
    calls.push_back("write");
    *done = 0;
    if (failed("write")) return false;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    written.assign(first, first + count);
    *done = shortWrite.value_or(count);
    return true;
  }
  bool endPagePrinter(Handle) override { return step("endPage"); }
  bool endDocPrinter(Handle) override { return step("endDoc"); }
  bool closePrinter(Handle) override {
    // Counted down before the step's outcome is known, so a close made to fail still counts as
    // closed.
    --openHandles;
    return step("close");
  }
  std::uint32_t lastError() override { return last_; }
  std::optional<std::string> messageFor(std::uint32_t hresult) override {
    const auto found = messages.find(hresult);
    if (found == messages.end()) return std::nullopt;
    return found->second;
  }

 private:
  // A missing entry or a 0 means success. Any other number is stored for `lastError`.
  bool failed(const std::string& name) {
    const auto found = failures.find(name);
    if (found == failures.end() || found->second == 0) return false;
    last_ = found->second;
    return true;
  }
  bool step(const std::string& name) {
    calls.push_back(name);
    return !failed(name);
  }
  std::uint32_t last_ = 0;
};

// Returns the CommandFailure text, or an empty string when printing completes.
std::string rejection(FakeSpooler& fake, const std::string& name, const Bytes& data) {
  try {
    printRawToSpooler(fake, name, data);
  } catch (const CommandFailure& failure) {
    return failure.what();
  }
  return "";
}

using Calls = std::vector<std::string>;
// The full sequence of a successful print, in order.
const Calls kAllCalls = {"open", "startDoc", "startPage", "write", "endPage", "endDoc", "close"};

struct PrintCase {
  const char* title;
  std::map<std::string, std::uint32_t> failures;
  std::optional<std::uint32_t> shortWrite;
  std::string text;
  Calls calls;
};

// The cases fix the cleanup order. A refused document only closes the queue. A refused page ends
// the document without ending a page. A failed or short write still runs every closing step.
// Failing closing steps after a full write raise no error.
TEST(SpoolerPrintRaw, EachFailureHasItsTextAndTheQueueIsClosed) {
  const std::vector<PrintCase> cases = {
      {"unknown queue", {{"open", 1801}}, {},
       "Imprimante Windows introuvable ou inaccessible : Le nom de l'imprimante n'est pas valide. (0x80070709)",
       {"open"}},
      {"no message for the code", {{"open", 5}}, {},
       "Imprimante Windows introuvable ou inaccessible : 0x80070005", {"open"}},
      {"document refused", {{"startDoc", 1804}}, {}, "Impossible de démarrer le job d'impression (code 1804)",
       {"open", "startDoc", "close"}},
      {"page refused", {{"startPage", 31}}, {}, "Impossible de démarrer la page d'impression",
       {"open", "startDoc", "startPage", "endDoc", "close"}},
      {"write fails", {{"write", 31}}, {}, "Échec de l'envoi des données au spooler d'impression", kAllCalls},
      {"short write", {}, 99, "Échec de l'envoi des données au spooler d'impression", kAllCalls},
      {"closing steps fail after a full write", {{"endPage", 6}, {"endDoc", 6}, {"close", 6}}, {}, "",
       kAllCalls},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    FakeSpooler fake;
    fake.failures = c.failures;
    fake.shortWrite = c.shortWrite;
    // The trailing CR, LF, space and tab are trimmed from the expected text. Error 5 has no entry,
    // so only its code 0x80070005 is shown.
    fake.messages[0x80070709] = "Le nom de l'imprimante n'est pas valide.\r\n \t";
    // The ticket is 100 bytes, so a `shortWrite` of 99 is one byte short.
    EXPECT_EQ(rejection(fake, "Caisse", Bytes(100, 0x1B)), c.text);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.openHandles, 0);
  }
}

TEST(SpoolerPrintRaw, SendsOneRawDocumentByteForByte) {
  FakeSpooler fake;
  // Holds a zero byte and 0xFF, to show that nothing stops at a null or changes a byte.
  const Bytes ticket = {0x1B, 0x40, 0x00, 'B', 'r', 'u', 0xFF, 0x0A, 0x1D, 0x56, 0x00};
  // The name is given in UTF-8, with "é" as C3 A9.
  EXPECT_EQ(rejection(fake, "Caisse \xC3\xA9tage", ticket), "");
  EXPECT_EQ(fake.calls, kAllCalls);
  EXPECT_EQ(fake.docName, "Ticket ESC/POS");
  EXPECT_EQ(fake.datatype, "RAW");
  EXPECT_FALSE(fake.outputFileGiven);
  EXPECT_EQ(fake.written, ticket);
  EXPECT_EQ(fake.openedName, std::string("Caisse \xE9tage"));  // one UTF-16 unit for "é"
}

// An empty ticket still opens and closes a whole document, with one empty write.
TEST(SpoolerPrintRaw, EmptyTicketIsOneEmptyDocument) {
  FakeSpooler fake;
  EXPECT_EQ(rejection(fake, "Caisse", {}), "");
  EXPECT_EQ(fake.calls, kAllCalls);
  EXPECT_TRUE(fake.written.empty());
}

TEST(SpoolerListing, NoQueueAnswersEmptyWithoutSecondCall) {
  FakeSpooler fake;
  // The first enumeration reports a size of 0, so the answer is an empty array with no second
  // call.
  EXPECT_EQ(listSpoolerPrinters(fake), nlohmann::json::array());
  EXPECT_EQ(fake.calls, Calls{"enum"});
}

TEST(SpoolerListing, SkipsMissingInvalidAndEmptyNames) {
  FakeSpooler fake;
  // The nullopt, the unpaired high surrogate and the empty name are dropped. The rest keep their
  // order, and the backslashes pass unchanged.
  fake.queues = {u"Caisse", std::nullopt, std::u16string(u"A\xD800" u"B"), u"", u"Cuisine \u00E9", u"\\\\serveur\\Bar"};
  EXPECT_EQ(listSpoolerPrinters(fake),
            nlohmann::json::parse(R"([{"name":"Caisse"},{"name":"Cuisine é"},{"name":"\\\\serveur\\Bar"}])"));
  EXPECT_EQ(fake.calls, (Calls{"enum", "enum"}));
}

TEST(SpoolerListing, SecondEnumerationFailureIsRejected) {
  FakeSpooler fake;
  fake.queues = {u"Caisse"};
  // Sizing succeeds. The second enumeration fails with 1722 (0x6BA), which is shown as 0x800706BA
  // followed by its message.
  fake.failures["enum"] = 1722;
  fake.messages[0x800706BA] = "Le service d'impression n'est pas disponible.";
  try {
    listSpoolerPrinters(fake);
    FAIL() << "no rejection";
  } catch (const CommandFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "Impossible de lister les imprimantes Windows : Le service d'impression n'est pas disponible. "
                 "(0x800706BA)");
  }
}

}  // namespace
}  // namespace brunora
