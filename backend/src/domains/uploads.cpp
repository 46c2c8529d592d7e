// Advertisement slides, upload signatures (presign) and the media host they point to (/media/*).
#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <regex>

#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "rules/image_size.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace fs = std::filesystem;

namespace {

// Pairs an accepted content type with the file extension it is stored under. The video flag
// decides the size limit in presign and which presign routes accept the type.
struct MediaType {
  const char* contentType;
  const char* ext;
  bool video;
};

const MediaType kTypes[] = {
    {"image/jpeg", "jpg", false}, {"image/png", "png", false},  {"image/webp", "webp", false},
    {"image/gif", "gif", false},  {"video/mp4", "mp4", true},   {"video/webm", "webm", true},
    {"video/quicktime", "mov", true},
};

// An exact, case-sensitive comparison, so a content type carrying parameters (for example ";
// charset=...") matches nothing and gives nullptr.
const MediaType* typeOf(const std::string& ct) {
  for (const auto& t : kTypes)
    if (ct == t.contentType) return &t;
  return nullptr;
}

// Signatures use a key derived from the server secret with a fixed label, not the secret itself.
std::string signingKey(const std::string& secret) { return keyedDigest(secret, "media-upload-signature"); }

// Signs the folder, public id and timestamp in this fixed text form; upload recomputes it from the
// ticket's stored timestamp.
std::string signatureOf(const std::string& secret, const std::string& folder, const std::string& publicId,
                        int64_t timestamp) {
  return hmacSha256Hex(signingKey(secret),
                       "folder=" + folder + "&public_id=" + publicId + "&timestamp=" + std::to_string(timestamp));
}

Json presign(Ctx& c, const MediaType& t, const std::string& folder) {
  std::string publicId = randomHex(10);
  int64_t ts = c.now / 1000;
  // Videos may use the full maxUpload. Images are capped at 10 << 20 = 10,485,760 bytes, or at
  // maxUpload if that is smaller.
  int64_t limit = t.video ? c.settings().maxUpload : std::min<int64_t>(10 << 20, c.settings().maxUpload);
  // The ticket fixes the folder, type, extension, byte limit and time for one later upload; the
  // public id is random.
  c.db().exec(
      "INSERT INTO upload_tickets (public_id, org_id, folder, content_type, ext, max_bytes, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {publicId, c.org(), folder, t.contentType, t.ext, limit, ts});
  std::string base = c.publicUrl();
  return Json{{"uploadUrl", base + "/media/upload"},
              {"apiKey", c.settings().mediaApiKey},
              {"timestamp", ts},
              {"signature", signatureOf(c.secret(), folder, publicId, ts)},
              {"folder", folder},
              {"publicId", publicId},
              {"publicUrl", base + "/media/" + folder + "/" + publicId + "." + t.ext}};
}

const MediaType& readType(const Body& b, bool video) {
  const MediaType* t = typeOf(b.str("contentType", 100));
  // Refused when the type is unknown or of the other kind: an image presign accepts no video, and
  // the reverse holds too.
  if (!t || t->video != video) bad(msg::kFileTypeRefused);
  return *t;
}

Json menuPresign(Ctx& c) {
  Body b = c.body();
  const MediaType& t = readType(b, false);
  std::string target = b.oneOf("target", {"item", "category"});
  b.optStr("fileName", kNameMax);
  return presign(c, t, c.org() + (target == "item" ? "/menu/items" : "/menu/categories"));
}

// The hero slot accepts only video types.
Json heroPresign(Ctx& c) { return presign(c, readType(c.body(), true), c.org() + "/hero"); }

Json adPresign(Ctx& c) {
  Body b = c.body();
  std::string kind = b.oneOf("mediaType", {"IMAGE", "VIDEO"});
  return presign(c, readType(b, kind == "VIDEO"), c.org() + "/ads");
}

Json adJson(const Row& r) {
  return Json{{"id", r.s("id")}, {"mediaUrl", r.s("media_url")}, {"mediaType", r.s("media_type")}, {"sortOrder", r.i("sort_order")}};
}

Json listAds(Ctx& c) {
  Json out = Json::array();
  // Ordered by sortOrder, with insertion order breaking ties.
  for (auto& r : c.db().q("SELECT * FROM ad_slides WHERE org_id = ? ORDER BY sort_order, rowid", {c.org()}))
    out.push_back(adJson(r));
  return out;
}

std::string readUrl(const Body& b) {
  std::string u = trim(b.str("mediaUrl", kTextMax));
  static const std::regex re(R"(^https?://[^\s]+$)");
  if (!std::regex_match(u, re)) Body::invalid("mediaUrl");
  return u;
}

Json createAd(Ctx& c) {
  Body b = c.body();
  std::string url = readUrl(b);
  std::string type = b.oneOf("mediaType", {"IMAGE", "VIDEO"});
  int64_t order = b.optIntg("sortOrder", 0, 1000000).value_or(0);
  // An organization holds at most three slides. This count runs after the body is validated, so a
  // bad body reports its own error first.
  if (c.db().scalar("SELECT COUNT(*) FROM ad_slides WHERE org_id = ?", {c.org()}) >= 3) conflict(msg::kAdsFull);
  std::string id = newId("ad");
  c.db().exec("INSERT INTO ad_slides (id, org_id, media_url, media_type, sort_order) VALUES (?, ?, ?, ?, ?)",
              {id, c.org(), url, type, order});
  return adJson(*c.db().q1("SELECT * FROM ad_slides WHERE id = ?", {id}));
}

Row requireAd(Ctx& c) {
  auto r = c.db().q1("SELECT * FROM ad_slides WHERE id = ? AND org_id = ?", {c.param("id"), c.org()});
  if (!r) notFound("Publicité");
  return *r;
}

Json updateAd(Ctx& c) {
  Row ad = requireAd(c);
  Body b = c.body();
  // Fields missing from the body keep their stored values.
  std::string url = b.has("mediaUrl") ? readUrl(b) : ad.s("media_url");
  std::string type = b.has("mediaType") ? b.oneOf("mediaType", {"IMAGE", "VIDEO"}) : ad.s("media_type");
  int64_t order = b.has("sortOrder") ? b.intg("sortOrder", 0, 1000000) : ad.i("sort_order");
  c.db().exec("UPDATE ad_slides SET media_url = ?, media_type = ?, sort_order = ? WHERE id = ?", {url, type, order, ad.s("id")});
  return adJson(*c.db().q1("SELECT * FROM ad_slides WHERE id = ?", {ad.s("id")}));
}

Json deleteAd(Ctx& c) {
  Row ad = requireAd(c);
  c.db().exec("DELETE FROM ad_slides WHERE id = ?", {ad.s("id")});
  return nullptr;
}

// Compares the leading bytes with each type's signature; webp is also checked at offset 8, and mp4
// and quicktime at offset 4. Content too short for a signature fails, as does any type not listed.
bool contentMatches(const std::string& ct, const std::string& bytes) {
  auto starts = [&](const std::string& sig, size_t at = 0) { return bytes.size() >= at + sig.size() && bytes.compare(at, sig.size(), sig) == 0; };
  if (ct == "image/png") return starts("\x89PNG\r\n\x1a\n");
  if (ct == "image/jpeg") return starts("\xff\xd8\xff");
  if (ct == "image/gif") return starts("GIF87a") || starts("GIF89a");
  if (ct == "image/webp") return starts("RIFF") && starts("WEBP", 8);
  if (ct == "video/mp4" || ct == "video/quicktime") return starts("ftyp", 4);
  if (ct == "video/webm") return starts("\x1a\x45\xdf\xa3");
  return false;
}

// Writes `bytes` to `tmp`, its folder and `destFolder` made first. A full disk is DiskFullError (507, nothing
// recorded); a media folder that cannot be written is 500 with a text that says so, and the folder and its reason
// go to stderr for whoever looks after the machine.
void writeMediaFile(const fs::path& tmp, const fs::path& destFolder, const std::string& bytes) {
  // A full disk or exhausted quota becomes DiskFullError. Permission, read-only or path errors
  // become a 500 with kMediaFolderNotWritable, and any other error a runtime_error. Every error
  // except a full disk is first logged to stderr.
  auto refuse = [](const fs::path& where, int err) {
    if (err == ENOSPC || err == EDQUOT) throw DiskFullError("cannot write " + where.string());
    std::cerr << ("media: cannot write " + where.string() + ": " + std::strerror(err) + "\n");
    if (err == EROFS || err == EACCES || err == EPERM || err == ENOTDIR || err == EEXIST)
      throw ApiError(500, msg::kMediaFolderNotWritable);
    throw std::runtime_error("cannot write " + where.string() + ": " + std::strerror(err));
  };
  for (const auto& dir : {tmp.parent_path(), destFolder}) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) refuse(dir, ec.value());
  }
  // O_EXCL refuses a temporary file that already exists; that EEXIST becomes a 500.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) refuse(tmp, errno);
  // Loops over partial writes and retries on EINTR. A write of zero bytes is treated as ENOSPC,
  // and the partial file is unlinked before refusing.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      refuse(tmp, err);
    }
    done += static_cast<size_t>(n);
  }
  // A failing close can report a write error that surfaced late, so it removes the file and
  // refuses just like a failed write.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    refuse(tmp, err);
  }
}

