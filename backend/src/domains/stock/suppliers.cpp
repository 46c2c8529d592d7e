// Stock: suppliers.
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_store.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Optional contact fields appear only when their column is not NULL.
Json supplierJson(const Row& r) {
  Json j = {{"id", r.s("id")}, {"name", r.s("name")}};
  for (auto [key, col] : {std::pair{"contactName", "contact_name"}, {"phone", "phone"}, {"email", "email"}, {"address", "address"}})
    if (!r.null(col)) j[key] = r.s(col);
  return j;
}

Json listSuppliers(Ctx& c) {
  Json out = Json::array();
  // Sorted by name ignoring case, with rowid breaking ties between equal names.
  for (auto& r : c.db().q("SELECT * FROM suppliers WHERE org_id = ? ORDER BY name COLLATE NOCASE, rowid", {c.org()}))
    out.push_back(supplierJson(r));
  return out;
}

// Returns five values in column order: the required name, then contactName, phone, email and
// address. createSupplier and updateSupplier bind v[0] to v[4] by position, so the order here must
// match their SQL. Optional fields are trimmed, and blank ones become NULL. updateSupplier
// rewrites every column from the body.
std::vector<Arg> readSupplier(Ctx& c) {
  Body b = c.body();
  std::vector<Arg> v;
  v.emplace_back(b.text("name", kNameMax, msg::kSupplierNameRequired));
  for (const char* k : {"contactName", "phone", "email", "address"}) {
    auto s = b.optStr(k, kTextMax);
    if (s && trim(*s).empty()) s.reset();
    if (s) s = trim(*s);
    v.emplace_back(s);
  }
  return v;
}

Json createSupplier(Ctx& c) {
  auto v = readSupplier(c);
  std::string id = newId("sup");
  c.db().exec("INSERT INTO suppliers (id, org_id, name, contact_name, phone, email, address) VALUES (?, ?, ?, ?, ?, ?, ?)",
              {id, c.org(), v[0], v[1], v[2], v[3], v[4]});
  // The row is read back so the response shows exactly what was stored.
  return supplierJson(requireSupplier(c, id));
}

Json updateSupplier(Ctx& c) {
  // The supplier is resolved before the body is read, so an unknown id gives 404 even when the
  // body is bad.
  Row s = requireSupplier(c, c.param("supplierId"));
  auto v = readSupplier(c);
  c.db().exec("UPDATE suppliers SET name = ?, contact_name = ?, phone = ?, email = ?, address = ? WHERE id = ?",
              {v[0], v[1], v[2], v[3], v[4], s.s("id")});
  return supplierJson(requireSupplier(c, s.s("id")));
}

Json deleteSupplier(Ctx& c) {
  Row s = requireSupplier(c, c.param("supplierId"));
  // Ingredients are unlinked before the delete, so none keeps a supplier_id pointing at a deleted
  // row.
  c.db().exec("UPDATE ingredients SET supplier_id = NULL WHERE supplier_id = ?", {s.s("id")});
  c.db().exec("DELETE FROM suppliers WHERE id = ?", {s.s("id")});
  return nullptr;
}

}  // namespace

std::vector<RouteSpec> supplierRoutes() {
  return {
      {Method::Get, "/stock/suppliers", Access::Member, Env::Data, listSuppliers},
      {Method::Post, "/stock/suppliers", Access::Admin, Env::Data, keyed<createSupplier>},
      {Method::Patch, "/stock/suppliers/{supplierId}", Access::Admin, Env::Data, updateSupplier},
      {Method::Delete, "/stock/suppliers/{supplierId}", Access::Admin, Env::Data, deleteSupplier},
  };
}
