// Signed uploads, the media host and advertisement slides.
#include <gtest/gtest.h>

#include "server/messages.hpp"
#include "support/program.hpp"
#include "support/test_backend.hpp"

namespace {

// A PNG of w × h pixels as far as its header goes (the signature and IHDR), then filler.
std::string pngOf(uint32_t w, uint32_t h) {
  std::string size;
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) size += static_cast<char>(v >> shift);
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + size + std::string("\x08\x06\0\0\0", 5) + std::string(64, 'x');
}
const std::string kPng = pngOf(1, 1);
// A JPEG header: its start, then a baseline frame of 2 × 2 pixels.
const std::string kJpeg = std::string("\xff\xd8\xff\xc0\x00\x11\x08\x00\x02\x00\x02", 11) + std::string(64, 'y');
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";

class UploadTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
  std::string admin = api.admin();

  Json presign(const std::string& contentType = "image/png") {
    // The file name climbs out of its folder on purpose; SignedUploadIsServedBack checks that none
    // of it reaches the public URL.
    auto r = api.post("/api/menu/uploads/presign", {{"contentType", contentType}, {"fileName", "../../etc/passwd"}, {"target", "item"}}, admin);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["result"];
  }
  // Sends a multipart form straight to the media host, with the same fields a hosted image service
  // expects. An empty `key` or `signature` falls back to the value from `presign`, so a case
  // overrides only the field it is about.
  Reply send(const Json& p, const std::string& bytes, const std::string& type = "image/png", const std::string& key = "",
             const std::string& signature = "") {
    // A raw client rather than `api`, because the upload goes out as multipart form data, not
    // JSON.
    httplib::Client cli("127.0.0.1", b.port());
    httplib::MultipartFormDataItems items = {
        {"file", bytes, "upload.png", type},
        {"api_key", key.empty() ? p["apiKey"].get<std::string>() : key, "", ""},
        {"timestamp", std::to_string(p["timestamp"].get<int64_t>()), "", ""},
        {"signature", signature.empty() ? p["signature"].get<std::string>() : signature, "", ""},
        {"folder", p["folder"].get<std::string>(), "", ""},
        {"public_id", p["publicId"].get<std::string>(), "", ""},
    };
    return toReply(cli.Post("/media/upload", items));
  }
};

TEST_F(UploadTest, SignedUploadIsServedBack) {
  Json p = presign();
  std::string url = p["publicUrl"];
  EXPECT_NE(url.find("/menu/items/"), std::string::npos);
  EXPECT_EQ(url.find("passwd"), std::string::npos);
  // The first upload under this signature takes it; the same signature sent again below gets 409,
  // so each presigned upload stores one file at most.
  auto r = send(p, kPng);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["secure_url"], url);
  EXPECT_EQ(r.headers.find("Access-Control-Allow-Origin")->second, "*");
  // The public URL is absolute; only its path from `/media/` on is asked of the test server.
  std::string path = url.substr(url.find("/media/"));
  auto got = api.get(path);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, kPng);
  EXPECT_EQ(got.headers.find("Content-Type")->second, "image/png");
  EXPECT_EQ(got.headers.find("X-Content-Type-Options")->second, "nosniff");
  EXPECT_EQ(send(p, kPng).status, 409);
  // Only the signed public id is served; another name in the same folder was never stored.
  EXPECT_EQ(api.get("/media/" + p["folder"].get<std::string>() + "/other.png").status, 404);
}

TEST_F(UploadTest, RefusedUploadsStoreNothing) {
  Json p = presign();
  // Taken before the refused uploads and compared after them, so no refusal may leave a file or
  // record behind.
  std::string fp = b.fingerprint();
  struct Case {
    std::string bytes, type, key, signature;
    int status;
    std::string error;
  };
  std::string forged = p["signature"].get<std::string>();
  // Changes exactly one character: an `a` becomes `b` and anything else becomes `a`, so the forged
  // signature always differs from the real one.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  for (const auto& c : std::vector<Case>{{kPng, "image/png", "wrong-key", "", 401, "Clé d'envoi invalide"},
                                         {kPng, "image/png", "", forged, 401, "Signature invalide"},
                                         {kJpeg, "image/png", "", "", 400, "Contenu de fichier non reconnu"},
                                         {"", "image/png", "", "", 400, "Contenu de fichier non reconnu"},
                                         {kPng, "video/mp4", "", "", 400, "Contenu de fichier non reconnu"},
                                         {kSvg, "image/svg+xml", "", "", 400, "Contenu de fichier non reconnu"},
                                         {kPng + kSvg, "image/svg+xml", "", "", 400, "Contenu de fichier non reconnu"},
                                         // The signature alone, no size in pixels.
                                         {kPng.substr(0, 8) + std::string(64, 'x'), "image/png", "", "", 400,
                                          "Contenu de fichier non reconnu"},
                                         // A few kilobytes that declare 60 000 × 60 000 pixels.
                                         {pngOf(60000, 60000), "image/png", "", "", 400,
                                          "Image trop grande : 12 000 pixels de côté et 50 millions de pixels au plus"}}) {
    // Each case reuses the one signature. This works only because none of these uploads is
    // accepted and uses it up.
    auto r = send(p, c.bytes, c.type, c.key, c.signature);
    EXPECT_EQ(r.status, c.status) << c.error;
    EXPECT_EQ(r.json.value("error", ""), c.error);
  }
  EXPECT_EQ(b.fingerprint(), fp);
  // Moves the test clock 61 minutes forward, past the signature's lifetime, so the untouched
  // upload is now refused as expired.
  b.clock().advance(61 * 60 * 1000);
  EXPECT_EQ(send(p, kPng).json.value("error", ""), "Signature expirée");
  // A new admin login and a new presign after the clock jump, so the 413 below comes from the size
  // alone and not from the expiry.
  admin = api.admin();
  Json big = presign();
  // `10 << 20` is 10 485 760 bytes of filler after a valid header, and the media host answers 413
  // for it.
  EXPECT_EQ(send(big, kPng + std::string((10 << 20), 'z')).status, 413);
}

