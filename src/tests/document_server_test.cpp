/*
 * Drives DocumentServer over one fixed table of packed documents. For each address it checks the
 * status, the content type, the body and three headers, which must come in this order: allowed
 * origin, content type, caching. The cases trace how an address is resolved. Origin, query and
 * fragment are cut, percent escapes are decoded and the path is normalised. A missing key then
 * falls back to the folder index, to an `.html` sibling or to the entry document. Free-standing
 * tests cover the content-hash rule, exact-length decoding, path normalisation, and the 500 answer
 * given when even the entry document is absent.
 */
#include <gtest/gtest.h>

#include "document_server.hpp"
#include "table_fixture.hpp"

namespace brunora {
namespace {

using testing::FixtureDocument;
using testing::TableFixture;

// Every fallback case expects exactly this body, so its text must stay different from the other
// HTML documents in the table.
const std::string kIndex = "<!DOCTYPE html><html lang=\"en\"><head><title>Brunora</title></head><body></body></html>";
// The length is given because the literal holds NUL bytes; without the count the string would end
// at the first NUL.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
// Eight bytes are counted for the same reason, since the leading part has NULs, and `glyf` is
// appended after them.
const std::string kTtf = std::string("\0\1\0\0\0\x10\0\x80", 8) + "glyf";
// Built from a plain literal with no count, so the string ends at its first NUL and holds only the
// four leading characters.
const std::string kWoff2 = "wOF2\0\1\0\0";

// The local static builds the table once, on first call, with the thread-safe initialisation C++
// guarantees; every test then reads from it.
const TableFixture& fixture() {
  // The third field of the last entry marks its stored stream as damaged, which the
  // DamagedStreamFallsBack case relies on to get the entry document.
  static const TableFixture table({
      {"/index.html", kIndex},
      {"/favicon.ico", std::string("\0\0\1\0\1\0\x20\x20", 8)},
      {"/metadata.json", "{\"name\":\"brunora\"}"},
      {"/assets/index-0123456789abcdef0123456789abcdef.js", "import{a as b}from\"./x.js\";console.log(b)"},
      {"/assets/chunk.mjs", "export const a = 1;"},
      {"/assets/TillScreen-ByH4Afjb.js", "export function TillScreen(){}"},
      {"/assets/space-grotesk-latin-400-normal-CJ-V5oYT.woff2", kWoff2},
      {"/assets/logo.png", kPng},
      {"/assets/Font.ttf", kTtf},
      {"/assets/Font.woff2", kWoff2},
      {"/assets/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
      {"/assets/feed.xml", "<?xml version=\"1.0\"?><feed/>"},
      {"/assets/style.css", "body{margin:0}"},
      {"/assets/theme.less", "@a: 1;"},
      {"/assets/data.csv", "a,b\n1,2\n"},
      {"/assets/blob.bin", "\x01\x02\x03"},
      {"/assets/ctx.jsonld", "{\"@context\":{}}"},
      {"/assets/doc.rtf", "{\\rtf1 hello}"},
      {"/assets/clip.mp4", std::string("\0\0\0\x18" "ftypisom\0\0\0\0", 16)},
      {"/assets/notes.txt", "plain notes"},
      {"/assets/unknown.xyz", "???"},
      {"/assets/page.html", "<p>caf\xC3\xA9 \xFF</p>"},
      {"/docs/index.html", "<!doctype html><title>docs</title>"},
      {"/about.html", "<!doctype html><title>about</title>"},
      {"/caf\xC3\xA9.txt", "accent"},
      {"/broken.js", "this stream is damaged", true},
  });
  // Callers copy `table()` into their own DocumentTable, so no test changes this shared fixture.
  return table;
}

struct Case {
  const char* name;
  std::string address;
  int status;
  std::string type;
  std::string body;  // empty: not checked
};
// gtest calls this to print a parameter, so a failing case shows its name rather than a dump of
// its strings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }


class DocumentRequests : public ::testing::TestWithParam<Case> {};

TEST_P(DocumentRequests, AnswersTheDocumentItsTypeAndItsHeaders) {
  // A new table and server per case keep the cases independent; only the fixture behind them is
  // shared.
  const DocumentTable table(fixture().table());
  // This origin is what the first header must echo back.
  const DocumentServer server(table, "brunora://localhost");
  const Case& c = GetParam();
  const DocumentResponse response = server.serve(c.address);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.contentType, c.type);
  // Binary and incidental documents give an empty body here and are checked only for status, type
  // and headers.
  if (!c.body.empty()) EXPECT_EQ(response.body, c.body);
  // ASSERT stops the test here, so the `headers[0]` to `headers[2]` reads below never go past the
  // end.
  ASSERT_EQ(response.headers.size(), 3u);
  EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "brunora://localhost"}));
  EXPECT_EQ(response.headers[1], (std::pair<std::string, std::string>{"Content-Type", c.type}));
  // Only the header name is checked here; its value is pinned per document by DocumentCaching.
  EXPECT_EQ(response.headers[2].first, "Cache-Control");
}

