// One SQLite connection behind one mutex, with small statement helpers and an RAII transaction.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using Val = std::variant<std::monostate, int64_t, double, std::string>;

struct Arg {
  Val v;
  Arg(std::nullptr_t) {}
  Arg(int x) : v(static_cast<int64_t>(x)) {}
  Arg(long x) : v(static_cast<int64_t>(x)) {}
  Arg(long long x) : v(static_cast<int64_t>(x)) {}
  Arg(unsigned x) : v(static_cast<int64_t>(x)) {}
  Arg(bool x) : v(static_cast<int64_t>(x ? 1 : 0)) {}
  Arg(double x) : v(x) {}
  Arg(const char* x) : v(std::string(x)) {}
  Arg(std::string x) : v(std::move(x)) {}
  Arg(const std::optional<std::string>& x) { if (x) v = *x; }
  Arg(const std::optional<double>& x) { if (x) v = *x; }
  Arg(const std::optional<int64_t>& x) { if (x) v = *x; }
  Arg(const std::optional<bool>& x) { if (x) v = static_cast<int64_t>(*x ? 1 : 0); }
};

class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> cols, std::vector<Val> vals)
      : cols_(std::move(cols)), vals_(std::move(vals)) {}
  const Val& at(const std::string& name) const;
  bool null(const std::string& name) const { return std::holds_alternative<std::monostate>(at(name)); }
  std::string s(const std::string& name) const;
  std::optional<std::string> os(const std::string& name) const;
  int64_t i(const std::string& name) const;
  std::optional<int64_t> oi(const std::string& name) const;
  double d(const std::string& name) const;
  std::optional<double> od(const std::string& name) const;
  bool b(const std::string& name) const { return i(name) != 0; }
  std::optional<bool> ob(const std::string& name) const;
  int64_t firstInt() const;

 private:
  std::shared_ptr<const std::vector<std::string>> cols_;
  std::vector<Val> vals_;
};

struct DbConstraintError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Db {
 public:
  explicit Db(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  std::vector<Row> q(const std::string& sql, const std::vector<Arg>& args = {});
  std::optional<Row> q1(const std::string& sql, const std::vector<Arg>& args = {});
  int64_t scalar(const std::string& sql, const std::vector<Arg>& args = {});  // first column of the first row, 0 if none
  int exec(const std::string& sql, const std::vector<Arg>& args = {});       // number of changed rows
  void script(const std::string& sql);
  std::mutex& mutex() { return mu_; }
  std::string fingerprint();
  std::vector<std::string> tableNames();
  bool isMemory() const { return memory_; }

 private:
  sqlite3_stmt* prepare(const std::string& sql);
  sqlite3* h_ = nullptr;
  bool memory_ = false;
  std::mutex mu_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE (write) or BEGIN (read); rolled back unless commit() ran.
class Tx {
 public:
  Tx(Db& db, bool write);
  ~Tx();
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};