TEST_F(UploadTest, AMediaFolderThatCannotBeWrittenRefusesTheUploadAndSaysSo) {
  Json p = presign();
  std::string fp = b.fingerprint();
  {
    ReadOnlyFolder media(b.dir() + "/media");
    // Making the folder read-only needs a bind mount. Where that cannot be made, the test is
    // skipped rather than failed.
    if (!media.mounted()) GTEST_SKIP() << "no bind mount here (not root)";
    auto r = send(p, kPng);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.error(), msg::kMediaFolderNotWritable);
    EXPECT_EQ(b.fingerprint(), fp);
  }
  // Nothing was used up: the same signed upload goes through once the folder takes writes again.
  auto r = send(p, kPng);
  ASSERT_EQ(r.status, 200) << r.body;
  std::string url = r.json["secure_url"];
  EXPECT_EQ(api.get(url.substr(url.find("/media/"))).body, kPng);
}

TEST_F(UploadTest, PresignRefusesOtherTypes) {
  // Each refusal pairs a type with a target that does not take it: SVG for menu items, a PNG for a
  // video advertisement, MP4 for menu items.
  EXPECT_EQ(api.post("/api/menu/uploads/presign", {{"contentType", "image/svg+xml"}, {"target", "item"}}, admin).error(), "Type de fichier non accepté");
  EXPECT_EQ(api.post("/api/ads/uploads/presign", {{"contentType", "image/png"}, {"mediaType", "VIDEO"}}, admin).error(), "Type de fichier non accepté");
  EXPECT_EQ(api.post("/api/menu/uploads/presign", {{"contentType", "video/mp4"}, {"target", "item"}}, admin).error(), "Type de fichier non accepté");
  Json cat = api.post("/api/menu/uploads/presign", {{"contentType", "image/webp"}, {"target", "category"}}, admin).json["result"];
  EXPECT_NE(cat["folder"].get<std::string>().find("/menu/categories"), std::string::npos);
  // The last five characters of the URL show that the stored name ends in the extension of the
  // requested type.
  EXPECT_EQ(cat["publicUrl"].get<std::string>().substr(cat["publicUrl"].get<std::string>().size() - 5), ".webp");
  auto hero = api.post("/api/config/uploads/hero-video/presign", {{"contentType", "video/mp4"}}, admin);
  EXPECT_NE(hero.json["result"]["folder"].get<std::string>().find("/hero"), std::string::npos);
  // A staff session may not presign uploads.
  EXPECT_EQ(api.post("/api/menu/uploads/presign", {{"contentType", "image/png"}, {"target", "item"}}, api.staff()).status, 403);
}

TEST_F(UploadTest, AtMostThreeAds) {
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(api.post("/api/ads", {{"mediaUrl", "https://x.test/" + std::to_string(i) + ".jpg"}, {"mediaType", "IMAGE"}, {"sortOrder", 3 - i}}, admin).status, 200);
  auto fourth = api.post("/api/ads", {{"mediaUrl", "https://x.test/4.jpg"}, {"mediaType", "IMAGE"}, {"sortOrder", 0}}, admin);
  EXPECT_EQ(fourth.status, 409);
  EXPECT_EQ(fourth.error(), "Trois publicités au maximum — supprimez-en une d'abord");
  Json ads = api.get("/api/ads", admin).json["result"];
  EXPECT_EQ(ads[0]["mediaUrl"], "https://x.test/2.jpg");
  // A `javascript:` URL is refused as a media URL.
  EXPECT_EQ(api.post("/api/ads", {{"mediaUrl", "javascript:alert(1)"}, {"mediaType", "IMAGE"}}, admin).status, 400);
  EXPECT_EQ(api.patch("/api/ads/" + ads[0]["id"].get<std::string>(), {{"sortOrder", 9}}, admin).json["result"]["sortOrder"], 9);
  // Deleting answers with a null result.
  EXPECT_EQ(api.del("/api/ads/" + ads[0]["id"].get<std::string>(), admin).json, Json({{"result", nullptr}}));
}

}  // namespace