Json upload(Ctx& c) {
  const httplib::Request& req = c.req;
  // Every part must be present in the multipart body, including the text fields.
  for (const char* part : {"file", "api_key", "timestamp", "signature", "folder", "public_id"})
    if (!req.has_file(part)) bad(msg::kUploadIncomplete);
  auto field = [&](const char* k) { return req.get_file_value(k).content; };
  if (!constantTimeEqual(field("api_key"), c.settings().mediaApiKey)) unauthorized(msg::kUploadKey);
  std::string publicId = field("public_id"), folder = field("folder"), tsText = field("timestamp");
  static const std::regex digits(R"(^\d{1,15}$)");
  auto ticket = c.db().q1("SELECT * FROM upload_tickets WHERE public_id = ?", {publicId});
  // The ticket must exist and match the folder. The timestamp must be 1 to 15 digits and equal the
  // ticket's, and the signature is recomputed from the ticket's own values before a constant-time
  // compare.
  if (!ticket || ticket->s("folder") != folder || !std::regex_match(tsText, digits) ||
      std::stoll(tsText) != ticket->i("timestamp") ||
      !constantTimeEqual(field("signature"), signatureOf(c.secret(), folder, publicId, ticket->i("timestamp"))))
    unauthorized(msg::kUploadSignature);
  // Tickets last 3600 seconds: one stamped at 1000 s fails at 4601 s (3601 > 3600) and passes at
  // 4600 s.
  if (c.now / 1000 - ticket->i("timestamp") > 3600) unauthorized(msg::kUploadExpired);
  // A ticket serves one upload; used_at is set further down in the same transaction.
  if (!ticket->null("used_at")) conflict(msg::kUploadUsed);
  const auto& file = req.get_file_value("file");
  std::string ct = ticket->s("content_type");
  const MediaType* declared = typeOf(file.content_type);
  const MediaType* signedType = typeOf(ct);
  // The declared type may differ from the signed one as long as both are images or both videos.
  // The bytes are checked against the signed type, which is the type stored and served.
  if (file.content.empty() || !declared || !signedType || declared->video != signedType->video ||
      !contentMatches(ct, file.content))
    bad(msg::kUploadContent);
  // The limit is the one fixed in the ticket at presign time.
  if (static_cast<int64_t>(file.content.size()) > ticket->i("max_bytes")) throw ApiError(413, msg::kFileTooLarge);
  // A picture is shown decoded whole, whatever its file weighs: its header's size in pixels is held to a limit.
  if (!signedType->video) {
    auto size = imageSize(ct, file.content);
    if (!size) bad(msg::kUploadContent);
    if (!imageSizeAllowed(*size)) bad(msg::kImageTooLarge);
  }

  // The file is written before the commit and moved into place after it; a rollback removes it. Its folders are
  // made before the commit too, so a media folder that cannot be written refuses the upload, never a recorded file.
  std::string rel = folder + "/" + publicId + "." + ticket->s("ext");
  fs::path tmpDir = fs::path(c.svc.mediaDir) / "tmp";
  fs::path dest = fs::path(c.svc.mediaDir) / rel;
  // The temporary name is random and kept apart from the final path until after commit.
  fs::path tmp = tmpDir / randomHex(8);
  c.onRollback.push_back([tmp] {
    std::error_code ec;
    fs::remove(tmp, ec);
  });
  writeMediaFile(tmp, dest.parent_path(), file.content);
  c.db().exec("INSERT INTO media_files (path, org_id, content_type, size, created_at) VALUES (?, ?, ?, ?, ?)",
              {rel, ticket->s("org_id"), ct, static_cast<int64_t>(file.content.size()), c.now});
  c.db().exec("UPDATE upload_tickets SET used_at = ? WHERE public_id = ?", {c.now, publicId});
  // After commit the file is renamed into place, with errors ignored. Removing tmpDir succeeds
  // only when it is empty, so temporary files of other uploads stay.
  c.afterCommit.push_back([tmp, tmpDir, dest] {
    std::error_code ec;
    fs::create_directories(dest.parent_path(), ec);
    fs::rename(tmp, dest, ec);
    fs::remove(tmpDir, ec);
  });
  return Json{{"public_id", publicId},
              {"folder", folder},
              {"secure_url", c.publicUrl() + "/media/" + rel},
              {"bytes", file.content.size()},
              {"resource_type", signedType->video ? "video" : "image"}};
}

