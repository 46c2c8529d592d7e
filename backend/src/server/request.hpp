// One request as the routes see it, once its head and its whole body are read: method, target, headers, query, body,
// and the parts of a multipart form.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Header names compare without case.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// A part of a multipart/form-data body.
struct FormPart {
  std::string name, filename, content_type, content;
};

struct Request {
  std::string method;
  std::string target;  // as sent, in origin form ("/api/orders?limit=20")
  std::string path;    // the target without its query, still percent-encoded
  std::string remote_addr;
  std::multimap<std::string, std::string, CaseLess> headers;
  std::multimap<std::string, std::string> params;  // the query, decoded
  std::string body;
  std::multimap<std::string, FormPart> files;  // a multipart form's parts, by name

  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  // The first value of that header, or empty.
  std::string get_header_value(const std::string& name) const;
  bool is_multipart_form_data() const;
  bool has_file(const std::string& name) const { return files.count(name) > 0; }
  // The first part of that name, or an empty one.
  const FormPart& get_file_value(const std::string& name) const;
};

// The query string's pairs, percent-decoded ('+' is a blank); a name without '=' has an empty value.
std::multimap<std::string, std::string> parseQuery(std::string_view query);

// The parts of a multipart/form-data body whose Content-Type is `contentType`; none when the form is malformed (no
// boundary, a part without its name, no closing delimiter).
std::optional<std::multimap<std::string, FormPart>> parseMultipart(const std::string& contentType,
                                                                   std::string_view body);