struct CachingCase {
  const char* name;
  std::string address;
  std::string type;
  // Points at kImmutableCaching or kRevalidatedCaching, and is turned into a string only for the
  // comparison.
  std::string_view caching;
};
void PrintTo(const CachingCase& c, std::ostream* os) { *os << c.name; }

class DocumentCaching : public ::testing::TestWithParam<CachingCase> {};

// Chunks, fonts and images named by their content are kept for good; the entry document,
// and whatever falls back to it, is asked for anew so that a new build is picked up.
TEST_P(DocumentCaching, KeepsContentNamedDocumentsAndRevalidatesTheRest) {
  // Each case gets its own server over the shared fixture, as in DocumentRequests.
  const DocumentTable table(fixture().table());
  const DocumentServer server(table, "brunora://localhost");
  const CachingCase& c = GetParam();
  const DocumentResponse response = server.serve(c.address);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.contentType, c.type);
  ASSERT_EQ(response.headers.size(), 3u);
  EXPECT_EQ(response.headers[2], (std::pair<std::string, std::string>{"Cache-Control", std::string(c.caching)}));
}

// MissingChunkFallsBackToEntry differs from ScreenChunk only in the hash's last letter (`Afjc`
// against `Afjb`), so no key matches and the entry HTML is served with revalidation. Caching thus
// follows the document served, not the name asked for. ChunkWithQuery shows the query is cut
// before the hash is checked, and chunk.mjs shows a name without a hash is revalidated.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentCaching,
    ::testing::Values(
        CachingCase{"ScreenChunk", "brunora://localhost/assets/TillScreen-ByH4Afjb.js", "text/javascript",
                    kImmutableCaching},
        CachingCase{"ChunkWithQuery", "brunora://localhost/assets/TillScreen-ByH4Afjb.js?v=1", "text/javascript",
                    kImmutableCaching},
        CachingCase{"LongHexHash", "brunora://localhost/assets/index-0123456789abcdef0123456789abcdef.js",
                    "text/javascript", kImmutableCaching},
        CachingCase{"Font", "brunora://localhost/assets/space-grotesk-latin-400-normal-CJ-V5oYT.woff2", "font/woff2",
                    kImmutableCaching},
        CachingCase{"EntryDocument", "brunora://localhost/index.html", "text/html", kRevalidatedCaching},
        CachingCase{"BareOrigin", "brunora://localhost/", "text/html", kRevalidatedCaching},
        CachingCase{"Icon", "brunora://localhost/favicon.ico", "image/vnd.microsoft.icon", kRevalidatedCaching},
        CachingCase{"MissingChunkFallsBackToEntry", "brunora://localhost/assets/TillScreen-ByH4Afjc.js", "text/html",
                    kRevalidatedCaching},
        CachingCase{"NameWithoutHash", "brunora://localhost/assets/chunk.mjs", "text/javascript",
                    kRevalidatedCaching}),
    [](const auto& info) { return std::string(info.param.name); });

// A name counts only when it sits directly in `/assets/`, not at the root or in a subfolder. Its
// last part must be a `-` followed by a hash long enough: `DB9zVwcD` has 8 characters, while
// `B1c2` with 4 is refused.
TEST(DocumentCaching, RecognisesOnlyHashedNamesInTheAssetsFolder) {
  EXPECT_TRUE(isContentHashedKey("/assets/index-DB9zVwcD.js"));
  EXPECT_TRUE(isContentHashedKey("/assets/shift_fields-Pe6fuYKK.js"));
  // The hash `CJ-V5oYT` itself contains a dash, so the split cannot simply be taken at the last
  // `-`.
  EXPECT_TRUE(isContentHashedKey("/assets/space-grotesk-latin-400-normal-CJ-V5oYT.woff2"));  // "-" inside the hash
  EXPECT_FALSE(isContentHashedKey("/assets/my-fontfile.woff2"));        // a word, not a hash
  EXPECT_FALSE(isContentHashedKey("/assets/latin-400-normal.woff2"));  // neither
  EXPECT_FALSE(isContentHashedKey("/assets/index.js"));
  EXPECT_FALSE(isContentHashedKey("/assets/a-B1c2.js"));  // too short
  EXPECT_FALSE(isContentHashedKey("/index-DB9zVwcD.js"));
  EXPECT_FALSE(isContentHashedKey("/assets/sub/index-DB9zVwcD.js"));
}