Json serveFile(Ctx& c) {
  // Only paths recorded in media_files are served, so a temporary file or any unrecorded file
  // under mediaDir answers 404.
  auto f = c.db().q1("SELECT path, content_type FROM media_files WHERE path = ?", {c.param("path")});
  if (!f) notFound("Fichier");
  std::ifstream in(fs::path(c.svc.mediaDir) / f->s("path"), std::ios::binary);
  if (!in) notFound("Fichier");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A year of immutable caching relies on each path carrying a random public id and never being
  // rewritten.
  c.replyHeaders = {{"X-Content-Type-Options", "nosniff"},
                    {"Content-Security-Policy", "default-src 'none'"},
                    {"Cache-Control", "public, max-age=31536000, immutable"}};
  c.raw = RawAnswer{f->s("content_type"), std::move(data)};
  return nullptr;
}

}  // namespace

std::vector<RouteSpec> mediaRoutes() {
  return {
      {Method::Post, "/upload", Access::Public, Env::Body, upload, msg::kDiskFullUpload},
      {Method::Get, "/{path*}", Access::Public, Env::Body, serveFile},
  };
}

// Every upload and slide route requires Admin and uses Env::Result.
std::vector<RouteSpec> uploadRoutes() {
  return {
      {Method::Post, "/menu/uploads/presign", Access::Admin, Env::Result, menuPresign},
      {Method::Post, "/config/uploads/hero-video/presign", Access::Admin, Env::Result, heroPresign},
      {Method::Get, "/ads", Access::Admin, Env::Result, listAds},
      {Method::Post, "/ads", Access::Admin, Env::Result, keyed<createAd>},
      {Method::Patch, "/ads/{id}", Access::Admin, Env::Result, updateAd},
      {Method::Delete, "/ads/{id}", Access::Admin, Env::Result, deleteAd},
      {Method::Post, "/ads/uploads/presign", Access::Admin, Env::Result, adPresign},
  };
}