// This repeats the body of the hashed index script in the fixture, so the escaped and query cases
// can compare whole bodies.
const std::string kJs = "import{a as b}from\"./x.js\";console.log(b)";

// In PercentEscapes, `%69` decodes to `i` and `%2E` to `.`, rebuilding the hashed script key. In
// EscapedUtf8, `%C3%A9` gives the two UTF-8 bytes of the accented key. A lone `%E9` is not valid
// UTF-8, so that address falls back to the entry. In BackslashSeparates, `%5C` decodes to a
// backslash, which becomes `/` and yields `/assets/style.css`. `missing.png` shows an extension
// does not stop the fallback. `unknown.xyz` keeps its own body but is typed `text/html`.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentRequests,
    ::testing::Values(
        Case{"BareOrigin", "brunora://localhost", 200, "text/html", kIndex},
        Case{"Slash", "brunora://localhost/", 200, "text/html", kIndex},
        Case{"EntryByName", "brunora://localhost/index.html", 200, "text/html", kIndex},
        Case{"QueryAndFragment", "brunora://localhost/index.html?v=2#top", 200, "text/html", kIndex},
        Case{"QueryOnScript", "brunora://localhost/assets/index-0123456789abcdef0123456789abcdef.js?x=1", 200,
             "text/javascript", kJs},
        Case{"HtmlFallback", "brunora://localhost/about", 200, "text/html", "<!doctype html><title>about</title>"},
        Case{"EntryWithoutExtension", "brunora://localhost/index", 200, "text/html", kIndex},
        Case{"FolderIndexFallback", "brunora://localhost/docs/", 200, "text/html",
             "<!doctype html><title>docs</title>"},
        Case{"ScreenPathFallsBackToEntry", "brunora://localhost/Demo/Tables", 200, "text/html", kIndex},
        Case{"UnknownDocumentWithExtension", "brunora://localhost/missing.png", 200, "text/html", kIndex},
        Case{"PercentEscapes", "brunora://localhost/assets/%69ndex-0123456789abcdef0123456789abcdef%2Ejs", 200,
             "text/javascript", kJs},
        Case{"EscapedUtf8", "brunora://localhost/caf%C3%A9.txt", 200, "text/plain", "accent"},
        Case{"InvalidUtf8EscapeFallsBack", "brunora://localhost/caf%E9.txt", 200, "text/html", kIndex},
        Case{"BackslashSeparates", "brunora://localhost/assets%5Cstyle.css", 200, "text/css", "body{margin:0}"},
        Case{"DamagedStreamFallsBack", "brunora://localhost/broken.js", 200, "text/html", kIndex},
        Case{"HtmlInvalidUtf8Replaced", "brunora://localhost/assets/page.html", 200, "text/html",
             "<p>caf\xC3\xA9 \xEF\xBF\xBD</p>"},
        Case{"Icon", "brunora://localhost/favicon.ico", 200, "image/vnd.microsoft.icon", ""},
        Case{"Json", "brunora://localhost/metadata.json", 200, "application/json", ""},
        Case{"ModuleScript", "brunora://localhost/assets/chunk.mjs", 200, "text/javascript", ""},
        Case{"PngBySignature", "brunora://localhost/assets/logo.png", 200, "image/png", ""},
        Case{"TrueTypeBySignature", "brunora://localhost/assets/Font.ttf", 200, "font/ttf", ""},
        Case{"Woff2BySignature", "brunora://localhost/assets/Font.woff2", 200, "font/woff2", ""},
        Case{"SvgByExtensionOnly", "brunora://localhost/assets/logo.svg", 200, "image/svg+xml", ""},
        Case{"XmlBySignature", "brunora://localhost/assets/feed.xml", 200, "text/xml", ""},
        Case{"Css", "brunora://localhost/assets/style.css", 200, "text/css", ""},
        Case{"Less", "brunora://localhost/assets/theme.less", 200, "text/css", ""},
        Case{"Csv", "brunora://localhost/assets/data.csv", 200, "text/csv", ""},
        Case{"Bin", "brunora://localhost/assets/blob.bin", 200, "application/octet-stream", ""},
        Case{"JsonLd", "brunora://localhost/assets/ctx.jsonld", 200, "application/ld+json", ""},
        Case{"Rtf", "brunora://localhost/assets/doc.rtf", 200, "application/rtf", ""},
        Case{"Mp4", "brunora://localhost/assets/clip.mp4", 200, "video/mp4", ""},
        Case{"Text", "brunora://localhost/assets/notes.txt", 200, "text/plain", ""},
        Case{"UnknownExtensionIsHtml", "brunora://localhost/assets/unknown.xyz", 200, "text/html", "???"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table has no `index.html`, so the fallback itself fails and the server answers an error
// instead of a document.
TEST(DocumentServer, Answers500WhenEvenTheEntryDocumentIsMissing) {
  const TableFixture table(std::vector<FixtureDocument>{{"/other.js", "x"}});
  const DocumentTable documents(table.table());
  const DocumentServer server(documents, "brunora://localhost");
  // The `%20` is decoded and the trailing slash dropped before the path is named in the body,
  // giving `a b`.
  const DocumentResponse response = server.serve("brunora://localhost/a%20b/");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.contentType, "text/plain");
  EXPECT_EQ(response.body, "asset not found: a b");
  // Even the error response keeps the origin header first and revalidated caching last.
  EXPECT_EQ(response.headers.at(0).second, "brunora://localhost");
  EXPECT_EQ(response.headers.at(2).second, kRevalidatedCaching);
}

// Three hundred keys give the lookup many entries to tell apart; the absent, empty-key and
// empty-table probes must all give null.
TEST(DocumentTable, FindsEveryKeyAndNothingElse) {
  std::vector<FixtureDocument> documents;
  // Each body is its own index, so a lookup that returned a neighbour's document would fail the
  // `get` comparison.
  for (int i = 0; i < 300; ++i) documents.push_back({"/assets/file-" + std::to_string(i) + ".png", std::to_string(i)});
  const TableFixture table(documents);
  const DocumentTable lookup(table.table());
  for (const auto& d : documents) {
    ASSERT_NE(lookup.find(d.key), nullptr) << d.key;
    EXPECT_EQ(lookup.get(d.key), d.plain);
  }
  // Index 300 is one past the last key stored, so its name resembles real keys but is absent.
  EXPECT_EQ(lookup.find("/assets/file-300.png"), nullptr);
  EXPECT_EQ(lookup.find(""), nullptr);
  // An empty PackedTable must answer null rather than fail on a lookup.
  EXPECT_EQ(DocumentTable(PackedTable{}).find("/index.html"), nullptr);
}

// `decodeExact` succeeds only when the decompressed length equals the recorded size. The 12-byte
// text decodes with 12, but 11 and 13 both give `nullopt`.
TEST(DocumentTable, RejectsAStreamLongerOrShorterThanItsRecordedSize) {
  const std::string compressed = testing::brotli("twelve bytes");
  const auto* data = reinterpret_cast<const std::uint8_t*>(compressed.data());
  EXPECT_EQ(decodeExact(data, compressed.size(), 12), "twelve bytes");
  EXPECT_EQ(decodeExact(data, compressed.size(), 11), std::nullopt);
  EXPECT_EQ(decodeExact(data, compressed.size(), 13), std::nullopt);
  const std::string empty = testing::brotli("");
  // An empty stream with size 0 yields an empty string, not `nullopt`, so a zero-length document
  // stays distinct from a failure.
  EXPECT_EQ(decodeExact(reinterpret_cast<const std::uint8_t*>(empty.data()), empty.size(), 0), "");
}

TEST(Paths, CutQueryFragmentAndOriginThenNormalise) {
  // An empty path becomes `index.html`, as does `/` followed only by a query.
  EXPECT_EQ(requestedPath("brunora://localhost"), "index.html");
  // The slash inside the query does not count, because the query is cut first.
  EXPECT_EQ(requestedPath("brunora://localhost/?a=/b"), "index.html");
  // The fragment is cut and the trailing slash dropped.
  EXPECT_EQ(requestedPath("brunora://localhost/a/b/#x"), "a/b");
  // `%41` decodes to `A`, while the malformed `%zz` and the truncated `%4` are kept as literal
  // text.
  EXPECT_EQ(requestedPath("brunora://localhost/%41%zz%4"), "A%zz%4");
  // Doubled slashes collapse, the backslash becomes a separator, `.` segments go, and a leading
  // `/` is added to match the table's keys.
  EXPECT_EQ(toKeyForm("a//b\\c/./d"), "/a/b/c/d");
}

}  // namespace
}  // namespace brunora
